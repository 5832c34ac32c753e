// Fuzzing the DEFLATE decoder: the first byte picks the container (raw, zlib, gzip) and how
// much output room each call gets; the rest is the stream. Every buffer is exactly as large
// as it must be, so any read or write past one is caught. The same stream is decoded a second
// time through a 32 KiB history ring into a small reused buffer, and both decodings must give
// the same result and the same bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lib/inflate/inflate.h"

// The decoder only reads up to source_limit: the input is copied to a block of its own size.
static uint8_t *copy_input(const uint8_t *data, size_t size) {
    uint8_t *in = (uint8_t *)malloc(size ? size : 1);
    memcpy(in, data, size);
    return in;
}

static int start(struct uzlib_uncomp *d, unsigned container) {
    if (container == 1) {
        return uzlib_zlib_parse_header(d);
    }
    if (container == 2) {
        return uzlib_gzip_parse_header(d);
    }
    return 0;
}

// Output cap: a few input bytes may repeat a long match many times.
#define MAX_OUT (256u * 1024)

// Contiguous output, grown whenever the decoder fills it: by `step` bytes at first and by a
// quarter more as it gets large, so that long outputs do not cost a reallocation per byte.
static int decode_contiguous(const uint8_t *in, size_t size, unsigned container, size_t step,
    uint8_t **out, size_t *out_len) {
    struct uzlib_uncomp d;
    uzlib_uncompress_init(&d, NULL, 0);
    d.source = in;
    d.source_limit = in + size;
    size_t alloc = step;
    uint8_t *buf = (uint8_t *)malloc(alloc);
    d.dest_start = d.dest = buf;
    d.dest_limit = buf + alloc;
    int st = start(&d, container);
    while (st >= 0) {
        st = uzlib_uncompress_chksum(&d);
        if (st != UZLIB_OK) {
            break;
        }
        size_t used = (size_t)(d.dest - d.dest_start);
        if (used != alloc) {
            abort();  // OK only when the room is used up
        }
        if (alloc >= MAX_OUT) {
            break;
        }
        alloc += step + alloc / 4;
        buf = (uint8_t *)realloc(buf, alloc);
        d.dest_start = buf;
        d.dest = buf + used;
        d.dest_limit = buf + alloc;
    }
    *out = buf;
    *out_len = (size_t)(d.dest - d.dest_start);
    return st;
}

// Output through the ring into a `step`-byte buffer that is emptied after each call.
static int decode_ring(const uint8_t *in, size_t size, unsigned container, size_t step,
    const uint8_t *want, size_t want_len) {
    static uint8_t ring[32768];
    struct uzlib_uncomp d;
    uzlib_uncompress_init(&d, ring, sizeof(ring));
    d.source = in;
    d.source_limit = in + size;
    uint8_t *buf = (uint8_t *)malloc(step);
    size_t total = 0;
    int st = start(&d, container);
    while (st >= 0) {
        d.dest_start = d.dest = buf;
        d.dest_limit = buf + step;
        st = uzlib_uncompress_chksum(&d);
        size_t n = (size_t)(d.dest - buf);
        if (total + n > want_len || memcmp(want + total, buf, n) != 0) {
            abort();
        }
        total += n;
        if (st != UZLIB_OK || total >= MAX_OUT) {
            break;
        }
    }
    free(buf);
    if (st != UZLIB_OK && total != want_len) {
        abort();
    }
    return st;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) {
        return 0;
    }
    unsigned container = data[0] % 3;
    size_t step = 1 + (data[0] >> 2) * 5;  // 1 to 316 bytes of room per call
    uint8_t *in = copy_input(data + 1, size - 1);
    uint8_t *out;
    size_t out_len;
    int st = decode_contiguous(in, size - 1, container, step, &out, &out_len);
    if (st != UZLIB_DONE && st != UZLIB_OK && st != UZLIB_DATA_ERROR && st != UZLIB_CHKSUM_ERROR &&
        st != UZLIB_DICT_ERROR) {
        abort();
    }
    if (st != UZLIB_OK) {
        int st2 = decode_ring(in, size - 1, container, step, out, out_len);
        if (st2 != st) {
            abort();
        }
    }
    free(out);
    free(in);
    return 0;
}
