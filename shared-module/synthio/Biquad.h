// The biquad filter of notes and of the filter effect: Q15 coefficients from the audio-EQ
// cookbook, recomputed only when the frequency, Q or gain change.
#pragma once

#include "shared-module/synthio/__init__.h"

typedef enum {
    SYNTHIO_LOW_PASS,
    SYNTHIO_HIGH_PASS,
    SYNTHIO_BAND_PASS,
    SYNTHIO_NOTCH,
    SYNTHIO_PEAKING_EQ,
    SYNTHIO_LOW_SHELF,
    SYNTHIO_HIGH_SHELF,
} synthio_filter_mode;

typedef struct {
    ov_obj_base_t base;
    synthio_filter_mode mode;
    synthio_block_slot_t f0, Q, A;
    ov_float_t cached_W0, cached_Q, cached_A;
    int32_t a1, a2, b0, b1, b2;
} synthio_biquad_t;

typedef struct {
    int32_t x[2], y[2];
} biquad_filter_state;

extern const ov_obj_type_t synthio_biquad_type_obj;

void common_hal_synthio_biquad_construct(synthio_biquad_t *self, synthio_filter_mode mode, ov_obj_t f0,
    ov_obj_t Q, ov_obj_t A);
// Reads the inputs in the current tick and refreshes the coefficients when they changed.
void common_hal_synthio_biquad_tick(ov_obj_t self);
// Filters n int32 samples in place.
void synthio_biquad_filter_samples(ov_obj_t self, biquad_filter_state *st, int32_t *buffer, size_t n);
// Forgets the input history (the output history stays).
void synthio_biquad_filter_reset(biquad_filter_state *st);
// The fast sine/cosine and inverse square root the coefficients are made with.
void synthio_fast_sincos(ov_float_t w0, ov_float_t *s, ov_float_t *c);
ov_float_t synthio_fast_sqrt(ov_float_t a);
