// audiomixer.Mixer below the Python layer: voices mixed into two alternating word buffers.
#pragma once

#include "shared-module/audiomixer/MixerVoice.h"

typedef struct _audiomixer_mixer_obj_t {
    audiosample_base_t base;
    uint32_t *first_buffer;
    uint32_t *second_buffer;
    uint32_t len; // bytes per buffer
    bool use_first_buffer;
    uint32_t read_count, left_read_count, right_read_count;
    uint8_t voice_count;
    ov_obj_t voice_tuple;
    // Each voice is an object of its own: a program may keep a voice and drop its mixer, and the
    // collector follows only pointers to the start of an object.
    audiomixer_mixervoice_obj_t *voice[];
} audiomixer_mixer_obj_t;

extern const ov_obj_type_t audiomixer_mixer_type;

void common_hal_audiomixer_mixer_construct(audiomixer_mixer_obj_t *self, uint8_t voice_count, uint32_t buffer_size,
    uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate);
void common_hal_audiomixer_mixer_deinit(audiomixer_mixer_obj_t *self);
bool common_hal_audiomixer_mixer_get_playing(audiomixer_mixer_obj_t *self);
void audiomixer_mixer_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
audioio_get_buffer_result_t audiomixer_mixer_get_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel,
    uint8_t **buffer, uint32_t *buffer_length);

// The mixing arithmetic, exposed for its tests: a 16-bit sample scaled by a multiplier, and
// the per-voice channel levels (Q15 with 32768 = 1.0) from a level and a panning.
int16_t audiomixer_scale_sample(int32_t sample, ov_float_t multiplier);
void audiomixer_channel_levels(ov_float_t level, int32_t pan, bool stereo, uint32_t *left, uint32_t *right);
