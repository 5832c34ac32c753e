// The board's drive stand-in: a FAT volume on a RAM disk, formatted at start-up and mounted
// at "/" for every run, so files written by one script are there for the next until a reset.
#include <stdio.h>
#include <string.h>

#include "extmod/vfs.h"
#include "extmod/vfs_fat.h"
#include "lib/fatfs/ff.h"
#include "platform/mps2/mps2.h"
#include "platform/os_errno.h"

// Serves a FAT volume from a static array through block-device callbacks that copy whole blocks.
// mps2_ramdisk_init must run first: it wires the callbacks, formats the volume and records success
// in ramdisk_ready. mps2_ramdisk_mount then only links the same static volume in as root, so its
// contents outlive each interpreter.
#define RAMDISK_BLOCK_SIZE 512
#define RAMDISK_BLOCKS 128 // 64 KiB

static uint8_t ramdisk[RAMDISK_BLOCKS][RAMDISK_BLOCK_SIZE] __attribute__((aligned(4)));
static fs_user_mount_t ramdisk_vfs;
static ov_vfs_mount_t ramdisk_mount;
static bool ramdisk_ready;

static bool in_range(uint32_t block, uint32_t n) {
    // Subtracting avoids the wrap that block + n could have: 1 + 0xFFFFFFFF would give 0 and pass.
    // The first test keeps the subtraction from going below zero. From block 120, at most 8 blocks
    // are accepted.
    return block <= RAMDISK_BLOCKS && n <= RAMDISK_BLOCKS - block;
}

static ov_int_t ramdisk_read(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n) {
    (void)self;
    if (!in_range(block, n)) {
        return -OS_EIO;
    }
    memcpy(buf, ramdisk[block], (size_t)n * RAMDISK_BLOCK_SIZE);
    return 0;
}

static ov_int_t ramdisk_write(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n) {
    (void)self;
    if (!in_range(block, n)) {
        return -OS_EIO;
    }
    memcpy(ramdisk[block], buf, (size_t)n * RAMDISK_BLOCK_SIZE);
    return 0;
}

static ov_obj_t ramdisk_ioctl(ov_obj_t self, ov_int_t op, ov_int_t arg) {
    (void)self;
    (void)arg;
    switch (op) {
        case OV_BLOCKDEV_IOCTL_INIT:
        // Writes land in the array at once, so a sync has nothing to flush.
        case OV_BLOCKDEV_IOCTL_SYNC:
            return OV_OBJ_NEW_SMALL_INT(0);
        case OV_BLOCKDEV_IOCTL_BLOCK_COUNT:
            return OV_OBJ_NEW_SMALL_INT(RAMDISK_BLOCKS);
        case OV_BLOCKDEV_IOCTL_BLOCK_SIZE:
            return OV_OBJ_NEW_SMALL_INT(RAMDISK_BLOCK_SIZE);
        default:
            return ov_const_none;
    }
}

void mps2_ramdisk_init(void) {
    fs_user_mount_t *vfs = &ramdisk_vfs;
    vfs->base.type = &ov_fat_vfs_type;
    // The native flag goes with the slots below, which hold plain C function pointers cast to
    // objects, not callable Python objects.
    vfs->blockdev.flags = BDEV_FLAG_NATIVE | BDEV_FLAG_HAVE_IOCTL;
    vfs->blockdev.block_size = RAMDISK_BLOCK_SIZE;
    ov_obj_t self = OV_OBJ_FROM_PTR(vfs);
    vfs->blockdev.readblocks[0] = OV_OBJ_FROM_PTR(ramdisk_read);
    vfs->blockdev.readblocks[1] = self;
    vfs->blockdev.readblocks[2] = OV_OBJ_FROM_PTR(ramdisk_read);
    vfs->blockdev.writeblocks[0] = OV_OBJ_FROM_PTR(ramdisk_write);
    vfs->blockdev.writeblocks[1] = self;
    vfs->blockdev.writeblocks[2] = OV_OBJ_FROM_PTR(ramdisk_write);
    vfs->blockdev.u.ioctl[0] = OV_OBJ_FROM_PTR(ramdisk_ioctl);
    vfs->blockdev.u.ioctl[1] = self;
    // f_mkfs receives only the fatfs member, so this link back to the block device must be set
    // before it runs.
    vfs->fatfs.drv = vfs;
    vfs->fatfs.part = 0; // the volume fills the disk from block 0, with no partition table
    // Static storage keeps the sector-sized work buffer off the stack.
    static uint8_t work[FF_MAX_SS];
    int r1 = f_mkfs(&vfs->fatfs, FM_ANY | FM_SFD, 0, work, sizeof work);
    int r2 = f_mount(&vfs->fatfs);
    // Creating the directory needs the volume formatted and mounted. All three steps run even
    // after a failure, so the message can show each result.
    int r3 = f_mkdir(&vfs->fatfs, "/lib");
    ramdisk_ready = r1 == FR_OK && r2 == FR_OK && r3 == FR_OK;
    if (!ramdisk_ready) {
        char msg[80];
        int n = snprintf(msg, sizeof msg, "RAM drive not formatted (results %d %d %d): no filesystem\r\n", r1, r2, r3);
        mps2_uart_write(msg, (size_t)n);
    }
}

void mps2_ramdisk_mount(void) {
    // After a failed format, scripts still run, but without a root filesystem.
    if (!ramdisk_ready) {
        return;
    }
    ramdisk_mount.str = "/";
    ramdisk_mount.len = 1;
    ramdisk_mount.obj = OV_OBJ_FROM_PTR(&ramdisk_vfs);
    // The record is reused by every run, so its link is cleared to make it the whole mount list
    // again.
    ramdisk_mount.next = nullptr;
    ov_vfs_mount_root(&ramdisk_mount);
}
