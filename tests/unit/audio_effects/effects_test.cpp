// The effects' processes on small inputs whose outputs follow by hand from the arithmetic:
// echo repeats, tap positions, pitch rates, grain timing, bit masks, pass-through mixes,
// unsigned silence and the behaviour once the input has ended.
#include <cmath>
#include <vector>

#include "py/runtime.h"
#include "shared-bindings/audiocore/RawSample.h"
#include "shared-module/audiodelays/Chorus.h"
#include "shared-module/audiodelays/Echo.h"
#include "shared-module/audiodelays/GranularPitchShift.h"
#include "shared-module/audiodelays/MultiTapDelay.h"
#include "shared-module/audiodelays/PitchShift.h"
#include "shared-module/audiofilters/Distortion.h"
#include "shared-module/audiofilters/Filter.h"
#include "shared-module/audiofilters/Phaser.h"
#include "shared-module/audiofreeverb/Freeverb.h"
#include "tests/unit/vm_fixture.h"

namespace {

// Feeds short 16-bit inputs through the effects and compares the output with values worked out
// from the arithmetic. raw() wraps a vector as a sample, audioeffect_play() attaches it to an
// effect, and pull() draws whole buffers, which makes the effect process its input. input_ backs
// the current sample, so one raw() replaces the data of the one before, and an effect goes on from
// where the last pull() stopped. The pitch, curve and reverb parameter functions are called
// directly, without buffers.
class AudioEffects : public VmTest {
protected:
    std::vector<int16_t> input_;
    ov_obj_t raw(const std::vector<int16_t> &samples, int channels = 1) {
        // The sample gets a pointer into input_ because the argument may be a temporary, as in
        // raw(impulse(6000)), that is gone before the first pull.
        input_ = samples;
        auto *s = ov_obj_malloc(audioio_rawsample_obj_t, &audioio_rawsample_type);
        common_hal_audioio_rawsample_construct(s, (uint8_t *)input_.data(), (uint32_t)(input_.size() * 2), 2, true,
            (uint8_t)channels, 8000, true);
        return OV_OBJ_FROM_PTR(s);
    }
    // n output samples pulled from the effect in buffers.
    std::vector<int32_t> pull(void *effect, size_t n) {
        std::vector<int32_t> out;
        // The cast holds only for effects whose struct begins with the effect base.
        auto *base = (audioeffect_base_t *)effect;
        while (out.size() < n) {
            uint8_t *buf;
            uint32_t len;
            EXPECT_EQ(audioeffect_get_buffer(OV_OBJ_FROM_PTR(effect), false, 0, &buf, &len), GET_BUFFER_MORE_DATA);
            EXPECT_EQ(len, base->buffer_len);
            for (uint32_t i = 0; i < len / 2; i++) {
                out.push_back(base->base.samples_signed ? ((int16_t *)buf)[i] : ((uint16_t *)buf)[i]);
            }
        }
        // Whole buffers are drawn and the surplus is dropped, so a following pull() starts after
        // it. For n = 6001 and 256 samples a buffer, 24 buffers or 6144 samples are consumed.
        out.resize(n);
        return out;
    }
    static std::vector<int16_t> impulse(size_t len, int16_t v = 10000) {
        std::vector<int16_t> s(len, 0);
        s[0] = v;
        return s;
    }
};

TEST_F(AudioEffects, EchoRepeatsAtDecayedLevels) {
    auto *e = ov_obj_malloc(audiodelays_echo_obj_t, &audiodelays_echo_type);
    // mix 0.25: dry 1, wet 0.5; the first echo is the stored impulse at half level, the second
    // was stored at decay 0.5 and plays at a quarter.
    common_hal_audiodelays_echo_construct(e, 500, ov_obj_new_float(250.0f), ov_obj_new_float(0.5f),
        ov_obj_new_float(0.25f), 512, 16, true, 1, 8000, false);
    EXPECT_EQ(e->echo_buffer_len, 2000u);
    audioeffect_play(&e->effect, raw(impulse(6000)), false);
    // One sample more than the input has, so that index 6000 is the first one produced without
    // input. 250 ms at 8000 Hz puts the repeats 2000 samples apart.
    auto out = pull(e, 6001);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[2000], 5000);
    EXPECT_EQ(out[4000], 2500);
    for (size_t i : {1, 1999, 2001, 3999, 4001, 5999}) {
        EXPECT_EQ(out[i], 0) << i;
    }
    // The tail goes on once the input ended: the third repeat at an eighth.
    EXPECT_FALSE(audioeffect_get_playing(&e->effect));
    EXPECT_EQ(out[6000], 1250);
}

