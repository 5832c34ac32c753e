// The phaser: the all-pass coefficient follows the frequency once per chunk; every sample runs
// through the stages in Q15 with saturation, fed back from the channel's last output.
#include "shared-module/audiofilters/Phaser.h"

#include <string.h>

#include "py/runtime.h"

// Adds a phase-shifted copy of the input to the input itself, so frequencies that the stages turn
// by half a cycle cancel. Set-up allocates one word per stage and channel plus one feedback word
// per channel; phaser_process, called by the shared effect frame, updates both with each sample,
// and the reset clears them. The stage count and its buffer must always match, which governs how
// set_stages replaces them.
static void phaser_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first);

void common_hal_audiofilters_phaser_set_stages(audiofilters_phaser_obj_t *self, uint8_t stages) {
    if (stages == 0) {
        stages = 1;
    }
    const uint8_t cc = self->effect.base.channel_count;
    // Allocation comes first because it may raise. Going from 4 to 8 stages, the count stays 4
    // until the larger buffer is in; going from 8 to 4 it drops before the smaller one arrives.
    // The old stage history is not copied.
    int16_t *ap = (int16_t *)audioeffect_alloc(&self->effect, (size_t)stages * cc * sizeof(int16_t));
    // The stage count and the memory change together for a consumer running meanwhile.
    self->stages = stages < self->stages ? stages : self->stages;
    self->allpass_buffer = ap;
    self->stages = stages;
}

void common_hal_audiofilters_phaser_construct(audiofilters_phaser_obj_t *self, ov_obj_t frequency, ov_obj_t feedback,
    ov_obj_t mix, uint8_t stages, uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed,
    uint8_t channel_count, uint32_t sample_rate) {
    self->allpass_buffer = self->word_buffer = nullptr;
    // set_stages compares against the current count, so it has to start at 0. It also reads the
    // channel count, so it can only run after audioeffect_construct.
    self->stages = 0;
    audioeffect_construct(&self->effect, phaser_process, buffer_size, bits_per_sample, samples_signed, channel_count,
        sample_rate);
    synthio_block_assign_slot(frequency ? frequency : ov_obj_new_float(1000.0f), &self->frequency, OV_QSTR_frequency);
    synthio_block_assign_slot(feedback ? feedback : ov_obj_new_float(0.7f), &self->feedback, OV_QSTR_feedback);
    synthio_block_assign_slot(mix ? mix : ov_obj_new_float(1.0f), &self->mix, OV_QSTR_mix);
    self->nyquist = (ov_float_t)sample_rate * 0.5f;
    self->word_buffer = (int16_t *)audioeffect_alloc(&self->effect, channel_count * sizeof(int16_t));
    common_hal_audiofilters_phaser_set_stages(self, stages);
}

void audiofilters_phaser_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    (void)single_channel_output;
    (void)channel;
    audiofilters_phaser_obj_t *self = (audiofilters_phaser_obj_t *)OV_OBJ_TO_PTR(self_in);
    audioeffect_reset_buffers(&self->effect);
    const uint8_t cc = self->effect.base.channel_count;
    memset(self->allpass_buffer, 0, (size_t)self->stages * cc * sizeof(int16_t));
    memset(self->word_buffer, 0, cc * sizeof(int16_t));
}

static void phaser_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first) {
    audiofilters_phaser_obj_t *self = (audiofilters_phaser_obj_t *)effect;
    ov_float_t f = synthio_block_slot_get_limited(&self->frequency, 0.0f, self->nyquist);
    ov_float_t fb = synthio_block_slot_get_limited(&self->feedback, 0.1f, 0.9f);
    int32_t m = (int32_t)(synthio_block_slot_get_limited(&self->mix, 0.0f, 1.0f) * 32767.0f);
    // 329 in Q15 is a mix of about 0.01; below that the input is passed on as it is.
    if (in == nullptr || m < 329) {
        audioeffect_copy(effect, in, out, n);
        return;
    }
    ov_float_t ratio = f / self->nyquist;
    // The coefficient falls from 32767 at 0 Hz to 0 at nyquist. With a nyquist of 24000, 1000 Hz
    // gives 0.92, or 30145.
    int32_t a = (int16_t)((1.0f - ratio) / (1.0f + ratio) * 32767.0f);
    int32_t feedback = (int16_t)(fb * 32767.0f);
    // One count is used for the whole chunk, as it also sets where the right channel's words
    // begin.
    const uint8_t stages = self->stages;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t c = audioeffect_is_right(effect, first + i) ? 1 : 0;
        int16_t *ap = self->allpass_buffer + c * stages;
        int32_t x = audioeffect_in(effect, in, i);
        int32_t w = synthio_sat16(x + synthio_sat16(feedback * self->word_buffer[c], 15), 0);
        for (uint8_t k = 0; k < stages; k++) {
            // Each stage needs a single stored word. With a at 16383 (one half), w 1000 and an
            // empty word, u is about -500 and the word becomes about 750, which comes out with the
            // next sample. Limiting every step to 16 bits keeps the next product within 32 bits.
            int32_t b = synthio_sat16(w * -a, 15);
            int32_t u = synthio_sat16(b + ap[k], 0);
            int32_t d = synthio_sat16(a * u, 15);
            ap[k] = synthio_sat16(w + d, 0);
            w = u;
        }
        self->word_buffer[c] = (int16_t)w;
        // The dry sample stays at full level and mix scales only the shifted copy, so the sum can
        // exceed 16 bits before the mix-down.
        audioeffect_out(effect, out, i, synthio_mix_down_sample(x + synthio_sat16(m * w, 15), 2));
    }
}
