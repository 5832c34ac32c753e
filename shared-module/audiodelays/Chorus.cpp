// The chorus: every input sample enters one ring; `voices` taps spread evenly over the delay are
// summed, compressed above 28000 and added to the dry sample at the mix level.
#include "shared-module/audiodelays/Chorus.h"

#include <string.h>

#include "py/runtime.h"

// Thickens a stream with earlier samples of itself. For each block chorus_process reads the delay,
// voices and mix slots, then stores each input sample in the ring, sums the taps behind it and
// adds the result to the dry sample. The ring wraps at the allocated size whatever the delay is;
// chorus_buffer_len only sets how far back the taps reach. Stereo samples share the ring in
// interleaved order.
static void chorus_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first);

static void recalculate_delay(audiodelays_chorus_obj_t *self, ov_float_t delay) {
    // A zero or negative delay is raised to one sample period.
    ov_float_t d = delay > self->sample_ms ? delay : self->sample_ms;
    uint64_t len = (uint64_t)audioeffect_ms_to_samples(self->effect.base.sample_rate, d) *
                   self->effect.base.channel_count * sizeof(int16_t);
    // The length is capped in 64 bits before it is narrowed, so a huge delay cannot wrap to a
    // short one.
    self->chorus_buffer_len = len < self->max_chorus_buffer_len ? (uint32_t)len : self->max_chorus_buffer_len;
    self->current_delay_ms = d;
}

void common_hal_audiodelays_chorus_construct(audiodelays_chorus_obj_t *self, uint32_t max_delay_ms, ov_obj_t delay_ms,
    ov_obj_t voices, ov_obj_t mix, uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed,
    uint8_t channel_count, uint32_t sample_rate) {
    self->chorus_buffer = nullptr;
    audioeffect_construct(&self->effect, chorus_process, buffer_size, bits_per_sample, samples_signed, channel_count,
        sample_rate);
    synthio_block_assign_slot(delay_ms ? delay_ms : ov_obj_new_float(50.0f), &self->delay_ms, OV_QSTR_delay_ms);
    synthio_block_assign_slot(voices ? voices : ov_obj_new_float(1.0f), &self->voices, OV_QSTR_voices);
    synthio_block_assign_slot(mix ? mix : ov_obj_new_float(0.5f), &self->mix, OV_QSTR_mix);
    self->max_delay_ms = max_delay_ms;
    self->sample_ms = 1000.0f / (ov_float_t)sample_rate;
    // Two bytes per sample: 8000 Hz, 50 ms and one channel give 8 * 50 * 1 * 2 = 800 bytes, a ring
    // of 400 samples.
    ov_float_t bytes = (ov_float_t)sample_rate / 1000.0f * (ov_float_t)max_delay_ms * (ov_float_t)channel_count * 2.0f;
    uint32_t size = bytes >= 4.0f ? (uint32_t)bytes & ~1u : 2u; // whole samples, at least one
    self->max_chorus_buffer_len = size;
    self->chorus_buffer = (int16_t *)audioeffect_alloc(&self->effect, size);
    self->chorus_buffer_pos = 0;
    // Has to come last, as it reads sample_ms and max_chorus_buffer_len.
    recalculate_delay(self, synthio_block_slot_get(&self->delay_ms));
}

void common_hal_audiodelays_chorus_set_delay_ms(audiodelays_chorus_obj_t *self, ov_obj_t delay_ms) {
    synthio_block_assign_slot(delay_ms, &self->delay_ms, OV_QSTR_delay_ms);
    recalculate_delay(self, synthio_block_slot_get(&self->delay_ms));
}

void audiodelays_chorus_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    (void)single_channel_output;
    (void)channel;
    audiodelays_chorus_obj_t *self = (audiodelays_chorus_obj_t *)OV_OBJ_TO_PTR(self_in);
    audioeffect_reset_buffers(&self->effect);
    // The write position is kept; in a ring of zeros any starting point is as good as another.
    memset(self->chorus_buffer, 0, self->max_chorus_buffer_len);
}

static void chorus_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first) {
    (void)first;
    audiodelays_chorus_obj_t *self = (audiodelays_chorus_obj_t *)effect;
    ov_float_t delay = synthio_block_slot_get(&self->delay_ms);
    // The slot's value can change without the setter being called, so each block checks it again.
    if (audioeffect_delay_moved(delay, self->current_delay_ms, self->sample_ms)) {
        recalculate_delay(self, delay);
    }
    ov_float_t voices_value = synthio_block_slot_get(&self->voices);
    ov_float_t mix = synthio_block_slot_get_limited(&self->mix, 0.0f, 1.0f);
    // The ring is neither written nor advanced without input, so its samples are still there when
    // input returns.
    if (in == nullptr) {
        audioeffect_copy(effect, nullptr, out, n);
        return;
    }
    const int64_t ring = self->max_chorus_buffer_len / 2;
    const int64_t L = self->chorus_buffer_len / 2;
    // More voices than delayed samples would only repeat taps (and cost a read each).
    int64_t voices = voices_value > 1.0f ? (voices_value < 1e9f ? (int64_t)voices_value : 1000000000) : 1;
    if (voices > L) {
        voices = L > 1 ? L : 1;
    }
    // With L = 400 and 3 voices the step is 400 / 2 - 1 = 199, so the taps lie 0, 199 and 398
    // samples back, all inside the delay.
    int64_t step = voices > 1 ? L / (voices - 1) - 1 : 0;
    // The divisor is how far a full-scale sum can exceed 28000, so more voices are compressed
    // harder: 2 voices give 7151, 3 give 3818.
    int32_t scale = voices > 1 ? (int32_t)(0x0FFFFFFF / (voices * 32768 - 28000)) : 0;
    for (uint32_t i = 0; i < n; i++) {
        int32_t x = audioeffect_in(effect, in, i);
        uint32_t pos = self->chorus_buffer_pos;
        // Stored before the taps are read, so the first tap is the current sample.
        self->chorus_buffer[pos] = (int16_t)x;
        self->chorus_buffer_pos = pos + 1 >= ring ? 0 : pos + 1;
        int32_t w = x;
        // A single voice has nothing to sum; the sample itself is then the wet signal.
        if (voices > 1) {
            int64_t sum = 0;
            int64_t q = pos;
            for (int64_t v = 0; v < voices; v++) {
                // C++ keeps the sign in a remainder: in a ring of 400, q = -189 stays -189 and
                // becomes slot 211 once the ring is added.
                int64_t k = q % ring;
                if (k < 0) {
                    k += ring;
                }
                sum += self->chorus_buffer[k];
                q -= step;
            }
            // Many loud voices can exceed 32 bits, so the sum is clamped before the cast.
            if (sum > INT32_MAX) {
                sum = INT32_MAX;
            } else if (sum < INT32_MIN) {
                sum = INT32_MIN;
            }
            w = synthio_mix_down_sample((int32_t)sum, scale);
        }
        audioeffect_out(effect, out, i, synthio_mix_down_sample(x + (int32_t)((ov_float_t)w * mix), 2));
    }
}
