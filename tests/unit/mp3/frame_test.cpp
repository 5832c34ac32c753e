// Layer III frame headers (the three MPEG versions, bitrates, padding, CRC, reserved values),
// the sync search over damaged bytes and the frame information.
#include <gtest/gtest.h>

#include <vector>

#include "lib/mp3/mp3dec.h"

namespace {

// Feeds hand-built four-byte headers and short byte runs to the header parser, the sync search and
// the frame-info query, and compares the results with tabulated values. The accepted rows cover
// the three versions and both channel counts, while the refused rows each change one byte of the
// valid header FF FB 90 64. The sync and frame-info tests reuse such headers, so the three entry
// points are held to the same idea of a valid frame.
TEST(Mp3Header, VersionsRatesAndLengths) {
    // Lengths use integer division, which drops the fraction: 144 * 128000 / 44100 gives 417, and
    // the padding bit makes it 418. MPEG2 and MPEG25 rows use 72 because they have one granule
    // where MPEG1 has two.
    struct { uint8_t b[4]; MPEGVersion v; int rate, kbps, channels, bytes; bool crc; } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, MPEG1, 44100, 128, 2, 144 * 128000 / 44100, false},
        {{0xFF, 0xFB, 0x92, 0xC4}, MPEG1, 44100, 128, 1, 144 * 128000 / 44100 + 1, false}, // padded, mono
        {{0xFF, 0xFA, 0xE4, 0x00}, MPEG1, 48000, 320, 2, 144 * 320000 / 48000, true},
        {{0xFF, 0xFB, 0x18, 0xC0}, MPEG1, 32000, 32, 1, 144 * 32000 / 32000, false},
        {{0xFF, 0xF3, 0x50, 0xC0}, MPEG2, 22050, 40, 1, 72 * 40000 / 22050, false},
        {{0xFF, 0xF3, 0xE8, 0x00}, MPEG2, 16000, 160, 2, 72 * 160000 / 16000, false},
        {{0xFF, 0xE3, 0x38, 0xC0}, MPEG25, 8000, 24, 1, 72 * 24000 / 8000, false},
    };
    for (const auto &c : cases) {
        mp3_header_t h;
        // A refused header ends the test here, so the checks below do not read fields that were
        // not filled in.
        ASSERT_EQ(mp3_parse_header(c.b, &h), ERR_MP3_NONE) << c.rate;
        EXPECT_EQ(h.version, c.v);
        EXPECT_EQ(h.samprate, c.rate);
        EXPECT_EQ(h.bitrate, c.kbps * 1000);
        EXPECT_EQ(h.channels, c.channels);
        EXPECT_EQ(h.frame_bytes, c.bytes);
        EXPECT_EQ(h.crc, c.crc);
        EXPECT_EQ(h.granules, c.v == MPEG1 ? 2 : 1);
    }
}

TEST(Mp3Header, ReservedAndUnsupportedValuesAreRefused) {
    const uint8_t bad[][4] = {
        {0xFF, 0xEB, 0x90, 0x64}, // reserved version
        {0xFF, 0xFD, 0x90, 0x64}, // Layer II
        {0xFF, 0xFF, 0x90, 0x64}, // Layer I
        {0xFF, 0xF9, 0x90, 0x64}, // reserved layer
        {0xFF, 0xFB, 0xF0, 0x64}, // bitrate index 15
        {0xFF, 0xFB, 0x00, 0x64}, // free format
        {0xFF, 0xFB, 0x9C, 0x64}, // sample rate index 3
        {0xFF, 0xFB, 0x90, 0x66}, // reserved emphasis
        {0xFE, 0xFB, 0x90, 0x64}, // no sync
        {0xFF, 0x1B, 0x90, 0x64},
    };
    for (const auto &b : bad) {
        mp3_header_t h;
        // The casts make the bytes print as hex numbers; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(mp3_parse_header(b, &h), ERR_MP3_INVALID_FRAMEHEADER) << std::hex << (int)b[1] << " " << (int)b[2];
    }
}

TEST(Mp3Sync, FindsTheFirstValidHeaderOnly) {
    std::vector<uint8_t> bytes = {0x00, 0xFF, 0xFF, 0xFD, 0x90, 0x64, 0xFF, 0xE0, 0xFF, 0xFB, 0x90, 0x64, 0x00};
    // Offsets 1, 2 and 6 look like sync but carry Layer I, Layer II and a reserved layer, so the
    // search must go on to offset 8.
    EXPECT_EQ(MP3FindSyncWord(bytes.data(), (int)bytes.size()), 8);
    // A header cut short by the end of the bytes is not found.
    EXPECT_EQ(MP3FindSyncWord(bytes.data(), 11), -1);
    EXPECT_EQ(MP3FindSyncWord(bytes.data(), 0), -1);
    EXPECT_EQ(MP3FindSyncWord(nullptr, 10), -1);
}

TEST(Mp3FrameInfo, OutputSamplesFollowTheVersion) {
    // The sample count covers all channels: 2 granules * 576 * 2 channels is 2304 for MPEG1
    // stereo, and one granule in mono is 576.
    struct { uint8_t b[4]; int chans, rate, samps, version; } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, 2, 44100, 2304, MPEG1},
        {{0xFF, 0xFB, 0x94, 0xC4}, 1, 48000, 1152, MPEG1},
        {{0xFF, 0xF3, 0x50, 0xC0}, 1, 22050, 576, MPEG2},
        {{0xFF, 0xF3, 0x94, 0x00}, 2, 24000, 1152, MPEG2},
        {{0xFF, 0xE3, 0x38, 0xC0}, 1, 8000, 576, MPEG25},
    };
    for (const auto &c : cases) {
        MP3FrameInfo info;
        // The query needs only the header bytes, so a null decoder is passed.
        ASSERT_EQ(MP3GetNextFrameInfo(nullptr, &info, c.b), ERR_MP3_NONE) << c.rate;
        EXPECT_EQ(info.nChans, c.chans);
        EXPECT_EQ(info.samprate, c.rate);
        EXPECT_EQ(info.outputSamps, c.samps);
        EXPECT_EQ(info.version, c.version);
        EXPECT_EQ(info.bitsPerSample, 16);
        EXPECT_EQ(info.layer, 3);
    }
    const uint8_t layer2[4] = {0xFF, 0xFD, 0x90, 0x64};
    MP3FrameInfo info;
    EXPECT_EQ(MP3GetNextFrameInfo(nullptr, &info, layer2), ERR_MP3_INVALID_FRAMEHEADER);
}

} // namespace
