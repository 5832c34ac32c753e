// Damaged and hostile volumes: bad boot records, looping or out-of-range cluster chains, garbage
// directory entries. Every case must end in a result code, never a hang or a stray access.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/unit/fatfs/image_disk.h"

namespace {

struct Vol {
    ImageDisk d;
    FATFS fs;
};

// A FAT16 volume (one FAT) with a multi-cluster file and a directory.
Vol make_vol() {
    Vol v{image_mkfs_fat("-F 16 -s 1 -f 1", 4096), {}};
    EXPECT_EQ(fat_mount(&v.fs, &v.d), FR_OK);
    EXPECT_EQ(fat_write_file(&v.fs, "/file.bin", std::string(4 * 512, 'f')), FR_OK);
    EXPECT_EQ(f_mkdir(&v.fs, "/dir"), FR_OK);
    EXPECT_EQ(fat_write_file(&v.fs, "/dir/Long Name.txt", "long"), FR_OK);
    EXPECT_EQ(f_umount(&v.fs), FR_OK);
    EXPECT_EQ(fat_mount(&v.fs, &v.d), FR_OK);
    return v;
}

uint8_t *raw(Vol &v, LBA_t sect, unsigned ofs = 0) { return v.d.data.data() + (size_t)sect * 512 + ofs; }
void set_fat16(Vol &v, DWORD clst, WORD val) {
    uint8_t *p = raw(v, v.fs.fatbase, clst * 2);
    p[0] = (uint8_t)val;
    p[1] = (uint8_t)(val >> 8);
}
// First cluster and entry location of a file.
DWORD first_cluster(Vol &v, const char *path, uint8_t **entry = nullptr) {
    FIL f;
    EXPECT_EQ(f_open(&v.fs, &f, path, FA_READ), FR_OK) << path;
    if (entry) {
        *entry = raw(v, f.dir_sect, f.dir_ofs);
    }
    DWORD c = f.obj.sclust;
    f_close(&f);
    return c;
}
// Remount so that nothing cached from before the damage is used.
FRESULT remount(Vol &v) { return fat_mount(&v.fs, &v.d); }

TEST(Corrupt, BadBootRecords) {
    Vol good = make_vol();
    struct Patch {
        unsigned ofs;
        std::vector<uint8_t> bytes;
    };
    const Patch patches[] = {
        {11, {0x00, 0x04}},  // 1024-byte sectors
        {13, {3}},           // sectors per cluster not a power of two
        {13, {0}},
        {14, {0, 0}},        // no reserved sectors
        {16, {0}},           // no FAT
        {16, {7}},
        {17, {0, 0}},        // no root directory on FAT16
        {17, {1, 0}},        // root entries not filling whole sectors
        {19, {10, 0}},       // fewer sectors than the system area
        {22, {1, 0}},        // FAT too small for the clusters
        {510, {0, 0}},       // no boot signature
        {0, {0}},            // no jump instruction
    };
    for (const Patch &p : patches) {
        Vol v = good;
        if (p.ofs == 19) {
            raw(v, 0, 32)[0] = raw(v, 0, 32)[1] = raw(v, 0, 32)[2] = raw(v, 0, 32)[3] = 0;
        }
        memcpy(raw(v, 0, p.ofs), p.bytes.data(), p.bytes.size());
        EXPECT_EQ(remount(v), FR_NO_FILESYSTEM) << "patch at " << p.ofs;
    }
    // Partition selection: a table whose entry points past the disk, a missing entry, a bad number.
    Vol v = good;
    std::vector<uint8_t> volume = v.d.data;
    v.d.data.assign(512, 0);
    v.d.data.insert(v.d.data.end(), volume.begin(), volume.end());
    uint8_t *mbr = v.d.data.data();
    mbr[446 + 4] = 0x06;
    mbr[446 + 8] = 1;
    mbr[510] = 0x55, mbr[511] = 0xAA;
    EXPECT_EQ(fat_mount(&v.fs, &v.d, 1), FR_OK);
    EXPECT_EQ(fat_mount(&v.fs, &v.d, 0), FR_OK);
    EXPECT_EQ(fat_mount(&v.fs, &v.d, 2), FR_NO_FILESYSTEM);
    EXPECT_EQ(fat_mount(&v.fs, &v.d, 5), FR_INVALID_DRIVE);
    mbr[446 + 8 + 3] = 0x7F;
    EXPECT_EQ(fat_mount(&v.fs, &v.d, 1), FR_DISK_ERR);
    ImageDisk empty;
    empty.data.assign(64 * 512, 0);
    FATFS fs;
    EXPECT_EQ(fat_mount(&fs, &empty), FR_NO_FILESYSTEM);
    EXPECT_EQ(fat_mount(&fs, nullptr), FR_NOT_READY);
}

TEST(Corrupt, ChainsThatLoopOrLeaveTheVolume) {
    Vol base = make_vol();
    DWORD c = first_cluster(base, "/file.bin");
    std::string s;
    // A loop back to the first cluster: reading stays within the file size, deleting ends.
    {
        Vol v = base;
        set_fat16(v, c + 1, (WORD)c);
        ASSERT_EQ(remount(v), FR_OK);
        EXPECT_EQ(fat_read_file(&v.fs, "/file.bin", &s), FR_OK);
        EXPECT_EQ(s.size(), 4u * 512);
        FIL f;
        ASSERT_EQ(f_open(&v.fs, &f, "/file.bin", FA_READ), FR_OK);
        DWORD map[64] = {64};
        f.cltbl = map;
        EXPECT_EQ(f_lseek(&f, CREATE_LINKMAP), FR_INT_ERR);
        EXPECT_EQ(f_lseek(&f, 1500), FR_OK);  // still usable without the map
        f_close(&f);
        EXPECT_EQ(f_unlink(&v.fs, "/file.bin"), FR_OK);
    }
    // A chain running out of the volume, one through a free cluster, and a start cluster out of range.
    const WORD bad_links[] = {0xFF00, 0x0000, 0x0001};
    for (WORD link : bad_links) {
        Vol v = base;
        set_fat16(v, c + 1, link);
        ASSERT_EQ(remount(v), FR_OK);
        EXPECT_EQ(fat_read_file(&v.fs, "/file.bin", &s), FR_INT_ERR) << link;
        FIL f;
        ASSERT_EQ(f_open(&v.fs, &f, "/file.bin", FA_READ | FA_WRITE), FR_OK);
        EXPECT_EQ(f_lseek(&f, 2000), FR_INT_ERR) << link;
        EXPECT_EQ(f_read(&f, &s, 1, nullptr), FR_INT_ERR) << "the file stays failed";
        f_close(&f);
    }
    {
        Vol v = base;
        uint8_t *e;
        first_cluster(v, "/file.bin", &e);
        e[26] = 0xF0, e[27] = 0xFF;
        ASSERT_EQ(remount(v), FR_OK);
        EXPECT_EQ(fat_read_file(&v.fs, "/file.bin", &s), FR_INT_ERR);
        EXPECT_EQ(f_unlink(&v.fs, "/file.bin"), FR_INT_ERR);
    }
}

TEST(Corrupt, DirectoryLoopsAndGarbageEntries) {
    Vol base = make_vol();
    // A directory whose chain loops onto itself: listing ends at the largest legal directory size,
    // and adding an entry fails instead of searching for ever.
    {
        Vol v = base;
        DWORD dc = 0;
        FF_DIR dir;
        ASSERT_EQ(f_opendir(&v.fs, &dir, "/dir"), FR_OK);
        dc = dir.obj.sclust;
        uint8_t *sect = raw(v, v.fs.database + (dc - 2) * v.fs.csize);
        for (unsigned i = 2; i < 16; i++) {  // fill the one cluster with live entries
            memcpy(sect + i * 32, "FILLER  TXT", 11);
            sect[i * 32 + 11] = AM_ARC;
        }
        set_fat16(v, dc, (WORD)dc);
        ASSERT_EQ(remount(v), FR_OK);
        ASSERT_EQ(f_opendir(&v.fs, &dir, "/dir"), FR_OK);
        FILINFO fno;
        unsigned n = 0;
        FRESULT r;
        while ((r = f_readdir(&dir, &fno)) == FR_OK && fno.fname[0]) {
            n++;
        }
        EXPECT_EQ(r, FR_OK);
        EXPECT_LE(n, 65536u);
        EXPECT_EQ(f_mkdir(&v.fs, "/dir/new"), FR_DENIED);
    }
    // Random bytes in the root directory: every listed name is printable, terminated and non-empty.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; round++) {
        Vol v = base;
        uint8_t *root = raw(v, v.fs.dirbase);
        for (unsigned i = 0; i < 4 * 512; i++) {
            root[i] = (uint8_t)rng();
        }
        for (unsigned i = 0; i < 64; i += 3) {  // plenty of long-name entries among them
            root[i * 32 + 11] = 0x0F;  // long-name attribute
            root[i * 32 + 26] = root[i * 32 + 27] = 0;
        }
        ASSERT_EQ(remount(v), FR_OK);
        FF_DIR dir;
        ASSERT_EQ(f_opendir(&v.fs, &dir, "/"), FR_OK);
        FILINFO fno;
        for (int k = 0; k < 600 && f_readdir(&dir, &fno) == FR_OK && fno.fname[0]; k++) {
            size_t len = strnlen(fno.fname, sizeof fno.fname);
            ASSERT_LT(len, sizeof fno.fname);
            FILINFO st;
            FRESULT r = f_stat(&v.fs, fno.fname, &st);
            EXPECT_TRUE(r == FR_OK || r == FR_INVALID_NAME || r == FR_NO_FILE || r == FR_NO_PATH || r == FR_INT_ERR) << r;
        }
        DWORD nfree;
        EXPECT_EQ(f_getfree(&v.fs, &nfree), FR_OK);
    }
    // A long-name entry whose checksum does not match its short entry is ignored.
    {
        Vol v = base;
        uint8_t *e;
        first_cluster(v, "/dir/Long Name.txt", &e);
        e[-32 + 13] ^= 0x5A;
        ASSERT_EQ(remount(v), FR_OK);
        FF_DIR dir;
        ASSERT_EQ(f_opendir(&v.fs, &dir, "/dir"), FR_OK);
        FILINFO fno;
        ASSERT_EQ(f_readdir(&dir, &fno), FR_OK);
        EXPECT_STREQ(fno.fname, "LONGNA~1.TXT");
        EXPECT_EQ(f_stat(&v.fs, "/dir/Long Name.txt", &fno), FR_NO_FILE);
    }
}

