// The mixer's arithmetic and its buffers: channel levels from level and panning, scaling and
// saturation, voices summed, mono on stereo, unsigned output and the sample matching rules.
#include <vector>

#include "py/runtime.h"
#include "shared-bindings/audiocore/RawSample.h"
#include "shared-bindings/audiomixer/Mixer.h"
#include "tests/unit/vm_fixture.h"

namespace {

TEST(AudioMixerMath, ChannelLevels) {
    // Panning weakens only the side turned away from, and pan 0 is handled as a right turn: the
    // left channel gets 32768 * (32767 - 0) >> 15 = 32767 while the right keeps 32768. At pan
    // -16384 the left stays full and the right drops to 16383.
    struct { float level; int32_t pan; bool stereo; uint32_t left, right; } cases[] = {
        {1.0f, 0, true, 32767, 32768},
        {0.5f, 32767, true, 0, 16384}, // hard right at half level
        {0.5f, -32767, true, 16384, 0},
        {1.0f, -16384, true, 32768, (32768u * 16383) >> 15},
        {0.25f, 0, false, 8192, 8192}, // mono ignores panning
        {0.0f, 0, true, 0, 0},
    };
    for (const auto &c : cases) {
        uint32_t l, r;
        audiomixer_channel_levels(c.level, c.pan, c.stereo, &l, &r);
        EXPECT_EQ(l, c.left) << c.level << " " << c.pan;
        EXPECT_EQ(r, c.right) << c.level << " " << c.pan;
    }
}

TEST(AudioMixerMath, ScaleTruncatesAndSaturates) {
    // The factor is the right channel's full level over 32767, slightly above 1, so both extremes
    // land just outside 16 bits and must be clamped rather than wrap.
    EXPECT_EQ(audiomixer_scale_sample(32767, 32768.0f / 32767.0f), 32767);
    EXPECT_EQ(audiomixer_scale_sample(-32768, 32768.0f / 32767.0f), -32768);
    EXPECT_EQ(audiomixer_scale_sample(1001, 0.5f), 500);   // toward zero
    EXPECT_EQ(audiomixer_scale_sample(-1001, 0.5f), -500); // toward zero, not down
    EXPECT_EQ(audiomixer_scale_sample(12345, 16384.0f / 32767.0f), (int)(12345.0f * (16384.0f / 32767.0f)));
}

// Each test builds a mixer, starts raw samples on its voices and pulls one buffer to compare word
// by word. The samples and mixers are runtime objects, hence the VM fixture as base.
class AudioMixer : public VmTest {
protected:
    // The non-const reference refuses a temporary, so the caller has to keep the bytes in a named
    // vector.
    ov_obj_t raw(std::vector<uint8_t> &bytes, int bytes_per_sample, bool is_signed, int channels, bool single = true) {
        auto *s = ov_obj_malloc(audioio_rawsample_obj_t, &audioio_rawsample_type);
        common_hal_audioio_rawsample_construct(s, bytes.data(), (uint32_t)bytes.size(), (uint8_t)bytes_per_sample,
            is_signed, (uint8_t)channels, 8000, single);
        return OV_OBJ_FROM_PTR(s);
    }
    ov_obj_t mixer(int voices, int channels, int bits, bool is_signed, int buffer_size = 64) {
        ov_obj_t args[] = {OV_OBJ_NEW_QSTR(OV_QSTR_voice_count), OV_OBJ_NEW_SMALL_INT(voices),
            OV_OBJ_NEW_QSTR(OV_QSTR_channel_count), OV_OBJ_NEW_SMALL_INT(channels),
            OV_OBJ_NEW_QSTR(OV_QSTR_bits_per_sample), OV_OBJ_NEW_SMALL_INT(bits),
            OV_OBJ_NEW_QSTR(OV_QSTR_samples_signed), ov_obj_new_bool(is_signed),
            OV_OBJ_NEW_QSTR(OV_QSTR_buffer_size), OV_OBJ_NEW_SMALL_INT(buffer_size)};
        // The 5 counts keyword pairs, not array entries: args alternates name and value, so a new
        // option needs two entries and a higher count.
        return ov_call_function_n_kw(OV_OBJ_FROM_PTR(&audiomixer_mixer_type), 0, 5, args);
    }
    audiomixer_mixervoice_obj_t *voice(ov_obj_t m, int v) {
        return ((audiomixer_mixer_obj_t *)OV_OBJ_TO_PTR(m))->voice[v];
    }
    std::vector<uint32_t> pull(ov_obj_t m) {
        uint8_t *buf;
        uint32_t len;
        // This has to be EXPECT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(audiomixer_mixer_get_buffer(m, false, 0, &buf, &len), GET_BUFFER_MORE_DATA);
        const uint32_t *w = (const uint32_t *)buf;
        // Copying the words out keeps one pull's result independent of what a later pull does to
        // the mixer's buffer.
        return std::vector<uint32_t>(w, w + len / 4);
    }
    // Stores each sample low byte first: -1000 is 0xFC18 and becomes 0x18, 0xFC.
    static std::vector<uint8_t> words16(std::initializer_list<int16_t> samples) {
        std::vector<uint8_t> b;
        for (int16_t s : samples) {
            b.push_back((uint8_t)s);
            b.push_back((uint8_t)((uint16_t)s >> 8));
        }
        return b;
    }
};

TEST_F(AudioMixer, BufferSizeAndSilence) {
    ov_obj_t m = mixer(2, 2, 16, false, 70); // 70 / 8 * 4 = 32 bytes per buffer
    auto out = pull(m);
    ASSERT_EQ(out.size(), 8u);
    for (uint32_t w : out) {
        EXPECT_EQ(w, 0x80008000u); // unsigned silence
    }
    ov_obj_t m8 = mixer(1, 1, 8, false);
    for (uint32_t w : pull(m8)) {
        EXPECT_EQ(w, 0x80808080u);
    }
}

TEST_F(AudioMixer, TwoFullScaleVoicesSaturate) {
    auto data = words16({32767, 32767, -32768, -32768, 1000, -1000, 0, 0});
    ov_obj_t m = mixer(2, 2, 16, true, 32); // 16 bytes: 4 stereo words
    common_hal_audiomixer_mixervoice_play(voice(m, 0), raw(data, 2, true, 2), true);
    common_hal_audiomixer_mixervoice_play(voice(m, 1), raw(data, 2, true, 2), true);
    auto out = pull(m);
    ASSERT_EQ(out.size(), 4u);
    // 32767 + 32767 = 65534 would wrap to -2 in 16 bits; the clamp holds both halves of the word
    // at 0x7FFF.
    EXPECT_EQ(out[0], 0x7FFF7FFFu);
    EXPECT_EQ(out[1], 0x80008000u);
    // 1000 * (32767/32767) + the same again on the left; right at 32768/32767, truncated.
    int16_t l = (int16_t)(out[2] & 0xFFFF), r = (int16_t)(out[2] >> 16);
    EXPECT_EQ(l, 2000);
    // Each voice is truncated before the sum: -1000 * 32768/32767 is about -1000.03, which gives
    // -1000 per voice and -2000 together.
    EXPECT_EQ(r, 2 * (int)(-1000.0f * (32768.0f / 32767.0f)));
    // The buffer used up exactly the four frames of the sample, yet looping voices still count as
    // playing.
    EXPECT_TRUE(common_hal_audiomixer_mixer_get_playing((audiomixer_mixer_obj_t *)OV_OBJ_TO_PTR(m)));
}

TEST_F(AudioMixer, LevelPanningAndMonoOnStereo) {
    auto data = words16({20000, -20000});
    ov_obj_t m = mixer(1, 2, 16, true, 32);
    auto *v = voice(m, 0);
    common_hal_audiomixer_mixervoice_set_level(v, ov_obj_new_float(0.5f));
    common_hal_audiomixer_mixervoice_set_panning(v, ov_obj_new_float(1.0f));
    common_hal_audiomixer_mixervoice_play(v, raw(data, 2, true, 1), true);
    auto out = pull(m);
    ASSERT_EQ(out.size(), 4u);
    float mr = 16384.0f / 32767.0f;
    // Each mono sample becomes one stereo frame: silent left, half level right; then it loops.
    const int16_t samples[] = {20000, -20000, 20000, -20000};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ((int16_t)(out[i] & 0xFFFF), 0) << i;
        // The right channel is the high half of the word. 20000 * 16384/32767 is about 10000.3 and
        // truncates to 10000; the negative sample gives -10000.
        EXPECT_EQ((int16_t)(out[i] >> 16), (int16_t)(int)(samples[i] * mr)) << i;
    }
}

