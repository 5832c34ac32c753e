// synthio.Note below the Python layer: scaled frequencies, envelope derivation on press, and the
// per-pass pitch and loudness.
#include "shared-module/synthio/Note.h"

#include "py/runtime.h"

// Hertz in 16.16 fixed point: 440 becomes 28835840. The setters' limit of 32767 keeps the result
// within int32_t.
static int32_t frequency_q16(ov_float_t value) {
    return (int32_t)(uint32_t)(uint64_t)(int64_t)(value * 65536.0f + 0.5f);
}

void common_hal_synthio_note_set_frequency(synthio_note_obj_t *self, ov_float_t value) {
    self->frequency = ov_arg_validate_float_range(value, 0, 32767, OV_QSTR_frequency);
    self->frequency_scaled = frequency_q16(self->frequency);
}

void common_hal_synthio_note_set_ring_frequency(synthio_note_obj_t *self, ov_float_t value) {
    self->ring_frequency = ov_arg_validate_float_range(value, 0, 32767, OV_QSTR_ring_frequency);
    self->ring_frequency_scaled = frequency_q16(self->ring_frequency);
}

void common_hal_synthio_note_set_envelope(synthio_note_obj_t *self, ov_obj_t envelope) {
    // Step sizes depend on the sample rate, which is unknown until the first press;
    // synthio_note_start then derives the real ones.
    if (self->sample_rate != 0) {
        synthio_envelope_definition_set(&self->envelope_def, envelope, (uint32_t)self->sample_rate);
    } else if (envelope != ov_const_none) {
        synthio_envelope_definition_set(&self->envelope_def, envelope, 1); // type check only
    }
    // Stored last, so an envelope that raises leaves the previous object in place.
    self->envelope_obj = envelope;
}

void synthio_note_start(synthio_note_obj_t *self, int32_t sample_rate) {
    // Derives the steps on the first press, and again when the note moves to a synthesizer with
    // another rate.
    if (self->sample_rate != sample_rate) {
        synthio_envelope_definition_set(&self->envelope_def, self->envelope_obj, (uint32_t)sample_rate);
        self->sample_rate = sample_rate;
    }
    synthio_biquad_filter_reset(&self->filter_state);
}

uint32_t synthio_note_step(synthio_note_obj_t *self, int32_t sample_rate, int16_t level, int16_t loudness[2]) {
    (void)sample_rate;
    const ov_float_t q15_max = 32767.0f / 32768.0f;
    int32_t pan = synthio_block_slot_get_scaled(&self->panning, -q15_max, q15_max);
    int32_t amp = synthio_block_slot_get_scaled(&self->amplitude, -q15_max, q15_max);
    // Panning lowers one channel and leaves the other full: pan 0.5 is 16384, giving g0 = 32768
    // and g1 = 16383.
    int32_t g0 = pan < 0 ? 32767 + pan : 32768;
    int32_t g1 = pan < 0 ? 32768 : 32767 - pan;
    // Keeping amp within 32767 either way lets the product with a gain of 32768 fit 32 bits.
    loudness[0] = (int16_t)((level * ((g0 * amp) >> 15)) >> 15);
    loudness[1] = (int16_t)((level * ((g1 * amp) >> 15)) >> 15);
    if (self->ring_frequency_scaled != 0) {
        int32_t ring_bend = synthio_block_slot_get_scaled(&self->ring_bend, -12.0f, 12.0f);
        // Left in the note for synthio_synth_synthesize, which reads it after this call.
        self->ring_frequency_bent = synthio_bend(self->ring_frequency_scaled, ring_bend);
    }
    int32_t bend = synthio_block_slot_get_scaled(&self->bend, -12.0f, 12.0f);
    return (uint32_t)synthio_bend(self->frequency_scaled, bend);
}
