// The FAT library against the real tools: volumes from mkfs.fat written by us and checked by fsck.fat
// and mtools, our own f_mkfs volumes, and files written by mtools read by us.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "tests/unit/fatfs/image_disk.h"

namespace {

// Repeatable filler: the same n and seed give the same bytes. The arithmetic wraps at 32 bits by
// design of the generator, and each byte comes from bits 16 to 23, since the low bits of such a
// generator repeat after short periods.
std::string pattern(size_t n, unsigned seed) {
    std::string s(n, 0);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = (char)(x >> 16);
    }
    return s;
}

// Files the scenario leaves behind, by path.
using Tree = std::map<std::string, std::string>;

// A mix of operations that touches every structure: short and long names, nested directories,
// multi-cluster files, append, truncate, rename across directories, unlink.
Tree run_scenario(FATFS *fs) {
    // Holds files only; directories show up as parts of the paths. Each change on the volume is
    // repeated here, so the two must be edited together. The checks are EXPECT because gtest's
    // fatal ASSERT needs a function returning void.
    Tree t;
    auto put = [&](const char *p, const std::string &c) {
        EXPECT_EQ(fat_write_file(fs, p, c), FR_OK) << p;
        t[p] = c;
    };
    put("/code.py", "print(\"Hello World!\")\n");
    put("/README.TXT", "upper case 8.3\n");
    put("/Mixed Case Name.text", "long name\n");
    put("/na\xc3\xafve \xe2\x82\xac.txt", "unicode name\n");
    EXPECT_EQ(f_mkdir(fs, "/lib"), FR_OK);
    EXPECT_EQ(f_mkdir(fs, "/dir one"), FR_OK);
    EXPECT_EQ(f_mkdir(fs, "/dir one/sub"), FR_OK);
    // 70000 bytes span several clusters even with the largest ones used here: at 16 sectors, or
    // 8192 bytes, they take nine.
    put("/dir one/sub/deep file.bin", pattern(70000, 1));
    put("/lib/big.bin", pattern(150001, 2));
    for (int i = 0; i < 40; i++) {  // enough entries to grow a subdirectory past one cluster
        // These names have 18 or 19 characters, which takes two long-name entries and a short one,
        // 32 bytes each. Forty files need 3840 bytes, more than a cluster of up to four sectors.
        std::string p = "/lib/module_number_" + std::to_string(i) + ".py";
        put(p.c_str(), "x = " + std::to_string(i) + "\n");
    }
    // Append, then truncate.
    FIL f;
    // Append mode starts writing at the end, so the 22 bytes already there stay and the file
    // becomes 3022 bytes long.
    EXPECT_EQ(f_open(fs, &f, "/code.py", FA_WRITE | FA_OPEN_APPEND), FR_OK);
    UINT bw;
    std::string more = pattern(3000, 3);
    EXPECT_EQ(f_write(&f, more.data(), (UINT)more.size(), &bw), FR_OK);
    EXPECT_EQ(f_close(&f), FR_OK);
    t["/code.py"] += more;
    EXPECT_EQ(f_open(fs, &f, "/lib/big.bin", FA_WRITE | FA_READ), FR_OK);
    // f_truncate cuts at the current position, so the seek has to come first. With 512-byte
    // clusters the chain shrinks from 293 clusters to 10.
    EXPECT_EQ(f_lseek(&f, 5000), FR_OK);
    EXPECT_EQ(f_truncate(&f), FR_OK);
    EXPECT_EQ(f_close(&f), FR_OK);
    t["/lib/big.bin"].resize(5000);
    // Rename across directories and delete.
    EXPECT_EQ(f_rename(fs, "/README.TXT", "/dir one/moved readme.txt"), FR_OK);
    // Copy before erasing: operator[] on an erased path would quietly add an empty file to the
    // tree.
    t["/dir one/moved readme.txt"] = t["/README.TXT"];
    t.erase("/README.TXT");
    EXPECT_EQ(f_unlink(fs, "/lib/module_number_7.py"), FR_OK);
    t.erase("/lib/module_number_7.py");
    return t;
}

// Reads each file of t with mtools and compares it. Files on the volume that t does not list go
// unnoticed here. first is the sector where the volume starts, 0 when there is no partition table
// in front of it.
void expect_tree_via_mtools(const ImageDisk &d, const Tree &t, uint32_t first = 0) {
    for (const auto &[path, content] : t) {
        int st;
        std::string got = image_mtype(d, path, &st, first);
        // When mtype fails, got is shown as the explanation, cut to 200 characters.
        EXPECT_EQ(st, 0) << path << ": " << got.substr(0, 200);
        EXPECT_TRUE(got == content) << path << " differs (" << got.size() << " vs " << content.size() << " bytes)";
    }
}