TEST(Corrupt, StaleFreeCount) {
    // FSInfo claiming a full volume must not stop writes, and what we leave behind is consistent.
    ImageDisk d = image_mkfs_fat("-F 32 -s 1 -f 1", 34000);
    uint8_t *fsi = d.data.data() + 512 * 1;
    ASSERT_EQ(fsi[0], 0x52);
    memset(fsi + 488, 0, 4);
    FATFS fs;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    ASSERT_EQ(fat_write_file(&fs, "/after.txt", std::string(3000, 'a')), FR_OK);
    DWORD nfree;
    ASSERT_EQ(f_getfree(&fs, &nfree), FR_OK);
    EXPECT_GT(nfree, 60000u);
    ASSERT_EQ(f_umount(&fs), FR_OK);
    std::string out;
    EXPECT_EQ(image_fsck(d, &out), 0) << out;
}

TEST(Corrupt, DiskErrors) {
    Vol v = make_vol();
    // Reads past the end of the disk surface as disk errors, not as data.
    v.d.data.resize(v.fs.database * 512 + 512);
    std::string s;
    EXPECT_EQ(fat_read_file(&v.fs, "/file.bin", &s), FR_DISK_ERR);
    EXPECT_EQ(f_mkdir(&v.fs, "/d2"), FR_DISK_ERR);
}

}  // namespace
