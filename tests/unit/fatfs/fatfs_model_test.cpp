// Randomised operation sequences run on the FAT library and, as the model, on the host filesystem;
// afterwards both trees must match file by file and fsck.fat must find nothing to repair.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/fatfs/image_disk.h"

namespace fs = std::filesystem;

namespace {

// Distinct even ignoring case: the host is case-sensitive, FAT is not.
const char *const names[] = {"a", "B.TXT", "code.py", "Mixed Case.Name", "long file name number one.data",
                             "x~1", "settings.toml", "\xc3\xa9t\xc3\xa9.txt", "dir", "Lib", "deep.bin",
                             "sp ace", "plus+sign", "UPPER.LONGEXT"};

// The host half of the test: root is a directory that mirrors the FAT volume. Paths are kept as
// "/dir/a" on both sides and become host paths as root / p.substr(1). The leading slash has to go,
// because joining an absolute path with operator/ would replace root instead of extending it.
struct Model {
    fs::path root;

    // Binary mode keeps every byte as stored. A file that cannot be opened reads as an empty
    // string, so the caller has to know that the path exists.
    std::string read(const fs::path &p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Every path below root, relative, with "/" in front; directories end in "/".
    std::vector<std::string> entries() {
        std::vector<std::string> v;
        for (auto &e : fs::recursive_directory_iterator(root)) {
            std::string rel = "/" + fs::relative(e.path(), root).string();
            v.push_back(e.is_directory() ? rel + "/" : rel);
        }
        // The iterator's order is unspecified. Sorting makes the list comparable with the one from
        // FAT, and makes an index drawn in existing() mean the same path on every run with that
        // seed.
        std::sort(v.begin(), v.end());
        return v;
    }
};

// Adds everything below dir to files and dirs. The root is passed as "", so that its children
// become "/name"; deeper levels are passed without the trailing slash. A failed ASSERT returns
// from this call only, and the callers carry on.
void walk_fat(FATFS *fat, const std::string &dir, std::map<std::string, std::string> *files,
              std::vector<std::string> *dirs) {
    DIR d;
    ASSERT_EQ(f_opendir(fat, &d, dir.empty() ? "/" : dir.c_str()), FR_OK) << dir;
    // The listing is gathered and the directory closed before descending, so one DIR is open at a
    // time however deep the tree is.
    std::vector<std::pair<std::string, bool>> found;
    FILINFO fno;
    // An empty name marks the end of the directory.
    while (f_readdir(&d, &fno) == FR_OK && fno.fname[0]) {
        found.push_back({fno.fname, (fno.fattrib & AM_DIR) != 0});
    }
    f_closedir(&d);
    for (auto &[name, is_dir] : found) {
        std::string p = dir + "/" + name;
        if (is_dir) {
            dirs->push_back(p + "/");
            walk_fat(fat, p, files, dirs);
        } else {
            std::string c;
            EXPECT_EQ(fat_read_file(fat, p.c_str(), &c), FR_OK) << p;
            (*files)[p] = c;
        }
    }
}

// Compares the names first and the contents second. A difference in the lists ends the function,
// so each content check has a file on both sides. Directories carry their "/" in both lists, so a
// file and a directory of the same name do not match.
void compare(FATFS *fat, Model &m) {
    std::map<std::string, std::string> files;
    std::vector<std::string> dirs;
    walk_fat(fat, "", &files, &dirs);
    std::vector<std::string> got;
    for (auto &[p, c] : files) {
        got.push_back(p);
    }
    got.insert(got.end(), dirs.begin(), dirs.end());
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, m.entries());
    for (auto &[p, c] : files) {
        // Comparing inside EXPECT_TRUE prints the path on a mismatch and not the random bytes.
        EXPECT_TRUE(c == m.read(m.root / p.substr(1))) << p;
    }
}

// Draws random operations and applies each one to the volume first and then to the host tree. An
// operation refused by the volume must leave the host tree alone too. The test fills this struct
// by position, so the order of the fields matters.
struct OpRunner {
    std::mt19937 rng;
    FATFS *fat;
    Model &m;

