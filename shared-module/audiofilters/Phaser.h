// audiofilters.Phaser below the Python layer: a chain of first-order all-pass stages with
// feedback, added to the dry signal.
#pragma once

#include "shared-module/audiodelays/effect.h"

typedef struct {
    audioeffect_base_t effect;
    synthio_block_slot_t frequency, feedback, mix;
    uint8_t stages;
    ov_float_t nyquist;
    int16_t *allpass_buffer; // stages per channel
    int16_t *word_buffer;    // last output per channel
} audiofilters_phaser_obj_t;

extern const ov_obj_type_t audiofilters_phaser_type;

void common_hal_audiofilters_phaser_construct(audiofilters_phaser_obj_t *self, ov_obj_t frequency, ov_obj_t feedback,
    ov_obj_t mix, uint8_t stages, uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed,
    uint8_t channel_count, uint32_t sample_rate);
void common_hal_audiofilters_phaser_set_stages(audiofilters_phaser_obj_t *self, uint8_t stages);
void audiofilters_phaser_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
