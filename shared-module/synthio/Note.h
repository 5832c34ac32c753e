// synthio.Note: a note with its own frequency, waveform and loop, envelope, panning, amplitude,
// bend, ring modulation and filter.
#pragma once

#include "shared-module/synthio/Biquad.h"

typedef struct {
    ov_obj_base_t base;
    synthio_block_slot_t panning, bend, amplitude, ring_bend;
    ov_float_t frequency, ring_frequency;
    ov_obj_t waveform_obj, envelope_obj, ring_waveform_obj, filter_obj;
    biquad_filter_state filter_state;
    int32_t sample_rate; // rate envelope_def was derived for; 0 before the first press
    int32_t frequency_scaled, ring_frequency_scaled, ring_frequency_bent;
    synthio_waveform_t waveform_buf;
    synthio_block_slot_t waveform_loop_start, waveform_loop_end;
    synthio_waveform_t ring_waveform_buf;
    synthio_block_slot_t ring_waveform_loop_start, ring_waveform_loop_end;
    synthio_envelope_definition_t envelope_def;
} synthio_note_obj_t;

extern const ov_obj_type_t synthio_note_type;

void common_hal_synthio_note_set_frequency(synthio_note_obj_t *self, ov_float_t value);
void common_hal_synthio_note_set_ring_frequency(synthio_note_obj_t *self, ov_float_t value);
void common_hal_synthio_note_set_envelope(synthio_note_obj_t *self, ov_obj_t envelope);
// Before a press: the envelope for this rate, and a fresh filter input history.
void synthio_note_start(synthio_note_obj_t *self, int32_t sample_rate);
// Loudness of both channels for the envelope level, and the playing frequency (Q16 Hz).
uint32_t synthio_note_step(synthio_note_obj_t *self, int32_t sample_rate, int16_t level, int16_t loudness[2]);
