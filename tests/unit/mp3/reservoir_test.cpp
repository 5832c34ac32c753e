// The bit reservoir's reach back into earlier frames and its underflow, and the MPEG-1 scale
// factors: field widths, shared groups in granule 1, short and mixed blocks, overruns.
#include <gtest/gtest.h>

#include <vector>

#include "lib/mp3/bits.h"
#include "lib/mp3/mp3dec.h"

namespace {

TEST(Mp3Reservoir, ReachesBackIntoEarlierFrames) {
    static mp3_reservoir_t r;
    mp3_reservoir_reset(&r);
    std::vector<uint8_t> a(300), b(400), c(1441);
    for (size_t i = 0; i < a.size(); i++) a[i] = (uint8_t)i;
    for (size_t i = 0; i < b.size(); i++) b[i] = (uint8_t)(i + 7);
    for (size_t i = 0; i < c.size(); i++) c[i] = (uint8_t)(i * 3);
    const uint8_t *start = nullptr;
    int avail = 0;
    // The first frame cannot start before itself.
    EXPECT_EQ(mp3_reservoir_frame(&r, 10, a.data(), (int)a.size(), &start, &avail), ERR_MP3_MAINDATA_UNDERFLOW);
    ASSERT_EQ(mp3_reservoir_frame(&r, 100, b.data(), (int)b.size(), &start, &avail), ERR_MP3_NONE);
    EXPECT_EQ(avail, 500);
    EXPECT_EQ(start[0], a[200]);
    EXPECT_EQ(start[100], b[0]);
    // 511 bytes back reaches the previous two frames' last bytes; the rest has been dropped.
    ASSERT_EQ(mp3_reservoir_frame(&r, 511, c.data(), (int)c.size(), &start, &avail), ERR_MP3_NONE);
    EXPECT_EQ(start[0], a[189]);
    EXPECT_EQ(start[111], b[0]);
    EXPECT_EQ(start[511 + 1440], c[1440]);
    ASSERT_EQ(mp3_reservoir_frame(&r, 511, b.data(), 0, &start, &avail), ERR_MP3_NONE);
    EXPECT_EQ(start[510], c[1440]);
    // Out-of-range lengths are refused before anything is copied.
    EXPECT_EQ(mp3_reservoir_frame(&r, 512, b.data(), 10, &start, &avail), ERR_MP3_INVALID_SIDEINFO);
    EXPECT_EQ(mp3_reservoir_frame(&r, 0, c.data(), 1442, &start, &avail), ERR_MP3_INVALID_SIDEINFO);
    EXPECT_EQ(mp3_reservoir_frame(&r, 0, c.data(), -1, &start, &avail), ERR_MP3_INVALID_SIDEINFO);
}

struct BitWriter {
    std::vector<uint8_t> bytes;
    int bits = 0;
    void put(unsigned v, int n) {
        for (int k = n - 1; k >= 0; k--) {
            if (bits % 8 == 0) bytes.push_back(0);
            bytes.back() |= ((v >> k) & 1) << (7 - bits % 8);
            bits++;
        }
    }
};

mp3_granule_channel_t granule(int compress, bool switched = false, int block_type = 0, bool mixed = false) {
    mp3_granule_channel_t g = {};
    g.part2_3_length = 4095;
    g.scalefac_compress = compress;
    g.window_switching = switched;
    g.block_type = block_type;
    g.mixed_block = mixed;
    return g;
}

TEST(Mp3Scalefactors, LongBandsAndSharedGroups) {
    // scalefac_compress 11: slen1 3 (bands 0-10), slen2 1 (bands 11-20).
    BitWriter w;
    for (int band = 0; band < 21; band++) w.put(band < 11 ? band % 8 : band & 1, band < 11 ? 3 : 1);
    mp3_bits_t b;
    mp3_bits_init(&b, w.bytes.data(), (int)w.bytes.size());
    mp3_granule_channel_t g = granule(11);
    mp3_scalefac_t sf0, sf1;
    EXPECT_EQ(mp3_read_scalefactors_mpeg1(&b, &g, 0, 0, nullptr, &sf0), 11 * 3 + 10);
    for (int band = 0; band < 21; band++) {
        EXPECT_EQ(sf0.l[band], band < 11 ? band % 8 : band & 1) << band;
    }
    // Granule 1 with groups 1 and 3 shared: only bands 0-5 and 11-15 are read.
    BitWriter w1;
    for (int band = 0; band < 6; band++) w1.put(7, 3);
    for (int band = 11; band < 16; band++) w1.put(0, 1);
    mp3_bits_init(&b, w1.bytes.data(), (int)w1.bytes.size());
    EXPECT_EQ(mp3_read_scalefactors_mpeg1(&b, &g, 1, 0x5, &sf0, &sf1), 6 * 3 + 5);
    EXPECT_EQ(sf1.l[0], 7);
    EXPECT_EQ(sf1.l[6], sf0.l[6]);
    EXPECT_EQ(sf1.l[10], sf0.l[10]);
    EXPECT_EQ(sf1.l[11], 0);
    EXPECT_EQ(sf1.l[20], sf0.l[20]);
}

TEST(Mp3Scalefactors, ShortAndMixedBlocks) {
    // scalefac_compress 15: slen1 4, slen2 3.
    BitWriter w;
    for (int band = 0; band < 12; band++)
        for (int win = 0; win < 3; win++) w.put((unsigned)(band + win) & (band < 6 ? 15 : 7), band < 6 ? 4 : 3);
    mp3_bits_t b;
    mp3_bits_init(&b, w.bytes.data(), (int)w.bytes.size());
    mp3_granule_channel_t g = granule(15, true, 2);
    mp3_scalefac_t sf;
    EXPECT_EQ(mp3_read_scalefactors_mpeg1(&b, &g, 1, 0xF, nullptr, &sf), 18 * 4 + 18 * 3);
    EXPECT_EQ(sf.s[5][2], 7);
    EXPECT_EQ(sf.s[11][1], 12 & 7);
    // Mixed: eight long bands, then short bands 3-11.
    mp3_granule_channel_t m = granule(15, true, 2, true);
    mp3_bits_init(&b, w.bytes.data(), (int)w.bytes.size());
    EXPECT_EQ(mp3_read_scalefactors_mpeg1(&b, &m, 0, 0, nullptr, &sf), 8 * 4 + 9 * 4 + 18 * 3);
    // Beyond part2_3_length, or beyond the data, is an error.
    g.part2_3_length = 100;
    mp3_bits_init(&b, w.bytes.data(), (int)w.bytes.size());
    EXPECT_EQ(mp3_read_scalefactors_mpeg1(&b, &g, 0, 0, nullptr, &sf), ERR_MP3_INVALID_SCALEFACT);
    mp3_granule_channel_t l = granule(15);
    mp3_bits_init(&b, w.bytes.data(), 5);
    EXPECT_EQ(mp3_read_scalefactors_mpeg1(&b, &l, 0, 0, nullptr, &sf), ERR_MP3_INVALID_SCALEFACT);
}

} // namespace
