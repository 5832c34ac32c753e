// Sample buffers as consumers see them: RawSample's halves, WaveFile's buffer sizes, the
// padding of a final partial word, and the second channel served from the first's read.
#include <string>
#include <vector>

#include "py/runtime.h"
#include "shared-bindings/audiocore/RawSample.h"
#include "shared-bindings/audiocore/WaveFile.h"
#include "tests/unit/vm_fixture.h"

namespace {

std::string le16(uint32_t v) {
    return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)};
}
std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A PCM WAV file holding `data`.
std::string wav(int channels, int bits, const std::string &data) {
    std::string fmt = le16(1) + le16(channels) + le32(8000) + le32(8000 * channels * bits / 8) +
                      le16(channels * bits / 8) + le16(bits);
    return "RIFF" + le32(36 + (uint32_t)data.size()) + "WAVEfmt " + le32(16) + fmt + "data" +
           le32((uint32_t)data.size()) + data;
}

class AudioSamples : public VmTest {
protected:
    audioio_wavefile_obj_t *wavefile(const std::string &bytes, uint8_t *buffer = nullptr, size_t size = 0) {
        ov_obj_t arg = ov_obj_new_bytes((const byte *)bytes.data(), bytes.size());
        ov_obj_t file = ov_call_function_1(OV_OBJ_FROM_PTR(&ov_type_bytesio), arg);
        auto *w = ov_obj_malloc(audioio_wavefile_obj_t, &audioio_wavefile_type);
        common_hal_audioio_wavefile_construct(w, file, buffer, size);
        audioio_wavefile_reset_buffer(OV_OBJ_FROM_PTR(w), false, 0);
        return w;
    }
    struct Got {
        audioio_get_buffer_result_t result;
        std::vector<uint8_t> bytes;
        uint8_t *ptr;
    };
    Got pull(audioio_wavefile_obj_t *w, bool single = false, uint8_t channel = 0) {
        uint8_t *buf = nullptr;
        uint32_t len = 0;
        auto r = audioio_wavefile_get_buffer(OV_OBJ_FROM_PTR(w), single, channel, &buf, &len);
        return {r, buf ? std::vector<uint8_t>(buf, buf + len) : std::vector<uint8_t>(), buf};
    }
};

TEST_F(AudioSamples, RawSampleHalvesAlternate) {
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    auto *s = ov_obj_malloc(audioio_rawsample_obj_t, &audioio_rawsample_type);
    common_hal_audioio_rawsample_construct(s, data, 8, 2, true, 1, 8000, false);
    for (int i = 0; i < 4; i++) {
        uint8_t *buf;
        uint32_t len;
        EXPECT_EQ(audioio_rawsample_get_buffer(OV_OBJ_FROM_PTR(s), false, 0, &buf, &len), GET_BUFFER_DONE);
        EXPECT_EQ(len, 4u);
        EXPECT_EQ(buf, data + (i % 2) * 4);
    }
    // One buffer, offset by one sample for the second channel of a stereo sample.
    common_hal_audioio_rawsample_construct(s, data, 8, 2, true, 2, 8000, true);
    uint8_t *buf;
    uint32_t len;
    audioio_rawsample_get_buffer(OV_OBJ_FROM_PTR(s), true, 1, &buf, &len);
    EXPECT_EQ(buf, data + 2);
    EXPECT_EQ(len, 8u);
}

TEST_F(AudioSamples, WaveFileBuffersAndTheLastWordPadded) {
    std::string data;
    for (int i = 0; i < 200; i++) { // 400 bytes: one 256-byte buffer, then 144
        data += le16((uint32_t)(1000 + i));
    }
    data += le16(0x1234); // 402 bytes: 2 more than a multiple of 4
    auto *w = wavefile(wav(1, 16, data));
    EXPECT_EQ(w->base.max_buffer_length, 512u);
    Got a = pull(w);
    EXPECT_EQ(a.result, GET_BUFFER_MORE_DATA);
    ASSERT_EQ(a.bytes.size(), 256u);
    EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.end()), data.substr(0, 256));
    Got b = pull(w);
    EXPECT_EQ(b.result, GET_BUFFER_DONE);
    ASSERT_EQ(b.bytes.size(), 148u); // 146 read + a zero sample
    EXPECT_EQ(std::string(b.bytes.begin(), b.bytes.begin() + 146), data.substr(256));
    EXPECT_EQ(b.bytes[146], 0);
    EXPECT_EQ(b.bytes[147], 0);
    EXPECT_NE(a.ptr, b.ptr); // two alternating buffers
    Got c = pull(w);
    EXPECT_EQ(c.result, GET_BUFFER_DONE);
    EXPECT_TRUE(c.bytes.empty());
    // Rewound, it plays again from the first byte.
    audioio_wavefile_reset_buffer(OV_OBJ_FROM_PTR(w), false, 0);
    EXPECT_EQ(pull(w).bytes, a.bytes);
}

TEST_F(AudioSamples, EightBitTailPaddedWithSilence) {
    auto *w = wavefile(wav(1, 8, std::string("\x10\x20\x30", 3)));
    Got g = pull(w);
    EXPECT_EQ(g.result, GET_BUFFER_DONE);
    EXPECT_EQ(g.bytes, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x80, 0x80, 0x80}));
}

TEST_F(AudioSamples, CallersBufferHalvesKeepThePadding) {
    // Halves of 5 bytes: a 5-byte final read would want 1 more byte than its half has.
    uint8_t buffer[10 + 4];
    memset(buffer, 0xEE, sizeof(buffer));
    auto *w = wavefile(wav(1, 8, std::string("abcdefghij", 10)), buffer, 10);
    Got a = pull(w);
    EXPECT_EQ(a.bytes.size(), 5u);
    Got b = pull(w);
    EXPECT_EQ(b.result, GET_BUFFER_DONE);
    EXPECT_EQ(b.bytes.size(), 5u); // the padding stays inside the half
    EXPECT_EQ(buffer[10], 0xEE);  // nothing written past the caller's buffer
}

TEST_F(AudioSamples, SecondChannelSharesTheRead) {
    std::string data;
    for (int i = 0; i < 256; i++) {
        data += le16((uint32_t)i);
    }
    auto *w = wavefile(wav(2, 16, data));
    for (int round = 0; round < 2; round++) {
        Got l = pull(w, true, 0);
        Got r = pull(w, true, 1);
        EXPECT_EQ(r.ptr, l.ptr + 2) << round;
        EXPECT_EQ(r.bytes.size(), l.bytes.size());
        EXPECT_EQ(l.bytes[0], round == 0 ? 0 : 128); // the second round reads new data
    }
}

} // namespace
