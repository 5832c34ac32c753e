// audiodelays.Chorus below the Python layer: copies of the input read back at even steps over
// one ring of the interleaved stream and added to the dry signal.
#pragma once

#include "shared-module/audiodelays/effect.h"

typedef struct {
    audioeffect_base_t effect;
    uint32_t max_delay_ms;
    synthio_block_slot_t delay_ms, voices, mix;
    ov_float_t current_delay_ms, sample_ms;
    int16_t *chorus_buffer;
    uint32_t chorus_buffer_len;     // bytes in use
    uint32_t max_chorus_buffer_len; // bytes allocated
    uint32_t chorus_buffer_pos;     // samples
} audiodelays_chorus_obj_t;

extern const ov_obj_type_t audiodelays_chorus_type;

void common_hal_audiodelays_chorus_construct(audiodelays_chorus_obj_t *self, uint32_t max_delay_ms, ov_obj_t delay_ms,
    ov_obj_t voices, ov_obj_t mix, uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed,
    uint8_t channel_count, uint32_t sample_rate);
void common_hal_audiodelays_chorus_set_delay_ms(audiodelays_chorus_obj_t *self, ov_obj_t delay_ms);
void audiodelays_chorus_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
