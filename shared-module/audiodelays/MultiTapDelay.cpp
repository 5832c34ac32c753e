// The multi-tap delay: one decaying ring per channel; the wet signal is the ring's oldest sample,
// or the sum of the taps compressed above 28000 when there are two or more.
#include "shared-module/audiodelays/MultiTapDelay.h"

#include <string.h>

#include "py/runtime.h"

// Each channel has an allocated region of fixed size and runs its ring over the first part of it,
// as long as the delay asks. For each sample tap_process() reads the oldest entry and the taps,
// writes the input plus the decayed oldest entry into that place, and mixes the wet signal with
// the input. Lengths are kept in bytes over all channels; region() and used() turn them into
// samples per channel. A missing input counts as zero, which lets the echoes die away.
static void tap_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first);

// Samples per channel allocated, and in use.
static uint32_t region(const audiodelays_multi_tap_delay_obj_t *self) {
    return self->max_delay_buffer_len / self->effect.base.channel_count / 2;
}
static uint32_t used(const audiodelays_multi_tap_delay_obj_t *self) {
    return self->delay_buffer_len / self->effect.base.channel_count / 2;
}

// An offset is the number of samples a tap reads back, so it must be derived again whenever the
// ring length changes: position 0.25 in a ring of 1000 gives 250.
static void recalculate_offsets(audiodelays_multi_tap_delay_obj_t *self) {
    uint32_t L = used(self);
    for (uint32_t t = 0; t < self->tap_len; t++) {
        self->tap_offsets[t] = (uint32_t)((ov_float_t)L * self->tap_positions[t]);
    }
}

void common_hal_audiodelays_multi_tap_delay_set_delay_ms(audiodelays_multi_tap_delay_obj_t *self, ov_float_t delay_ms) {
    // A delay below one sample period, or a NaN, becomes one sample period.
    ov_float_t d = delay_ms > self->sample_ms ? delay_ms : self->sample_ms;
    self->delay_ms = d;
    const uint8_t cc = self->effect.base.channel_count;
    uint64_t len = (uint64_t)audioeffect_ms_to_samples(self->effect.base.sample_rate, d) * cc * 2;
    if (len < self->effect.buffer_len) {
        len = self->effect.buffer_len;
    }
    // Whole frames, and never beyond the memory even when a buffer is longer than it.
    len = len / (cc * 2u) * (cc * 2u);
    if (len > self->max_delay_buffer_len) {
        len = self->max_delay_buffer_len;
    }
    self->delay_buffer_len = (uint32_t)len;
    const uint32_t M = region(self), L = used(self);
    for (uint8_t c = 0; c < cc; c++) {
        // Clears each region past the ring's new end, so that a longer delay set later brings back
        // no old sound. With 8000 bytes allocated in stereo and 4000 in use, M is 2000 and L is
        // 1000: the right ring is samples 2000 to 2999, and 3000 to 3999 are cleared.
        memset(self->delay_buffer + c * M + L, 0, (M - L) * sizeof(int16_t));
    }
    // A shorter ring can leave the position past its end, and tap_process() indexes with it
    // unchecked.
    if (self->delay_buffer_pos >= L) {
        self->delay_buffer_pos = 0;
    }
    if (self->delay_buffer_right_pos >= L) {
        self->delay_buffer_right_pos = 0;
    }
    recalculate_offsets(self);
}

void common_hal_audiodelays_multi_tap_delay_construct(audiodelays_multi_tap_delay_obj_t *self, uint32_t max_delay_ms,
    ov_float_t delay_ms, ov_obj_t decay, ov_obj_t mix, uint32_t buffer_size, uint8_t bits_per_sample,
    bool samples_signed, uint8_t channel_count, uint32_t sample_rate) {
    self->delay_buffer = nullptr;
    self->tap_positions = self->tap_levels = nullptr;
    self->tap_offsets = nullptr;
    // set_delay_ms at the end of construction runs recalculate_offsets(), which must find no taps
    // while the arrays are null.
    self->tap_len = 0;
    audioeffect_construct(&self->effect, tap_process, buffer_size, bits_per_sample, samples_signed, channel_count,
        sample_rate);
    synthio_block_assign_slot(decay ? decay : ov_obj_new_float(0.7f), &self->decay, OV_QSTR_decay);
    synthio_block_assign_slot(mix ? mix : ov_obj_new_float(0.25f), &self->mix, OV_QSTR_mix);
    self->max_delay_ms = max_delay_ms;
    self->sample_ms = 1000.0f / (ov_float_t)sample_rate;
    uint32_t M = audioeffect_ms_to_samples(sample_rate, (ov_float_t)max_delay_ms);
    if (M == 0) {
        M = 1;
    }
    self->max_delay_buffer_len = M * channel_count * 2;
    self->delay_buffer = (int16_t *)audioeffect_alloc(&self->effect, self->max_delay_buffer_len);
    self->delay_buffer_pos = self->delay_buffer_right_pos = 0;
    // Needs the buffer, its length, both positions and sample_ms from above.
    common_hal_audiodelays_multi_tap_delay_set_delay_ms(self, delay_ms);
}

