// The biquad filter: cookbook coefficients in Q15 from a polynomial sine/cosine and a one-step
// inverse square root, and the direct-form filter over int32 samples.
#include "shared-module/synthio/Biquad.h"

#include <math.h>
#include <string.h>

// Sine and cosine mirror each other about pi/4, so one polynomial in x serves both: x runs from -1
// to 1 as w0 goes from 0 to pi/2. The even terms are shared and the odd ones change sign. For w0 =
// 0, x is -1, evens and odds both come to about 0.5, and the result is c = 1, s = 0.
void synthio_fast_sincos(ov_float_t w0, ov_float_t *s, ov_float_t *c) {
    ov_float_t x = (ov_float_t)((double)w0 * (4.0 / M_PI) - 1.0);
    ov_float_t x2 = x * x;
    ov_float_t x3 = x2 * x;
    ov_float_t x4 = x2 * x2;
    ov_float_t x5 = x3 * x2;
    ov_float_t c0 = 0.7070859f;
    ov_float_t c1x = (ov_float_t)(-0.55535724 * (double)x);
    ov_float_t c2x2 = (ov_float_t)(-0.21798592 * (double)x2);
    ov_float_t c3x3 = (ov_float_t)(0.05707685 * (double)x3);
    ov_float_t c4x4 = (ov_float_t)(0.0109 * (double)x4);
    ov_float_t c5x5 = (ov_float_t)(-0.00171961 * (double)x5);
    ov_float_t evens = c4x4 + c2x2 + c0;
    ov_float_t odds = c5x5 + c3x3 + c1x;
    *c = evens + odds;
    *s = evens - odds;
}

// Halving the float's bit pattern gives a first guess at 1/sqrt(a), one Newton step refines it,
// and multiplying by a turns the inverse root into the root. For a = 1 the result is about 0.9983,
// and for a = 0 it is 0. The memcpy calls need ov_float_t to be 32 bits wide.
ov_float_t synthio_fast_sqrt(ov_float_t a) {
    uint32_t bits;
    memcpy(&bits, &a, sizeof(bits));
    uint32_t i = 0x5F3759DFu - (bits >> 1);
    ov_float_t y;
    memcpy(&y, &i, sizeof(y));
    y = y * (1.5f - 0.5f * a * y * y);
    return a * y;
}

// Comparing bits lets a repeated identical NaN count as unchanged, where == would force a
// recalculation on every tick.
static bool same_bits(ov_float_t a, ov_float_t b) {
    return memcmp(&a, &b, sizeof(a)) == 0;
}

// Q15 puts 1.0 at 32768, and coefficients near -2 reach about -65536, so the result needs more
// than 16 bits.
static int32_t q15(ov_float_t v) {
    return (int32_t)roundf(v * 32768.0f);
}

void common_hal_synthio_biquad_construct(synthio_biquad_t *self, synthio_filter_mode mode, ov_obj_t f0,
    ov_obj_t Q, ov_obj_t A) {
    self->mode = mode;
    synthio_block_assign_slot(f0, &self->f0, OV_QSTR_frequency);
    synthio_block_assign_slot(Q, &self->Q, OV_QSTR_Q);
    synthio_block_assign_slot(A, &self->A, OV_QSTR_A);
    // NaN never equals itself bit for bit with a real W0: the first tick computes.
    self->cached_W0 = self->cached_Q = self->cached_A = NAN;
    self->a1 = self->a2 = self->b0 = self->b1 = self->b2 = 0;
}

