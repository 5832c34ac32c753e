// The echo: each channel's region of the delay memory is a ring of decaying samples; with
// freq_shift the whole region is walked at max_delay_ms / delay times the writing speed.
#include "shared-module/audiodelays/Echo.h"

#include <string.h>

#include "py/runtime.h"

// Produces repeats by feeding each memory slot back into itself. For every sample echo_process
// reads the old value, writes back its decayed version plus the input, and outputs a dry and wet
// mix; without input the memory goes on decaying, so the tail rings out. Left and right have
// separate regions of max_echo_buffer_len samples and separate positions. recalculate_delay must
// run after any change of delay or mode, because it sets the ring length or the rate that the loop
// relies on.
static void echo_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first);

// Derives the ring length (or the playback rate) from a delay in milliseconds.
static void recalculate_delay(audiodelays_echo_obj_t *self, ov_float_t delay) {
    // The floor of one sample period also keeps the division below away from zero.
    ov_float_t d = delay > self->sample_ms ? delay : self->sample_ms;
    const uint32_t M = self->max_echo_buffer_len;
    if (self->freq_shift) {
        // Slots per output sample in Q8: a maximum of 500 ms and a delay of 250 ms give 512, two
        // slots per sample. The lower bound of 1 keeps the position moving at very long delays.
        ov_float_t rate = (ov_float_t)self->max_delay_ms / d * 256.0f;
        self->echo_buffer_rate = rate >= 1.0f ? (rate < 16777216.0f ? (uint32_t)rate : 16777216u) : 1u;
        self->echo_buffer_len = M;
    } else {
        uint32_t L = audioeffect_ms_to_samples(self->effect.base.sample_rate, d);
        if (L < self->effect.buffer_len / 2) {
            L = self->effect.buffer_len / 2;
        }
        // The region is all there is: a short memory caps even the buffer-length minimum.
        if (L > M) {
            L = M;
        }
        self->echo_buffer_len = L;
        // Clears what lies beyond the ring in each channel's region, so a later, longer delay
        // brings in silence and not old echoes. M - L cannot go negative after the cap.
        for (uint8_t c = 0; c < self->effect.base.channel_count; c++) {
            memset(self->echo_buffer + c * M + L, 0, (M - L) * sizeof(int16_t));
        }
        // A shortened ring may leave a position outside it; that channel starts again at slot 0.
        if (self->echo_buffer_left_pos >= L) {
            self->echo_buffer_left_pos = 0;
        }
        if (self->echo_buffer_right_pos >= L) {
            self->echo_buffer_right_pos = 0;
        }
    }
    self->current_delay_ms = d;
}

void common_hal_audiodelays_echo_construct(audiodelays_echo_obj_t *self, uint32_t max_delay_ms, ov_obj_t delay_ms,
    ov_obj_t decay, ov_obj_t mix, uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed,
    uint8_t channel_count, uint32_t sample_rate, bool freq_shift) {
    self->echo_buffer = nullptr;
    audioeffect_construct(&self->effect, echo_process, buffer_size, bits_per_sample, samples_signed, channel_count,
        sample_rate);
    synthio_block_assign_slot(delay_ms ? delay_ms : ov_obj_new_float(250.0f), &self->delay_ms, OV_QSTR_delay_ms);
    synthio_block_assign_slot(decay ? decay : ov_obj_new_float(0.7f), &self->decay, OV_QSTR_decay);
    synthio_block_assign_slot(mix ? mix : ov_obj_new_float(0.25f), &self->mix, OV_QSTR_mix);
    self->max_delay_ms = max_delay_ms;
    self->sample_ms = 1000.0f / (ov_float_t)sample_rate;
    uint32_t M = audioeffect_ms_to_samples(sample_rate, (ov_float_t)max_delay_ms);
    // At least one sample, since the ring length is used as a divisor.
    self->max_echo_buffer_len = M ? M : 1;
    self->echo_buffer = (int16_t *)audioeffect_alloc(&self->effect,
        (size_t)self->max_echo_buffer_len * channel_count * sizeof(int16_t));
    self->echo_buffer_left_pos = self->echo_buffer_right_pos = 0;
    self->echo_buffer_rate = 256;
    self->freq_shift = freq_shift;
    // Needs the allocated memory and the stored mode: without freq_shift it clears part of the
    // buffer and compares the positions.
    recalculate_delay(self, synthio_block_slot_get(&self->delay_ms));
}

void common_hal_audiodelays_echo_set_delay_ms(audiodelays_echo_obj_t *self, ov_obj_t delay_ms) {
    synthio_block_assign_slot(delay_ms, &self->delay_ms, OV_QSTR_delay_ms);
    recalculate_delay(self, synthio_block_slot_get(&self->delay_ms));
}

