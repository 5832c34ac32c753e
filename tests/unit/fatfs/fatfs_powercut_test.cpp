// Power cuts: a sequence of changes is stopped after every n-th sector write. fsck.fat must then repair
// the volume to a clean state, and every file the sequence did not touch must be intact.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/unit/fatfs/image_disk.h"

namespace {

std::string bytes(size_t n, char seed) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; i++) {
        s[i] = (char)(seed + i * 7 + i / 300);
    }
    return s;
}

const std::map<std::string, std::string> &untouched() {
    static const std::map<std::string, std::string> files = {
        {"/keep.txt", "keep me\n"},
        {"/lib/keep two.bin", bytes(30000, 1)},
        {"/d/inner.py", bytes(1500, 2)},
    };
    return files;
}
const std::string victim_old = bytes(2100, 3);
const std::string trunc_old = bytes(9000, 4);

ImageDisk make_base(const char *opts, unsigned kib) {
    ImageDisk d = image_mkfs_fat(opts, kib);
    FATFS fs;
    EXPECT_EQ(fat_mount(&fs, &d), FR_OK);
    EXPECT_EQ(f_mkdir(&fs, "/lib"), FR_OK);
    EXPECT_EQ(f_mkdir(&fs, "/d"), FR_OK);
    for (auto &[p, c] : untouched()) {
        EXPECT_EQ(fat_write_file(&fs, p.c_str(), c), FR_OK);
    }
    EXPECT_EQ(fat_write_file(&fs, "/victim.txt", victim_old), FR_OK);
    EXPECT_EQ(fat_write_file(&fs, "/trunc.bin", trunc_old), FR_OK);
    EXPECT_EQ(fat_write_file(&fs, "/old name.txt", "renamed\n"), FR_OK);
    EXPECT_EQ(fat_write_file(&fs, "/gone.txt", "deleted\n"), FR_OK);
    EXPECT_EQ(f_umount(&fs), FR_OK);
    return d;
}

// The changes; stops at the first failure, as firmware would once the power is gone.
void sequence(ImageDisk *d) {
    FATFS fs;
    if (fat_mount(&fs, d) != FR_OK) return;
    if (fat_write_file(&fs, "/a new file with a long name.dat", bytes(5000, 5)) != FR_OK) return;
    if (fat_write_file(&fs, "/victim.txt", bytes(3000, 6), FA_WRITE | FA_OPEN_APPEND) != FR_OK) return;
    if (f_rename(&fs, "/old name.txt", "/lib/new name.txt") != FR_OK) return;
    if (f_unlink(&fs, "/gone.txt") != FR_OK) return;
    if (f_mkdir(&fs, "/d/sub dir") != FR_OK) return;
    FIL f;
    if (f_open(&fs, &f, "/trunc.bin", FA_WRITE) != FR_OK) return;
    if (f_lseek(&f, 1000) != FR_OK || f_truncate(&f) != FR_OK || f_close(&f) != FR_OK) return;
    if (fat_write_file(&fs, "/d/sub dir/x.txt", "x") != FR_OK) return;
    // Enough long names to make /lib grow by a cluster next to the file that must survive there.
    for (int i = 0; i < 8; i++) {
        std::string p = "/lib/another module with a long name " + std::to_string(i) + ".py";
        if (fat_write_file(&fs, p.c_str(), "pass\n") != FR_OK) return;
    }
    f_umount(&fs);
}

void check_after_cut(ImageDisk &d, long n) {
    std::string out;
    ASSERT_EQ(image_fsck_repair(d, &out), 0) << "cut after " << n << " writes, still broken after repair:\n" << out;
    FATFS fs;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK) << n;
    for (auto &[p, c] : untouched()) {
        std::string got;
        EXPECT_EQ(fat_read_file(&fs, p.c_str(), &got), FR_OK) << p << " after cut " << n;
        EXPECT_TRUE(got == c) << p << " changed after cut " << n;
    }
    // Touched files hold their old or their new state, never something else.
    std::string got;
    ASSERT_EQ(fat_read_file(&fs, "/victim.txt", &got), FR_OK) << n;
    EXPECT_TRUE(got == victim_old || got == victim_old + bytes(3000, 6)) << "victim: " << got.size() << " at " << n;
    ASSERT_EQ(fat_read_file(&fs, "/trunc.bin", &got), FR_OK) << n;
    EXPECT_TRUE(got == trunc_old || got == trunc_old.substr(0, 1000)) << "trunc: " << got.size() << " at " << n;
    bool old_there = fat_read_file(&fs, "/old name.txt", &got) == FR_OK;
    EXPECT_TRUE(!old_there || got == "renamed\n") << n;
    bool new_there = fat_read_file(&fs, "/lib/new name.txt", &got) == FR_OK;
    EXPECT_TRUE(!new_there || got == "renamed\n" || got.empty()) << n;
    EXPECT_TRUE(old_there || new_there) << "renamed file lost at " << n;
    if (fat_read_file(&fs, "/gone.txt", &got) == FR_OK) {
        EXPECT_EQ(got, "deleted\n") << n;
    }
    // A new file is absent, empty, or complete: its size is recorded only after its data.
    if (fat_read_file(&fs, "/a new file with a long name.dat", &got) == FR_OK) {
        EXPECT_TRUE(got.empty() || got == bytes(5000, 5)) << "new file: " << got.size() << " at " << n;
    }
}

struct CutCase {
    const char *opts;
    unsigned kib;
};

class PowerCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(PowerCut, EveryCutIsRepairable) {
    ImageDisk base = make_base(GetParam().opts, GetParam().kib);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ImageDisk whole = base;
    sequence(&whole);
    long total = whole.writes;
    ASSERT_GT(total, 20);
    std::string out;
    ASSERT_EQ(image_fsck(whole, &out), 0) << out;
    for (long n = 0; n < total && !HasFatalFailure(); n++) {
        ImageDisk d = base;
        d.cut_after = n;
        sequence(&d);
        ASSERT_TRUE(d.cut) << n;
        d.cut = false;
        d.cut_after = -1;
        check_after_cut(d, n);
    }
}

// The FAT32 volume is small (its boot record, not its cluster count, makes it FAT32) to keep the
// many repair runs quick; the full-size FAT32 layout is covered by the peer tests.
INSTANTIATE_TEST_SUITE_P(Volumes, PowerCut,
                         ::testing::Values(CutCase{"-F 12 -s 1", 1024}, CutCase{"-F 16 -s 1", 4096},
                                           CutCase{"-F 32 -s 1", 4096}));

}  // namespace
