// audiocore.RawSample: the whole buffer, or its two halves in turn, as the sample's data.
#include "shared-module/audiocore/RawSample.h"

// Serves PCM straight from the caller's memory: get_buffer copies nothing and only works out a
// pointer and a length. With single_buffer the same full span comes back on every call; otherwise
// buffer_index flips after each call, so the halves alternate. Deinit zeroes the channel count,
// which get_buffer tests before it divides by it.
void common_hal_audioio_rawsample_construct(audioio_rawsample_obj_t *self, uint8_t *buffer, uint32_t len,
    uint8_t bytes_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate, bool single_buffer) {
    self->buffer = buffer;
    self->buffer_index = 0;
    self->base.sample_rate = sample_rate;
    self->base.max_buffer_length = len;
    self->base.bits_per_sample = (uint8_t)(bytes_per_sample * 8);
    self->base.samples_signed = samples_signed;
    self->base.single_buffer = single_buffer;
    self->base.channel_count = channel_count;
}

void common_hal_audioio_rawsample_deinit(audioio_rawsample_obj_t *self) {
    self->buffer = nullptr;
    audiosample_mark_deinit(&self->base);
}

void audioio_rawsample_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel) {
    (void)self;
    (void)single_channel_output;
    (void)channel;
}

audioio_get_buffer_result_t audioio_rawsample_get_buffer(ov_obj_t self_in, bool single_channel_output,
    uint8_t channel, uint8_t **buffer, uint32_t *buffer_length) {
    audioio_rawsample_obj_t *self = (audioio_rawsample_obj_t *)self_in;
    if (audiosample_deinited(&self->base)) {
        *buffer = nullptr;
        *buffer_length = 0;
        return GET_BUFFER_ERROR;
    }
    uint32_t offset = 0;
    if (single_channel_output) {
        // Frames are interleaved, so channel 1 of 16-bit stereo starts at byte 1 % 2 * 2 = 2; in
        // mono the modulo maps it to byte 0.
        offset = (uint32_t)(channel % self->base.channel_count) * (self->base.bits_per_sample / 8);
    }
    if (self->base.single_buffer) {
        *buffer = self->buffer + offset;
        *buffer_length = self->base.max_buffer_length;
    } else {
        // A len of 1000 gives 500 bytes from byte 0, then 500 from byte 500.
        uint32_t half = self->base.max_buffer_length / 2;
        *buffer = self->buffer + (self->buffer_index ? half : 0) + offset;
        *buffer_length = half;
        self->buffer_index = (uint8_t)!self->buffer_index;
    }
    return GET_BUFFER_DONE;
}
