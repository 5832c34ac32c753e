// audiofilters.Filter below the Python layer: the input run through a chain of synthio
// biquads, one filter state per biquad and channel.
#pragma once

#include "shared-module/audiodelays/effect.h"
#include "shared-module/synthio/Biquad.h"

#define AUDIOFILTERS_FILTER_BLOCK (256)

typedef struct {
    audioeffect_base_t effect;
    ov_obj_t filter; // what the program gave
    synthio_block_slot_t mix;
    ov_obj_t *filter_objs;
    uint32_t filter_objs_len;
    biquad_filter_state *filter_states;
    uint32_t filter_states_len; // states allocated (biquads x channels)
    int32_t *filter_buffer;     // 256 samples per channel
} audiofilters_filter_obj_t;

extern const ov_obj_type_t audiofilters_filter_type;

void common_hal_audiofilters_filter_construct(audiofilters_filter_obj_t *self, ov_obj_t mix, uint32_t buffer_size,
    uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate);
// Takes the checked biquads; `filter` is what the program gave (None, a Biquad or an iterable).
void common_hal_audiofilters_filter_set_filter(audiofilters_filter_obj_t *self, ov_obj_t filter, const ov_obj_t *biquads,
    uint32_t n);
void audiofilters_filter_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
