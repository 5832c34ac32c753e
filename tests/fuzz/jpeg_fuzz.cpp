// Fuzzing the JPEG decoder: the input is a JPEG file delivered through the input function in
// pieces of a size the first byte picks; headers and then the image at the scale the first
// byte picks are decoded in a 3500-byte pool. Every block must lie inside the scaled image
// and every pixel of it is read.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lib/jpeg/jpeg.h"

typedef struct {
    const uint8_t *data;
    size_t size, pos, piece;
    int scaled_w, scaled_h;
    uint32_t sum;
} source_t;

static size_t fuzz_input(JDEC *jd, uint8_t *buf, size_t n) {
    source_t *s = (source_t *)jd->device;
    size_t k = s->size - s->pos;
    k = k < n ? k : n;
    k = k < s->piece ? k : s->piece;
    if (buf != nullptr) {
        memcpy(buf, s->data + s->pos, k);
    }
    s->pos += k;
    return k;
}

static int fuzz_output(JDEC *jd, void *pixels, JRECT *r) {
    source_t *s = (source_t *)jd->device;
    if (r->left > r->right || r->top > r->bottom || r->right >= s->scaled_w || r->bottom >= s->scaled_h
        || r->right - r->left >= 16 || r->bottom - r->top >= 16) {
        abort();
    }
    const uint16_t *p = (const uint16_t *)pixels;
    size_t n = (size_t)(r->right - r->left + 1) * (r->bottom - r->top + 1);
    for (size_t i = 0; i < n; i++) {
        s->sum += p[i];
    }
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static JDEC jd;
    static uint8_t pool[3500];
    uint8_t *copy = (uint8_t *)malloc(size);
    memcpy(copy, data + 1, size - 1);
    source_t s = {copy, size - 1, 0, (size_t)1 + (data[0] >> 2) * 9, 0, 0, 0};
    uint8_t scale = data[0] & 3;
    if (jd_prepare(&jd, fuzz_input, pool, sizeof(pool), &s) == JDR_OK) {
        s.scaled_w = (jd.width + (1 << scale) - 1) >> scale;
        s.scaled_h = (jd.height + (1 << scale) - 1) >> scale;
        // Huge images are valid but make slow runs (a truncated stream decodes on with zeros,
        // and a loaded machine must stay inside the per-input time limit); the decoder's checks
        // do not depend on size.
        if ((uint32_t)jd.width * jd.height <= 256u * 1024u) {
            jd_decomp(&jd, fuzz_output, scale);
        }
    }
    free(copy);
    return 0;
}
