// A bit reader over a bounded byte range: reads past the end give zero bits and mark the reader,
// so a field that runs beyond its data is seen by the caller instead of read from outside.
#pragma once

#include <stdint.h>

typedef struct mp3_bits_t {
    const uint8_t *buf;
    int len_bits; // bits available
    int pos;      // next bit
    bool overrun;
} mp3_bits_t;

static inline void mp3_bits_init(mp3_bits_t *b, const uint8_t *buf, int len_bytes) {
    b->buf = buf;
    b->len_bits = len_bytes > 0 ? len_bytes * 8 : 0;
    b->pos = 0;
    b->overrun = false;
}

static inline unsigned mp3_get_bits(mp3_bits_t *b, int n) {
    unsigned v = 0;
    for (int k = 0; k < n; k++) {
        int p = b->pos++;
        unsigned bit = 0;
        if (p < b->len_bits) {
            bit = (b->buf[p >> 3] >> (7 - (p & 7))) & 1;
        } else {
            b->overrun = true;
        }
        v = (v << 1) | bit;
    }
    return v;
}
