// audiofilters.Distortion below the Python layer: gain, one of four shaping curves or a bit
// mask, optional soft clipping, gain again, mixed with the dry input.
#pragma once

#include "shared-module/audiodelays/effect.h"

typedef enum {
    DISTORTION_MODE_CLIP = 0,
    DISTORTION_MODE_LOFI = 1,
    DISTORTION_MODE_OVERDRIVE = 2,
    DISTORTION_MODE_WAVESHAPE = 3,
} audiofilters_distortion_mode;

typedef struct {
    audioeffect_base_t effect;
    synthio_block_slot_t drive, pre_gain, post_gain, mix;
    audiofilters_distortion_mode mode;
    bool soft_clip;
} audiofilters_distortion_obj_t;

extern const ov_obj_type_t audiofilters_distortion_type;

void common_hal_audiofilters_distortion_construct(audiofilters_distortion_obj_t *self, ov_obj_t drive,
    ov_obj_t pre_gain, ov_obj_t post_gain, audiofilters_distortion_mode mode, bool soft_clip, ov_obj_t mix,
    uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate);
void audiofilters_distortion_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);

// One sample through the curve (exposed for tests): w after the pre-gain and mask, k the mode's
// parameter, post the linear post-gain.
int32_t audiofilters_distortion_shape(audiofilters_distortion_mode mode, bool soft_clip, int32_t w, ov_float_t k,
    ov_float_t post);
