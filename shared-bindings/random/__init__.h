// The random module's generator: a small, fast, non-cryptographic 32-bit source shared by
// the whole firmware; its state survives soft reloads.
#pragma once

#include <stdint.h>

#include "py/obj.h"

extern const ov_obj_module_t ov_module_random;

// Restarts the sequence from a 32-bit seed.
void common_hal_random_seed(uint32_t seed);
// The low n bits (1 to 32) of one generator output.
uint32_t common_hal_random_getrandbits(uint8_t n);
// One of the n values start, start + step, ...; n (1 to 2^32 - 1) counted by the caller.
int64_t common_hal_random_randrange(int64_t start, int64_t step, uint32_t n);
// A float in [0.0, 1.0) from 23 random bits.
ov_float_t common_hal_random_random(void);
