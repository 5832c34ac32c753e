// The drive's block device on the simulated NOR flash: block 0, the cache and scratch-page
// rewrites, and what reaches the flash chip at a commit.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <vector>

#include "platform/flash.h"
#include "platform/host/host.h"
#include "supervisor/port.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/flash.h"

namespace {

const struct flash_device *nor(void) {
    const struct flash_device *const *devs;
    size_t n = flash_device_list(&devs);
    for (size_t i = 0; i < n; i++) {
        if (strncmp(flash_device_name(devs[i]), "nor", 3) == 0) {
            return devs[i];
        }
    }
    return nullptr;
}

class Flash : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool done;
        if (done) {
            return;
        }
        done = true;
        char path[] = "/tmp/kelvantir-flash-unit-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_EQ(host_flash_open(path), 0);
        unlink(path);
        port_heap_init();
        port_init();
        supervisor_flash_init();
    }
    void TearDown() override {
        supervisor_flash_set_cache_disabled(false);
        supervisor_flash_release_cache();
    }
    // What the chip itself holds for flash block `block`, bypassing the cache.
    static std::vector<uint8_t> raw(uint32_t block) {
        std::vector<uint8_t> out(512);
        EXPECT_EQ(flash_read(nor(), block * 512, out.data(), 512), 0);
        return out;
    }
    static std::vector<uint8_t> filled(uint8_t value) {
        return std::vector<uint8_t>(512, value);
    }
};

TEST_F(Flash, RegionIsTheNorChipLessItsScratchPage) {
    // 8 MiB of 4 KiB pages; the last page is scratch.
    EXPECT_EQ(supervisor_flash_get_block_size(), 512u);
    EXPECT_EQ(supervisor_flash_get_block_count(), (8u * 1024 * 1024 - 4096) / 512);
    uint32_t out = 7;
    EXPECT_TRUE(flash_ioctl(4, 0, &out));
    EXPECT_EQ(out, 1 + supervisor_flash_get_block_count());
    EXPECT_TRUE(flash_ioctl(5, 0, &out));
    EXPECT_EQ(out, 512u);
    EXPECT_FALSE(flash_ioctl(6, 0, &out));
    EXPECT_EQ(out, 0u);
}

TEST_F(Flash, BlockZeroIsTheSynthesizedBootRecord) {
    std::vector<uint8_t> first = filled(0x11);
    ASSERT_EQ(flash_write_blocks(first.data(), 1, 1), 0u);
    uint8_t two[1024];
    ASSERT_EQ(flash_read_blocks(two, 0, 2), 0u);
    uint32_t n = supervisor_flash_get_block_count();
    uint8_t expect[512] = {};
    const uint8_t entry[16] = {0x00, 0xff, 0xff, 0xff, 0x06, 0xff, 0xff, 0xff, 1, 0, 0, 0,
        (uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16), (uint8_t)(n >> 24)};
    memcpy(expect + 446, entry, 16);
    expect[510] = 0x55;
    expect[511] = 0xaa;
    EXPECT_EQ(memcmp(two, expect, 512), 0);
    EXPECT_EQ(memcmp(two + 512, first.data(), 512), 0) << "the second block is flash block 0";

    // A one-block write to block 0 succeeds and changes nothing; a longer one fails.
    std::vector<uint8_t> junk(1024, 0x22);
    EXPECT_EQ(flash_write_blocks(junk.data(), 0, 1), 0u);
    EXPECT_EQ(flash_write_blocks(junk.data(), 0, 2), 1u);
    ASSERT_EQ(flash_read_blocks(two, 0, 2), 0u);
    EXPECT_EQ(memcmp(two, expect, 512), 0);
    EXPECT_EQ(memcmp(two + 512, first.data(), 512), 0);
}

TEST_F(Flash, BlocksPastTheEndFail) {
    uint32_t n = supervisor_flash_get_block_count();
    std::vector<uint8_t> buf(1024, 0);
    EXPECT_EQ(supervisor_flash_read_blocks(buf.data(), n - 1, 1), 0u);
    EXPECT_EQ(supervisor_flash_read_blocks(buf.data(), n, 1), 1u);
    EXPECT_EQ(supervisor_flash_read_blocks(buf.data(), n - 1, 2), 1u);
    EXPECT_EQ(supervisor_flash_write_blocks(buf.data(), n, 1), 1u);
    EXPECT_EQ(supervisor_flash_write_blocks(buf.data(), 0xffffffffu, 1), 1u);
    EXPECT_EQ(flash_read_blocks(buf.data(), n + 1, 1), 1u);
}

