// The SHA-1 compression function (FIPS 180-4, 6.1.2), with a 16-word rolling schedule.
#include "lib/sha/sha.h"

// Mixes one 64-byte block into the five state words: 80 rounds run on working copies, which are
// added back to the state at the end. The rotation is for shifts from 1 to 31, as 0 would shift by
// 32.
static inline uint32_t rol(uint32_t x, unsigned k) {
    return (x << k) | (x >> (32 - k));
}

void ov_sha1_block(uint32_t state[5], const uint8_t block[64]) {
    uint32_t w[16];
    for (int i = 0; i < 16; i++) {
        w[i] = (uint32_t)block[4 * i] << 24 | (uint32_t)block[4 * i + 1] << 16 |
               (uint32_t)block[4 * i + 2] << 8 | block[4 * i + 3];
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 80; t++) {
        uint32_t wt;
        if (t < 16) {
            wt = w[t];
        } else {
            // The indices are t-3, t-8, t-14 and t-16 modulo 16: round 16 reads words 13, 8, 2 and
            // 0. Slot t & 15 holds the oldest word, so it can be overwritten once used.
            wt = rol(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
            w[t & 15] = wt;
        }
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t tmp = rol(a, 5) + f + e + k + wt;
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = tmp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}