TEST_F(AudioEffects, EchoMixExtremes) {
    std::vector<int16_t> ramp(700);
    for (size_t i = 0; i < ramp.size(); i++) {
        // i is unsigned, so small values wrap before the cast to 16 bits brings back the negative
        // number: i = 0 gives -9000. The highest value is 699 * 37 - 9000 = 16863, which stays in
        // range, so the ramp has no jump.
        ramp[i] = (int16_t)(i * 37 - 9000);
    }
    auto *e = ov_obj_malloc(audiodelays_echo_obj_t, &audiodelays_echo_type);
    common_hal_audiodelays_echo_construct(e, 100, ov_obj_new_float(50.0f), ov_obj_new_float(0.7f),
        ov_obj_new_float(0.0f), 512, 16, true, 1, 8000, false);
    audioeffect_play(&e->effect, raw(ramp), false);
    auto dry = pull(e, ramp.size());
    for (size_t i = 0; i < ramp.size(); i++) {
        ASSERT_EQ(dry[i], ramp[i]) << i;
    }
    // mix 1: only the echo, 400 samples (50 ms) late.
    auto *w = ov_obj_malloc(audiodelays_echo_obj_t, &audiodelays_echo_type);
    // Decay 0 silences the later repeats, but the input itself is still stored at full level, so
    // the first echo equals the ramp.
    common_hal_audiodelays_echo_construct(w, 100, ov_obj_new_float(50.0f), ov_obj_new_float(0.0f),
        ov_obj_new_float(1.0f), 512, 16, true, 1, 8000, false);
    audioeffect_play(&w->effect, raw(ramp), false);
    auto wet = pull(w, ramp.size());
    for (size_t i = 0; i < ramp.size(); i++) {
        ASSERT_EQ(wet[i], i < 400 ? 0 : ramp[i - 400]) << i;
    }
}

TEST_F(AudioEffects, EchoDelayChanges) {
    auto *e = ov_obj_malloc(audiodelays_echo_obj_t, &audiodelays_echo_type);
    common_hal_audiodelays_echo_construct(e, 500, ov_obj_new_float(250.0f), ov_obj_new_float(0.5f),
        ov_obj_new_float(0.5f), 512, 16, true, 1, 8000, false);
    // The whole 4000-sample region is marked, not just the 2000 samples in use, so that the
    // clearing beyond a shorter length can be seen.
    for (uint32_t i = 0; i < e->max_echo_buffer_len; i++) {
        e->echo_buffer[i] = 7;
    }
    common_hal_audiodelays_echo_set_delay_ms(e, ov_obj_new_float(100.0f));
    EXPECT_EQ(e->echo_buffer_len, 800u);
    EXPECT_EQ(e->echo_buffer[799], 7);
    EXPECT_EQ(e->echo_buffer[800], 0); // cleared beyond the new length
    // Never shorter than half a buffer, never beyond the memory.
    common_hal_audiodelays_echo_set_delay_ms(e, ov_obj_new_float(1.0f));
    // 1 ms would be 8 samples; 256 is the number of 16-bit samples in a 512-byte buffer.
    EXPECT_EQ(e->echo_buffer_len, 256u);
    common_hal_audiodelays_echo_set_delay_ms(e, ov_obj_new_float(9000.0f));
    EXPECT_EQ(e->echo_buffer_len, 4000u);
    // freq_shift keeps the whole region and plays it back at max / delay.
    common_hal_audiodelays_echo_set_delay_ms(e, ov_obj_new_float(250.0f));
    common_hal_audiodelays_echo_set_freq_shift(e, true);
    EXPECT_EQ(e->echo_buffer_len, 4000u);
    // The rate has 8 fractional bits: 4000 / 2000 * 256 = 512, two stored samples for each output
    // sample.
    EXPECT_EQ(e->echo_buffer_rate, 512u);
    EXPECT_EQ(e->echo_buffer[799], 0); // switching modes clears the memory
    common_hal_audiodelays_echo_set_delay_ms(e, ov_obj_new_float(1000.0f));
    // 1000 ms is 8000 samples, twice the memory, so the region is read at half speed: 4000 / 8000
    // * 256 = 128. In this mode the delay can exceed the 500 ms maximum.
    EXPECT_EQ(e->echo_buffer_rate, 128u);
}