// Rewrites of a page that holds data, through the RAM cache and through the scratch page. In the
// scratch mode a block written twice must not be programmed twice over itself (NOR flash can only
// clear bits, so the second program would fail or leave a mix of both).
class FlashRewrite : public Flash, public ::testing::WithParamInterface<bool> {};

TEST_P(FlashRewrite, PageRewriteKeepsTheOtherBlocks) {
    supervisor_flash_set_cache_disabled(GetParam());
    const uint32_t base = GetParam() ? 64 : 32; // start of an 8-block page, separate per mode
    for (uint32_t i = 0; i < 8; i++) {
        std::vector<uint8_t> b = filled((uint8_t)(0x40 + i));
        ASSERT_EQ(supervisor_flash_write_blocks(b.data(), base + i, 1), 0u) << "erased blocks program directly";
    }
    EXPECT_EQ(raw(base + 3), filled(0x43));

    std::vector<uint8_t> first = filled(0x0f), second = filled(0xf0);
    ASSERT_EQ(supervisor_flash_write_blocks(first.data(), base + 3, 1), 0u);
    ASSERT_EQ(supervisor_flash_write_blocks(second.data(), base + 3, 1), 0u);
    std::vector<uint8_t> other = filled(0x99);
    ASSERT_EQ(supervisor_flash_write_blocks(other.data(), base + 5, 1), 0u);

    std::vector<uint8_t> got(512);
    ASSERT_EQ(supervisor_flash_read_blocks(got.data(), base + 3, 1), 0u);
    EXPECT_EQ(got, second) << "uncommitted data reads back";

    supervisor_flash_flush();
    for (uint32_t i = 0; i < 8; i++) {
        std::vector<uint8_t> expect = i == 3 ? second : i == 5 ? other : filled((uint8_t)(0x40 + i));
        EXPECT_EQ(raw(base + i), expect) << "block " << i;
        ASSERT_EQ(supervisor_flash_read_blocks(got.data(), base + i, 1), 0u);
        EXPECT_EQ(got, expect) << "block " << i;
    }
    // The page's neighbours are untouched.
    EXPECT_EQ(raw(base + 8), filled(0xff));
}

INSTANTIATE_TEST_SUITE_P(Modes, FlashRewrite, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "ScratchPage" : "RamCache"; });

TEST_F(Flash, SwitchingPagesCommitsTheOpenOne) {
    std::vector<uint8_t> a = filled(0x01), b = filled(0x02);
    ASSERT_EQ(supervisor_flash_write_blocks(a.data(), 200, 1), 0u);
    ASSERT_EQ(supervisor_flash_write_blocks(a.data(), 208, 1), 0u);
    ASSERT_EQ(supervisor_flash_write_blocks(b.data(), 200, 1), 0u); // opens page of 200
    ASSERT_EQ(supervisor_flash_write_blocks(b.data(), 208, 1), 0u); // commits it, opens page of 208
    EXPECT_EQ(raw(200), b);
    EXPECT_EQ(raw(208), a);
    supervisor_flash_release_cache();
    EXPECT_EQ(raw(208), b);
}

// A write through the drive starts the tick; within about a second the countdown asks for a
// commit, which background work carries out.
TEST_F(Flash, DriveWritesReachFlashAfterTheCountdown) {
    std::vector<uint8_t> old = filled(0x31), now = filled(0x32);
    ASSERT_EQ(supervisor_flash_write_blocks(old.data(), 300, 1), 0u);
    ASSERT_EQ(flash_write_blocks(now.data(), 301, 1), 0u); // flash block 300, a page that holds data
    EXPECT_TRUE(supervisor_flash_dirty());
    EXPECT_EQ(raw(300), old);
    for (int i = 0; i < 3000 && supervisor_flash_dirty(); i++) {
        usleep(1000);
        filesystem_background();
    }
    EXPECT_FALSE(supervisor_flash_dirty());
    EXPECT_EQ(raw(300), now);
}

} // namespace
