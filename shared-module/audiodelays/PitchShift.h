// audiodelays.PitchShift below the Python layer: a window written at the input's speed and read
// at 2^(semitones/12) of it, cross-faded with the overlap memory near the write point.
#pragma once

#include "shared-module/audiodelays/effect.h"

typedef struct {
    audioeffect_base_t effect;
    synthio_block_slot_t semitones, mix;
    ov_float_t current_semitones;
    uint32_t window_len, overlap_len; // bytes
    int16_t *window_buffer;
    uint32_t window_index;
    int16_t *overlap_buffer; // null without overlap
    uint32_t overlap_index;
    uint32_t read_index, read_rate; // Q8
} audiodelays_pitch_shift_obj_t;

extern const ov_obj_type_t audiodelays_pitch_shift_type;

// read_rate of a shift by `semitones`: (unsigned)(2^(semitones/12) * 256), limited for the ring.
uint32_t audiodelays_pitch_rate(ov_float_t semitones);
// Reads `semitones` for a chunk and re-derives *rate when the value differs bitwise from *current.
void audiodelays_pitch_follow(synthio_block_slot_t *semitones, ov_float_t *current, uint32_t *rate);

void common_hal_audiodelays_pitch_shift_construct(audiodelays_pitch_shift_obj_t *self, ov_obj_t semitones, ov_obj_t mix,
    uint32_t window, uint32_t overlap, uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed,
    uint8_t channel_count, uint32_t sample_rate);
void common_hal_audiodelays_pitch_shift_set_semitones(audiodelays_pitch_shift_obj_t *self, ov_obj_t semitones);
void audiodelays_pitch_shift_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