TEST_F(AudioEffects, ChorusOneVoiceDoublesSoftly) {
    std::vector<int16_t> in = {1000, -1000, 14000, 20000, -20000, 32767};
    auto *c = ov_obj_malloc(audiodelays_chorus_obj_t, &audiodelays_chorus_type);
    common_hal_audiodelays_chorus_construct(c, 50, ov_obj_new_float(50.0f), ov_obj_new_float(1.0f),
        ov_obj_new_float(1.0f), 512, 16, true, 1, 8000);
    audioeffect_play(&c->effect, raw(in), false);
    auto out = pull(c, in.size() + 1);
    for (size_t i = 0; i < in.size(); i++) {
        int32_t s = 2 * in[i];
        // Beyond +-28000 the excess is scaled by 2/65536, i.e. floored to nothing.
        int32_t want = s > 28000 ? 28000 + (int32_t)std::floor(2.0 * (s - 28000) / 65536)
                                 : (s < -28000 ? -28000 + (int32_t)std::floor(2.0 * (s + 28000) / 65536) : s);
        // 14000 doubles to 28000 and passes unchanged, since the bend starts beyond the limit.
        // 32767 doubles to 65534 and ends at 28001. On the negative side the floor works
        // downwards: -40000 has an excess of -12000, which scales to about -0.37 and floors to -1,
        // giving -28001.
        EXPECT_EQ(out[i], want) << i;
    }
    EXPECT_EQ(out[in.size()], 0); // silent once the input is gone
}

TEST_F(AudioEffects, PitchRates) {
    EXPECT_EQ(audiodelays_pitch_rate(12.0f), 512u);
    EXPECT_EQ(audiodelays_pitch_rate(0.0f), 256u);
    EXPECT_EQ(audiodelays_pitch_rate(-12.0f), 128u);
    // The rate is truncated, not rounded: about 1.4983 * 256 = 383.57 gives 383.
    EXPECT_EQ(audiodelays_pitch_rate(7.0f), (uint32_t)(std::pow(2.0f, 7.0f / 12.0f) * 256.0f));
    // Without overlap and at rate 256 the read point trails the write point by nothing: the
    // window hands back what was just written.
    std::vector<int16_t> in(300);
    // 300 samples pass through a window of 128, so the comparison below also covers two wraps of
    // the window.
    for (size_t i = 0; i < in.size(); i++) {
        in[i] = (int16_t)(i * 50);
    }
    auto *p = ov_obj_malloc(audiodelays_pitch_shift_obj_t, &audiodelays_pitch_shift_type);
    common_hal_audiodelays_pitch_shift_construct(p, ov_obj_new_float(0.0f), ov_obj_new_float(1.0f), 256, 0, 512, 16,
        true, 1, 8000);
    audioeffect_play(&p->effect, raw(in), false);
    auto out = pull(p, in.size());
    for (size_t i = 0; i < in.size(); i++) {
        ASSERT_EQ(out[i], in[i]) << i;
    }
    // An octave up reads every second sample of the window.
    auto *q = ov_obj_malloc(audiodelays_pitch_shift_obj_t, &audiodelays_pitch_shift_type);
    common_hal_audiodelays_pitch_shift_construct(q, ov_obj_new_float(12.0f), ov_obj_new_float(1.0f), 256, 0, 512, 16,
        true, 1, 8000);
    EXPECT_EQ(q->read_rate, 512u);
    audioeffect_play(&q->effect, raw(in), false);
    // At output k the read point stands at 2k while only samples 0 to k have been written, so
    // after the first sample it runs ahead into zeros until it wraps.
    auto up = pull(q, 128);
    EXPECT_EQ(up[0], in[0]);
    EXPECT_EQ(up[1], 0); // index 2 is not written yet
    EXPECT_EQ(up[64], in[0]); // index 128 - window of 128 wraps to 0
}

