// The granular shifter: the input is captured into a ring of two grain lengths; grains start a
// grain length behind the write point (less a random jitter) and are summed under their window.
#include "shared-module/audiodelays/GranularPitchShift.h"

#include <math.h>
#include <string.h>

#include "py/runtime.h"
#include "shared-module/audiodelays/PitchShift.h"

// Each call handles one chunk: it follows the semitones slot, then for each sample writes the
// input into its channel's ring, sums the active grains and mixes that with the dry input. Grains,
// write index and countdown move only when a frame ends, so both channels of a frame use the same
// positions. start_grain() copies the current rate into the grain, so a pitch change reaches later
// grains while running ones keep their old rate.
static void granular_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first);

static void set_rate(audiodelays_granular_pitch_shift_obj_t *self, ov_float_t semitones) {
    self->current_semitones = semitones;
    self->read_rate = audiodelays_pitch_rate(semitones);
}

// Zeroing the countdown makes the next frame start a grain at once. Pitch, spread and the random
// state stay as they are.
static void clear(audiodelays_granular_pitch_shift_obj_t *self) {
    memset(self->capture_buffer, 0, (size_t)self->capture_len * self->effect.base.channel_count * sizeof(int16_t));
    memset(self->grains, 0, sizeof(self->grains));
    self->write_index = 0;
    self->samples_until_next_grain = 0;
}

void common_hal_audiodelays_granular_pitch_shift_construct(audiodelays_granular_pitch_shift_obj_t *self,
    ov_obj_t semitones, ov_obj_t mix, uint32_t grain_size, uint32_t density, ov_float_t spread, uint32_t buffer_size,
    uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate) {
    // Null before the first allocation, so that a construction failing partway leaves no stray
    // pointers in the object.
    self->capture_buffer = self->envelope_table = nullptr;
    audioeffect_construct(&self->effect, granular_process, buffer_size, bits_per_sample, samples_signed, channel_count,
        sample_rate);
    synthio_block_assign_slot(semitones ? semitones : ov_obj_new_float(0.0f), &self->semitones, OV_QSTR_semitones);
    synthio_block_assign_slot(mix ? mix : ov_obj_new_float(1.0f), &self->mix, OV_QSTR_mix);
    self->grain_size = grain_size;
    self->density = density;
    common_hal_audiodelays_granular_pitch_shift_set_spread(self, spread);
    // Room for a start one grain length back plus a jitter of up to one more.
    self->capture_len = 2 * grain_size;
    self->capture_buffer = (int16_t *)audioeffect_alloc(&self->effect,
        (size_t)self->capture_len * channel_count * sizeof(int16_t));
    self->envelope_len = grain_size;
    self->envelope_table = (int16_t *)audioeffect_alloc(&self->effect, (size_t)grain_size * sizeof(int16_t));
    // Dividing by grain_size - 1 puts zero at both ends of the window: for 5 samples the span is
    // 4, k = 2 gives 32767, k = 0 and 4 give 0. A size of 1 would divide by zero, hence the 1.
    ov_float_t span = grain_size < 2 ? 1.0f : (ov_float_t)(grain_size - 1);
    for (uint32_t k = 0; k < grain_size; k++) {
        ov_float_t c = cosf(2.0f * (ov_float_t)M_PI * (ov_float_t)k / span);
        self->envelope_table[k] = (int16_t)((1.0f - c) * 0.5f * 32767.0f);
    }
    // A Hann window averages one half and about density grains overlap, so the gain is 2 /
    // density: density 4 gives 16384, which is 0.5 in Q15. Density 1 would give 65536 and is held
    // at unity.
    int32_t gain = (int32_t)(65536 / density);
    self->grain_gain = gain < 32768 ? gain : 32768;
    // Must not be zero, as the xorshift in start_grain() never leaves a zero state.
    self->rng_state = 0x1234ABCD;
    clear(self);
    set_rate(self, synthio_block_slot_get(&self->semitones));
}

void common_hal_audiodelays_granular_pitch_shift_set_semitones(audiodelays_granular_pitch_shift_obj_t *self,
    ov_obj_t semitones) {
    synthio_block_assign_slot(semitones, &self->semitones, OV_QSTR_semitones);
    set_rate(self, synthio_block_slot_get(&self->semitones));
}

void common_hal_audiodelays_granular_pitch_shift_set_spread(audiodelays_granular_pitch_shift_obj_t *self,
    ov_float_t spread) {
    // A NaN fails the first comparison and becomes 0.
    self->spread = spread > 0.0f ? (spread < 1.0f ? spread : 1.0f) : 0.0f;
}

