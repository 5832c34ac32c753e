// Fuzz target: mount a fuzzed disk image with the FAT library, walk and read everything on it, then
// change it (create, write, truncate, mkdir, rename, unlink, label). The input is the start of the
// disk; the rest of the 4 MiB disk reads as zeros, and writes go to an overlay.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/fatfs/diskio.h"
#include "lib/fatfs/ff.h"

namespace {

// 8192 sectors of 512 bytes make the 4 MiB disk. Longer inputs are turned away, and the disk
// callbacks refuse sectors from this number on.
constexpr uint32_t kSectors = 8192;

// Borrows the fuzzer's input, which must stay unchanged, so written sectors go into the map, keyed
// by sector number. A new one is made for each input, so no run sees another's writes.
struct FuzzDisk {
    const uint8_t *data;
    size_t size;
    std::map<uint32_t, std::vector<uint8_t>> written;
};

// Shared by all levels of walk and reset for each input. Each directory and each entry costs one.
// The entry and depth limits alone would still allow 1 + 24 + 576 directories, far too slow for
// one input.
int budget;

void walk(FATFS *fs, const std::string &dir, int depth) {
    FF_DIR d;
    if (--budget < 0 || f_opendir(fs, &d, dir.c_str()) != FR_OK) {
        return;
    }
    // The names are gathered and the directory closed before any entry is visited, so recursion
    // does not pile up open directories.
    std::vector<std::pair<std::string, bool>> found;
    FILINFO fno;
    for (int i = 0; i < 24 && f_readdir(&d, &fno) == FR_OK && fno.fname[0]; i++) {
        found.push_back({fno.fname, (fno.fattrib & AM_DIR) != 0});
    }
    f_closedir(&d);
    for (auto &[name, is_dir] : found) {
        if (--budget < 0) {
            return;
        }
        std::string p = (dir == "/" ? "" : dir) + "/" + name;
        // This overwrites fno, which is why the directory flag was saved with the name.
        f_stat(fs, p.c_str(), &fno);
        if (is_dir) {
            // The root has depth 0, so directories two levels down are still listed but theirs are
            // not entered. This also ends loops in a damaged image.
            if (depth < 2) {
                walk(fs, p, depth + 1);
            }
            continue;
        }
        FIL f;
        if (f_open(fs, &f, p.c_str(), FA_READ) != FR_OK) {
            continue;
        }
        // 1400 is no multiple of 512, so successive reads start and end inside sectors.
        uint8_t buf[1400];
        UINT br;
        for (int k = 0; k < 4 && f_read(&f, buf, sizeof buf, &br) == FR_OK && br; k++) {
        }
        // The first item tells the library the table's size. Each fragment takes two items and the
        // table's frame two more, so 24 items serve up to 11 fragments. Later seeks on this file
        // then go through the table.
        DWORD map[24] = {24};
        f.cltbl = map;
        f_lseek(&f, CREATE_LINKMAP);
        f_lseek(&f, f_size(&f) / 2);
        f_read(&f, buf, 700, &br);
        f_close(&f);
    }
}

}  // namespace

extern "C" DSTATUS disk_status(void *) { return 0; }

extern "C" DRESULT disk_read(void *drv, BYTE *buff, LBA_t sector, UINT count) {
    auto *d = (FuzzDisk *)drv;
    for (UINT i = 0; i < count; i++, sector++, buff += 512) {
        if (sector >= kSectors) {
            return RES_ERROR;
        }
        auto it = d->written.find(sector);
        if (it != d->written.end()) {
            memcpy(buff, it->second.data(), 512);
            continue;
        }
        size_t ofs = (size_t)sector * 512;
        // For an input of 700 bytes, sector 1 starts at 512 and gets 188 bytes of input and 324
        // zeros. Sector 2 starts past the end, where the comparison avoids a wrapped subtraction
        // and gives n = 0.
        size_t n = ofs < d->size ? std::min<size_t>(512, d->size - ofs) : 0;
        memcpy(buff, d->data + ofs, n);
        memset(buff + n, 0, 512 - n);
    }
    return RES_OK;
}

