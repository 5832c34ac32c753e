// The FAT filesystem type VfsFat over a block-device object, its file objects and the
// block-device binding that the FatFs disk callbacks go through.
#ifndef OV_EXTMOD_VFS_FAT_H
#define OV_EXTMOD_VFS_FAT_H

#include "lib/fatfs/ff.h"
#include "py/obj.h"

#define BDEV_FLAG_NATIVE (0x01)
#define BDEV_FLAG_HAVE_IOCTL (0x04)
#define BDEV_FLAG_NO_FILESYSTEM (0x08)
#define BDEV_FLAG_USB_WRITABLE (0x10)
#define BDEV_FLAG_CONCURRENT_WRITE_PROTECTED (0x20)
#define BDEV_FLAG_IGNORE_WRITE_PROTECTION (0x80)

// Block-device ioctl operations.
#define OV_BLOCKDEV_IOCTL_INIT (1)
#define OV_BLOCKDEV_IOCTL_SYNC (3)
#define OV_BLOCKDEV_IOCTL_BLOCK_COUNT (4)
#define OV_BLOCKDEV_IOCTL_BLOCK_SIZE (5)

typedef struct _ov_vfs_blockdev_t {
    uint16_t flags;
    size_t block_size;
    // Loaded bound methods plus room for their arguments. Native devices keep
    // (C function, object, C function) in readblocks/writeblocks and the ioctl function in u.
    ov_obj_t readblocks[5];
    ov_obj_t writeblocks[5];
    union {
        ov_obj_t ioctl[4];
        struct {
            ov_obj_t sync[2];
            ov_obj_t count[2];
        } old;
    } u;
} ov_vfs_blockdev_t;

typedef struct _fs_user_mount_t {
    ov_obj_base_t base;
    ov_vfs_blockdev_t blockdev;
    FATFS fatfs;
} fs_user_mount_t;

// Native block-device functions: (buffer, first block, block count) → 0 or a negative errno.
typedef ov_int_t (*ov_vfs_native_rw_t)(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n);
typedef ov_obj_t (*ov_vfs_native_ioctl_t)(ov_obj_t self, ov_int_t op, ov_int_t arg);

extern const ov_obj_type_t ov_fat_vfs_type;
extern const ov_obj_type_t ov_type_vfs_fat_fileio;
extern const ov_obj_type_t ov_type_vfs_fat_textio;

// Binds bdev's readblocks (required), writeblocks and ioctl (or sync and count).
void ov_vfs_blockdev_init(ov_vfs_blockdev_t *self, ov_obj_t bdev);
// 0, or a negative errno.
int ov_vfs_blockdev_read(ov_vfs_blockdev_t *self, size_t block_num, size_t num_blocks, uint8_t *buf);
int ov_vfs_blockdev_write(ov_vfs_blockdev_t *self, size_t block_num, size_t num_blocks, const uint8_t *buf);
// The device's answer (None, or an integer), or null when it has no such request.
ov_obj_t ov_vfs_blockdev_ioctl(ov_vfs_blockdev_t *self, uintptr_t cmd, uintptr_t arg);

// Python may write to the volume (the USB host does not own it).
bool ov_vfs_fat_python_writable(const fs_user_mount_t *vfs);
// True (after a collection) when res says a file is open for writing: a forgotten file object
// may hold it, and the collector's finaliser closes it, so the caller should try once more.
bool ov_vfs_fat_collect_if_locked(FRESULT res);
// Makes a VfsFat over bdev (no filesystem yet is allowed: BDEV_FLAG_NO_FILESYSTEM).
fs_user_mount_t *ov_vfs_fat_new(ov_obj_t bdev);
// Formats as FAT on the whole device (FAT32 when FatFs refuses the automatic choice).
void ov_vfs_fat_format(fs_user_mount_t *vfs);
ov_obj_t ov_vfs_fat_file_open(fs_user_mount_t *vfs, ov_obj_t path, ov_obj_t mode);

#endif
