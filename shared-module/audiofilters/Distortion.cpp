// The distortion: gains in decibels become linear factors once per chunk; each sample is
// shaped in the -1..1 scale (or bit-masked for LOFI) and mixed with the dry sample.
#include "shared-module/audiofilters/Distortion.h"

#include <math.h>

#include "py/runtime.h"

// Blends each input sample with a distorted copy of itself. The constructor hands
// distortion_process to the shared effect frame, which calls it chunk by chunk; there the four
// slots are read, the mode's parameter or bit mask is derived, and audiofilters_distortion_shape
// runs once per sample. The effect keeps no sample history of its own, so a reset has only the
// shared output buffers to clear.
static void distortion_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first);

void common_hal_audiofilters_distortion_construct(audiofilters_distortion_obj_t *self, ov_obj_t drive,
    ov_obj_t pre_gain, ov_obj_t post_gain, audiofilters_distortion_mode mode, bool soft_clip, ov_obj_t mix,
    uint32_t buffer_size, uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate) {
    audioeffect_construct(&self->effect, distortion_process, buffer_size, bits_per_sample, samples_signed, channel_count,
        sample_rate);
    synthio_block_assign_slot(drive ? drive : ov_obj_new_float(0.0f), &self->drive, OV_QSTR_drive);
    synthio_block_assign_slot(pre_gain ? pre_gain : ov_obj_new_float(0.0f), &self->pre_gain, OV_QSTR_pre_gain);
    synthio_block_assign_slot(post_gain ? post_gain : ov_obj_new_float(0.0f), &self->post_gain, OV_QSTR_post_gain);
    synthio_block_assign_slot(mix ? mix : ov_obj_new_float(1.0f), &self->mix, OV_QSTR_mix);
    self->mode = mode;
    self->soft_clip = soft_clip;
}

void audiofilters_distortion_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    (void)single_channel_output;
    (void)channel;
    audioeffect_reset_buffers((audioeffect_base_t *)OV_OBJ_TO_PTR(self_in));
}

// Float to int as the board's conversion saturates, so that extreme gains cannot overflow.
static inline int32_t to_int(ov_float_t v) {
    // 2147483520 is the largest single-precision value below 2^31; casting anything larger to
    // int32_t would be undefined.
    if (v >= 2147483520.0f) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0f) {
        return INT32_MIN;
    }
    // NaN is the one value that differs from itself, and it becomes 0.
    return v == v ? (int32_t)v : 0;
}

int32_t audiofilters_distortion_shape(audiofilters_distortion_mode mode, bool soft_clip, int32_t w, ov_float_t k,
    ov_float_t post) {
    int32_t y;
    // The LOFI mask was applied before the call, so without soft clipping only the post-gain is
    // left to do.
    if (mode == DISTORTION_MODE_LOFI && !soft_clip) {
        y = to_int((ov_float_t)w * post);
    } else {
        ov_float_t e = (ov_float_t)w / 32768.0f;
        switch (mode) {
            case DISTORTION_MODE_CLIP: {
                // A k below 1 lifts quiet samples: w 8192 is e 0.25, and k 0.5 makes it 0.5. The
                // power takes the magnitude because a negative base with a fractional exponent
                // gives NaN; the sign returns on the next line.
                ov_float_t a = powf(fabsf(e), k);
                e = w > 0 ? a : (w < 0 ? -a : 0.0f);
                break;
            }
            case DISTORTION_MODE_OVERDRIVE: {
                // This curve ignores k, so drive changes nothing in this mode. f enters only one
                // of the exponents, which bends the positive and negative halves differently.
                ov_float_t e1 = e * 0.686306f;
                ov_float_t f = expf(-0.75f * sqrtf(fabsf(e1)));
                e = (expf(e1) - expf(-(1.0f + f) * e1)) / (expf(-e1) + expf(e1));
                break;
            }
            case DISTORTION_MODE_WAVESHAPE:
                // Zero and full scale keep their place while values between them grow: k 2 takes
                // 0.5 to 1.5 / 2 = 0.75.
                e = (k + 1.0f) * e / (fabsf(e) * k + 1.0f);
                break;
            case DISTORTION_MODE_LOFI:
                break;
        }
        e = e * post;
        if (soft_clip) {
            // Both branches approach 1 or -1 without passing it, which is why the hard limit below
            // is skipped; an e of 1 gives about 0.632.
            e = e > 0.0f ? 1.0f - expf(-e) : expf(e) - 1.0f;
        }
        y = to_int(e * 32767.0f);
    }
    if (!soft_clip) {
        y = y > 32767 ? 32767 : (y < -32767 ? -32767 : y);
    }
    return y;
}

static void distortion_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first) {
    (void)first;
    audiofilters_distortion_obj_t *self = (audiofilters_distortion_obj_t *)effect;
    ov_float_t drive = synthio_block_slot_get_limited(&self->drive, 0.0f, 1.0f);
    // 0.115129255 is ln(10) / 20, so this is 10^(dB / 20): 20 dB gives a factor of 10.
    ov_float_t pre = expf(0.115129255f * synthio_block_slot_get_limited(&self->pre_gain, -60.0f, 60.0f));
    ov_float_t post = expf(0.115129255f * synthio_block_slot_get_limited(&self->post_gain, -80.0f, 24.0f));
    ov_float_t mix = synthio_block_slot_get_limited(&self->mix, 0.0f, 1.0f);
    if (in == nullptr || mix <= 0.01f) {
        audioeffect_copy(effect, in, out, n);
        return;
    }
    const audiofilters_distortion_mode mode = self->mode;
    int32_t mask = -1;
    ov_float_t k = drive;
    switch (mode) {
        case DISTORTION_MODE_CLIP:
            k = 1.0001f - drive;
            break;
        case DISTORTION_MODE_LOFI:
            // Drive 0.5 shifts by 7 and clears the low seven bits, leaving steps of 128.
            mask = (int32_t)(~0u << (int)roundf(drive * 14.0f));
            break;
        case DISTORTION_MODE_OVERDRIVE:
            break;
        case DISTORTION_MODE_WAVESHAPE:
            // The extra 0.0001 keeps the divisor above zero at full drive.
            k = 2.0f * drive / (1.0001f - drive);
            break;
    }
    for (uint32_t i = 0; i < n; i++) {
        int32_t x = audioeffect_in(effect, in, i);
        int32_t w = to_int((ov_float_t)x * pre) & mask;
        int32_t y = audiofilters_distortion_shape(mode, self->soft_clip, w, k, post);
        audioeffect_out(effect, out, i, to_int((1.0f - mix) * (ov_float_t)x + (ov_float_t)y * mix));
    }
}