struct MkfsCase {
    const char *opts;
    unsigned kib;
};

class MkfsFatVolume : public ::testing::TestWithParam<MkfsCase> {};

// The volume is checked three ways: by our own reads while mounted, by fsck.fat and mtools on the
// image after unmounting, and by a second mount.
TEST_P(MkfsFatVolume, WrittenByUsCheckedByTools) {
    ImageDisk d = image_mkfs_fat(GetParam().opts, GetParam().kib);
    FATFS fs;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    // Counted in clusters, not in bytes.
    DWORD free_before;
    ASSERT_EQ(f_getfree(&fs, &free_before), FR_OK);
    Tree t = run_scenario(&fs);
    // Our own reads agree.
    for (const auto &[path, content] : t) {
        std::string got;
        EXPECT_EQ(fat_read_file(&fs, path.c_str(), &got), FR_OK) << path;
        EXPECT_TRUE(got == content) << path;
    }
    ASSERT_EQ(f_umount(&fs), FR_OK);
    std::string out;
    EXPECT_EQ(image_fsck(d, &out), 0) << out;
    expect_tree_via_mtools(d, t);
    // A fresh mount sees the same free space that the tools count.
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    DWORD free_after;
    ASSERT_EQ(f_getfree(&fs, &free_after), FR_OK);
    // Checks just that space was used up; the exact number depends on the cluster size of the
    // case.
    EXPECT_LT(free_after, free_before);
    std::string mdir;
    // minfo is run for its exit status; its output is not examined.
    ASSERT_EQ(image_mtools(d, "minfo", &mdir), 0);
    ASSERT_EQ(image_mtools(d, "mdir -a ::/", &mdir), 0);
    EXPECT_NE(mdir.find("Mixed Case Name.text"), std::string::npos) << mdir;
    EXPECT_NE(mdir.find("code     py"), std::string::npos) << mdir;  // 8.3 name shown in its stored lower case
}

// The type depends on the cluster count, so size and -s must fit together. FAT32 needs at least
// 65525 clusters: 34000 KiB in 512-byte clusters gives about 68000, less the space for the tables.
// FAT12 must stay below 4085: 4096 KiB in 2 KiB clusters gives about 2000.
INSTANTIATE_TEST_SUITE_P(Kinds, MkfsFatVolume,
                         ::testing::Values(MkfsCase{"-F 12 -s 1", 1024}, MkfsCase{"-F 12 -s 4 -f 1", 4096},
                                           MkfsCase{"-F 16 -s 1", 8192}, MkfsCase{"-F 16 -s 16", 65536},
                                           MkfsCase{"-F 32 -s 1", 34000}, MkfsCase{"-F 32 -s 2 -f 1", 70000}));

// opt goes to f_mkfs, sectors is the size of the disk in 512-byte units, and want_type is the type
// expected in fs_type after mounting.
struct OurMkfsCase {
    BYTE opt;
    unsigned sectors;
    BYTE want_type;
};

class OurMkfs : public ::testing::TestWithParam<OurMkfsCase> {};

// Formats a disk with f_mkfs, fills it through the library and lets the tools judge the result.
// The start found by our mount is handed to the tools, so a volume behind a partition table is
// checked in the same way as one without.
TEST_P(OurMkfs, CheckedByTools) {
    const OurMkfsCase &c = GetParam();
    ImageDisk d;
    d.data.assign((size_t)c.sectors * 512, 0xA5);  // stale bytes must not leak into the new volume
    FATFS fs = {};
    fs.drv = &d;
    // One sector is enough as a work buffer; a smaller one is refused, as the OurMkfsLimits test
    // shows.
    BYTE work[512];
    ASSERT_EQ(f_mkfs(&fs, c.opt, 0, work, sizeof work), FR_OK);
    ASSERT_EQ(f_mount(&fs), FR_OK);
    EXPECT_EQ(fs.fs_type, c.want_type);
    uint32_t first = fs.volbase;
    // With FM_SFD the volume starts at sector 0. Without it a partition table comes first, so the
    // start must not be 0.
    EXPECT_EQ(first != 0, !(c.opt & FM_SFD));
    // Given in mixed case on purpose: mlabel has to report it in upper case further down.
    ASSERT_EQ(f_setlabel(&fs, "Kelvantir"), FR_OK);
    Tree t;
    ASSERT_EQ(f_mkdir(&fs, "/.fseventsd"), FR_OK);
    // An empty file below a hidden-style name. It is not in t, so the mdir listing at the end is
    // what checks it.
    ASSERT_EQ(fat_write_file(&fs, "/.fseventsd/no_log", ""), FR_OK);
    t["/code.py"] = "print(\"Hello World!\")\n";
    t["/a much longer file name than eight.dat"] = pattern(20000, 9);
    for (const auto &[p, content] : t) {
        ASSERT_EQ(fat_write_file(&fs, p.c_str(), content), FR_OK);
    }
    ASSERT_EQ(f_umount(&fs), FR_OK);
    std::string out;
    EXPECT_EQ(image_fsck(d, &out, first), 0) << out;
    expect_tree_via_mtools(d, t, first);
    ASSERT_EQ(image_mtools(d, "mlabel -s ::", &out, first), 0);
    EXPECT_NE(out.find("KELVANTIR"), std::string::npos) << out;
    ASSERT_EQ(image_mtools(d, "mdir -a ::/.fseventsd", &out, first), 0);
    EXPECT_NE(out.find("no_log"), std::string::npos) << out;
}

