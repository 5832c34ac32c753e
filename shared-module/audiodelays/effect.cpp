// The frame every effect's get_buffer runs in: input buffers fetched, looped or dropped, chunks
// of at most 256 frames with one block tick each, and the output handed out from two buffers.
#include "shared-module/audiodelays/effect.h"

#include <string.h>

#include "py/runtime.h"

// Holds what the effects share: allocation, the attached input sample and the loop that fills the
// output. audioeffect_play() attaches a sample and fetches its first buffer;
// audioeffect_get_buffer() uses that up chunk by chunk through the effect's process function and
// fetches more when it runs dry. Once the sample has ended, process gets a null input and the
// caller still gets full buffers, so an effect can ring on. An effect must call
// audioeffect_construct() before its own audioeffect_alloc() calls, since a failed allocation
// deinitialises the base.
void *audioeffect_alloc(audioeffect_base_t *self, size_t bytes) {
    // A request for no bytes still asks for 4, so that null can only mean failure.
    void *p = m_malloc_maybe_without_collect(bytes ? bytes : 4);
    if (p == nullptr) {
        audioeffect_deinit(self);
        m_malloc_fail(bytes);
    }
    memset(p, 0, bytes);
    return p;
}

void audioeffect_construct(audioeffect_base_t *self, audioeffect_process_fun process, uint32_t buffer_size,
    uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate) {
    self->process = process;
    self->base.bits_per_sample = bits_per_sample;
    self->base.samples_signed = samples_signed;
    self->base.channel_count = channel_count;
    self->base.sample_rate = sample_rate;
    self->base.single_buffer = false;
    // Whole frames only: a ragged tail would be handed out but never written, and a frame split
    // between two buffers would swap the channels of the next one.
    uint32_t frame = bits_per_sample / 8 * channel_count;
    // Rounded down to whole frames but never below one: 16-bit stereo has frames of 4 bytes, so
    // 513 becomes 512 and 3 becomes 4.
    self->buffer_len = buffer_size < frame ? frame : buffer_size / frame * frame;
    self->base.max_buffer_length = self->buffer_len;
    // audioeffect_get_buffer() flips the index before using it, so buffer 0 is handed out first.
    self->last_buf_idx = 1;
    self->sample = OV_OBJ_NULL;
    self->sample_remaining_buffer = nullptr;
    self->sample_buffer_length = 0;
    self->loop = self->more_data = false;
    self->single_channel_output = false;
    self->channel = 0;
    self->buffer[0] = self->buffer[1] = nullptr;
    self->buffer[0] = (uint8_t *)audioeffect_alloc(self, self->buffer_len);
    self->buffer[1] = (uint8_t *)audioeffect_alloc(self, self->buffer_len);
    audioeffect_reset_buffers(self);
}

void audioeffect_deinit(audioeffect_base_t *self) {
    audiosample_mark_deinit(&self->base);
    self->buffer[0] = self->buffer[1] = nullptr;
    self->sample = OV_OBJ_NULL;
}

void audioeffect_reset_buffers(audioeffect_base_t *self) {
    for (int b = 0; b < 2; b++) {
        if (self->buffer[b] != nullptr) {
            // Written as samples instead of cleared with memset, because silence in an unsigned
            // format is not zero bytes.
            audioeffect_copy(self, nullptr, self->buffer[b], self->buffer_len / (self->base.bits_per_sample / 8));
        }
    }
}

static void fetch(audioeffect_base_t *self, bool single_channel_output, uint8_t channel) {
    uint8_t *buf = nullptr;
    uint32_t len = 0;
    audioio_get_buffer_result_t result = audiosample_get_buffer(self->sample, single_channel_output, channel, &buf, &len);
    // An error counts as an empty buffer with nothing after it, so the fill loop then drops the
    // sample or, when looping, restarts it.
    if (result == GET_BUFFER_ERROR || buf == nullptr) {
        len = 0;
    }
    self->sample_remaining_buffer = buf;
    self->sample_buffer_length = len / (self->base.bits_per_sample / 8);
    self->more_data = result == GET_BUFFER_MORE_DATA;
}