TEST_F(AudioMixer, VoiceEndsAndRestIsSilent) {
    auto data = words16({100, 200, 300, 400});
    ov_obj_t m = mixer(1, 2, 16, true, 64); // 8 words, the sample has 2
    auto *v = voice(m, 0);
    common_hal_audiomixer_mixervoice_set_level(v, ov_obj_new_float(0.999f));
    common_hal_audiomixer_mixervoice_play(v, raw(data, 2, true, 2), false);
    auto out = pull(m);
    EXPECT_NE(out[0], 0u);
    EXPECT_NE(out[1], 0u);
    // With signed output silence is 0, unlike the 0x8000 of an unsigned mixer. The voice runs out
    // inside this single pull, so it must already report that it stopped.
    for (size_t i = 2; i < out.size(); i++) {
        EXPECT_EQ(out[i], 0u) << i;
    }
    EXPECT_FALSE(common_hal_audiomixer_mixervoice_get_playing(v));
}

TEST_F(AudioMixer, EightBitSamplesScaleInTheirHighBytes) {
    std::vector<uint8_t> data = {0xFF, 0x00, 0x80, 0x40}; // unsigned: +127, -128, 0, -64
    ov_obj_t m = mixer(1, 1, 8, false, 8); // one word
    auto *v = voice(m, 0);
    common_hal_audiomixer_mixervoice_set_level(v, ov_obj_new_float(0.5f));
    common_hal_audiomixer_mixervoice_play(v, raw(data, 1, false, 1), true);
    auto out = pull(m);
    ASSERT_EQ(out.size(), 1u);
    float mlev = 16384.0f / 32767.0f;
    const int in[] = {127, -128, 0, -64};
    for (int k = 0; k < 4; k++) {
        int scaled = (int)((float)(in[k] << 8) * mlev); // as a 16-bit sample, truncated
        // For 127: 32512 * 16384/32767 truncates to 16256, its high byte is 63, and flipping the
        // top bit makes it unsigned again, 0xBF. For -64 the steps are -16384, -8192, -32 and
        // 0x60.
        uint8_t want = (uint8_t)((scaled >> 8) & 0xFF) ^ 0x80;
        // The first sample sits in the lowest byte of the word.
        EXPECT_EQ((out[0] >> (8 * k)) & 0xFF, want) << k;
    }
}

