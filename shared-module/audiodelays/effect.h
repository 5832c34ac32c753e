// What every audio effect shares (audiodelays, audiofilters, audiofreeverb): the output buffers,
// the input sample and the frame of get_buffer that feeds an effect's process chunk by chunk.
#pragma once

#include <stdint.h>

#include "shared-module/audiocore/__init__.h"
#include "shared-module/synthio/__init__.h"

struct audioeffect_base_t;

// One chunk of at most 256 frames. `in` is null when no input is left; samples are read with
// audioeffect_in and written with audioeffect_out; `first` is the index of the chunk's first
// sample in the output buffer (its parity tells the channel of interleaved stereo).
typedef void (*audioeffect_process_fun)(audioeffect_base_t *self, const uint8_t *in, uint8_t *out, uint32_t n,
    uint32_t first);

typedef struct audioeffect_base_t {
    audiosample_base_t base;
    uint8_t *buffer[2];
    uint8_t last_buf_idx;
    uint32_t buffer_len; // bytes per output buffer
    ov_obj_t sample;     // the input, or null
    uint8_t *sample_remaining_buffer;
    uint32_t sample_buffer_length; // samples left in it
    bool loop, more_data;
    // The consumer's request being served, for the channel of each sample.
    bool single_channel_output;
    uint8_t channel;
    audioeffect_process_fun process;
} audioeffect_base_t;

// Stores the format and allocates both output buffers (MemoryError after deinitialising).
void audioeffect_construct(audioeffect_base_t *self, audioeffect_process_fun process, uint32_t buffer_size,
    uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate);
void audioeffect_deinit(audioeffect_base_t *self);
// Plain memory for an effect's lines; on failure the effect is deinitialised and MemoryError raised.
void *audioeffect_alloc(audioeffect_base_t *self, size_t bytes);

void audioeffect_play(audioeffect_base_t *self, ov_obj_t sample, bool loop);
void audioeffect_stop(audioeffect_base_t *self);
bool audioeffect_get_playing(const audioeffect_base_t *self);
// Clears the output buffers (each effect clears its own memory beside it).
void audioeffect_reset_buffers(audioeffect_base_t *self);
audioio_get_buffer_result_t audioeffect_get_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel,
    uint8_t **buffer, uint32_t *buffer_length);

// ---- Per-sample helpers ----------------------------------------------------------------------------
// The input sample in the processing scale: signed 16-bit, or -128..127 at 8 bits.
static inline int32_t audioeffect_in(const audioeffect_base_t *self, const uint8_t *in, uint32_t i) {
    if (self->base.bits_per_sample == 16) {
        uint16_t raw = ((const uint16_t *)in)[i];
        if (!self->base.samples_signed) {
            raw ^= 0x8000;
        }
        return (int16_t)raw;
    }
    return self->base.samples_signed ? (int32_t)(int8_t)in[i] : (int32_t)in[i] - 128;
}

// Stores the low 16 or 8 bits of v, offset for unsigned formats.
static inline void audioeffect_out(const audioeffect_base_t *self, uint8_t *out, uint32_t i, int32_t v) {
    if (self->base.bits_per_sample == 16) {
        uint16_t raw = (uint16_t)v;
        if (!self->base.samples_signed) {
            raw ^= 0x8000;
        }
        ((uint16_t *)out)[i] = raw;
    } else {
        out[i] = (uint8_t)(self->base.samples_signed ? v : v + 128);
    }
}

// The sample at output index i belongs to the right channel.
static inline bool audioeffect_is_right(const audioeffect_base_t *self, uint32_t i) {
    if (self->base.channel_count < 2) {
        return false;
    }
    return self->single_channel_output ? self->channel == 1 : (i & 1) != 0;
}

// A frame ends after sample i: mono, single-channel output, or the right sample of a pair.
static inline bool audioeffect_frame_ends(const audioeffect_base_t *self, uint32_t i) {
    return self->base.channel_count < 2 || self->single_channel_output || (i & 1) != 0;
}

// Copies n input samples to the output unchanged (or writes silence when in is null).
void audioeffect_copy(audioeffect_base_t *self, const uint8_t *in, uint8_t *out, uint32_t n);

// Dry and wet levels of a mix value m in 0..1: 0 dry only, 0.5 both full, 1 wet only.
static inline void audioeffect_mix_law(ov_float_t m, ov_float_t *dry, ov_float_t *wet) {
    ov_float_t m2 = m * 2.0f;
    *dry = 2.0f - m2 < 1.0f ? 2.0f - m2 : 1.0f;
    *wet = m2 < 1.0f ? m2 : 1.0f;
}

// v limited to the 8-bit processing range.
static inline int32_t audioeffect_clamp8(int32_t v) {
    return v > 127 ? 127 : (v < -128 ? -128 : v);
}

// A delay read in a chunk is re-derived only when it moved by a sample or more.
static inline bool audioeffect_delay_moved(ov_float_t delay, ov_float_t current, ov_float_t sample_ms) {
    ov_float_t change = delay - current;
    return change >= sample_ms || -change >= sample_ms;
}

// Samples per channel of a delay of ms milliseconds: (unsigned)(sample_rate / 1000 * ms).
static inline uint32_t audioeffect_ms_to_samples(uint32_t sample_rate, ov_float_t ms) {
    ov_float_t v = (ov_float_t)sample_rate / 1000.0f * ms;
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= 4294967040.0f) {
        return 0xFFFFFF00u;
    }
    return (uint32_t)v;
}