void audioeffect_play(audioeffect_base_t *self, ov_obj_t sample, bool loop) {
    // Comes before any change, so a sample that is refused leaves the current one attached.
    audiosample_must_match(&self->base, sample, false);
    // Detached while the new sample is being reset, so that a buffer request in between finds no
    // input.
    self->sample = OV_OBJ_NULL;
    self->loop = loop;
    audiosample_reset_buffer(sample, false, 0);
    self->sample = sample;
    fetch(self, false, 0);
}

void audioeffect_stop(audioeffect_base_t *self) {
    // Only the input goes; later buffers are still processed, with a null input.
    self->sample = OV_OBJ_NULL;
}

bool audioeffect_get_playing(const audioeffect_base_t *self) {
    return self->sample != OV_OBJ_NULL;
}

void audioeffect_copy(audioeffect_base_t *self, const uint8_t *in, uint8_t *out, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
        audioeffect_out(self, out, i, in ? audioeffect_in(self, in, i) : 0);
    }
}

audioio_get_buffer_result_t audioeffect_get_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel,
    uint8_t **buffer, uint32_t *buffer_length) {
    audioeffect_base_t *self = (audioeffect_base_t *)OV_OBJ_TO_PTR(self_in);
    if (audiosample_deinited(&self->base) || self->buffer[0] == nullptr) {
        *buffer = nullptr;
        *buffer_length = 0;
        return GET_BUFFER_ERROR;
    }
    // Stored before the loop because process functions read them from the effect.
    self->single_channel_output = single_channel_output;
    self->channel = channel;
    // Alternating leaves the buffer handed out last untouched while this one is filled.
    self->last_buf_idx ^= 1;
    uint8_t *out = self->buffer[self->last_buf_idx];
    const uint32_t bytes_per_sample = self->base.bits_per_sample / 8;
    // Counted in samples, so 512 in stereo: 4096 bytes of 16-bit stereo are 2048 samples, or four
    // chunks if the input doesn't run out within one.
    const uint32_t chunk_max = 256u * self->base.channel_count;
    uint32_t out_left = self->buffer_len / bytes_per_sample;
    uint32_t index = 0;
    // An input that keeps answering with empty buffers would hold this loop for ever; after two
    // empty answers in a row the rest of this buffer is produced as if no input were left.
    int empty_answers = 0;
    while (out_left > 0) {
        bool have_input = self->sample != OV_OBJ_NULL && empty_answers < 2;
        if (have_input && self->sample_buffer_length == 0) {
            // The last fetch announced nothing further: a looping sample starts again, any other
            // is dropped and the rest of this buffer gets a null input.
            if (!self->more_data) {
                if (self->loop) {
                    audiosample_reset_buffer(self->sample, single_channel_output, channel);
                } else {
                    self->sample = OV_OBJ_NULL;
                }
            }
            if (self->sample != OV_OBJ_NULL) {
                fetch(self, single_channel_output, channel);
                if (self->sample_buffer_length == 0) {
                    empty_answers++;
                    continue;
                }
                empty_answers = 0;
            }
            have_input = self->sample != OV_OBJ_NULL;
        }
        uint32_t n = chunk_max < out_left ? chunk_max : out_left;
        // A chunk never spans two input buffers, so it is cut short where the current one ends.
        if (have_input && self->sample_buffer_length < n) {
            n = self->sample_buffer_length;
        }
        // Ticked before process, which reads its block slots once for the whole chunk.
        shared_bindings_synthio_lfo_tick(self->base.sample_rate, (uint16_t)(n / self->base.channel_count));
        const uint8_t *in = have_input ? self->sample_remaining_buffer : nullptr;
        // index gives the chunk's place in the output buffer, from which process tells left
        // samples from right.
        self->process(self, in, out + index * bytes_per_sample, n, index);
        if (have_input) {
            self->sample_remaining_buffer += n * bytes_per_sample;
            self->sample_buffer_length -= n;
        }
        index += n;
        out_left -= n;
    }
    *buffer = out;
    *buffer_length = self->buffer_len;
    return GET_BUFFER_MORE_DATA;
}