TEST_F(AudioEffects, GrainsStartAtTheIntervalWithUnityGain) {
    auto *g = ov_obj_malloc(audiodelays_granular_pitch_shift_obj_t, &audiodelays_granular_pitch_shift_type);
    common_hal_audiodelays_granular_pitch_shift_construct(g, ov_obj_new_float(0.0f), ov_obj_new_float(1.0f), 1024, 2,
        0.0f, 512, 16, true, 1, 8000);
    // 32768 is 1.0 with 15 fractional bits. The envelope is 0 at both ends, so a grain fades in
    // and out, with its peak near the middle entry 511.
    EXPECT_EQ(g->grain_gain, 32768);
    EXPECT_EQ(g->envelope_table[0], 0);
    EXPECT_EQ(g->envelope_table[1023], 0);
    EXPECT_NEAR(g->envelope_table[511], 32767, 2);
    // Frame by frame through the process: a grain started in a frame has phase 0 after it.
    const int16_t x = 1000;
    int16_t y = 0;
    std::vector<uint32_t> at;
    // 1200 frames cover the starts at 0, 513 and 1026 but not the next one at 1539. The process is
    // called directly for one frame at a time, since a pull would only show the grains after a
    // full buffer.
    for (uint32_t frame = 0; frame < 1200; frame++) {
        g->effect.process(&g->effect, (const uint8_t *)&x, (uint8_t *)&y, 1, 0);
        for (const auto &gr : g->grains) {
            // A running grain moves its phase on in the frames that follow, so a phase of 0 marks
            // its start and each grain is counted once.
            if (gr.active && gr.phase == 0) {
                at.push_back(frame);
            }
        }
    }
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0], 0u);
    // The countdown runs from the interval (1024 / 2) down to 0 before the next start.
    EXPECT_EQ(at[1], 513u);
    EXPECT_EQ(at[2], 1026u);
}

TEST_F(AudioEffects, MultiTapPositions) {
    auto *m = ov_obj_malloc(audiodelays_multi_tap_delay_obj_t, &audiodelays_multi_tap_delay_type);
    common_hal_audiodelays_multi_tap_delay_construct(m, 500, 250.0f, ov_obj_new_float(0.0f), ov_obj_new_float(1.0f),
        512, 16, true, 1, 8000);
    const ov_float_t pos[] = {0.5f}, lev[] = {1.0f};
    // With mix 1 the dry impulse is absent, and the single tap at 0.5 of 2000 samples is heard
    // once, at 1000. Without a tap at 1.0, nothing comes at 2000.
    common_hal_audiodelays_multi_tap_delay_set_taps(m, pos, lev, 1);
    audioeffect_play(&m->effect, raw(impulse(3000)), false);
    auto out = pull(m, 3000);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1000], 10000); // half of the 2000-sample delay
    EXPECT_EQ(out[999] + out[1001] + out[2000], 0);
    auto *w = ov_obj_malloc(audiodelays_multi_tap_delay_obj_t, &audiodelays_multi_tap_delay_type);
    common_hal_audiodelays_multi_tap_delay_construct(w, 500, 250.0f, ov_obj_new_float(0.0f), ov_obj_new_float(1.0f),
        512, 16, true, 1, 8000);
    const ov_float_t whole[] = {1.0f};
    common_hal_audiodelays_multi_tap_delay_set_taps(w, whole, lev, 1);
    audioeffect_play(&w->effect, raw(impulse(3000)), false);
    auto late = pull(w, 3000);
    EXPECT_EQ(late[2000], 10000);
    EXPECT_EQ(late[1000], 0);
}

TEST_F(AudioEffects, PassThroughMixes) {
    std::vector<int16_t> in(600);
    for (size_t i = 0; i < in.size(); i++) {
        in[i] = (int16_t)((i * 7919) % 60000 - 30000);
    }
    auto *f = ov_obj_malloc(audiofilters_filter_obj_t, &audiofilters_filter_type);
    // The filter runs at mix 1 but is given no filter to apply, so its output is still expected to
    // be the input.
    common_hal_audiofilters_filter_construct(f, ov_obj_new_float(1.0f), 512, 16, true, 1, 8000);
    auto *ph = ov_obj_malloc(audiofilters_phaser_obj_t, &audiofilters_phaser_type);
    common_hal_audiofilters_phaser_construct(ph, ov_obj_new_float(500.0f), ov_obj_new_float(0.7f),
        ov_obj_new_float(0.009f), 6, 512, 16, true, 1, 8000);
    auto *d = ov_obj_malloc(audiofilters_distortion_obj_t, &audiofilters_distortion_type);
    common_hal_audiofilters_distortion_construct(d, ov_obj_new_float(1.0f), ov_obj_new_float(20.0f), OV_OBJ_NULL,
        DISTORTION_MODE_CLIP, false, ov_obj_new_float(0.0f), 512, 16, true, 1, 8000);
    for (void *effect : {(void *)f, (void *)ph, (void *)d}) {
        audioeffect_play((audioeffect_base_t *)effect, raw(in), false);
        auto out = pull(effect, in.size());
        for (size_t i = 0; i < in.size(); i++) {
            ASSERT_EQ(out[i], in[i]) << i;
        }
    }
}

