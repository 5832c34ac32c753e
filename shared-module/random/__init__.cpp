// The random module's generator: four words of state, a step of adds, rotations and XORs,
// and the range selection built on it. Seeds itself from the port's random source on the
// first draw after power-up.
#include "py/ovhal.h"
#include "shared-bindings/os/__init__.h"
#include "shared-bindings/random/__init__.h"

// The pad's value before any seeding: the first draw replaces it.
#define UNSEEDED_PAD 0xEDA4BABAu

// Not reset by the run cycle: a program that does not seed continues the previous sequence.
static uint32_t yasmarang_pad = UNSEEDED_PAD;
static uint32_t yasmarang_n = 69;
static uint32_t yasmarang_d = 233;
static uint8_t yasmarang_dat = 0;

static inline uint32_t rotl32(uint32_t x, unsigned k) {
    return (x << k) | (x >> (32 - k));
}

static uint32_t yasmarang(void) {
    if (yasmarang_pad == UNSEEDED_PAD) {
        uint32_t fresh;
        if (!common_hal_os_urandom((uint8_t *)&fresh, sizeof(fresh))) {
            fresh = ov_hal_ticks_ms();
        }
        yasmarang_pad = fresh;
    }
    uint32_t t = yasmarang_dat + yasmarang_d * yasmarang_n + yasmarang_pad;
    yasmarang_pad = rotl32(t, 3);
    yasmarang_n = yasmarang_pad | 2;
    yasmarang_d ^= rotl32(t, 2);
    yasmarang_dat = (uint8_t)(yasmarang_dat ^ (yasmarang_d >> 8) ^ yasmarang_pad ^ 1);
    return yasmarang_pad ^ (yasmarang_pad >> 18) ^ (yasmarang_d << 5) ^ ((uint32_t)yasmarang_dat << 1);
}

void common_hal_random_seed(uint32_t seed) {
    yasmarang_pad = seed;
    yasmarang_n = 69;
    yasmarang_d = 233;
    yasmarang_dat = 0;
}

uint32_t common_hal_random_getrandbits(uint8_t n) {
    return yasmarang() & (0xFFFFFFFFu >> (32 - n));
}

int64_t common_hal_random_randrange(int64_t start, int64_t step, uint32_t n) {
    // The smallest all-ones mask covering n, then rejection: every value is equally likely.
    uint32_t mask = 1;
    while ((n & mask) != n) {
        mask = (mask << 1) | 1;
    }
    uint32_t r;
    do {
        r = yasmarang() & mask;
    } while (r >= n);
    return start + step * (int64_t)r;
}

ov_float_t common_hal_random_random(void) {
    // Exponent of 1.0 with 23 random mantissa bits is a float in [1, 2).
    union {
        uint32_t u;
        float f;
    } v;
    v.u = 0x3F800000u | (yasmarang() & 0x7FFFFFu);
    return v.f - 1.0f;
}