void common_hal_audiodelays_multi_tap_delay_set_taps(audiodelays_multi_tap_delay_obj_t *self, const ov_float_t *positions,
    const ov_float_t *levels, uint32_t n) {
    if (n == 0) {
        self->tap_len = 0;
        self->tap_positions = self->tap_levels = nullptr;
        self->tap_offsets = nullptr;
        return;
    }
    // All three arrays are allocated before the object changes, so a failed allocation leaves the
    // old taps in force.
    ov_float_t *p = (ov_float_t *)m_malloc_without_collect(n * sizeof(ov_float_t));
    ov_float_t *l = (ov_float_t *)m_malloc_without_collect(n * sizeof(ov_float_t));
    uint32_t *o = (uint32_t *)m_malloc_without_collect(n * sizeof(uint32_t));
    memcpy(p, positions, n * sizeof(ov_float_t));
    memcpy(l, levels, n * sizeof(ov_float_t));
    // Swapped in whole, so that a consumer running meanwhile sees the old or the new taps.
    self->tap_len = 0;
    self->tap_positions = p;
    self->tap_levels = l;
    self->tap_offsets = o;
    self->tap_len = n;
    recalculate_offsets(self);
}

void audiodelays_multi_tap_delay_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    (void)single_channel_output;
    (void)channel;
    audiodelays_multi_tap_delay_obj_t *self = (audiodelays_multi_tap_delay_obj_t *)OV_OBJ_TO_PTR(self_in);
    audioeffect_reset_buffers(&self->effect);
    // The positions can stay, since a ring of zeros sounds the same from any start.
    memset(self->delay_buffer, 0, self->max_delay_buffer_len);
}

static void tap_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first) {
    audiodelays_multi_tap_delay_obj_t *self = (audiodelays_multi_tap_delay_obj_t *)effect;
    ov_float_t m = synthio_block_slot_get_limited(&self->mix, 0.0f, 1.0f);
    ov_float_t decay = synthio_block_slot_get_limited(&self->decay, 0.0f, 1.0f);
    ov_float_t dry, wet;
    audioeffect_mix_law(m, &dry, &wet);
    const bool bits16 = effect->base.bits_per_sample == 16;
    const uint32_t M = region(self), L = used(self);
    const uint32_t taps = self->tap_len;
    int32_t tap_scale = 0;
    if (taps >= 2) {
        // The sum can reach taps times full scale, so the scale falls as taps are added: two give
        // 268435455 / 37536 = 7151, three give 3818. A single tap with a level up to 1 stays
        // within 16 bits and is not compressed.
        tap_scale = (int32_t)(0x0FFFFFFF / ((int64_t)taps * 32768 - 28000));
    }
    for (uint32_t i = 0; i < n; i++) {
        bool right = audioeffect_is_right(effect, first + i);
        int16_t *mem = self->delay_buffer + (right ? M : 0);
        // With single channel output each channel is produced in calls of its own, so the right
        // one keeps its own position. Interleaved channels share one, moved at the end of the
        // frame.
        uint32_t *pos = right && effect->single_channel_output ? &self->delay_buffer_right_pos : &self->delay_buffer_pos;
        uint32_t p = *pos;
        int32_t x = in ? audioeffect_in(effect, in, i) : 0;
        int32_t t = 0;
        if (taps) {
            int64_t sum = 0;
            for (uint32_t j = 0; j < taps; j++) {
                // Adding L keeps the unsigned index from passing below zero, as an offset is at
                // most L. With L 1000, p 100 and offset 250 the tap reads entry 850.
                sum += (int32_t)((ov_float_t)mem[(L + p - self->tap_offsets[j]) % L] * self->tap_levels[j]);
            }
            t = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : (int32_t)sum);
            if (taps >= 2) {
                t = synthio_mix_down_sample(t, tap_scale);
            }
        }
        // Must be read before the write below, as this entry from L frames ago is both the
        // feedback and, without taps, the wet signal.
        int32_t b = mem[p];
        int32_t fed = x + (int32_t)((ov_float_t)b * decay);
        mem[p] = (int16_t)(bits16 ? synthio_mix_down_sample(fed, 7151) : audioeffect_clamp8(fed));
        int32_t v = (int32_t)(dry * (ov_float_t)x + wet * (ov_float_t)(taps ? t : b));
        audioeffect_out(effect, out, i, synthio_mix_down_sample(v, 7151));
        if (audioeffect_frame_ends(effect, first + i)) {
            *pos = p + 1 >= L ? 0 : p + 1;
        }
    }
}