TEST_F(AudioMixer, SampleMustMatch) {
    auto data = words16({1, 2});
    ov_obj_t mono = mixer(1, 1, 16, true);
    nlr_buf_t nlr;
    // nlr_push returns 0 when the frame is set up and nonzero when a raise lands here, so the else
    // branch is the expected outcome.
    if (nlr_push(&nlr) == 0) {
        common_hal_audiomixer_mixervoice_play(voice(mono, 0), raw(data, 2, true, 2), false);
        // The frame must be popped before FAIL, which returns from the test and would leave the
        // handler chain pointing into a dead stack frame.
        nlr_pop();
        FAIL() << "a stereo sample on a mono mixer was accepted";
    } else {
        ov_obj_t exc = OV_OBJ_FROM_PTR(nlr.ret_val);
        EXPECT_TRUE(ov_obj_is_subclass_fast(OV_OBJ_FROM_PTR(ov_obj_get_type(exc)), OV_OBJ_FROM_PTR(&ov_type_ValueError)));
    }
    ov_obj_t unsigned_mixer = mixer(1, 1, 16, false);
    // Here any exception passes; the type is checked only for the channel mismatch above.
    if (nlr_push(&nlr) == 0) {
        common_hal_audiomixer_mixervoice_play(voice(unsigned_mixer, 0), raw(data, 2, true, 1), false);
        nlr_pop();
        FAIL() << "a signed sample on an unsigned mixer was accepted";
    }
}

} // namespace
