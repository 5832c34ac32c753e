// audiomixer.MixerVoice: one voice of a mixer, with its sample, loop flag, level and panning.
#pragma once

#include "shared-module/audiocore/__init__.h"
#include "shared-module/synthio/__init__.h"

struct _audiomixer_mixer_obj_t;

typedef struct {
    ov_obj_base_t base;
    struct _audiomixer_mixer_obj_t *parent;
    ov_obj_t sample; // null when idle
    bool loop;
    bool more_data;
    uint32_t *remaining_buffer;
    uint32_t buffer_length; // words
    bool half_used; // a mono sample on a stereo mixer used the low half of the first word
    synthio_block_slot_t level;
    synthio_block_slot_t panning;
} audiomixer_mixervoice_obj_t;

extern const ov_obj_type_t audiomixer_mixervoice_type;

void common_hal_audiomixer_mixervoice_construct(audiomixer_mixervoice_obj_t *self);
void common_hal_audiomixer_mixervoice_set_parent(audiomixer_mixervoice_obj_t *self,
    struct _audiomixer_mixer_obj_t *parent);
void common_hal_audiomixer_mixervoice_play(audiomixer_mixervoice_obj_t *self, ov_obj_t sample, bool loop);
void common_hal_audiomixer_mixervoice_stop(audiomixer_mixervoice_obj_t *self);
void common_hal_audiomixer_mixervoice_end(audiomixer_mixervoice_obj_t *self);
void common_hal_audiomixer_mixervoice_set_level(audiomixer_mixervoice_obj_t *self, ov_obj_t level);
ov_obj_t common_hal_audiomixer_mixervoice_get_level(audiomixer_mixervoice_obj_t *self);
void common_hal_audiomixer_mixervoice_set_panning(audiomixer_mixervoice_obj_t *self, ov_obj_t panning);
ov_obj_t common_hal_audiomixer_mixervoice_get_panning(audiomixer_mixervoice_obj_t *self);
void common_hal_audiomixer_mixervoice_set_loop(audiomixer_mixervoice_obj_t *self, bool loop);
bool common_hal_audiomixer_mixervoice_get_loop(audiomixer_mixervoice_obj_t *self);
bool common_hal_audiomixer_mixervoice_get_playing(audiomixer_mixervoice_obj_t *self);