// With FM_ANY the library picks the type, and these cases pin its choice: 4096 sectors give FAT12
// and 8192 give FAT16. Forcing FAT32 on 80000 sectors works with one-sector clusters only, as
// two-sector ones would leave at most 40000 clusters.
INSTANTIATE_TEST_SUITE_P(Sizes, OurMkfs,
                         ::testing::Values(OurMkfsCase{FM_ANY | FM_SFD, 128, FS_FAT12},
                                           OurMkfsCase{FM_ANY | FM_SFD, 2048, FS_FAT12},
                                           OurMkfsCase{FM_ANY, 4096, FS_FAT12}, OurMkfsCase{FM_ANY, 8192, FS_FAT16},
                                           OurMkfsCase{FM_FAT | FM_SFD, 65536, FS_FAT16},
                                           OurMkfsCase{FM_FAT32 | FM_SFD, 80000, FS_FAT32},
                                           OurMkfsCase{FM_ANY, 600000, FS_FAT32}));

// The internal drive's layout: a one-entry partition table in block 0 and the volume from block 1,
// formatted in place with a one-sector work buffer, then filled the way a fresh board fills it.
TEST(OurMkfsInPlace, InsideExistingPartition) {
    const uint32_t blocks = 4096;
    ImageDisk d;
    d.data.assign((size_t)blocks * 512, 0xFF);  // erased flash
    uint8_t *mbr = d.data.data();
    memset(mbr, 0, 512);
    // The table starts at offset 446 of the block. In an entry, byte 8 begins the first block and
    // byte 12 the number of blocks, so this partition covers blocks 1 to 4095.
    uint8_t *pe = mbr + 446;
    pe[1] = pe[2] = pe[3] = 0xFF;
    pe[4] = 0x06;
    pe[5] = pe[6] = pe[7] = 0xFF;
    pe[8] = 1;
    uint32_t n = blocks - 1;
    // The table stores numbers in little-endian order, so copying n directly relies on a
    // little-endian host.
    memcpy(pe + 12, &n, 4);
    mbr[510] = 0x55, mbr[511] = 0xAA;
    // Taken before formatting, to compare with block 0 afterwards.
    std::vector<uint8_t> mbr_copy(mbr, mbr + 512);
    FATFS fs = {};
    fs.drv = &d;
    // Selects the first partition. This makes f_mkfs format inside it instead of writing a
    // partition table of its own, as FM_ANY does in the test above.
    fs.part = 1;
    BYTE work[512];
    // The partition exists but is still erased, so there is no volume to mount until f_mkfs has
    // run.
    EXPECT_EQ(f_mount(&fs), FR_NO_FILESYSTEM);
    ASSERT_EQ(f_mkfs(&fs, FM_ANY, 0, work, sizeof work), FR_OK);
    EXPECT_TRUE(std::equal(mbr_copy.begin(), mbr_copy.end(), d.data.begin()));  // the table is left alone
    ASSERT_EQ(f_mount(&fs), FR_OK);
    EXPECT_EQ(fs.volbase, 1u);
    ASSERT_EQ(f_setlabel(&fs, "KELVANTIR"), FR_OK);
    ASSERT_EQ(f_mkdir(&fs, "/.fseventsd"), FR_OK);
    // Empty files need a directory entry but no clusters.
    for (const char *p : {"/.fseventsd/no_log", "/.metadata_never_index", "/.Trashes", "/.Trash-1000", "/settings.toml"}) {
        ASSERT_EQ(fat_write_file(&fs, p, ""), FR_OK) << p;
    }
    ASSERT_EQ(f_mkdir(&fs, "/sd"), FR_OK);
    ASSERT_EQ(fat_write_file(&fs, "/sd/placeholder.txt", "SD cards mounted at /sd will hide this file from Python.\n"), FR_OK);
    ASSERT_EQ(fat_write_file(&fs, "/code.py", "print(\"Hello World!\")\n"), FR_OK);
    ASSERT_EQ(f_mkdir(&fs, "/lib"), FR_OK);
    ASSERT_EQ(f_umount(&fs), FR_OK);
    std::string out;
    // The last argument is the volume's first block, which is 1 because of the table in block 0.
    EXPECT_EQ(image_fsck(d, &out, 1), 0) << out;
    EXPECT_EQ(image_mtype(d, "/code.py", nullptr, 1), "print(\"Hello World!\")\n");
    ASSERT_EQ(image_mtools(d, "mdir -a ::/", &out, 1), 0);
    for (const char *name : {".Trashes", ".Trash-1000", ".metadata_never_index", "settings.toml", "lib", "sd"}) {
        EXPECT_NE(out.find(name), std::string::npos) << name << " in\n" << out;
    }
    ASSERT_EQ(image_mtools(d, "mlabel -s ::", &out, 1), 0);
    EXPECT_NE(out.find("KELVANTIR"), std::string::npos) << out;
    // Auto partition selection finds the same volume.
    fs.part = 0;
    // The library has to find the volume through the partition table by itself, and must arrive at
    // the same first block.
    ASSERT_EQ(f_mount(&fs), FR_OK);
    EXPECT_EQ(fs.volbase, 1u);
}