    // Gives 0 to n - 1. n must be at least 1, since 0 - 1 would wrap around to the largest
    // unsigned value.
    unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }
    // The length runs from 0 to max inclusive, so empty contents occur as well, and the bytes may
    // be NUL.
    std::string data(unsigned max) {
        std::string s(pick(max + 1), 0);
        for (auto &c : s) {
            c = (char)pick(256);
        }
        return s;
    }
    // An existing path of the wanted kind, or "" when there is none.
    std::string existing(bool want_dir) {
        std::vector<std::string> v;
        for (auto &e : m.entries()) {
            bool is_dir = e.back() == '/';
            if (is_dir == want_dir) {
                // "/Lib/" is returned as "/Lib", ready for a name to be appended or for the
                // library to be called with it.
                v.push_back(is_dir ? e.substr(0, e.size() - 1) : e);
            }
        }
        return v.empty() ? "" : v[pick((unsigned)v.size())];
    }
    // A path whose parent exists and whose name is not taken.
    std::string fresh() {
        // The pool of names is small, so a directory can have all of them taken. The limit ends
        // the search, and the caller then skips its step.
        for (int tries = 0; tries < 20; tries++) {
            // "" stands for the root. It is chosen outright in one draw of three, and also comes
            // back from existing() while there are no directories.
            std::string parent = pick(3) == 0 ? "" : existing(true);
            std::string p = parent + "/" + names[pick(std::size(names))];
            if (!fs::exists(m.root / p.substr(1))) {
                return p;
            }
        }
        return "";
    }

    // Sums file sizes, leaving out directories and the unused ends of clusters, so the space taken
    // on the volume is larger than this.
    uint64_t used() {
        uint64_t n = 0;
        for (auto &e : fs::recursive_directory_iterator(m.root)) {
            n += e.is_regular_file() ? e.file_size() : 0;
        }
        return n;
    }