void audiodelays_granular_pitch_shift_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    (void)single_channel_output;
    (void)channel;
    audiodelays_granular_pitch_shift_obj_t *self = (audiodelays_granular_pitch_shift_obj_t *)OV_OBJ_TO_PTR(self_in);
    audioeffect_reset_buffers(&self->effect);
    clear(self);
}

// Takes the first free slot; when all are busy, this start is simply dropped.
static void start_grain(audiodelays_granular_pitch_shift_obj_t *self) {
    for (int g = 0; g < AUDIODELAYS_MAX_GRAINS; g++) {
        audiodelays_granular_grain_t *grain = &self->grains[g];
        if (grain->active) {
            continue;
        }
        uint32_t jitter = 0;
        uint32_t m = self->spread > 0.0f ? (uint32_t)((ov_float_t)self->grain_size * self->spread) : 0;
        if (m > 0) {
            uint32_t x = self->rng_state;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            self->rng_state = x;
            // From 0 to m inclusive: grain_size 1000 and spread 0.5 give a jitter of 0 to 500.
            jitter = x % (m + 1);
        }
        // Adding capture_len keeps the unsigned sum from passing below zero, as grain_size plus
        // jitter is at most capture_len. With grain_size 100, write_index 30 and jitter 20 the
        // start is (200 + 30 - 100 - 20) % 200 = 110, which is 120 samples back.
        uint32_t start = (self->capture_len + self->write_index - self->grain_size - jitter) % self->capture_len;
        grain->active = true;
        grain->read_index = start << 8;
        grain->read_rate = self->read_rate;
        grain->phase = 0;
        grain->length = self->grain_size;
        return;
    }
}

static void granular_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first) {
    audiodelays_granular_pitch_shift_obj_t *self = (audiodelays_granular_pitch_shift_obj_t *)effect;
    audiodelays_pitch_follow(&self->semitones, &self->current_semitones, &self->read_rate);
    ov_float_t m = synthio_block_slot_get_limited(&self->mix, 0.0f, 1.0f);
    // Without input the chunk is silence, and the ring and grains stand still until input returns.
    if (in == nullptr) {
        audioeffect_copy(effect, nullptr, out, n);
        return;
    }
    ov_float_t dry, wet_gain;
    audioeffect_mix_law(m, &dry, &wet_gain);
    const uint32_t len = self->capture_len;
    const uint32_t interval = self->grain_size < self->density ? 1 : self->grain_size / self->density;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t c = audioeffect_is_right(effect, first + i) ? 1 : 0;
        int16_t *capture = self->capture_buffer + c * len;
        int32_t x = audioeffect_in(effect, in, i);
        capture[self->write_index] = (int16_t)x;
        int64_t wet = 0;
        for (int g = 0; g < AUDIODELAYS_MAX_GRAINS; g++) {
            const audiodelays_granular_grain_t *grain = &self->grains[g];
            if (!grain->active) {
                continue;
            }
            uint32_t pos = grain->read_index >> 8;
            int32_t frac = (int32_t)(grain->read_index & 0xFF);
            int32_t s0 = capture[pos % len];
            int32_t s1 = capture[(pos + 1) % len];
            // Linear interpolation: a read_index of 2624 is position 10 with fraction 64, a
            // quarter of the way from s0 to s1.
            int32_t s = s0 + ((frac * (s1 - s0)) >> 8);
            wet += (s * self->envelope_table[grain->phase]) >> 15;
        }
        wet = (wet * self->grain_gain) >> 15;
        int32_t v = (int32_t)(dry * (ov_float_t)x + wet_gain * (ov_float_t)wet);
        audioeffect_out(effect, out, i, synthio_mix_down_sample(v, 7151));
        if (!audioeffect_frame_ends(effect, first + i)) {
            continue;
        }
        for (int g = 0; g < AUDIODELAYS_MAX_GRAINS; g++) {
            audiodelays_granular_grain_t *grain = &self->grains[g];
            if (grain->active) {
                grain->read_index += grain->read_rate;
                if (++grain->phase >= grain->length) {
                    grain->active = false;
                }
            }
        }
        if (self->samples_until_next_grain > 0) {
            self->samples_until_next_grain--;
        } else {
            start_grain(self);
            self->samples_until_next_grain = interval;
        }
        self->write_index = self->write_index + 1 >= len ? 0 : self->write_index + 1;
    }
}
