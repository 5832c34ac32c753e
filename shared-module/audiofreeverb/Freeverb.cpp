// The reverb: the input, scaled down, feeds eight low-passed feedback combs whose sum passes
// four all-passes; every sample (left or right) goes through the first set of lines.
#include "shared-module/audiofreeverb/Freeverb.h"

#include <string.h>

#include "py/runtime.h"

// Builds a reverb tail from delay lines of fixed length. The constructor allocates the lines,
// audiofreeverb_parameters turns the three controls into Q15 factors once per chunk, and
// freeverb_process sends each sample through the combs in parallel and then the all-passes in
// series. The lines, their positions and the comb filter values carry the tail from chunk to
// chunk. Lengths count samples, not time: 1116 samples last 25.3 ms at 44100 Hz and 23.25 ms at
// 48000 Hz.
static const int16_t comb_tuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
static const int16_t allpass_tuning[4] = {556, 441, 341, 225};

static void freeverb_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first);

// n >> shift toward zero, limited to 16 bits, for products that exceed 32 bits.
static inline int16_t sat16_64(int64_t n, int shift) {
    if (n < 0) {
        // A plain right shift rounds negatives down; this offset makes it round toward zero. For
        // -3 and shift 1, -3 + 1 = -2 gives -1, where the bare shift would give -2.
        n += ((int64_t)1 << shift) - 1;
    }
    n >>= shift;
    return (int16_t)(n > 32767 ? 32767 : (n < -32768 ? -32768 : n));
}

void common_hal_audiofreeverb_freeverb_construct(audiofreeverb_freeverb_obj_t *self, ov_obj_t roomsize, ov_obj_t damp,
    ov_obj_t mix, uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count,
    uint32_t sample_rate) {
    // The pointers start as null because a mono effect fills only the first 8 combs and 4
    // all-passes, and the reset tells unused lines by their null pointer.
    memset(self->combbuffers, 0, sizeof(self->combbuffers));
    memset(self->allpassbuffers, 0, sizeof(self->allpassbuffers));
    audioeffect_construct(&self->effect, freeverb_process, buffer_size, bits_per_sample, samples_signed, channel_count,
        sample_rate);
    synthio_block_assign_slot(roomsize ? roomsize : ov_obj_new_float(0.5f), &self->roomsize, OV_QSTR_roomsize);
    synthio_block_assign_slot(damp ? damp : ov_obj_new_float(0.5f), &self->damp, OV_QSTR_damp);
    synthio_block_assign_slot(mix ? mix : ov_obj_new_float(0.5f), &self->mix, OV_QSTR_mix);
    // The second set serves a second channel one day; today every sample runs through the first.
    for (int k = 0; k < 8 * channel_count; k++) {
        self->combbuffersizes[k] = comb_tuning[k % 8];
        self->combbuffers[k] = (int16_t *)audioeffect_alloc(&self->effect, comb_tuning[k % 8] * sizeof(int16_t));
        self->combbufferindex[k] = 0;
        self->combfitlers[k] = 0;
    }
    for (int k = 0; k < 4 * channel_count; k++) {
        self->allpassbuffersizes[k] = allpass_tuning[k % 4];
        self->allpassbuffers[k] = (int16_t *)audioeffect_alloc(&self->effect, allpass_tuning[k % 4] * sizeof(int16_t));
        self->allpassbufferindex[k] = 0;
    }
}

void audiofreeverb_freeverb_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    (void)single_channel_output;
    (void)channel;
    audiofreeverb_freeverb_obj_t *self = (audiofreeverb_freeverb_obj_t *)OV_OBJ_TO_PTR(self_in);
    audioeffect_reset_buffers(&self->effect);
    for (int k = 0; k < 16; k++) {
        // The positions are left alone, since in a line full of zeros it makes no difference where
        // reading resumes.
        if (self->combbuffers[k]) {
            memset(self->combbuffers[k], 0, self->combbuffersizes[k] * sizeof(int16_t));
        }
        self->combfitlers[k] = 0;
    }
    for (int k = 0; k < 8; k++) {
        if (self->allpassbuffers[k]) {
            memset(self->allpassbuffers[k], 0, self->allpassbuffersizes[k] * sizeof(int16_t));
        }
    }
}