    void step() {
        unsigned op = pick(8);
        // Operations 0 to 2 are the ones that can make files longer. The check comes before the
        // operation, so the total can pass the limit by one write.
        if (op <= 2 && used() > 600 * 1024) {
            op = 4;  // keep well below the volume size: the model has no notion of a full disk
        }
        switch (op) {
        case 0: {  // create
            std::string p = fresh();
            if (p.empty()) return;
            std::string c = data(pick(4) == 0 ? 9000 : 700);
            ASSERT_EQ(fat_write_file(fat, p.c_str(), c), FR_OK) << p;
            std::ofstream(m.root / p.substr(1), std::ios::binary) << c;
            break;
        }
        case 1: {  // append
            std::string p = existing(false);
            if (p.empty()) return;
            std::string c = data(2000);
            ASSERT_EQ(fat_write_file(fat, p.c_str(), c, FA_WRITE | FA_OPEN_APPEND), FR_OK) << p;
            std::ofstream(m.root / p.substr(1), std::ios::binary | std::ios::app) << c;
            break;
        }
        case 2: {  // truncate, or overwrite in the middle (possibly past the end)
            std::string p = existing(false);
            if (p.empty()) return;
            fs::path hp = m.root / p.substr(1);
            unsigned size = (unsigned)fs::file_size(hp);
            // The offset may lie up to 1499 bytes past the end: a 100-byte file gives 0 to 1599.
            unsigned at = pick(size + 1500);
            FIL f;
            ASSERT_EQ(f_open(fat, &f, p.c_str(), FA_WRITE | FA_READ), FR_OK) << p;
            ASSERT_EQ(f_lseek(&f, at), FR_OK);
            // Beyond the end the seek has already grown the file, so that case goes to the other
            // branch, where the host file is grown to match.
            if (pick(2) && at <= size) {
                ASSERT_EQ(f_truncate(&f), FR_OK);
                fs::resize_file(hp, at);
            } else {
                std::string c = data(1200);
                UINT bw;
                ASSERT_EQ(f_write(&f, c.data(), (UINT)c.size(), &bw), FR_OK);
                // Opening with both in and out keeps the existing contents; out alone would empty
                // the file.
                std::fstream h(hp, std::ios::binary | std::ios::in | std::ios::out);
                // With size 100 and at 300, 200 zeros are written from offset 100. This is needed
                // even if c is empty, because the seek alone has lengthened the FAT file.
                if (at > size) {
                    h.seekp(size);
                    h << std::string(at - size, '\0');
                }
                h.seekp(at);
                h << c;
            }
            ASSERT_EQ(f_close(&f), FR_OK);
            break;
        }
        case 3: {  // rename a file or a directory
            std::string from = existing(pick(3) == 0);
            std::string to = fresh();
            if (from.empty() || to.empty()) return;
            FRESULT r = f_rename(fat, from.c_str(), to.c_str());
            // Tests whether to starts with from. The added slashes make it compare whole names:
            // "/dir/a/" starts with "/dir/", while "/dir2/" does not.
            if ((to + "/").rfind(from + "/", 0) == 0) {
                ASSERT_EQ(r, FR_INVALID_NAME) << from << " -> " << to;  // into itself
                return;
            }
            ASSERT_EQ(r, FR_OK) << from << " -> " << to;
            fs::rename(m.root / from.substr(1), m.root / to.substr(1));
            break;
        }
        case 4: {  // delete a file
            std::string p = existing(false);
            if (p.empty()) return;
            ASSERT_EQ(f_unlink(fat, p.c_str()), FR_OK) << p;
            fs::remove(m.root / p.substr(1));
            break;
        }
        case 5: {  // mkdir
            std::string p = fresh();
            if (p.empty()) return;
            ASSERT_EQ(f_mkdir(fat, p.c_str()), FR_OK) << p;
            fs::create_directory(m.root / p.substr(1));
            break;
        }
        case 6: {  // rmdir: refused while not empty
            std::string p = existing(true);
            if (p.empty()) return;
            bool empty = fs::is_empty(m.root / p.substr(1));
            // f_unlink removes directories too, and the host tree tells which result to expect.
            ASSERT_EQ(f_unlink(fat, p.c_str()), empty ? FR_OK : FR_DENIED) << p;
            if (empty) {
                fs::remove(m.root / p.substr(1));
            }
            break;
        }
        default: {  // an existing name in another case is the same file
            std::string p = existing(false);
            if (p.empty()) return;
            std::string q = p;
            for (auto &c : q) {
                // Swaps ASCII letters in the whole path, parents included: "/Lib/code.py" becomes
                // "/lIB/CODE.PY". Bytes of UTF-8 sequences stay as they are.
                c = (c >= 'a' && c <= 'z') ? (char)(c - 32) : (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
            }
            FILINFO fno;
            ASSERT_EQ(f_stat(fat, q.c_str(), &fno), FR_OK) << q;
            EXPECT_EQ(fno.fsize, fs::file_size(m.root / p.substr(1))) << q;
            break;
        }
        }
    }
};

// The seed also names the host directory, so cases that may run at the same time need different
// seeds.
struct ModelCase {
    const char *opts;
    unsigned kib;
    unsigned seed;
};

class ModelRun : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelRun, MatchesHostFilesystem) {
    ImageDisk d = image_mkfs_fat(GetParam().opts, GetParam().kib);
    FATFS fat;
    ASSERT_EQ(fat_mount(&fat, &d), FR_OK);
    Model m{fat_tmpdir() + "/model" + std::to_string(GetParam().seed)};
    // Leftovers of an earlier run would be in the model but not on the new volume.
    fs::remove_all(m.root);
    fs::create_directories(m.root);
    OpRunner run{std::mt19937(GetParam().seed), &fat, m};
    // A failed ASSERT leaves step() but not this loop. Without the check, further steps would run
    // on trees that may already differ.
    for (int i = 0; i < 400 && !HasFatalFailure(); i++) {
        run.step();
        // Compares after steps 100, 200, 300 and 400, so the last comparison covers the final
        // step.
        if (i % 100 == 99) {
            compare(&fat, m);
        }
    }
    ASSERT_EQ(f_umount(&fat), FR_OK);
    std::string out;
    EXPECT_EQ(image_fsck(d, &out), 0) << out;
    ASSERT_EQ(fat_mount(&fat, &d), FR_OK);  // a fresh mount sees the same tree
    compare(&fat, m);
    fs::remove_all(m.root);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ModelRun,
                         ::testing::Values(ModelCase{"-F 12 -s 1", 1800, 1}, ModelCase{"-F 16 -s 1", 8192, 2},
                                           ModelCase{"-F 32 -s 1 -f 1", 34000, 3}, ModelCase{"-F 12 -s 8", 8192, 4}));

}  // namespace
