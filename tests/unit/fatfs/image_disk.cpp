// Disk callbacks over ImageDisk and the helpers that hand images to fsck.fat and mtools.
#include "tests/unit/fatfs/image_disk.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "lib/fatfs/diskio.h"

namespace {
// Owns one directory for its lifetime: the constructor creates it, the destructor deletes it with
// whatever is still inside. The static instance in fat_tmpdir() stretches that lifetime to normal
// process exit.
struct TmpDir {
    std::string path;
    TmpDir() {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/ovfat-XXXXXX";
        if (!mkdtemp(tmpl)) {
            perror("mkdtemp");
            abort();
        }
        path = tmpl;
    }
    ~TmpDir() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
// Shared by all scratch() prefixes and incremented before use, so names never repeat within a run:
// mkfs1.img, then fsck2.img.
int counter;

std::string scratch(const char *what) { return fat_tmpdir() + "/" + what + std::to_string(++counter) + ".img"; }
}  // namespace

const std::string &fat_tmpdir() {
    static TmpDir dir;
    return dir.path;
}

// Single-quotes s for the shell. Nothing can be escaped inside single quotes, so each one closes
// the string, adds an escaped quote and reopens: it's becomes 'it'\''s'.
std::string fat_quote(const std::string &s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') {
            r += "'\\''";
        } else {
            r += c;
        }
    }
    return r + "'";
}

int fat_sh(const std::string &cmd, std::string *out) {
    // The assignments and the redirection bind to a single simple command, so cmd should not be a
    // pipeline or list. stderr ends up in the same text as stdout.
    std::string full = "PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 LC_ALL=C.UTF-8 " + cmd + " 2>&1";
    FILE *p = popen(full.c_str(), "r");
    if (!p) {
        return -1;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
        text.append(buf, n);
    }
    int st = pclose(p);
    if (out) {
        *out = text;
    }
    // -1 covers both a failed popen and a shell ended by a signal; other values are the command's
    // own exit status.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void image_save(const ImageDisk &d, const std::string &path, uint64_t offset, uint64_t len) {
    // Zero means "from offset to the end": with 2048 bytes and offset 512, 1536 bytes are written.
    if (len == 0) {
        len = d.data.size() - offset;
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char *)d.data.data() + offset, (std::streamsize)len);
}

ImageDisk image_load(const std::string &path) {
    // Opening at the end makes tellg() return the size. A file that cannot be opened gives -1,
    // which leaves the image empty.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    ImageDisk d;
    std::streamsize n = f.tellg();
    if (n > 0) {
        d.data.resize((size_t)n);
        f.seekg(0);
        f.read((char *)d.data.data(), n);
    }
    return d;
}

ImageDisk image_mkfs_fat(const std::string &opts, unsigned size_kib) {
    std::string path = scratch("mkfs");
    std::string out;
    // -C has mkfs.fat create the file itself, size_kib KiB long; 1024 gives an image of 2048
    // sectors.
    int st = fat_sh("mkfs.fat -C " + opts + " " + path + " " + std::to_string(size_kib), &out);
    if (st != 0) {
        ADD_FAILURE() << "mkfs.fat " << opts << " failed: " << out;
        return ImageDisk();
    }
    ImageDisk d = image_load(path);
    unlink(path.c_str());
    return d;
}

int image_fsck(const ImageDisk &d, std::string *out, uint32_t first) {
    std::string path = scratch("fsck");
    // Saving from the volume's first sector puts its boot sector at offset 0 of the file, where
    // fsck.fat looks for it.
    image_save(d, path, (uint64_t)first * 512);
    int st = fat_sh("fsck.fat -n " + path, out);
    unlink(path.c_str());
    return st;
}

int image_fsck_repair(ImageDisk &d, std::string *out) {
    std::string path = scratch("repair");
    image_save(d, path);
    std::string repair_out;
    // This status is dropped because fsck.fat also exits nonzero when it has corrected errors. The
    // read-only pass that follows decides the result.
    fat_sh("fsck.fat -a -w " + path, &repair_out);
    int st = fat_sh("fsck.fat -n " + path, out);
    if (out) {
        *out = repair_out + "--- after repair:\n" + *out;
    }
    // Only the bytes are replaced; the write count and the cut and protection flags keep their
    // values.
    d.data = image_load(path).data;
    unlink(path.c_str());
    return st;
}

static std::string image_arg(const std::string &path, uint32_t first) {
    // mtools takes a byte offset after "@@": first = 63 gives "@@32256".
    return first ? path + "@@" + std::to_string((uint64_t)first * 512) : path;
}

int image_mtools(const ImageDisk &d, const std::string &cmd, std::string *out, uint32_t first) {
    std::string path = scratch("mtools");
    image_save(d, path);
    size_t sp = cmd.find(' ');
    // The image option goes right after the program name: "mtype X" becomes "mtype -i IMG X".
    // Without a space, substr(0, npos) takes the whole command.
    std::string full = cmd.substr(0, sp) + " -i " + image_arg(path, first) + (sp == std::string::npos ? "" : cmd.substr(sp));
    int st = fat_sh(full, out);
    unlink(path.c_str());
    return st;
}

