// synthio.LFO: a low-frequency oscillator over a wavetable, evaluated once per tick.
#pragma once

#include "shared-module/synthio/__init__.h"

typedef struct {
    synthio_block_base_t base;
    bool once, interpolate;
    synthio_block_slot_t rate, scale, offset, phase_offset;
    ov_float_t accum; // phase in cycles
    ov_obj_t waveform_obj;
    synthio_waveform_t waveform_bufinfo;
} synthio_lfo_obj_t;

extern const ov_obj_type_t synthio_lfo_type;
extern const int16_t synthio_lfo_triangle[4];

ov_float_t common_hal_synthio_lfo_tick(ov_obj_t self);
// Evaluates a new LFO at once (with the rate scale at 0) so that its value is valid.
void synthio_lfo_evaluate_now(synthio_lfo_obj_t *self);
