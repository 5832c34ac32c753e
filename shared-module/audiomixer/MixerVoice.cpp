// A mixer voice: playing, stopping and ending its sample; level and panning as block slots.
#include "shared-module/audiomixer/Mixer.h"

#include "py/runtime.h"

// Holds the playback state that the mixer consumes: the sample, its current buffer and the loop
// flag. A voice needs a parent before it can play; play then fetches the first buffer, and the
// mixer fetches the later ones. A non-null sample is what marks a voice as playing, both here and
// in the mixer's loop.
void common_hal_audiomixer_mixervoice_construct(audiomixer_mixervoice_obj_t *self) {
    self->parent = nullptr;
    self->sample = OV_OBJ_NULL;
    self->loop = false;
    self->more_data = false;
    self->remaining_buffer = nullptr;
    self->buffer_length = 0;
    self->half_used = false;
    self->level.obj = ov_obj_new_float(1.0f);
    self->panning.obj = ov_obj_new_float(0.0f);
}

void common_hal_audiomixer_mixervoice_set_parent(audiomixer_mixervoice_obj_t *self, audiomixer_mixer_obj_t *parent) {
    self->parent = parent;
}

void common_hal_audiomixer_mixervoice_play(audiomixer_mixervoice_obj_t *self, ov_obj_t sample, bool loop) {
    if (self->parent == nullptr) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_voice);
    }
    // The format check comes before any state changes.
    audiosample_must_match(&self->parent->base, sample, true);
    // Idle while the first buffer is fetched: the mixer in the playback thread skips the voice.
    self->sample = OV_OBJ_NULL;
    self->loop = loop;
    // The rewind must precede the fetch, so that the first buffer comes from the sample's start.
    audiosample_reset_buffer(sample, false, 0);
    uint8_t *buffer = nullptr;
    uint32_t length = 0;
    audioio_get_buffer_result_t result = audiosample_get_buffer(sample, false, 0, &buffer, &length);
    self->remaining_buffer = (uint32_t *)buffer;
    self->buffer_length = length / sizeof(uint32_t);
    self->half_used = false;
    self->more_data = result == GET_BUFFER_MORE_DATA;
    // Set last, because a non-null sample lets the mixer use the buffer fields filled in above.
    self->sample = sample;
}

// Takes effect without draining the buffer; the stale buffer fields are replaced by the next play.
void common_hal_audiomixer_mixervoice_stop(audiomixer_mixervoice_obj_t *self) {
    self->sample = OV_OBJ_NULL;
}

// Lets the sample run out instead of cutting it off: with loop clear, the mixer drops it after its
// last buffer.
void common_hal_audiomixer_mixervoice_end(audiomixer_mixervoice_obj_t *self) {
    if (self->sample != OV_OBJ_NULL) {
        self->loop = false;
    }
}

void common_hal_audiomixer_mixervoice_set_level(audiomixer_mixervoice_obj_t *self, ov_obj_t level) {
    synthio_block_assign_slot(level, &self->level, OV_QSTR_level);
}

ov_obj_t common_hal_audiomixer_mixervoice_get_level(audiomixer_mixervoice_obj_t *self) {
    return self->level.obj;
}

void common_hal_audiomixer_mixervoice_set_panning(audiomixer_mixervoice_obj_t *self, ov_obj_t panning) {
    synthio_block_assign_slot(panning, &self->panning, OV_QSTR_panning);
}

ov_obj_t common_hal_audiomixer_mixervoice_get_panning(audiomixer_mixervoice_obj_t *self) {
    return self->panning.obj;
}

// The mixer consults the flag when the sample's last buffer is used up, so a change before then
// still counts.
void common_hal_audiomixer_mixervoice_set_loop(audiomixer_mixervoice_obj_t *self, bool loop) {
    self->loop = loop;
}

bool common_hal_audiomixer_mixervoice_get_loop(audiomixer_mixervoice_obj_t *self) {
    return self->loop;
}

bool common_hal_audiomixer_mixervoice_get_playing(audiomixer_mixervoice_obj_t *self) {
    return self->sample != OV_OBJ_NULL;
}