TEST_F(AudioEffects, LofiKeepsTheHighBits) {
    auto *d = ov_obj_malloc(audiofilters_distortion_obj_t, &audiofilters_distortion_type);
    common_hal_audiofilters_distortion_construct(d, ov_obj_new_float(1.0f), OV_OBJ_NULL, OV_OBJ_NULL, DISTORTION_MODE_LOFI,
        false, ov_obj_new_float(1.0f), 512, 16, true, 1, 8000);
    std::vector<int16_t> in = {0, 16383, 16384, 20000, -1, -16384, -16385, 32767, -32768};
    audioeffect_play(&d->effect, raw(in), false);
    auto out = pull(d, in.size());
    for (size_t i = 0; i < in.size(); i++) {
        // -16384 keeps the two top bits of a 16-bit value, so 20000 becomes 16384 and -1 becomes
        // -16384. -16385 masks to -32768, which the output limit raises to -32767.
        int32_t masked = in[i] & -16384;
        EXPECT_EQ(out[i], masked < -32767 ? -32767 : masked) << in[i];
    }
}

TEST_F(AudioEffects, DistortionCurves) {
    // Full-scale input with a flat curve (drive 0) stays just below full scale; WAVESHAPE with
    // k = 0 and OVERDRIVE of zero are identities at the origin.
    EXPECT_EQ(audiofilters_distortion_shape(DISTORTION_MODE_CLIP, false, 32768, 1.0001f, 1.0f), 32767);
    // Full scale is 32768 on the way in and 32767 on the way out, and the result is truncated
    // towards zero: -0.5 * 32767 = -16383.5 gives -16383, and 0.25 * 32767 = 8191.75 gives 8191.
    EXPECT_EQ(audiofilters_distortion_shape(DISTORTION_MODE_CLIP, false, -16384, 1.0f, 1.0f), -16383);
    EXPECT_EQ(audiofilters_distortion_shape(DISTORTION_MODE_WAVESHAPE, false, 8192, 0.0f, 1.0f), 8191);
    EXPECT_EQ(audiofilters_distortion_shape(DISTORTION_MODE_OVERDRIVE, false, 0, 0.5f, 1.0f), 0);
    // Soft clipping bends 1.0 to 1 - 1/e and leaves the result unclamped.
    EXPECT_EQ(audiofilters_distortion_shape(DISTORTION_MODE_LOFI, true, 32768, 0.0f, 1.0f),
        (int32_t)((1.0f - expf(-1.0f)) * 32767.0f));
    // A post-gain beyond full scale is limited to +-32767 without soft clipping.
    EXPECT_EQ(audiofilters_distortion_shape(DISTORTION_MODE_LOFI, false, -30000, 0.0f, 4.0f), -32767);
}

TEST_F(AudioEffects, FreeverbParameters) {
    int32_t fb, d1, d2, ms, me;
    audiofreeverb_parameters(0.5f, 0.5f, 0.5f, &fb, &d1, &d2, &ms, &me);
    // The first parameter maps linearly to a feedback between 22937 and 32112; 0.5 gives 27524.
    EXPECT_EQ(fb, (int32_t)(0.5f * 9175.04f + 22937.0f));
    EXPECT_EQ(d1, 6553);
    EXPECT_EQ(d2, 32768 - 6553);
    // At mix 0.5 both the dry and the wet level are full; going to mix 0 or 1 takes one of them
    // down to 0.
    EXPECT_EQ(ms, 32767);
    EXPECT_EQ(me, 32767);
    // Values outside 0 to 1 are limited first: 2.0 gives the feedback of 1.0, and the -1.0 further
    // down gives that of 0.
    audiofreeverb_parameters(2.0f, 0.0f, 0.0f, &fb, &d1, &d2, &ms, &me);
    EXPECT_EQ(fb, 32112);
    EXPECT_EQ(me, 0);
    audiofreeverb_parameters(-1.0f, 1.0f, 1.0f, &fb, &d1, &d2, &ms, &me);
    EXPECT_EQ(fb, 22937);
    EXPECT_EQ(d1, 13107);
    EXPECT_EQ(ms, 0);
}

