// synthio.LFO below the Python layer: the phase walk and the table look-up of one tick.
#include "shared-module/synthio/LFO.h"

#include <math.h>

// One cycle in four points; interpolation draws the straight ramps between them.
const int16_t synthio_lfo_triangle[4] = {0, 32767, 0, -32767};

ov_float_t common_hal_synthio_lfo_tick(ov_obj_t self_in) {
    synthio_lfo_obj_t *lfo = (synthio_lfo_obj_t *)OV_OBJ_TO_PTR(self_in);
    ov_float_t rate = synthio_block_slot_get(&lfo->rate);
    ov_float_t phase_offset = synthio_block_slot_get(&lfo->phase_offset);
    // Cycles per tick: rate 1 with 256 frames at 48000 moves the phase by about 0.0053.
    ov_float_t step = rate * synthio_global_rate_scale;
    ov_float_t p = lfo->accum + step + phase_offset;
    if (!lfo->once) {
        p -= floorf(p);
    } else {
        // A one-shot run stops just below 1 going forwards and at 0 going backwards.
        if (step > 0.0f && p > 32767.0f / 32768.0f) {
            p = 32767.0f / 32768.0f;
        }
        if (step < 0.0f && p < 0.0f) {
            p = 0.0f;
        }
    }
    // The offset is taken out again so that it shifts the phase once instead of adding up on each
    // tick.
    lfo->accum = p - phase_offset;

    const int16_t *w = lfo->waveform_bufinfo.buf ? lfo->waveform_bufinfo.buf : synthio_lfo_triangle;
    int32_t len = lfo->waveform_bufinfo.buf ? (int32_t)lfo->waveform_bufinfo.len : 4;
    // A loop has len segments, the last leading back to the first point; a one-shot has len - 1.
    // Looping the triangle at p = 0.375 gives x = 1.5, halfway between 32767 and 0.
    ov_float_t x = (ov_float_t)(len - (lfo->once ? 1 : 0)) * p;
    ov_float_t fi = floorf(x);
    // A phase outside 0..1 (once with an offset, NaN rates) still reads inside the table.
    int32_t i = fi >= 0.0f ? (fi < (ov_float_t)len ? (int32_t)fi : len - 1) : 0;
    ov_float_t v = w[i];
    if (lfo->interpolate) {
        int32_t j = i + 1;
        if (j == len) {
            j = lfo->once ? i : 0;
        }
        ov_float_t frac = x - (ov_float_t)i;
        v = (ov_float_t)w[j] * frac + (1.0f - frac) * (ov_float_t)w[i];
    }
    ov_float_t scale = synthio_block_slot_get(&lfo->scale);
    ov_float_t offset = synthio_block_slot_get(&lfo->offset);
    return v * (1.0f / 32768.0f) * scale + offset;
}

void synthio_lfo_evaluate_now(synthio_lfo_obj_t *self) {
    synthio_global_rate_scale = 0.0f;
    // An outdated tick mark forces a recalculation.
    self->base.last_tick = (uint8_t)(synthio_global_tick - 1);
    synthio_block_slot_t slot = {OV_OBJ_FROM_PTR(self)};
    synthio_block_slot_get(&slot);
}