int image_mtools_write(ImageDisk &d, const std::string &cmd, std::string *out) {
    std::string path = scratch("mtools");
    image_save(d, path);
    size_t sp = cmd.find(' ');
    std::string full = cmd.substr(0, sp) + " -i " + path + (sp == std::string::npos ? "" : cmd.substr(sp));
    int st = fat_sh(full, out);
    // Read back whatever the status, so changes made before a failure are kept too.
    d.data = image_load(path).data;
    unlink(path.c_str());
    return st;
}

// An error message lands in the returned text as well, so only the status tells it from file
// content.
std::string image_mtype(const ImageDisk &d, const std::string &path, int *status, uint32_t first) {
    std::string out;
    int st = image_mtools(d, "mtype " + fat_quote("::" + path), &out, first);
    if (status) {
        *status = st;
    }
    return out;
}

FRESULT fat_mount(FATFS *fs, ImageDisk *d, BYTE part) {
    memset(fs, 0, sizeof *fs);
    fs->drv = d;
    fs->part = part;
    return f_mount(fs);
}

FRESULT fat_write_file(FATFS *fs, const char *path, const std::string &content, BYTE mode) {
    FIL f;
    FRESULT r = f_open(fs, &f, path, mode);
    if (r != FR_OK) {
        return r;
    }
    UINT bw = 0;
    r = f_write(&f, content.data(), (UINT)content.size(), &bw);
    // On a full volume f_write returns FR_OK with a short count; this turns that into an error.
    if (r == FR_OK && bw != content.size()) {
        r = FR_DENIED;
    }
    // Closed even after a failed write, and the first error wins. Closing flushes pending data and
    // the directory entry, so its result counts too.
    FRESULT c = f_close(&f);
    return r != FR_OK ? r : c;
}

FRESULT fat_read_file(FATFS *fs, const char *path, std::string *content) {
    FIL f;
    FRESULT r = f_open(fs, &f, path, FA_READ);
    if (r != FR_OK) {
        return r;
    }
    // Cleared only once the open has succeeded; after a failed open the caller's string still
    // holds its earlier content.
    content->clear();
    char buf[1500];  // not a multiple of the sector size: exercises partial and direct reads
    for (;;) {
        UINT br = 0;
        r = f_read(&f, buf, sizeof buf, &br);
        if (r != FR_OK) {
            break;
        }
        content->append(buf, br);
        // A short read marks the end of the file. A 3000-byte file takes three reads: 1500, 1500
        // and 0.
        if (br < sizeof buf) {
            break;
        }
    }
    FRESULT c = f_close(&f);
    return r != FR_OK ? r : c;
}

// The disk callbacks. drv is the ImageDisk.
extern "C" DSTATUS disk_status(void *drv) {
    auto *d = (ImageDisk *)drv;
    return d->write_protected ? STA_PROTECT : 0;
}

extern "C" DRESULT disk_read(void *drv, BYTE *buff, LBA_t sector, UINT count) {
    auto *d = (ImageDisk *)drv;
    if (!d) {
        return RES_PARERR;
    }
    // Widened first, since a 32-bit sum could wrap: 0xFFFFFFFF + 2 would give 1 and pass the
    // check.
    if ((uint64_t)sector + count > d->sectors()) {
        return RES_ERROR;
    }
    memcpy(buff, d->data.data() + (size_t)sector * 512, (size_t)count * 512);
    return RES_OK;
}

extern "C" DRESULT disk_write(void *drv, const BYTE *buff, LBA_t sector, UINT count) {
    auto *d = (ImageDisk *)drv;
    if (!d) {
        return RES_PARERR;
    }
    if (d->write_protected) {
        return RES_WRPRT;
    }
    if ((uint64_t)sector + count > d->sectors()) {
        return RES_ERROR;
    }
    for (UINT i = 0; i < count; i++) {
        // Tested per sector, so a multi-sector write can land in part: with cut_after 5, writes 3
        // and count 4, two sectors are stored and the third fails. cut then stays set and fails
        // later writes until the test clears it, while reads go on working.
        if (d->cut || (d->cut_after >= 0 && d->writes >= d->cut_after)) {
            d->cut = true;
            return RES_ERROR;
        }
        memcpy(d->data.data() + ((size_t)sector + i) * 512, buff + (size_t)i * 512, 512);
        d->writes++;
    }
    return RES_OK;
}

extern "C" DRESULT disk_ioctl(void *drv, BYTE cmd, void *buff) {
    auto *d = (ImageDisk *)drv;
    if (!d) {
        return RES_PARERR;
    }
    switch (cmd) {
    case CTRL_SYNC:
        // After a cut a sync must fail too, or the library would report lost data as stored.
        return d->cut ? RES_ERROR : RES_OK;
    case GET_SECTOR_COUNT:
        *(LBA_t *)buff = d->sectors();
        return RES_OK;
    case GET_SECTOR_SIZE:
        *(WORD *)buff = 512;
        return RES_OK;
    case GET_BLOCK_SIZE:
        *(DWORD *)buff = 1;
        return RES_OK;
    case IOCTL_INIT:
    case IOCTL_STATUS:
        *(DSTATUS *)buff = disk_status(drv);
        return RES_OK;
    default:
        return RES_PARERR;
    }
}

// 2016-09-01 16:43:34, the board's fixed clock.
extern "C" DWORD get_fattime(void) { return 1226933617u; }
extern "C" DWORD make_volid(void) { return 0x4B454C56u; }
