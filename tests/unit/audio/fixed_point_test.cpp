// The synthesizer's fixed-point helpers, pitch bend, envelope stepping, the biquad's
// coefficients and filter, and LFO table reads, against values computed here another way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "shared-module/synthio/Biquad.h"
#include "shared-module/synthio/LFO.h"
#include "shared-module/synthio/Math.h"
#include "shared-module/synthio/__init__.h"

namespace {

// n / 2^shift rounded toward zero, then clamped: what the shift-and-bias form must equal.
int ref_sat16(int64_t n, int shift) {
    if (shift > 31) {
        shift = 31;
    }
    int64_t q = n / (int64_t(1) << shift); // C division truncates toward zero
    return (int)std::clamp<int64_t>(q, -32768, 32767);
}

TEST(AudioFixedPoint, Sat16RoundsTowardZeroAndSaturates) {
    const int64_t values[] = {0, 1, -1, 65535, -65535, 65536, -65536, 32767 * 65536LL, -32768 * 65536LL, 0x7FFFFFFF,
        -0x7FFFFFFF - 1, 12345678, -12345678, 3, -3};
    const int shifts[] = {0, 1, 15, 16, 31, 32, 40};
    for (int64_t v : values) {
        for (int s : shifts) {
            EXPECT_EQ(synthio_sat16((int32_t)v, s), ref_sat16(v, s)) << v << " >> " << s;
        }
    }
}

TEST(AudioFixedPoint, MixDownCompressesBeyond28000) {
    struct { int32_t in; int32_t scale; int out; } cases[] = {
        {0, 735, 0}, {28000, 735, 28000}, {-28000, 735, -28000}, {27999, 735, 27999},
        // 12 voices near full scale: 28000 + floor(735 * (393204 - 28000) / 65536)
        {393204, 735, 28000 + (int)std::floor(735.0 * (393204 - 28000) / 65536)},
        {-393204, 735, -28000 + (int)std::floor(735.0 * (-393204 + 28000) / 65536)},
        {40000, 65536, 40000 - 65536}, // kept to 16 bits: wraps as the board's halfword store does
    };
    for (const auto &c : cases) {
        EXPECT_EQ(synthio_mix_down_sample(c.in, c.scale), c.out) << c.in;
    }
}

TEST(AudioFixedPoint, BendByOctavesAndSemitones) {
    const int32_t f = 440 << 16;
    // Whole octaves shift exactly; 1/12 octave is one table step.
    EXPECT_EQ(synthio_bend(f, 32768), 880 << 16);
    EXPECT_EQ(synthio_bend(f, -32768), 220 << 16);
    EXPECT_EQ(synthio_bend(f, 0), f);
    for (int k = 0; k < 12; k++) {
        int32_t b = (int32_t)std::lround(32768.0 * k / 12);
        double want = 440.0 * std::pow(2.0, k / 12.0);
        EXPECT_NEAR(synthio_bend(f, b) / 65536.0, want, want * 0.0006) << k;
    }
    // -0.5 octave is one octave down times 2^0.5.
    EXPECT_NEAR(synthio_bend(f, -16384) / 65536.0, 440 / std::sqrt(2.0), 0.3);
}

TEST(AudioFixedPoint, EnvelopeStepsEvery256Frames) {
    synthio_envelope_definition_t def = {1000, -500, -3000, 3000, 1000};
    synthio_envelope_state_t st = {0, 0, SYNTHIO_ENVELOPE_STATE_ATTACK};
    synthio_envelope_state_step(&st, &def, 255);
    EXPECT_EQ(st.level, 0);
    EXPECT_EQ(st.substep, 255);
    synthio_envelope_state_step(&st, &def, 1);
    EXPECT_EQ(st.level, 1000);
    struct { size_t frames; int level; envelope_state_e state; } steps[] = {
        {256, 2000, SYNTHIO_ENVELOPE_STATE_ATTACK},
        {256, 3000, SYNTHIO_ENVELOPE_STATE_DECAY}, // reaching the attack level ends the attack
        {512, 2000, SYNTHIO_ENVELOPE_STATE_DECAY},
        {1024, 1000, SYNTHIO_ENVELOPE_STATE_SUSTAIN}, // held at the sustain level
        {2560, 1000, SYNTHIO_ENVELOPE_STATE_SUSTAIN},
    };
    for (const auto &s : steps) {
        synthio_envelope_state_step(&st, &def, s.frames);
        EXPECT_EQ(st.level, s.level);
        EXPECT_EQ(st.state, s.state);
    }
    st.state = SYNTHIO_ENVELOPE_STATE_RELEASE;
    synthio_envelope_state_step(&st, &def, 256);
    EXPECT_EQ(st.level, 0); // never below zero
    // A retrigger from above the attack level goes straight to decay.
    st = {3000, 0, SYNTHIO_ENVELOPE_STATE_ATTACK};
    def.attack_level = 2000;
    synthio_envelope_state_step(&st, &def, 256);
    EXPECT_EQ(st.level, 2000);
    EXPECT_EQ(st.state, SYNTHIO_ENVELOPE_STATE_DECAY);
}

TEST(AudioFixedPoint, FastSinCosAndSqrt) {
    for (double w = 0.05; w < M_PI / 2; w += 0.05) {
        float s, c;
        synthio_fast_sincos((float)w, &s, &c);
        EXPECT_NEAR(s, std::sin(w), 2e-3) << w;
        EXPECT_NEAR(c, std::cos(w), 2e-3) << w;
    }
    float s, c;
    synthio_fast_sincos((float)(M_PI / 4), &s, &c);
    EXPECT_FLOAT_EQ(s, 0.7070859f); // x = 0: the constant term alone
    EXPECT_FLOAT_EQ(c, 0.7070859f);
    for (float a : {0.25f, 1.0f, 2.0f, 10.0f}) {
        EXPECT_NEAR(synthio_fast_sqrt(a), std::sqrt(a), std::sqrt(a) * 2e-3) << a;
    }
}

// The cookbook coefficients in double precision from the same polynomial sine and cosine.
struct Coeffs {
    int32_t a1, a2, b0, b1, b2;
};
Coeffs ref_coeffs(synthio_filter_mode mode, double f, double rate, double Q, double A) {
    double w0 = (double)(float)(f * (float)((1.0f / (float)rate) * 6.2831855f));
    double x = w0 * 4 / M_PI - 1;
    double evens = 0.0109 * x * x * x * x - 0.21798592 * x * x + 0.7070859;
    double odds = -0.00171961 * x * x * x * x * x + 0.05707685 * x * x * x - 0.55535724 * x;
    // The square root as one Newton step from the 0x5F3759DF estimate of 1/sqrt(A).
    float af = (float)A;
    uint32_t bits;
    memcpy(&bits, &af, 4);
    bits = 0x5F3759DFu - (bits >> 1);
    float y0;
    memcpy(&y0, &bits, 4);
    double y = y0 * (1.5 - 0.5 * A * y0 * y0);
    double c = evens + odds, s = evens - odds, alpha = s / (2 * Q), sa = A * y;
    double b0, b1, b2, a0, a1, a2;
    switch (mode) {
        case SYNTHIO_LOW_PASS: b0 = b2 = (1 - c) / 2; b1 = 1 - c; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha; break;
        case SYNTHIO_HIGH_PASS: b0 = b2 = (1 + c) / 2; b1 = -(1 + c); a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha; break;
        case SYNTHIO_BAND_PASS: b0 = alpha; b1 = 0; b2 = -alpha; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha; break;
        case SYNTHIO_NOTCH: b0 = b2 = 1; b1 = -2 * c; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha; break;
        case SYNTHIO_PEAKING_EQ:
            b0 = 1 + alpha * A; b1 = -2 * c; b2 = 1 - alpha * A; a0 = 1 + alpha / A; a1 = -2 * c; a2 = 1 - alpha / A;
            break;
        case SYNTHIO_LOW_SHELF:
            b0 = A * ((A + 1) - (A - 1) * c + 2 * sa * alpha); b1 = 2 * A * ((A - 1) - (A + 1) * c);
            b2 = A * ((A + 1) - (A - 1) * c - 2 * sa * alpha); a0 = (A + 1) + (A - 1) * c + 2 * sa * alpha;
            a1 = -2 * ((A - 1) + (A + 1) * c); a2 = (A + 1) + (A - 1) * c - 2 * sa * alpha;
            break;
        default:
            b0 = A * ((A + 1) + (A - 1) * c + 2 * sa * alpha); b1 = -2 * A * ((A - 1) + (A + 1) * c);
            b2 = A * ((A + 1) + (A - 1) * c - 2 * sa * alpha); a0 = (A + 1) - (A - 1) * c + 2 * sa * alpha;
            a1 = 2 * ((A - 1) - (A + 1) * c); a2 = (A + 1) - (A - 1) * c - 2 * sa * alpha;
            break;
    }
    auto q = [&](double v) { return (int32_t)std::lround(v / a0 * 32768); };
    return {q(a1), q(a2), q(b0), q(b1), q(b2)};
}

TEST(AudioBiquad, CoefficientsForEveryMode) {
    const synthio_filter_mode modes[] = {SYNTHIO_LOW_PASS, SYNTHIO_HIGH_PASS, SYNTHIO_BAND_PASS, SYNTHIO_NOTCH,
        SYNTHIO_PEAKING_EQ, SYNTHIO_LOW_SHELF, SYNTHIO_HIGH_SHELF};
    for (synthio_filter_mode mode : modes) {
        synthio_biquad_t bq = {};
        bq.base.type = &synthio_biquad_type_obj;
        common_hal_synthio_biquad_construct(&bq, mode, ov_obj_new_float(1000.0f), ov_obj_new_float(0.7071f),
            ov_obj_new_float(2.0f));
        shared_bindings_synthio_lfo_tick(48000, 256);
        common_hal_synthio_biquad_tick(OV_OBJ_FROM_PTR(&bq));
        // The float objects hold their values to 30 bits, as the slots give them.
        Coeffs want = ref_coeffs(mode, ov_obj_float_get(ov_obj_new_float(1000.0f)), 48000,
            ov_obj_float_get(ov_obj_new_float(0.7071f)), mode >= SYNTHIO_PEAKING_EQ ? 2.0 : 0.0);
        // Single against double precision: within a unit or two, or 2e-5 of a large value.
        auto near = [](int32_t got, int32_t want) { return std::abs(got - want) <= std::max(2.0, std::abs(want) * 2e-5); };
        EXPECT_PRED2(near, bq.a1, want.a1) << mode;
        EXPECT_PRED2(near, bq.a2, want.a2) << mode;
        EXPECT_PRED2(near, bq.b0, want.b0) << mode;
        EXPECT_PRED2(near, bq.b1, want.b1) << mode;
        EXPECT_PRED2(near, bq.b2, want.b2) << mode;
    }
}

TEST(AudioBiquad, FilterKeepsStateAndResetClearsInputsOnly) {
    synthio_biquad_t bq = {};
    bq.base.type = &synthio_biquad_type_obj;
    bq.b0 = 16384; // y = x/2 + y1/4
    bq.a1 = -8192;
    biquad_filter_state st = {};
    int32_t buf[3] = {1000, 1000, 0};
    synthio_biquad_filter_samples(OV_OBJ_FROM_PTR(&bq), &st, buf, 3);
    // (16384*1000 + 8192*y1 + 0x4000) >> 15, each rounded as sat16 does
    EXPECT_EQ(buf[0], (16384 * 1000 + 0x4000) >> 15);
    EXPECT_EQ(buf[1], (16384 * 1000 + 8192 * buf[0] + 0x4000) >> 15);
    EXPECT_EQ(buf[2], (8192 * buf[1] + 0x4000) >> 15);
    EXPECT_EQ(st.x[0], 0);
    EXPECT_EQ(st.x[1], 1000);
    EXPECT_EQ(st.y[0], buf[2]);
    synthio_biquad_filter_reset(&st);
    EXPECT_EQ(st.x[0], 0);
    EXPECT_EQ(st.x[1], 0);
    EXPECT_EQ(st.y[0], buf[2]); // the output history stays
    // Saturation of a sum that fits 32 bits but not 16 after the shift.
    bq.b0 = 65536;
    bq.a1 = 0;
    int32_t loud[1] = {32767};
    synthio_biquad_filter_samples(OV_OBJ_FROM_PTR(&bq), &st, loud, 1);
    EXPECT_EQ(loud[0], 32767);
}

TEST(AudioLfo, TriangleValuesAndOnceMode) {
    synthio_lfo_obj_t lfo = {};
    lfo.base.base.type = &synthio_lfo_type;
    lfo.rate.obj = ov_obj_new_float(1.0f);
    lfo.scale.obj = ov_obj_new_float(1.0f);
    lfo.offset.obj = ov_obj_new_float(0.0f);
    lfo.phase_offset.obj = ov_obj_new_float(0.0f);
    lfo.interpolate = true;
    synthio_lfo_evaluate_now(&lfo);
    EXPECT_EQ(lfo.base.value, 0.0f);
    // A quarter second per tick at rate 1: the triangle's corners 32767/32768, 0, -32767/32768.
    const float want[] = {32767.0f / 32768.0f, 0.0f, -32767.0f / 32768.0f, 0.0f};
    for (float w : want) {
        shared_bindings_synthio_lfo_tick(1024, 256);
        synthio_block_slot_t slot = {OV_OBJ_FROM_PTR(&lfo)};
        EXPECT_FLOAT_EQ(synthio_block_slot_get(&slot), w);
        EXPECT_FLOAT_EQ(synthio_block_slot_get(&slot), w); // the same tick: cached
    }
    // once: climbs for one second of ticks, then stays at the last table value.
    lfo.once = true;
    lfo.accum = 0.0f;
    float v = 0;
    for (int i = 0; i < 8; i++) {
        shared_bindings_synthio_lfo_tick(1024, 256);
        synthio_block_slot_t slot = {OV_OBJ_FROM_PTR(&lfo)};
        v = synthio_block_slot_get(&slot);
    }
    EXPECT_NEAR(lfo.accum, 32767.0f / 32768.0f, 1e-7);
    EXPECT_NEAR(v, -32767.0f / 32768.0f, 1e-3);
}

TEST(AudioMath, EveryOperation) {
    struct { synthio_math_operation_t op; float a, b, c, want; } cases[] = {
        {OP_SUM, 1, 2, 4, 7}, {OP_ADD_SUB, 1, 2, 4, -1}, {OP_PRODUCT, 2, 3, 4, 24},
        {OP_MUL_DIV, 3, 4, 2, 6}, {OP_MUL_DIV, 3, 4, 0, 0}, {OP_SCALE_OFFSET, 2, 3, 1, 7},
        {OP_OFFSET_SCALE, 2, 3, 2, 10}, {OP_LERP, 10, 20, 0.25f, 12.5f}, {OP_LERP, 10, 20, 2, 30},
        {OP_CONSTRAINED_LERP, 10, 20, 2, 20}, {OP_CONSTRAINED_LERP, 10, 20, -1, 10},
        {OP_DIV_ADD, 6, 3, 1, 3}, {OP_DIV_ADD, 6, 0, 1, 0}, {OP_ADD_DIV, 6, 2, 4, 2}, {OP_ADD_DIV, 6, 2, 0, 0},
        {OP_MID, 3, 1, 2, 2}, {OP_MID, 1, 3, 2, 2}, {OP_MID, 2, 2, 9, 2}, {OP_MIN, 3, -1, 2, -1},
        {OP_MAX, 3, -1, 7, 7}, {OP_ABS, -5, 9, 9, 5}, {(synthio_math_operation_t)99, 1, 2, 3, 0},
    };
    for (const auto &c : cases) {
        EXPECT_FLOAT_EQ(synthio_math_apply(c.op, c.a, c.b, c.c), c.want) << c.op << " " << c.a << " " << c.b << " " << c.c;
    }
}

} // namespace
