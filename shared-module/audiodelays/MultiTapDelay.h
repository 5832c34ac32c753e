// audiodelays.MultiTapDelay below the Python layer: a decaying delay line per channel read at
// several taps, each a fraction of the delay with its own level.
#pragma once

#include "shared-module/audiodelays/effect.h"

typedef struct {
    audioeffect_base_t effect;
    uint32_t max_delay_ms;
    ov_float_t delay_ms, sample_ms;
    synthio_block_slot_t decay, mix;
    ov_float_t *tap_positions, *tap_levels;
    uint32_t *tap_offsets;
    uint32_t tap_len;
    int16_t *delay_buffer;
    uint32_t delay_buffer_len;     // bytes in use (all channels)
    uint32_t max_delay_buffer_len; // bytes allocated (all channels)
    uint32_t delay_buffer_pos, delay_buffer_right_pos;
} audiodelays_multi_tap_delay_obj_t;

extern const ov_obj_type_t audiodelays_multi_tap_delay_type;

void common_hal_audiodelays_multi_tap_delay_construct(audiodelays_multi_tap_delay_obj_t *self, uint32_t max_delay_ms,
    ov_float_t delay_ms, ov_obj_t decay, ov_obj_t mix, uint32_t buffer_size, uint8_t bits_per_sample,
    bool samples_signed, uint8_t channel_count, uint32_t sample_rate);
void common_hal_audiodelays_multi_tap_delay_set_delay_ms(audiodelays_multi_tap_delay_obj_t *self, ov_float_t delay_ms);
// Takes n (position, level) pairs, already checked to lie in 0..1; n 0 removes the taps.
void common_hal_audiodelays_multi_tap_delay_set_taps(audiodelays_multi_tap_delay_obj_t *self, const ov_float_t *positions,
    const ov_float_t *levels, uint32_t n);
void audiodelays_multi_tap_delay_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
