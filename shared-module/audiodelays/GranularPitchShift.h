// audiodelays.GranularPitchShift below the Python layer: up to eight Hann-windowed grains read
// from a capture ring at the pitch rate, started at a fixed interval with optional jitter.
#pragma once

#include "shared-module/audiodelays/effect.h"

#define AUDIODELAYS_MAX_GRAINS (8)

typedef struct {
    bool active;
    uint32_t read_index, read_rate; // Q8
    uint32_t phase, length;
} audiodelays_granular_grain_t;

typedef struct {
    audioeffect_base_t effect;
    synthio_block_slot_t semitones, mix;
    ov_float_t current_semitones;
    int16_t *capture_buffer;
    uint32_t capture_len; // samples per channel
    uint32_t write_index;
    audiodelays_granular_grain_t grains[AUDIODELAYS_MAX_GRAINS];
    uint32_t samples_until_next_grain;
    uint32_t grain_size, density;
    ov_float_t spread;
    uint32_t rng_state;
    int32_t grain_gain; // Q15
    int16_t *envelope_table;
    uint32_t envelope_len;
    uint32_t read_rate; // Q8
} audiodelays_granular_pitch_shift_obj_t;

extern const ov_obj_type_t audiodelays_granular_pitch_shift_type;

void common_hal_audiodelays_granular_pitch_shift_construct(audiodelays_granular_pitch_shift_obj_t *self,
    ov_obj_t semitones, ov_obj_t mix, uint32_t grain_size, uint32_t density, ov_float_t spread, uint32_t buffer_size,
    uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate);
void common_hal_audiodelays_granular_pitch_shift_set_semitones(audiodelays_granular_pitch_shift_obj_t *self,
    ov_obj_t semitones);
void common_hal_audiodelays_granular_pitch_shift_set_spread(audiodelays_granular_pitch_shift_obj_t *self,
    ov_float_t spread);
void audiodelays_granular_pitch_shift_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
