// MP3Decoder as its consumers see it, on files lame makes here: the second channel served from
// the frame the first decoded, samples_decoded per request, looping before and after the end,
// the memory plan of a given buffer, and a player on another thread that leaves the stream's
// reads to the refill callback.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "py/runtime.h"
#include "shared-bindings/audiomp3/MP3Decoder.h"
#include "supervisor/shared/background_callback.h"
#include "tests/unit/vm_fixture.h"

namespace {

std::string le16(uint32_t v) {
    return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)};
}
std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A stereo tone, encoded by lame at 44.1 kHz and 128 kbit/s; empty when lame is missing.
std::string lame_mp3(double seconds) {
    if (std::system("command -v lame >/dev/null 2>&1") != 0) {
        return "";
    }
    const int rate = 44100, n = (int)(rate * seconds);
    std::string data;
    for (int i = 0; i < n; i++) {
        data += le16((uint16_t)(int16_t)(9000 * std::sin(2 * M_PI * 440 * i / rate)));
        data += le16((uint16_t)(int16_t)(6000 * std::sin(2 * M_PI * 620 * i / rate)));
    }
    std::string wav = "RIFF" + le32(36 + (uint32_t)data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
                      le32(rate) + le32(rate * 4) + le16(4) + le16(16) + "data" + le32((uint32_t)data.size()) + data;
    char dir[] = "/tmp/mp3testXXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return "";
    }
    std::string in = std::string(dir) + "/in.wav", out = std::string(dir) + "/out.mp3";
    FILE *f = fopen(in.c_str(), "wb");
    fwrite(wav.data(), 1, wav.size(), f);
    fclose(f);
    std::string cmd = "lame --quiet -b 128 " + in + " " + out;
    std::string mp3;
    if (std::system(cmd.c_str()) == 0 && (f = fopen(out.c_str(), "rb")) != nullptr) {
        char buf[4096];
        size_t k;
        while ((k = fread(buf, 1, sizeof(buf), f)) > 0) {
            mp3.append(buf, k);
        }
        fclose(f);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(dir);
    return mp3;
}

struct Got {
    audioio_get_buffer_result_t result;
    uint8_t *ptr;
    std::vector<int16_t> samples;
};

class Mp3Decoder : public VmTest {
protected:
    static inline std::string mp3;
    static void SetUpTestSuite() {
        mp3 = lame_mp3(0.25);
    }
    void SetUp() override {
        VmTest::SetUp();
        if (mp3.empty()) {
            GTEST_SKIP() << "lame is not installed";
        }
    }
    audiomp3_mp3file_obj_t *decoder(uint8_t *buffer = nullptr, size_t size = 0) {
        ov_obj_t arg = ov_obj_new_bytes((const byte *)mp3.data(), mp3.size());
        ov_obj_t file = ov_call_function_1(OV_OBJ_FROM_PTR(&ov_type_bytesio), arg);
        auto *d = ov_obj_malloc_with_finaliser(audiomp3_mp3file_obj_t, &audiomp3_mp3file_type);
        common_hal_audiomp3_mp3file_construct(d, file, buffer, size);
        return d;
    }
    static Got pull(audiomp3_mp3file_obj_t *d, bool single = false, uint8_t channel = 0) {
        uint8_t *buf = nullptr;
        uint32_t len = 0;
        auto r = audiomp3_mp3file_get_buffer(OV_OBJ_FROM_PTR(d), single, channel, &buf, &len);
        const int16_t *s = (const int16_t *)buf;
        return {r, buf, s ? std::vector<int16_t>(s, s + len / 2) : std::vector<int16_t>()};
    }
    // Every frame's interleaved samples, as a consumer of whole frames gets them.
    std::vector<std::vector<int16_t>> all_frames() {
        auto *d = decoder();
        std::vector<std::vector<int16_t>> frames;
        for (;;) {
            Got g = pull(d);
            EXPECT_NE(g.result, GET_BUFFER_ERROR);
            if (!g.samples.empty()) {
                frames.push_back(g.samples);
            }
            if (g.result != GET_BUFFER_MORE_DATA) {
                return frames;
            }
        }
    }
};

TEST_F(Mp3Decoder, SingleChannelConsumersShareOneFramePerPair) {
    auto frames = all_frames();
    ASSERT_GT(frames.size(), 4u);
    auto *d = decoder();
    EXPECT_EQ(d->base.max_buffer_length, 4608u);
    uint32_t decoded = 0;
    for (size_t k = 0; k < 4; k++) {
        Got left = pull(d, true, 0);
        EXPECT_EQ(common_hal_audiomp3_mp3file_get_samples_decoded(d), decoded += 2304);
        Got right = pull(d, true, 1);
        EXPECT_EQ(common_hal_audiomp3_mp3file_get_samples_decoded(d), decoded += 2304);
        EXPECT_EQ(left.result, GET_BUFFER_MORE_DATA);
        EXPECT_EQ(right.result, GET_BUFFER_MORE_DATA);
        EXPECT_EQ(right.ptr, left.ptr + 2); // the same frame, one sample on
        EXPECT_EQ(left.samples, frames[k]) << k;
        EXPECT_EQ(std::vector<int16_t>(right.samples.begin(), right.samples.end() - 1),
            std::vector<int16_t>(frames[k].begin() + 1, frames[k].end()));
    }
}

TEST_F(Mp3Decoder, LoopingBeforeTheEndGoesOnAndAfterItRewinds) {
    auto frames = all_frames();
    auto *d = decoder();
    ov_obj_t o = OV_OBJ_FROM_PTR(d);
    pull(d);
    pull(d);
    audiomp3_mp3file_reset_buffer(o, false, 0);
    EXPECT_EQ(pull(d).samples, frames[2]);
    EXPECT_EQ(common_hal_audiomp3_mp3file_get_samples_decoded(d), 3 * 2304u);
    Got g;
    do {
        g = pull(d);
    } while (g.result == GET_BUFFER_MORE_DATA);
    EXPECT_EQ(g.result, GET_BUFFER_DONE);
    // The second channel of a single-channel consumer asks for nothing.
    audiomp3_mp3file_reset_buffer(o, true, 1);
    EXPECT_EQ(pull(d).result, GET_BUFFER_DONE);
    audiomp3_mp3file_reset_buffer(o, false, 0);
    EXPECT_EQ(common_hal_audiomp3_mp3file_get_samples_decoded(d), 0u);
    for (size_t k = 0; k < frames.size(); k++) {
        g = pull(d);
        EXPECT_EQ(g.samples, frames[k]) << k;
    }
    EXPECT_EQ(g.result, GET_BUFFER_DONE);
}

TEST_F(Mp3Decoder, GivenBufferMemoryPlan) {
    static uint8_t mem[12002];
    uint8_t *even = mem + ((uintptr_t)mem & 1);
    struct { uint8_t *buf; size_t size; bool pcm_given, inbuf_given; } cases[] = {
        {even, 12000, true, true},
        {even + 1, 12001, true, true}, // moved on to the even address, one byte shorter
        {even, 11264, true, false},    // not more than 11264: the input buffer is allocated
        {even, 9216, true, false},
        {even, 9215, false, false},
    };
    auto frames = all_frames();
    for (const auto &c : cases) {
        auto *d = decoder(c.buf, c.size);
        uint8_t *start = (uint8_t *)((uintptr_t)c.buf + ((uintptr_t)c.buf & 1));
        EXPECT_EQ((uint8_t *)d->pcm_buffer[0] == start, c.pcm_given) << c.size;
        EXPECT_EQ((uint8_t *)d->pcm_buffer[1] == start + 4608, c.pcm_given) << c.size;
        EXPECT_EQ(d->inbuf.buf == start + 9216, c.inbuf_given) << c.size;
        EXPECT_EQ(d->inbuf.size, c.inbuf_given ? (ov_int_t)(12000 - 9216) : 2048) << c.size;
        for (size_t k = 0; k < 3; k++) {
            EXPECT_EQ(pull(d).samples, frames[k]) << c.size;
        }
        common_hal_audiomp3_mp3file_deinit(d);
    }
}

TEST_F(Mp3Decoder, DeinitialisedGivesErrors) {
    auto *d = decoder();
    common_hal_audiomp3_mp3file_deinit(d);
    Got g = pull(d);
    EXPECT_EQ(g.result, GET_BUFFER_ERROR);
    EXPECT_TRUE(g.samples.empty());
    audiomp3_mp3file_reset_buffer(OV_OBJ_FROM_PTR(d), false, 0); // nothing to do, no crash
    EXPECT_TRUE(common_hal_audiomp3_mp3file_deinited(d));
}

// A player thread never reads the stream: it plays what is buffered, gets silence while the
// buffer is dry, and a loop it asks for at the end waits for the rewind on this thread. What it
// hears, silence left out, is every frame in order, twice.
TEST_F(Mp3Decoder, PlayerOnAnotherThreadLeavesReadsToTheCallback) {
    auto frames = all_frames();
    auto *d = decoder();
    std::atomic<bool> done{false};
    std::vector<std::vector<int16_t>> heard;
    std::thread player([&] {
        auto loud = [](const Got &g) {
            for (int16_t s : g.samples) {
                if (s != 0) {
                    return true;
                }
            }
            return false;
        };
        for (int pass = 0; pass < 2; pass++) {
            for (;;) {
                Got g = pull(d);
                if (g.result == GET_BUFFER_ERROR) {
                    ADD_FAILURE() << "error";
                    break;
                }
                if (loud(g)) {
                    heard.push_back(g.samples);
                }
                if (g.result == GET_BUFFER_DONE) {
                    break;
                }
            }
            audiomp3_mp3file_reset_buffer(OV_OBJ_FROM_PTR(d), false, 0);
        }
        done = true;
    });
    while (!done) {
        background_callback_run_all();
        std::this_thread::yield();
    }
    player.join();
    std::vector<std::vector<int16_t>> want;
    for (int pass = 0; pass < 2; pass++) {
        for (const auto &f : frames) {
            bool loud = false;
            for (int16_t s : f) {
                loud |= s != 0;
            }
            if (loud) {
                want.push_back(f);
            }
        }
    }
    EXPECT_EQ(heard, want);
}

} // namespace
