// Layer III frame headers (the three MPEG versions, bitrates, padding, CRC, reserved values),
// the sync search over damaged bytes and the side information's field ranges.
#include <gtest/gtest.h>

#include <vector>

#include "lib/mp3/mp3dec.h"

namespace {

TEST(Mp3Header, VersionsRatesAndLengths) {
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
        EXPECT_EQ(mp3_parse_header(b, &h), ERR_MP3_INVALID_FRAMEHEADER) << std::hex << (int)b[1] << " " << (int)b[2];
    }
}

TEST(Mp3Sync, FindsTheFirstValidHeaderOnly) {
    std::vector<uint8_t> bytes = {0x00, 0xFF, 0xFF, 0xFD, 0x90, 0x64, 0xFF, 0xE0, 0xFF, 0xFB, 0x90, 0x64, 0x00};
    EXPECT_EQ(MP3FindSyncWord(bytes.data(), (int)bytes.size()), 8);
    // A header cut short by the end of the bytes is not found.
    EXPECT_EQ(MP3FindSyncWord(bytes.data(), 11), -1);
    EXPECT_EQ(MP3FindSyncWord(bytes.data(), 0), -1);
    EXPECT_EQ(MP3FindSyncWord(nullptr, 10), -1);
}

// Writes fields MSB first.
struct BitWriter {
    std::vector<uint8_t> bytes;
    int bits = 0;
    void put(unsigned v, int n) {
        for (int k = n - 1; k >= 0; k--) {
            if (bits % 8 == 0) {
                bytes.push_back(0);
            }
            bytes.back() |= ((v >> k) & 1) << (7 - bits % 8);
            bits++;
        }
    }
};

TEST(Mp3SideInfo, Mpeg1MonoFields) {
    mp3_header_t h;
    const uint8_t hdr[4] = {0xFF, 0xFB, 0x90, 0xC4};
    ASSERT_EQ(mp3_parse_header(hdr, &h), ERR_MP3_NONE);
    BitWriter w;
    w.put(300, 9); // main_data_begin
    w.put(0, 5);
    w.put(0xA, 4); // scfsi
    for (int gr = 0; gr < 2; gr++) {
        w.put(1000 + gr, 12);
        w.put(200, 9);
        w.put(170, 8);
        w.put(9, 4);
        if (gr == 0) {
            w.put(0, 1); // long blocks
            w.put(1, 5), w.put(15, 5), w.put(31, 5);
            w.put(12, 4), w.put(5, 3);
        } else {
            w.put(1, 1); // switched: short blocks
            w.put(2, 2), w.put(0, 1);
            w.put(7, 5), w.put(8, 5);
            w.put(1, 3), w.put(2, 3), w.put(3, 3);
        }
        w.put(1, 1), w.put(0, 1), w.put(1, 1);
    }
    ASSERT_EQ(w.bits, 17 * 8);
    mp3_side_info_t si;
    ASSERT_EQ(mp3_parse_side_info(&h, w.bytes.data(), (int)w.bytes.size(), &si), ERR_MP3_NONE);
    EXPECT_EQ(si.main_data_begin, 300);
    EXPECT_EQ(si.scfsi[0], 0xA);
    EXPECT_EQ(si.gr[0][0].part2_3_length, 1000);
    EXPECT_EQ(si.gr[1][0].part2_3_length, 1001);
    EXPECT_EQ(si.gr[0][0].table_select[2], 31);
    EXPECT_EQ(si.gr[0][0].region0_count, 12);
    EXPECT_EQ(si.gr[0][0].region1_count, 5);
    EXPECT_EQ(si.gr[1][0].block_type, 2);
    EXPECT_EQ(si.gr[1][0].subblock_gain[2], 3);
    EXPECT_EQ(si.gr[1][0].region0_count, 8);
    EXPECT_TRUE(si.gr[1][0].preflag);
    EXPECT_TRUE(si.gr[1][0].count1table_select);
    // Too few bytes, and out-of-range fields.
    EXPECT_EQ(mp3_parse_side_info(&h, w.bytes.data(), 16, &si), ERR_MP3_INDATA_UNDERFLOW);
    std::vector<uint8_t> big = w.bytes;
    big[3] |= 0x03; // big_values of granule 0 (bits 30-38) beyond 288
    big[4] |= 0xFE;
    EXPECT_EQ(mp3_parse_side_info(&h, big.data(), (int)big.size(), &si), ERR_MP3_INVALID_SIDEINFO);
}

} // namespace