// Each refusal has its own result code, and the same disk must still format normally after all of
// them.
TEST(OurMkfsLimits, RefusesWhatCannotBeMade) {
    ImageDisk d;
    d.data.assign(2048 * 512, 0);
    FATFS fs = {};
    fs.drv = &d;
    BYTE work[512];
    // 2048 sectors give fewer than 2048 clusters, far below the 65525 that FAT32 requires.
    EXPECT_EQ(f_mkfs(&fs, FM_FAT32 | FM_SFD, 0, work, sizeof work), FR_MKFS_ABORTED);  // too few clusters
    // The last argument is the length of the work buffer, here less than one sector.
    EXPECT_EQ(f_mkfs(&fs, FM_ANY, 0, work, 100), FR_NOT_ENOUGH_CORE);
    // 3000 is not a power of two, which a cluster size must be.
    EXPECT_EQ(f_mkfs(&fs, FM_ANY, 3000, work, sizeof work), FR_INVALID_PARAMETER);
    d.write_protected = true;
    EXPECT_EQ(f_mkfs(&fs, FM_ANY, 0, work, sizeof work), FR_WRITE_PROTECTED);
    // Must be cleared again, or the format below would be refused as well.
    d.write_protected = false;
    // An explicit cluster size is honoured.
    ASSERT_EQ(f_mkfs(&fs, FM_FAT | FM_SFD, 4096, work, sizeof work), FR_OK);
    ASSERT_EQ(f_mount(&fs), FR_OK);
    // csize counts sectors: 4096 / 512 = 8.
    EXPECT_EQ(fs.csize, 8);
}

// The reverse direction: mtools creates the directory and the files, and the library has to read
// them back, list them and find them by name.
TEST(MtoolsWritten, ReadByUs) {
    ImageDisk d = image_mkfs_fat("-F 16 -s 1", 8192);
    std::string src = fat_tmpdir() + "/src";
    fat_sh("mkdir -p " + src);
    Tree t = {{"/short.txt", "hello\n"},
              {"/A Long Name With Spaces.markdown", pattern(5000, 4)},
              {"/d\xc3\xa9j\xc3\xa0 vu.txt", "accents\n"},
              {"/sub/inner file.bin", pattern(40000, 5)}};
    // The directory must exist before mcopy can put a file into it.
    ASSERT_EQ(image_mtools_write(d, "mmd ::/sub"), 0);
    int n = 0;
    for (const auto &[p, content] : t) {
        // The host file gets a plain name such as f0, while the real name appears just in the
        // mcopy target. Spaces and accents are thus tested on the volume and not on the host.
        std::string host = src + "/f" + std::to_string(n++);
        // Serves as a plain byte container here, so that image_save can write the contents to the
        // host file.
        ImageDisk tmp;
        tmp.data.assign(content.begin(), content.end());
        image_save(tmp, host);
        std::string out;
        ASSERT_EQ(image_mtools_write(d, "mcopy " + fat_quote(host) + " " + fat_quote("::" + p), &out), 0) << out;
    }
    FATFS fs;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    for (const auto &[p, content] : t) {
        std::string got;
        EXPECT_EQ(fat_read_file(&fs, p.c_str(), &got), FR_OK) << p;
        EXPECT_TRUE(got == content) << p;
    }
    // Listing shows the stored names; lookups ignore case.
    DIR dir;
    FILINFO fno;
    ASSERT_EQ(f_opendir(&fs, &dir, "/"), FR_OK);
    std::map<std::string, FSIZE_t> seen;
    while (f_readdir(&dir, &fno) == FR_OK && fno.fname[0]) {
        // Directories are recorded too, which is how "sub" is found below.
        seen[fno.fname] = fno.fsize;
    }
    f_closedir(&dir);
    EXPECT_EQ(seen.count("A Long Name With Spaces.markdown"), 1u);
    // "hello" and a newline make 6 bytes. If the name were missing, operator[] would give 0 and
    // the check would fail.
    EXPECT_EQ(seen["short.txt"], 6u);
    EXPECT_EQ(seen.count("sub"), 1u);
    EXPECT_EQ(f_stat(&fs, "/a long name with SPACES.MARKDOWN", &fno), FR_OK);
    // f_stat reports the name as stored, not as it was spelled in the lookup.
    EXPECT_STREQ(fno.fname, "A Long Name With Spaces.markdown");
    EXPECT_EQ(fno.fsize, 5000u);
}