void common_hal_audiodelays_echo_set_freq_shift(audiodelays_echo_obj_t *self, bool freq_shift) {
    if (freq_shift != self->freq_shift) {
        // The two modes keep different things in the memory: positions in Q8 or whole samples.
        memset(self->echo_buffer, 0,
            (size_t)self->max_echo_buffer_len * self->effect.base.channel_count * sizeof(int16_t));
        self->echo_buffer_left_pos = self->echo_buffer_right_pos = 0;
    }
    // Stored before the recalculation, which branches on it. Leaving freq_shift brings the ring
    // down from the whole region to the length of the delay.
    self->freq_shift = freq_shift;
    recalculate_delay(self, synthio_block_slot_get(&self->delay_ms));
}

void audiodelays_echo_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    (void)single_channel_output;
    (void)channel;
    audiodelays_echo_obj_t *self = (audiodelays_echo_obj_t *)OV_OBJ_TO_PTR(self_in);
    audioeffect_reset_buffers(&self->effect);
    // Only the samples are cleared; the positions carry on from where they were.
    memset(self->echo_buffer, 0, (size_t)self->max_echo_buffer_len * self->effect.base.channel_count * sizeof(int16_t));
}

// Brings a fed-back sum into range before it is stored: 16-bit samples are compressed, 8-bit ones
// clamped. Without this, repeated feedback could outgrow the int16_t slot.
static inline int32_t feed(bool bits16, int32_t v) {
    return bits16 ? synthio_mix_down_sample(v, 7151) : audioeffect_clamp8(v);
}

static void echo_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first) {
    audiodelays_echo_obj_t *self = (audiodelays_echo_obj_t *)effect;
    ov_float_t delay = synthio_block_slot_get(&self->delay_ms);
    if (audioeffect_delay_moved(delay, self->current_delay_ms, self->sample_ms)) {
        recalculate_delay(self, delay);
    }
    ov_float_t decay = synthio_block_slot_get_limited(&self->decay, 0.0f, 1.0f);
    ov_float_t m = synthio_block_slot_get_limited(&self->mix, 0.0f, 1.0f);
    ov_float_t dry, wet;
    audioeffect_mix_law(m, &dry, &wet);
    // At a mix of 0.005 or less the input passes straight through. The memory is neither fed nor
    // decayed meanwhile, so old echoes remain until the mix rises.
    if (m * 2.0f <= 0.01f) {
        audioeffect_copy(effect, in, out, n); // without input: silence
        return;
    }
    const bool bits16 = effect->base.bits_per_sample == 16;
    const uint32_t M = self->max_echo_buffer_len;
    const uint32_t L = self->echo_buffer_len;
    const uint32_t rate = self->echo_buffer_rate;
    for (uint32_t i = 0; i < n; i++) {
        bool right = audioeffect_is_right(effect, first + i);
        int16_t *mem = self->echo_buffer + (right ? M : 0);
        uint32_t *pos = right ? &self->echo_buffer_right_pos : &self->echo_buffer_left_pos;
        uint32_t p = *pos;
        int32_t x = in ? audioeffect_in(effect, in, i) : 0;
        int32_t e;
        if (self->freq_shift) {
            // The position is in Q8, so the region is L * 256 units long.
            p %= L * 256u;
            e = mem[p >> 8];
            // Each slot passed during this step gets the feedback. At rate 512 two slots take the
            // same input; at rate 128 a position of 0 ends at slot 0 and writes nothing, and the
            // next, 128, ends at 1 and writes slot 0. j can run past the region, hence the modulo.
            uint32_t end = (p + rate) >> 8;
            for (uint32_t j = p >> 8; j < end; j++) {
                int16_t *slot = &mem[j % L];
                *slot = (int16_t)(in ? feed(bits16, (int32_t)((ov_float_t)*slot * decay + (ov_float_t)x))
                                     : (int32_t)((ov_float_t)*slot * decay));
            }
            p = (p + rate) % (L * 256u);
        } else {
            if (p >= L) {
                p = 0;
            }
            // Reading and then overwriting the same slot makes the delay exactly L samples of this
            // channel. With decay 0.5, a lone 1000 returns as 1000 after L samples, then as 500,
            // then 250.
            e = mem[p];
            mem[p] = (int16_t)(in ? feed(bits16, (int32_t)((ov_float_t)e * decay + (ov_float_t)x))
                                  : (int32_t)((ov_float_t)e * decay));
            p = p + 1 >= L ? 0 : p + 1;
        }
        *pos = p;
        // With input, the weighted sum of both signals can exceed 16 bits and is compressed; the
        // echo alone, scaled by wet, needs no compression.
        int32_t v = in ? synthio_mix_down_sample((int32_t)(dry * (ov_float_t)x + wet * (ov_float_t)e), 7151)
                       : (int32_t)((ov_float_t)e * wet);
        audioeffect_out(effect, out, i, v);
    }
}
