// audiofreeverb.Freeverb below the Python layer: eight damped feedback combs in parallel and
// four all-passes in series, in Q15 fixed point; 16-bit signed samples only.
#pragma once

#include "shared-module/audiodelays/effect.h"

typedef struct {
    audioeffect_base_t effect;
    synthio_block_slot_t roomsize, damp, mix;
    int16_t combbuffersizes[16];
    int16_t *combbuffers[16];
    int16_t combbufferindex[16];
    int16_t combfitlers[16];
    int16_t allpassbuffersizes[8];
    int16_t *allpassbuffers[8];
    int16_t allpassbufferindex[8];
} audiofreeverb_freeverb_obj_t;

extern const ov_obj_type_t audiofreeverb_freeverb_type;

void common_hal_audiofreeverb_freeverb_construct(audiofreeverb_freeverb_obj_t *self, ov_obj_t roomsize, ov_obj_t damp,
    ov_obj_t mix, uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count,
    uint32_t sample_rate);
void audiofreeverb_freeverb_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);

// The per-chunk Q15 parameters from roomsize, damp and mix (exposed for tests).
void audiofreeverb_parameters(ov_float_t roomsize, ov_float_t damp, ov_float_t mix, int32_t *feedback, int32_t *damp1,
    int32_t *damp2, int32_t *mix_sample, int32_t *mix_effect);