TEST(Names, LongestNameAndInvalidOnes) {
    ImageDisk d = image_mkfs_fat("-F 12", 1024);
    FATFS fs;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    // 251 letters and the 4 of ".txt" reach the limit of 255 exactly, so one more character must
    // be refused.
    std::string longest(251, 'n');
    longest += ".txt";  // 255 characters
    ASSERT_EQ(fat_write_file(&fs, ("/" + longest).c_str(), "x"), FR_OK);
    EXPECT_EQ(fat_write_file(&fs, ("/" + longest + "x").c_str(), "x"), FR_INVALID_NAME);
    // Covers reserved punctuation, a control character, a byte that is not valid UTF-8, and a name
    // made of dots.
    for (const char *bad : {"/a*b", "/what?", "/pipe|", "/col:on", "/quo\"te", "/less<", "/ctl\x01", "/bad\xff utf8", "/..."}) {
        EXPECT_EQ(fat_write_file(&fs, bad, "x"), FR_INVALID_NAME) << bad;
    }
    // Characters allowed in long names but not short ones, and many names sharing one short form.
    for (int i = 0; i < 12; i++) {
        // "+" and "," are not allowed in short names, and the names differ only near the end, so
        // the generated short names have to be told apart. Each file holds its own number, which
        // would reveal a mix-up.
        std::string p = "/plus+comma,name " + std::to_string(i) + ".txt";
        ASSERT_EQ(fat_write_file(&fs, p.c_str(), std::to_string(i)), FR_OK) << p;
    }
    FILINFO fno;
    ASSERT_EQ(f_stat(&fs, "/plus+comma,name 11.txt", &fno), FR_OK);
    // altname is the short name; the "~" shows that it was generated.
    EXPECT_NE(std::string(fno.altname).find('~'), std::string::npos) << fno.altname;
    ASSERT_EQ(f_umount(&fs), FR_OK);
    std::string out;
    EXPECT_EQ(image_fsck(d, &out), 0) << out;
    EXPECT_EQ(image_mtype(d, "/" + longest), "x");
    EXPECT_EQ(image_mtype(d, "/plus+comma,name 11.txt"), "11");
    ASSERT_EQ(image_mtools(d, "mdir -a ::/", &out), 0);
    EXPECT_NE(out.find(longest), std::string::npos);
}

