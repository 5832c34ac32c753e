// The two running checks of the containers: Adler-32 (zlib) and CRC-32 (gzip).
#include "lib/inflate/inflate.h"

#define ADLER_MOD 65521u
// The most bytes whose sums fit 32 bits before a reduction (as RFC 1950 notes, 5552).
#define ADLER_RUN 5552u

uint32_t uzlib_adler32(const void *data, size_t length, uint32_t prev_sum) {
    const uint8_t *p = (const uint8_t *)data;
    uint32_t a = prev_sum & 0xffff, b = prev_sum >> 16;
    while (length > 0) {
        size_t run = length < ADLER_RUN ? length : ADLER_RUN;
        length -= run;
        while (run--) {
            a += *p++;
            b += a;
        }
        a %= ADLER_MOD;
        b %= ADLER_MOD;
    }
    return b << 16 | a;
}

struct crc_table {
    uint32_t v[256];
};

static constexpr crc_table make_crc_table() {
    crc_table t = {};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) {
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        t.v[n] = c;
    }
    return t;
}

static constexpr crc_table CRC = make_crc_table();

// crc is the running register (start with 0xffffffff; the final value is its complement).
uint32_t uzlib_crc32(const void *data, size_t length, uint32_t crc) {
    const uint8_t *p = (const uint8_t *)data;
    while (length--) {
        crc = CRC.v[(crc ^ *p++) & 0xff] ^ (crc >> 8);
    }
    return crc;
}
