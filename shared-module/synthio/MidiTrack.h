// synthio.MidiTrack: a synthesizer driven by the events of one raw MIDI track.
#pragma once

#include "shared-module/synthio/__init__.h"

typedef struct {
    synthio_synth_t synth;
    const uint8_t *track;
    size_t track_len;
    ov_obj_t track_obj; // keeps the event bytes alive
    size_t pos;
    int32_t error_location; // -1: no error
    uint32_t tempo;         // ticks per second
} synthio_miditrack_obj_t;

extern const ov_obj_type_t synthio_miditrack_type;

void common_hal_synthio_miditrack_construct(synthio_miditrack_obj_t *self, ov_obj_t buffer_obj, const uint8_t *buffer,
    size_t len, uint32_t tempo, uint32_t sample_rate, ov_obj_t waveform_obj, ov_obj_t envelope_obj);
void common_hal_synthio_miditrack_deinit(synthio_miditrack_obj_t *self);
void common_hal_synthio_miditrack_set_tempo(synthio_miditrack_obj_t *self, uint32_t tempo);
void synthio_miditrack_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
audioio_get_buffer_result_t synthio_miditrack_get_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel,
    uint8_t **buffer, uint32_t *buffer_length);