// The steps build on each other: later results depend on /d, /d/f and /d/inner made earlier, so
// the order matters.
TEST(Errors, ResultCodes) {
    ImageDisk d = image_mkfs_fat("-F 12", 1024);
    FATFS fs;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    std::string s;
    FIL f;
    // A missing last name gives FR_NO_FILE, while a missing directory on the way gives FR_NO_PATH.
    EXPECT_EQ(fat_read_file(&fs, "/missing", &s), FR_NO_FILE);
    EXPECT_EQ(fat_read_file(&fs, "/nodir/missing", &s), FR_NO_PATH);
    ASSERT_EQ(f_mkdir(&fs, "/d"), FR_OK);
    EXPECT_EQ(f_mkdir(&fs, "/d"), FR_EXIST);
    EXPECT_EQ(f_mkdir(&fs, "/"), FR_EXIST);
    ASSERT_EQ(fat_write_file(&fs, "/d/f", "data"), FR_OK);
    EXPECT_EQ(f_open(&fs, &f, "/d/f", FA_WRITE | FA_CREATE_NEW), FR_EXIST);
    // A directory cannot be opened as a file. Plain reading reports that no such file exists,
    // while asking to create it reports FR_DENIED, because the name is taken.
    EXPECT_EQ(f_open(&fs, &f, "/d", FA_READ), FR_NO_FILE);
    EXPECT_EQ(f_open(&fs, &f, "/d", FA_WRITE | FA_OPEN_ALWAYS), FR_DENIED);
    EXPECT_EQ(f_open(&fs, &f, "/d/f/x", FA_READ), FR_NO_PATH);
    EXPECT_EQ(f_unlink(&fs, "/d"), FR_DENIED);  // not empty
    // The root has no directory entry of its own that could be removed or, further down, described
    // by f_stat.
    EXPECT_EQ(f_unlink(&fs, "/"), FR_INVALID_NAME);
    EXPECT_EQ(f_rename(&fs, "/d/f", "/d"), FR_EXIST);
    ASSERT_EQ(f_mkdir(&fs, "/d/inner"), FR_OK);
    EXPECT_EQ(f_rename(&fs, "/d", "/d/inner/d2"), FR_INVALID_NAME);  // below itself
    EXPECT_EQ(f_stat(&fs, "/", nullptr), FR_INVALID_NAME);
    ASSERT_EQ(f_open(&fs, &f, "/d/f", FA_READ), FR_OK);
    UINT bw;
    // The file was opened with FA_READ alone, so writing and truncating are both refused.
    EXPECT_EQ(f_write(&f, "x", 1, &bw), FR_DENIED);
    EXPECT_EQ(f_truncate(&f), FR_DENIED);
    ASSERT_EQ(f_close(&f), FR_OK);
    EXPECT_EQ(f_read(&f, &s, 1, &bw), FR_INVALID_OBJECT);  // closed
    // Remounting invalidates what was open before.
    ASSERT_EQ(f_open(&fs, &f, "/d/f", FA_READ), FR_OK);
    // f is deliberately left open across the mount; its next use has to be rejected instead of
    // reading through old state.
    ASSERT_EQ(f_mount(&fs), FR_OK);
    char c;
    EXPECT_EQ(f_read(&f, &c, 1, &bw), FR_INVALID_OBJECT);
    // A zeroed FATFS that has not been mounted.
    FATFS none = {};
    EXPECT_EQ(f_stat(&none, "/x", nullptr), FR_NOT_ENABLED);
    // Renaming a file to another case of its own name keeps one entry.
    ASSERT_EQ(f_rename(&fs, "/d/f", "/d/F"), FR_OK);
    FILINFO fno;
    ASSERT_EQ(f_stat(&fs, "/d/f", &fno), FR_OK);
    EXPECT_STREQ(fno.fname, "F");
    ASSERT_EQ(f_unlink(&fs, "/d/F"), FR_OK);
    // If the rename had left a second entry behind, this lookup would still find it after the
    // unlink.
    EXPECT_EQ(f_stat(&fs, "/d/f", &fno), FR_NO_FILE);
}

// Protection is switched on while a file is open for writing. It has to take effect at the next
// write, without a new mount or open, and reading must go on working.
TEST(WriteProtection, ReadAtRunTime) {
    ImageDisk d = image_mkfs_fat("-F 12", 1024);
    FATFS fs;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    ASSERT_EQ(fat_write_file(&fs, "/f.txt", "abc"), FR_OK);
    FIL f;
    ASSERT_EQ(f_open(&fs, &f, "/f.txt", FA_WRITE | FA_READ), FR_OK);
    d.write_protected = true;  // the USB host takes the drive
    UINT bw;
    EXPECT_EQ(f_write(&f, "zz", 2, &bw), FR_WRITE_PROTECTED);
    EXPECT_EQ(fat_write_file(&fs, "/g.txt", "x"), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_mkdir(&fs, "/x"), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_unlink(&fs, "/f.txt"), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_rename(&fs, "/f.txt", "/h.txt"), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_setlabel(&fs, "X"), FR_WRITE_PROTECTED);
    std::string s;
    EXPECT_EQ(fat_read_file(&fs, "/f.txt", &s), FR_OK);
    EXPECT_EQ(s, "abc");
    // The refused write must leave the open file usable and its position at 0. Writing "zz" now
    // replaces the first two bytes, so "abc" becomes "zzc".
    d.write_protected = false;
    EXPECT_EQ(f_write(&f, "zz", 2, &bw), FR_OK);
    EXPECT_EQ(f_close(&f), FR_OK);
    EXPECT_EQ(fat_read_file(&fs, "/f.txt", &s), FR_OK);
    EXPECT_EQ(s, "zzc");
}