// Must run after shared_bindings_synthio_lfo_tick has set the scale for this pass, and before
// synthio_biquad_filter_samples, which uses whatever coefficients are stored.
void common_hal_synthio_biquad_tick(ov_obj_t self_in) {
    synthio_biquad_t *self = (synthio_biquad_t *)OV_OBJ_TO_PTR(self_in);
    // Hertz become radians per sample: 1000 Hz at 48000 gives about 0.131. Caching this product
    // rather than f0 means a new sample rate also triggers a recalculation.
    ov_float_t W0 = synthio_block_slot_get(&self->f0) * synthio_global_W_scale;
    ov_float_t Q = synthio_block_slot_get(&self->Q);
    ov_float_t A = 0.0f;
    // Relies on the enum order: the modes from peaking EQ onwards use a gain. For the others A
    // stays 0, so a changing gain does not cause needless work.
    if (self->mode >= SYNTHIO_PEAKING_EQ) {
        A = synthio_block_slot_get(&self->A);
    }
    if (same_bits(W0, self->cached_W0) && same_bits(Q, self->cached_Q) && same_bits(A, self->cached_A)) {
        return;
    }
    self->cached_W0 = W0;
    self->cached_Q = Q;
    self->cached_A = A;

    ov_float_t s, c;
    synthio_fast_sincos(W0, &s, &c);
    ov_float_t alpha = s / (Q + Q);
    ov_float_t a0, a1, a2, b0, b1, b2;
    switch (self->mode) {
        default:
        case SYNTHIO_LOW_PASS:
            // At W0 = pi/2 and Q = 0.5, c is about 0 and alpha about 1, so b0 = 0.5, b1 = 1 and a0
            // = 2. After scaling, b0 and b2 are 8192, b1 is 16384 and a1 and a2 are 0, which
            // passes a constant signal at gain 1.
            b2 = b0 = (1.0f - c) * 0.5f;
            b1 = 1.0f - c;
            a0 = 1.0f + alpha;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha;
            break;
        case SYNTHIO_HIGH_PASS:
            b2 = b0 = (1.0f + c) * 0.5f;
            b1 = -(1.0f + c);
            a0 = 1.0f + alpha;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha;
            break;
        case SYNTHIO_BAND_PASS:
            b0 = alpha;
            b1 = 0.0f;
            b2 = -alpha;
            a0 = 1.0f + alpha;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha;
            break;
        case SYNTHIO_NOTCH:
            b0 = 1.0f;
            b1 = -2.0f * c;
            b2 = 1.0f;
            a0 = 1.0f + alpha;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha;
            break;
        case SYNTHIO_PEAKING_EQ:
            // With A = 1 the b and a sets are equal and the signal passes unchanged.
            b0 = 1.0f + alpha * A;
            b1 = -2.0f * c;
            b2 = 1.0f - alpha * A;
            a0 = 1.0f + alpha / A;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha / A;
            break;
        case SYNTHIO_LOW_SHELF: {
            ov_float_t two_sqrt_a_alpha = 2.0f * synthio_fast_sqrt(A) * alpha;
            ov_float_t ap1 = A + 1.0f, am1 = A - 1.0f;
            b0 = A * (ap1 - am1 * c + two_sqrt_a_alpha);
            b1 = 2.0f * A * (am1 - ap1 * c);
            b2 = A * (ap1 - am1 * c - two_sqrt_a_alpha);
            a0 = ap1 + am1 * c + two_sqrt_a_alpha;
            a1 = -2.0f * (am1 + ap1 * c);
            a2 = ap1 + am1 * c - two_sqrt_a_alpha;
            break;
        }
        case SYNTHIO_HIGH_SHELF: {
            // The low shelf mirrored: the sign of every c term flips and the middle coefficients
            // b1 and a1 are negated. In both shelves A = 1 makes b equal to a.
            ov_float_t two_sqrt_a_alpha = 2.0f * synthio_fast_sqrt(A) * alpha;
            ov_float_t ap1 = A + 1.0f, am1 = A - 1.0f;
            b0 = A * (ap1 + am1 * c + two_sqrt_a_alpha);
            b1 = -2.0f * A * (am1 + ap1 * c);
            b2 = A * (ap1 + am1 * c - two_sqrt_a_alpha);
            a0 = ap1 - am1 * c + two_sqrt_a_alpha;
            a1 = 2.0f * (am1 - ap1 * c);
            a2 = ap1 - am1 * c - two_sqrt_a_alpha;
            break;
        }
    }
    // Dividing by a0 here makes the leading feedback coefficient 1, so the sample loop needs no
    // division.
    ov_float_t recip = 1.0f / a0;
    self->a1 = q15(a1 * recip);
    self->a2 = q15(a2 * recip);
    self->b0 = q15(b0 * recip);
    self->b1 = q15(b1 * recip);
    self->b2 = q15(b2 * recip);
}

void synthio_biquad_filter_reset(biquad_filter_state *st) {
    st->x[0] = 0;
    st->x[1] = 0;
}

// The last two inputs and outputs travel in st, so consecutive calls filter one continuous signal.
// Each note keeps its own st, which lets several notes share one filter object.
void synthio_biquad_filter_samples(ov_obj_t self_in, biquad_filter_state *st, int32_t *buffer, size_t n) {
    const synthio_biquad_t *self = (const synthio_biquad_t *)OV_OBJ_TO_PTR(self_in);
    // Products and sums wrap as the board's 32-bit arithmetic does (unsigned: no overflow trap).
    uint32_t b0 = (uint32_t)self->b0, b1 = (uint32_t)self->b1, b2 = (uint32_t)self->b2;
    uint32_t a1 = (uint32_t)self->a1, a2 = (uint32_t)self->a2;
    int32_t x1 = st->x[0], x2 = st->x[1], y1 = st->y[0], y2 = st->y[1];
    for (size_t i = 0; i < n; i++) {
        int32_t x = buffer[i];
        // 0x4000 is half a unit in Q15 and serves as rounding. The a terms are subtracted, so
        // their signs must stay as the tick stores them.
        uint32_t sum = b0 * (uint32_t)x + b1 * (uint32_t)x1 + b2 * (uint32_t)x2 - a1 * (uint32_t)y1 -
                       a2 * (uint32_t)y2 + 0x4000u;
        // The feedback history takes this limited value, the same one that is written out, and not
        // the raw sum.
        int32_t y = synthio_sat16((int32_t)sum, 15);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        buffer[i] = y;
    }
    st->x[0] = x1;
    st->x[1] = x2;
    st->y[0] = y1;
    st->y[1] = y2;
}
