// audiodelays.Echo below the Python layer: a decaying delay line per channel, optionally read
// back at another rate than it is written so that delay changes shift the echo's pitch.
#pragma once

#include "shared-module/audiodelays/effect.h"

typedef struct {
    audioeffect_base_t effect;
    uint32_t max_delay_ms;
    synthio_block_slot_t delay_ms, decay, mix;
    ov_float_t current_delay_ms, sample_ms;
    bool freq_shift;
    int16_t *echo_buffer;
    uint32_t echo_buffer_len;     // samples per channel in use
    uint32_t max_echo_buffer_len; // samples per channel allocated
    uint32_t echo_buffer_left_pos, echo_buffer_right_pos;
    uint32_t echo_buffer_rate; // Q8
} audiodelays_echo_obj_t;

extern const ov_obj_type_t audiodelays_echo_type;

void common_hal_audiodelays_echo_construct(audiodelays_echo_obj_t *self, uint32_t max_delay_ms, ov_obj_t delay_ms,
    ov_obj_t decay, ov_obj_t mix, uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed,
    uint8_t channel_count, uint32_t sample_rate, bool freq_shift);
void common_hal_audiodelays_echo_set_delay_ms(audiodelays_echo_obj_t *self, ov_obj_t delay_ms);
void common_hal_audiodelays_echo_set_freq_shift(audiodelays_echo_obj_t *self, bool freq_shift);
void audiodelays_echo_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