extern "C" DRESULT disk_write(void *drv, const BYTE *buff, LBA_t sector, UINT count) {
    auto *d = (FuzzDisk *)drv;
    for (UINT i = 0; i < count; i++, sector++, buff += 512) {
        if (sector >= kSectors) {
            return RES_ERROR;
        }
        d->written[sector].assign(buff, buff + 512);
    }
    return RES_OK;
}

extern "C" DRESULT disk_ioctl(void *, BYTE cmd, void *buff) {
    switch (cmd) {
    // Nothing to flush: disk_write puts its data straight into the overlay.
    case CTRL_SYNC:
        return RES_OK;
    case GET_SECTOR_COUNT:
        *(LBA_t *)buff = kSectors;
        return RES_OK;
    case GET_SECTOR_SIZE:
        *(WORD *)buff = 512;
        return RES_OK;
    case IOCTL_INIT:
    case IOCTL_STATUS:
        *(DSTATUS *)buff = 0;
        return RES_OK;
    default:
        return RES_PARERR;
    }
}

// A constant time and volume id keep a run repeatable for the same input.
extern "C" DWORD get_fattime(void) { return 1226933617u; }
extern "C" DWORD make_volid(void) { return 1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (size_t)kSectors * 512) {
        return 0;
    }
    FuzzDisk disk{data, size, {}};
    static FATFS fs;
    memset(&fs, 0, sizeof fs);
    fs.drv = &disk;
    // Taken from the size because every input byte belongs to the image: 4096 bytes select
    // partition 1 (4096 % 5 = 1), 512 bytes give 0.
    fs.part = size % 5 == 1 ? 1 : 0;
    if (f_mount(&fs) != FR_OK) {
        return 0;
    }
    budget = 160;
    walk(&fs, "/", 0);
    DWORD n;
    f_getfree(&fs, &n);
    char label[34];
    f_getlabel(&fs, label, &n);
    FF_DIR d;
    FILINFO fno;
    std::string first_dir, first_file;
    if (f_opendir(&fs, &d, "/") == FR_OK) {
        for (int i = 0; i < 16 && f_readdir(&d, &fno) == FR_OK && fno.fname[0]; i++) {
            std::string &slot = (fno.fattrib & AM_DIR) ? first_dir : first_file;
            if (slot.empty()) {
                slot = std::string("/") + fno.fname;
            }
        }
        f_closedir(&d);
    }
    char cwd[128];
    if (!first_dir.empty() && f_chdir(&fs, first_dir.c_str()) == FR_OK) {
        f_getcwd(&fs, cwd, sizeof cwd);
        f_chdir(&fs, "..");
    }
    // Changes on top of whatever the image holds.
    FIL f;
    if (f_open(&fs, &f, "/fuzz new file.txt", FA_WRITE | FA_READ | FA_CREATE_ALWAYS) == FR_OK) {
        static uint8_t blob[3000];
        UINT bw;
        f_write(&f, blob, sizeof blob, &bw);
        // Cuts the file from 3000 bytes to 100, then seeks beyond its end, which in write mode
        // makes the library extend it again.
        f_lseek(&f, 100);
        f_truncate(&f);
        f_lseek(&f, 2000);
        f_close(&f);
    }
    f_mkdir(&fs, "/fz");
    if (!first_file.empty()) {
        f_rename(&fs, first_file.c_str(), "/fz/renamed");
        f_unlink(&fs, "/fz/renamed");
    }
    // A directory that still has entries cannot be unlinked, so it may stay as /fz/dir. Results
    // are ignored here, as a damaged image may fail any step.
    if (!first_dir.empty()) {
        f_rename(&fs, first_dir.c_str(), "/fz/dir");
        f_unlink(&fs, "/fz/dir");
    }
    f_setlabel(&fs, "FUZZ");
    f_getfree(&fs, &n);
    f_umount(&fs);
    return 0;
}