void audiofreeverb_parameters(ov_float_t roomsize, ov_float_t damp, ov_float_t mix, int32_t *feedback, int32_t *damp1,
    int32_t *damp2, int32_t *mix_sample, int32_t *mix_effect) {
    // Room size arrives without limits and is clamped here, while the caller limits damp and mix.
    // The range is about 0.7 to 0.98 in Q15, below 1 so that the combs die away; 0.5 gives 27524.
    if (roomsize > 1.0f) {
        *feedback = 32112;
    } else if (roomsize < 0.0f) {
        *feedback = 22937;
    } else {
        *feedback = (int16_t)(roomsize * 9175.04f + 22937.0f);
    }
    *damp1 = (int16_t)(damp * 13107.2f);
    *damp2 = 32768 - *damp1;
    // At mix 0.5 both factors are 32767; at 0.25 the dry one is still 32767 and the wet one is
    // 16383.
    ov_float_t dry, wet;
    audioeffect_mix_law(mix, &dry, &wet);
    *mix_sample = (int32_t)(dry * 32767.0f);
    *mix_effect = (int32_t)(wet * 32767.0f);
}

static void freeverb_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first) {
    (void)first;
    audiofreeverb_freeverb_obj_t *self = (audiofreeverb_freeverb_obj_t *)effect;
    int32_t feedback, damp1, damp2, mix_sample, mix_effect;
    audiofreeverb_parameters(synthio_block_slot_get(&self->roomsize),
        synthio_block_slot_get_limited(&self->damp, 0.0f, 1.0f), synthio_block_slot_get_limited(&self->mix, 0.0f, 1.0f),
        &feedback, &damp1, &damp2, &mix_sample, &mix_effect);
    for (uint32_t i = 0; i < n; i++) {
        // Without input the lines keep running on zeros, so the tail rings out instead of being
        // cut off.
        int32_t x = in ? audioeffect_in(effect, in, i) : 0;
        // 8738 / 2^17 is about 1/15, which leaves headroom for adding up eight combs: 15000 enters
        // as about 1000.
        int32_t input = synthio_sat16(x * 8738, 17);
        int32_t sum = 0;
        for (int k = 0; k < 8; k++) {
            int16_t *line = self->combbuffers[k];
            int16_t idx = self->combbufferindex[k];
            int32_t c = line[idx];
            // A one-pole low-pass inside the feedback loop, so high frequencies fade faster as
            // damp grows. damp1 and damp2 add up to 32768, which keeps the sum of both products
            // within 32 bits.
            int32_t filt = synthio_sat16(self->combfitlers[k] * damp1 + c * damp2, 15);
            self->combfitlers[k] = (int16_t)filt;
            line[idx] = synthio_sat16(synthio_sat16(filt * feedback, 15) + input, 0);
            self->combbufferindex[k] = (int16_t)(idx + 1 >= self->combbuffersizes[k] ? 0 : idx + 1);
            // The sum takes the value read from the line, before this sample's input was added, so
            // the input is first heard after a full line length.
            sum += c;
        }
        // Eight 16-bit values times 31457 can pass 8 * 10^9, hence the 64-bit product. The factor
        // is about 0.24, so a sum of 10000 becomes about 2400.
        int32_t o = sat16_64((int64_t)sum * 31457, 17);
        for (int k = 0; k < 4; k++) {
            int16_t *line = self->allpassbuffers[k];
            int16_t idx = self->allpassbufferindex[k];
            int32_t c = line[idx];
            // The line takes the input plus half the old value, and half their difference moves
            // on: o 1000 and c 400 store 1200 and pass on -300.
            line[idx] = (int16_t)(o + (c >> 1));
            o = synthio_sat16(c - o, 1);
            self->allpassbufferindex[k] = (int16_t)(idx + 1 >= self->allpassbuffersizes[k] ? 0 : idx + 1);
        }
        // The wet product is widened before multiplying, as 32767 * 32768 * 30 is far beyond 32
        // bits. Each part is limited to 16 bits, but their sum can be twice that and so goes
        // through the mix-down.
        int32_t v = synthio_sat16(x * mix_sample, 15) + sat16_64((int64_t)mix_effect * o * 30, 15);
        audioeffect_out(effect, out, i, synthio_mix_down_sample(v, 7151));
    }
}
