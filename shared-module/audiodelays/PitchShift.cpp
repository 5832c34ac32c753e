// The window pitch shifter: the read position runs round the window at read_rate / 256 of the
// write speed; with overlap, samples near the write point fade towards the overlap memory.
#include "shared-module/audiodelays/PitchShift.h"

#include <math.h>
#include <string.h>

#include "py/runtime.h"

// Writes the input into one ring per channel and reads it back at a second position that moves at
// its own rate. With overlap the input passes through the overlap ring first, so the window lags
// by that many frames and the overlap ring holds the samples that follow its newest one; this lets
// the read position cross the write point without a jump. The channels share all indices, which
// move only when a frame ends. The pitch is checked once per chunk by audiodelays_pitch_follow(),
// which the granular shifter uses too.
static void pitch_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first);

// 256 is unchanged speed: 12 semitones give 512, -12 give 128, and 7 give 383 after truncation.
uint32_t audiodelays_pitch_rate(ov_float_t semitones) {
    ov_float_t rate = powf(2.0f, semitones / 12.0f) * 256.0f;
    // Written as a negation so that a NaN also ends here, as converting one to an integer is
    // undefined.
    if (!(rate > 0.0f)) {
        return 0;
    }
    // Far beyond any window: the read position is taken modulo the window anyway.
    return rate < 16777216.0f ? (uint32_t)rate : 16777216u;
}

void audiodelays_pitch_follow(synthio_block_slot_t *semitones, ov_float_t *current, uint32_t *rate) {
    ov_float_t now = synthio_block_slot_get(semitones);
    uint32_t a, b;
    // The bits are compared because a NaN never equals itself and would count as a change in every
    // chunk.
    memcpy(&a, &now, sizeof a);
    memcpy(&b, current, sizeof b);
    if (a != b) {
        *current = now;
        *rate = audiodelays_pitch_rate(now);
    }
}

static void set_rate(audiodelays_pitch_shift_obj_t *self, ov_float_t semitones) {
    self->current_semitones = semitones;
    self->read_rate = audiodelays_pitch_rate(semitones);
}

void common_hal_audiodelays_pitch_shift_construct(audiodelays_pitch_shift_obj_t *self, ov_obj_t semitones, ov_obj_t mix,
    uint32_t window, uint32_t overlap, uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed,
    uint8_t channel_count, uint32_t sample_rate) {
    self->window_buffer = self->overlap_buffer = nullptr;
    audioeffect_construct(&self->effect, pitch_process, buffer_size, bits_per_sample, samples_signed, channel_count,
        sample_rate);
    synthio_block_assign_slot(semitones ? semitones : ov_obj_new_float(0.0f), &self->semitones, OV_QSTR_semitones);
    synthio_block_assign_slot(mix ? mix : ov_obj_new_float(1.0f), &self->mix, OV_QSTR_mix);
    self->window_len = window;
    self->overlap_len = overlap;
    // The sizes come in bytes over all channels, while W and O are samples per channel: 2048 bytes
    // in stereo give W = 512.
    uint32_t W = window / 2 / channel_count;
    uint32_t O = overlap / 2 / channel_count;
    self->window_buffer = (int16_t *)audioeffect_alloc(&self->effect, (size_t)W * channel_count * sizeof(int16_t));
    if (O > 0) {
        self->overlap_buffer = (int16_t *)audioeffect_alloc(&self->effect, (size_t)O * channel_count * sizeof(int16_t));
    }
    self->window_index = self->overlap_index = self->read_index = 0;
    set_rate(self, synthio_block_slot_get(&self->semitones));
}

void common_hal_audiodelays_pitch_shift_set_semitones(audiodelays_pitch_shift_obj_t *self, ov_obj_t semitones) {
    synthio_block_assign_slot(semitones, &self->semitones, OV_QSTR_semitones);
    // Records the value along with its rate, so the next chunk derives the rate again only if the
    // slot's value has moved.
    set_rate(self, synthio_block_slot_get(&self->semitones));
}

void audiodelays_pitch_shift_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    (void)single_channel_output;
    (void)channel;
    audiodelays_pitch_shift_obj_t *self = (audiodelays_pitch_shift_obj_t *)OV_OBJ_TO_PTR(self_in);
    audioeffect_reset_buffers(&self->effect);
    uint8_t cc = self->effect.base.channel_count;
    memset(self->window_buffer, 0, (size_t)(self->window_len / 2 / cc) * cc * sizeof(int16_t));
    if (self->overlap_buffer) {
        memset(self->overlap_buffer, 0, (size_t)(self->overlap_len / 2 / cc) * cc * sizeof(int16_t));
    }
}

static void pitch_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first) {
    audiodelays_pitch_shift_obj_t *self = (audiodelays_pitch_shift_obj_t *)effect;
    audiodelays_pitch_follow(&self->semitones, &self->current_semitones, &self->read_rate);
    ov_float_t m = synthio_block_slot_get_limited(&self->mix, 0.0f, 1.0f);
    if (in == nullptr) {
        audioeffect_copy(effect, nullptr, out, n);
        return;
    }
    ov_float_t dry, wet;
    audioeffect_mix_law(m, &dry, &wet);
    const uint8_t cc = effect->base.channel_count;
    const uint32_t W = self->window_len / 2 / cc;
    const uint32_t O = self->overlap_buffer ? self->overlap_len / 2 / cc : 0;
    const uint32_t limit = W * 256u;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t c = audioeffect_is_right(effect, first + i) ? 1 : 0;
        int16_t *window = self->window_buffer + c * W;
        int32_t x = audioeffect_in(effect, in, i);
        uint32_t wi = self->window_index;
        if (O) {
            int16_t *overlap = self->overlap_buffer + c * O;
            // The window receives the sample from O frames ago, and the newest one takes its place
            // in the overlap ring.
            window[wi] = overlap[self->overlap_index];
            overlap[self->overlap_index] = (int16_t)x;
        } else {
            window[wi] = (int16_t)x;
        }
        uint32_t r = self->read_index >> 8;
        int32_t s = window[r];
        if (O) {
            // Unwraps the read position, so that dist counts how far it lies ahead of the write
            // point round the ring.
            uint32_t r2 = r < wi ? r + W : r;
            uint32_t dist = r2 - wi;
            if (r2 != wi && dist <= O) {
                int32_t o = self->overlap_buffer[c * O + (dist + self->overlap_index) % O];
                // Just ahead of the write point lie the window's oldest samples, so the closer the
                // reader is, the more the overlap weighs. With W 1000, O 100, wi 990 and r 15, r2
                // is 1015 and dist is 25, giving (75 * o + 25 * s) / 100. At dist 0 the sample was
                // just written and is used alone.
                s = ((int32_t)(wi + O - r2) * o + s * (int32_t)dist) / (int32_t)O;
            }
        }
        audioeffect_out(effect, out, i, synthio_mix_down_sample((int32_t)(dry * (ov_float_t)x + wet * (ov_float_t)s), 7151));
        if (audioeffect_frame_ends(effect, first + i)) {
            self->window_index = wi + 1 >= W ? 0 : wi + 1;
            if (O) {
                self->overlap_index = self->overlap_index + 1 >= O ? 0 : self->overlap_index + 1;
            }
            // The fraction survives the wrap: with W 1000 the limit is 256000, and 255900 plus a
            // rate of 384 becomes 284.
            self->read_index = (self->read_index + self->read_rate) % limit;
        }
    }
}