TEST(Files, SeekGrowFullVolumeAndLinkMap) {
    // One 512-byte sector per cluster makes cluster counts easy to turn into bytes, and the small
    // volume is quick to fill.
    ImageDisk d = image_mkfs_fat("-F 12 -s 1", 256);
    FATFS fs;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    // Seeking past the end of a writable file grows it with zeros.
    FIL f;
    ASSERT_EQ(f_open(&fs, &f, "/grow", FA_WRITE | FA_READ | FA_CREATE_ALWAYS), FR_OK);
    UINT bw, br;
    ASSERT_EQ(f_write(&f, "head", 4, &bw), FR_OK);
    ASSERT_EQ(f_lseek(&f, 3000), FR_OK);
    EXPECT_EQ(f_tell(&f), 3000u);
    ASSERT_EQ(f_write(&f, "tail", 4, &bw), FR_OK);
    ASSERT_EQ(f_close(&f), FR_OK);
    std::string s;
    ASSERT_EQ(fat_read_file(&fs, "/grow", &s), FR_OK);
    EXPECT_TRUE(s == "head" + std::string(2996, '\0') + "tail");
    // Fragment a file by interleaving two, then read it back through the link map at random offsets.
    FIL a, b;
    ASSERT_EQ(f_open(&fs, &a, "/a", FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    ASSERT_EQ(f_open(&fs, &b, "/b", FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    std::string pa = pattern(20 * 512, 6);
    // Writing one cluster to each file in turn puts their clusters side by side, so neither file
    // gets two in a row.
    for (int i = 0; i < 20; i++) {
        ASSERT_EQ(f_write(&a, pa.data() + i * 512, 512, &bw), FR_OK);
        ASSERT_EQ(f_write(&b, pa.data(), 512, &bw), FR_OK);
    }
    ASSERT_EQ(f_close(&a), FR_OK);
    ASSERT_EQ(f_close(&b), FR_OK);
    ASSERT_EQ(f_open(&fs, &a, "/a", FA_READ), FR_OK);
    // The first word of a link map says how many words it has room for. Two are too few, so the
    // call fails and puts the needed number into that word.
    DWORD small[2] = {2, 0};
    a.cltbl = small;
    EXPECT_EQ(f_lseek(&a, CREATE_LINKMAP), FR_NOT_ENOUGH_CORE);
    EXPECT_GE(small[0], 40u);  // 20 one-cluster fragments: 2 words each, plus length and end
    // The failed call also detaches the map, so cltbl has to be set again before the next try.
    EXPECT_EQ(a.cltbl, nullptr);
    // Sized by the answer of the first try. It must stay alive as long as a uses it.
    std::vector<DWORD> map(small[0]);
    map[0] = small[0];
    a.cltbl = map.data();
    ASSERT_EQ(f_lseek(&a, CREATE_LINKMAP), FR_OK);
    // The offsets jump both ways and touch the edges: 512 starts the second cluster, 5119 ends the
    // tenth, and 10239 is the last byte of the file.
    for (unsigned ofs : {9000u, 17u, 5119u, 10239u, 512u, 0u, 4000u}) {
        ASSERT_EQ(f_lseek(&a, ofs), FR_OK);
        char buf[600];
        ASSERT_EQ(f_read(&a, buf, sizeof buf, &br), FR_OK);
        // A read stops at the end of the file: from 9000 the full 600 bytes arrive, from 10239
        // just one.
        ASSERT_EQ(br, std::min<unsigned>(600, 10240 - ofs));
        EXPECT_EQ(std::string(buf, br), pa.substr(ofs, br)) << ofs;
    }
    EXPECT_EQ(f_lseek(&a, 50000), FR_OK);  // clipped to the end on a read-only file
    EXPECT_EQ(f_tell(&a), 10240u);
    ASSERT_EQ(f_close(&a), FR_OK);
    // Fill the volume: the write stops short without an error, and the volume stays sound.
    DWORD nfree;
    ASSERT_EQ(f_getfree(&fs, &nfree), FR_OK);
    ASSERT_EQ(f_open(&fs, &f, "/fill", FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    // Asks for 1000 bytes more than the free clusters can hold.
    std::string big = pattern(nfree * 512 + 1000, 7);
    ASSERT_EQ(f_write(&f, big.data(), (UINT)big.size(), &bw), FR_OK);
    // A full volume shows in bw and not in the result code, so callers have to compare bw with
    // what they asked for.
    EXPECT_EQ(bw, nfree * 512);
    ASSERT_EQ(f_close(&f), FR_OK);
    ASSERT_EQ(f_getfree(&fs, &nfree), FR_OK);
    EXPECT_EQ(nfree, 0u);
    // A new directory needs a cluster of its own, and none is left.
    EXPECT_EQ(f_mkdir(&fs, "/nospace"), FR_DENIED);
    ASSERT_EQ(f_umount(&fs), FR_OK);
    std::string out;
    EXPECT_EQ(image_fsck(d, &out), 0) << out;
    // Just the first bw bytes were stored, so the comparison stops there.
    EXPECT_TRUE(image_mtype(d, "/fill") == big.substr(0, bw));
}

TEST(Directories, CurrentDirectoryAndDots) {
    ImageDisk d = image_mkfs_fat("-F 32 -s 1", 34000);
    FATFS fs;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    ASSERT_EQ(f_mkdir(&fs, "/lib"), FR_OK);
    ASSERT_EQ(f_mkdir(&fs, "/lib/A Long Directory"), FR_OK);
    char cwd[96];
    ASSERT_EQ(f_getcwd(&fs, cwd, sizeof cwd), FR_OK);
    EXPECT_STREQ(cwd, "/");
    ASSERT_EQ(f_chdir(&fs, "/lib/A Long Directory"), FR_OK);
    ASSERT_EQ(f_getcwd(&fs, cwd, sizeof cwd), FR_OK);
    EXPECT_STREQ(cwd, "/lib/A Long Directory");
    // The path has 21 characters and needs 22 bytes with its terminator.
    EXPECT_EQ(f_getcwd(&fs, cwd, 10), FR_NOT_ENOUGH_CORE);
    // A path without a leading slash is resolved from the current directory; the absolute lookup
    // below, in another case, shows where the file went.
    ASSERT_EQ(fat_write_file(&fs, "rel.txt", "relative"), FR_OK);
    std::string s;
    ASSERT_EQ(fat_read_file(&fs, "/lib/a long directory/REL.TXT", &s), FR_OK);
    EXPECT_EQ(s, "relative");
    // From /lib/A Long Directory, "../.." leads to the root, and the rest leads back down, with
    // "." changing nothing.
    ASSERT_EQ(fat_read_file(&fs, "../../lib/./A Long Directory/rel.txt", &s), FR_OK);
    ASSERT_EQ(f_chdir(&fs, ".."), FR_OK);
    ASSERT_EQ(f_getcwd(&fs, cwd, sizeof cwd), FR_OK);
    EXPECT_STREQ(cwd, "/lib");
    EXPECT_EQ(f_chdir(&fs, "/lib/nothing"), FR_NO_PATH);
    ASSERT_EQ(f_chdir(&fs, "/"), FR_OK);
    // Moving a directory updates its ".." entry.
    ASSERT_EQ(f_rename(&fs, "/lib/A Long Directory", "/moved"), FR_OK);
    // Before the move ".." led to /lib; now it has to lead to the root.
    ASSERT_EQ(f_chdir(&fs, "/moved"), FR_OK);
    ASSERT_EQ(f_chdir(&fs, ".."), FR_OK);
    ASSERT_EQ(f_getcwd(&fs, cwd, sizeof cwd), FR_OK);
    EXPECT_STREQ(cwd, "/");
    FILINFO fno;
    // The year is counted from 1980 in the top bits, so 20 means 2000; month and day follow.
    fno.fdate = (WORD)((20 << 9) | (2 << 5) | 29);  // 2000-02-29
    // Seconds are stored in steps of two, so this is 23:59:58.
    fno.ftime = (WORD)((23 << 11) | (59 << 5) | 29);
    ASSERT_EQ(f_utime(&fs, "/moved/rel.txt", &fno), FR_OK);
    FILINFO st;
    ASSERT_EQ(f_stat(&fs, "/moved/rel.txt", &st), FR_OK);
    EXPECT_EQ(st.fdate, fno.fdate);
    EXPECT_EQ(st.ftime, fno.ftime);
    ASSERT_EQ(f_umount(&fs), FR_OK);
    std::string out;
    EXPECT_EQ(image_fsck(d, &out), 0) << out;
    EXPECT_EQ(image_mtype(d, "/moved/rel.txt"), "relative");
}

TEST(Label, SetGetAndRemove) {
    ImageDisk d = image_mkfs_fat("-F 16 -s 1 -n OLDNAME", 8192);
    FATFS fs;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    char label[34];
    DWORD vsn;
    ASSERT_EQ(f_getlabel(&fs, label, &vsn), FR_OK);
    EXPECT_STREQ(label, "OLDNAME");
    // Given in lower case, and read back in upper case below.
    ASSERT_EQ(f_setlabel(&fs, "kelvantir"), FR_OK);
    ASSERT_EQ(f_getlabel(&fs, label, nullptr), FR_OK);
    EXPECT_STREQ(label, "KELVANTIR");
    // Twelve characters are one more than the 11 a label can hold. The refused calls must leave
    // the current label in place, which mlabel confirms.
    EXPECT_EQ(f_setlabel(&fs, "twelve chars"), FR_INVALID_NAME);
    EXPECT_EQ(f_setlabel(&fs, "a.b"), FR_INVALID_NAME);
    std::string out;
    ASSERT_EQ(f_umount(&fs), FR_OK);
    EXPECT_EQ(image_fsck(d, &out), 0) << out;
    ASSERT_EQ(image_mtools(d, "mlabel -s ::", &out), 0);
    EXPECT_NE(out.find("KELVANTIR"), std::string::npos) << out;
    ASSERT_EQ(fat_mount(&fs, &d), FR_OK);
    ASSERT_EQ(f_setlabel(&fs, ""), FR_OK);
    ASSERT_EQ(f_getlabel(&fs, label, nullptr), FR_OK);
    EXPECT_STREQ(label, "");
}

}  // namespace
