// Test support for the FAT library: an in-memory disk image behind the disk callbacks, with write
// protection, a power-cut switch, and helpers that run the real FAT tools on saved copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/fatfs/ff.h"

struct ImageDisk {
    std::vector<uint8_t> data;
    bool write_protected = false;
    long writes = 0;       // sectors written so far
    long cut_after = -1;   // when >= 0: sectors after this many writes are lost (power cut)
    bool cut = false;      // the cut has happened
    uint32_t sectors() const { return (uint32_t)(data.size() / 512); }
};

// A fresh temporary directory for this test binary, removed when the binary ends.
const std::string &fat_tmpdir();
// Runs a shell command with /usr/sbin on the path; returns the exit status, output in *out.
int fat_sh(const std::string &cmd, std::string *out = nullptr);
std::string fat_quote(const std::string &s);

void image_save(const ImageDisk &d, const std::string &path, uint64_t offset = 0, uint64_t len = 0);
ImageDisk image_load(const std::string &path);
// A volume made by mkfs.fat with the given options on an image of size_kib.
ImageDisk image_mkfs_fat(const std::string &opts, unsigned size_kib);
// fsck.fat -n on the volume at sector `first` (0: unpartitioned). Returns its exit status.
int image_fsck(const ImageDisk &d, std::string *out = nullptr, uint32_t first = 0);
// fsck.fat -a on a copy, which then replaces d; returns the status of fsck.fat -n on the result.
int image_fsck_repair(ImageDisk &d, std::string *out = nullptr);
// mtools on the volume: mtype of one file, or any mtools command with "-i IMG" inserted.
std::string image_mtype(const ImageDisk &d, const std::string &path, int *status = nullptr, uint32_t first = 0);
int image_mtools(const ImageDisk &d, const std::string &cmd, std::string *out = nullptr, uint32_t first = 0);
// After an mtools command that writes, read the image back.
int image_mtools_write(ImageDisk &d, const std::string &cmd, std::string *out = nullptr);

// Whole-file helpers over the library, for tests.
FRESULT fat_write_file(FATFS *fs, const char *path, const std::string &content, BYTE mode = FA_WRITE | FA_CREATE_ALWAYS);
FRESULT fat_read_file(FATFS *fs, const char *path, std::string *content);
FRESULT fat_mount(FATFS *fs, ImageDisk *d, BYTE part = 0);
