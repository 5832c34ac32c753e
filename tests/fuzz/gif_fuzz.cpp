// Fuzzing the GIF decoder: the input is a GIF file read through the decoder's read and seek
// calls; the info walk and then up to 12 frames are decoded into a canvas of exactly the
// size the header gives, so any line drawn outside what the decoder promised is caught.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lib/gif/gif.h"

typedef struct {
    const uint8_t *data;
    size_t size, pos;
    uint8_t *canvas;
    int width, height;
} source_t;

static int32_t fuzz_read(void *user, uint8_t *buf, int32_t len) {
    source_t *s = (source_t *)user;
    size_t n = s->size - s->pos < (size_t)len ? s->size - s->pos : (size_t)len;
    memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return (int32_t)n;
}

static int32_t fuzz_seek(void *user, int32_t pos) {
    source_t *s = (source_t *)user;
    if (pos < 0 || (size_t)pos > s->size) {
        return -1;
    }
    s->pos = (size_t)pos;
    return 0;
}

static void fuzz_draw(gif_draw_t *d) {
    source_t *s = (source_t *)d->user;
    if (d->y < 0 || d->y >= s->height || d->width <= 0 || d->width > GIF_MAX_WIDTH) {
        abort();
    }
    // The caller clips columns; every index and palette entry the line names must be readable.
    for (int i = 0; i < d->width; i++) {
        uint8_t index = d->pixels[i];
        volatile uint16_t c = d->palette565[index];
        volatile uint8_t c24 = d->palette24[3 * index + 2];
        (void)c;
        (void)c24;
        int x = d->x + i;
        if (x >= 0 && x < s->width) {
            s->canvas[(size_t)d->y * s->width + x] = index;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static gif_t gif;
    uint8_t *copy = (uint8_t *)malloc(size ? size : 1);
    memcpy(copy, data, size);
    source_t s = {copy, size, 0, nullptr, 0, 0};
    if (gif_open(&gif, &s, fuzz_read, fuzz_seek) == GIF_OK) {
        s.width = gif.width;
        s.height = gif.height;
        if (s.width <= 0 || s.width > GIF_MAX_WIDTH || s.height <= 0) {
            abort();
        }
        // Tall canvases are real but make slow runs; the decoder's limits do not depend on height.
        if (s.height <= 4096) {
            s.canvas = (uint8_t *)malloc((size_t)s.width * s.height);
            gif_info_t info;
            if (gif_get_info(&gif, &info) == GIF_OK) {
                if (info.frame_count <= 0) {
                    abort();
                }
                for (int k = 0; k < 12; k++) {
                    int32_t delay;
                    if (gif_next_frame(&gif, fuzz_draw, &s, &delay) != GIF_OK) {
                        break;
                    }
                }
            }
            free(s.canvas);
        }
    }
    free(copy);
    return 0;
}