TEST_F(AudioEffects, UnsignedSilenceAndEndedInput) {
    auto *p = ov_obj_malloc(audiodelays_pitch_shift_obj_t, &audiodelays_pitch_shift_type);
    common_hal_audiodelays_pitch_shift_construct(p, ov_obj_new_float(0.0f), ov_obj_new_float(1.0f), 1024, 128, 64, 16,
        false, 1, 8000);
    // Nothing has been played, so both buffers are pure silence, which for unsigned 16-bit samples
    // is the midpoint 0x8000 and not 0.
    auto out = pull(p, 64);
    for (int32_t v : out) {
        ASSERT_EQ(v, 0x8000);
    }
    auto *c = ov_obj_malloc(audiodelays_chorus_obj_t, &audiodelays_chorus_type);
    common_hal_audiodelays_chorus_construct(c, 50, OV_OBJ_NULL, OV_OBJ_NULL, OV_OBJ_NULL, 64, 16, true, 1, 8000);
    audioeffect_play(&c->effect, raw(std::vector<int16_t>(10, 3000)), false);
    EXPECT_TRUE(audioeffect_get_playing(&c->effect));
    // The 10 input samples end inside the first 32-sample buffer: the rest of it has to be silent,
    // and playing turns false with that same buffer.
    auto first = pull(c, 32);
    EXPECT_NE(first[0], 0);
    EXPECT_EQ(first[10], 0);
    EXPECT_FALSE(audioeffect_get_playing(&c->effect));
    for (int k = 0; k < 3; k++) {
        for (int32_t v : pull(c, 32)) {
            ASSERT_EQ(v, 0);
        }
    }
}

TEST_F(AudioEffects, LoopingInputRestarts) {
    auto *m = ov_obj_malloc(audiodelays_multi_tap_delay_obj_t, &audiodelays_multi_tap_delay_type);
    common_hal_audiodelays_multi_tap_delay_construct(m, 100, 50.0f, ov_obj_new_float(0.0f), ov_obj_new_float(0.0f), 64,
        16, true, 1, 8000);
    std::vector<int16_t> in = {1, 2, 3, 4, 5};
    audioeffect_play(&m->effect, raw(in), true);
    // The 5-sample input runs out several times inside each 32-sample buffer, and the buffer
    // boundary at 32 falls within a repetition; neither may drop or repeat a sample.
    auto out = pull(m, 40);
    for (size_t i = 0; i < out.size(); i++) {
        ASSERT_EQ(out[i], in[i % in.size()]) << i;
    }
    EXPECT_TRUE(audioeffect_get_playing(&m->effect));
}

TEST_F(AudioEffects, BuffersHoldWholeFrames) {
    // A stereo 16-bit buffer of 130 bytes would end inside a frame and swap the channels of the
    // next buffer: it holds 32 frames (128 bytes).
    auto *m = ov_obj_malloc(audiodelays_multi_tap_delay_obj_t, &audiodelays_multi_tap_delay_type);
    common_hal_audiodelays_multi_tap_delay_construct(m, 100, 50.0f, ov_obj_new_float(0.0f), ov_obj_new_float(0.0f), 130,
        16, true, 2, 8000);
    EXPECT_EQ(m->effect.buffer_len, 128u);
    EXPECT_EQ(m->effect.base.max_buffer_length, 128u);
    std::vector<int16_t> in;
    for (int i = 0; i < 200; i++) {
        in.push_back((int16_t)(1000 + i));
        // Left is positive and right negative, so swapped channels would show at once, and 200
        // frames reach into a seventh buffer of 32.
        in.push_back((int16_t)(-1000 - i));
    }
    audioeffect_play(&m->effect, raw(in, 2), false);
    auto out = pull(m, 400);
    for (size_t i = 0; i < out.size(); i++) {
        ASSERT_EQ(out[i], in[i]) << i;
    }
}

} // namespace
