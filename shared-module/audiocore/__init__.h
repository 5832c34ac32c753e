// The sample protocol: the header every audio source, mixer and effect starts with, and the
// pull interface its consumer calls for the next buffer of PCM data.
#pragma once

#include <stdint.h>

#include "py/obj.h"

typedef enum {
    GET_BUFFER_DONE = 0,      // this is the last buffer (it may be empty)
    GET_BUFFER_MORE_DATA = 1,
    GET_BUFFER_ERROR = 2,
} audioio_get_buffer_result_t;

// First member of every sample object. A channel count of 0 marks a deinitialised sample.
typedef struct {
    ov_obj_base_t self;
    uint32_t sample_rate;
    uint32_t max_buffer_length; // bytes; consumers size their blocks from it
    uint8_t bits_per_sample;
    uint8_t channel_count;
    uint8_t samples_signed;
    bool single_buffer;
} audiosample_base_t;

typedef void (*audiosample_reset_buffer_fun)(ov_obj_t self, bool single_channel_output, uint8_t channel);
typedef audioio_get_buffer_result_t (*audiosample_get_buffer_fun)(ov_obj_t self, bool single_channel_output,
    uint8_t channel, uint8_t **buffer, uint32_t *buffer_length);

// Found through the type's protocol slot under OV_QSTR_protocol_audiosample.
typedef struct _audiosample_p_t {
    uint16_t name;
    audiosample_reset_buffer_fun reset_buffer;
    audiosample_get_buffer_fun get_buffer;
} audiosample_p_t;

// These look the protocol up on every call and raise when the object has none.
void audiosample_reset_buffer(ov_obj_t sample, bool single_channel_output, uint8_t channel);
audioio_get_buffer_result_t audiosample_get_buffer(ov_obj_t sample, bool single_channel_output, uint8_t channel,
    uint8_t **buffer, uint32_t *buffer_length);
// The protocol record of `sample` (raising when it has none).
const audiosample_p_t *audiosample_get_protocol(ov_obj_t sample);

// `other` must be a sample with the same format as `self` (a mono input is accepted by a
// stereo `self` when allow_mono_to_stereo); ValueError naming the differing property.
void audiosample_must_match(audiosample_base_t *self, ov_obj_t other, bool allow_mono_to_stereo);

static inline void audiosample_mark_deinit(audiosample_base_t *self) {
    self->channel_count = 0;
}
static inline bool audiosample_deinited(const audiosample_base_t *self) {
    return self->channel_count == 0;
}
void audiosample_check_for_deinit(const audiosample_base_t *self);

static inline uint32_t audiosample_get_sample_rate(const audiosample_base_t *self) {
    return self->sample_rate;
}
static inline uint8_t audiosample_get_bits_per_sample(const audiosample_base_t *self) {
    return self->bits_per_sample;
}
static inline uint8_t audiosample_get_channel_count(const audiosample_base_t *self) {
    return self->channel_count;
}

// Files that samples read: a path (opened "rb") or a binary stream that can seek, else
// TypeError "file must be a file opened in byte mode" (a path only when allow_path).
ov_obj_t audiocore_binary_file(ov_obj_t file, bool allow_path);
// Up to size bytes (fewer only at the end of the file), or -1 on a read error. Never raises, so
// the playback thread may call it.
int32_t audiocore_file_read(ov_obj_t file, uint8_t *buf, uint32_t size);
// The new position after moving to offset from whence (0, 1, 2), or -1. Never raises.
int64_t audiocore_file_seek(ov_obj_t file, int64_t offset, int whence);
