// Mounting the internal drive, creating a fresh one with its standard files, and the boot
// script's output file.
#include <string.h>

#include "extmod/vfs.h"
#include "extmod/vfs_fat.h"
#include "lib/fatfs/ff.h"
#include "platform/os_errno.h"
#include "py/ovhal.h"
#include "shared-bindings/storage/__init__.h"
#include "supervisor/port.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/flash.h"
#include "supervisor/shared/settings_drive.h"
#include "supervisor/shared/usb.h"

// Connects the flash block device to the FAT library and mounts the result as the root of the path
// tree. filesystem_init binds the block functions into the shared drive record, tries to mount it,
// formats when its arguments permit, and only then publishes the mount and sets the presence flag.
// The path lookup and the boot output functions depend on that flag, so they treat the drive as
// absent until set-up has succeeded. Erasing runs the same set-up with formatting forced, then
// resets the chip.
extern fs_user_mount_t _kelvantir_usermount;
extern bool _kelvantir_present;
static ov_vfs_mount_t _kelvantir_vfs;

static ov_int_t drive_read(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n) {
    (void)self;
    return flash_read_blocks(buf, block, n) == 0 ? 0 : -OS_EIO;
}

static ov_int_t drive_write(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n) {
    (void)self;
    return flash_write_blocks(buf, block, n) == 0 ? 0 : -OS_EIO;
}

// Operations that flash_ioctl doesn't know, and negative ones, give None; known ones give an
// integer, such as the block count plus one for operation 4.
static ov_obj_t drive_ioctl(ov_obj_t self, ov_int_t op, ov_int_t arg) {
    (void)self;
    uint32_t out;
    if (op < 0 || !flash_ioctl((uint32_t)op, (uint32_t)arg, &out)) {
        return ov_const_none;
    }
    return OV_OBJ_NEW_SMALL_INT((ov_int_t)out);
}

void supervisor_flash_init_vfs(fs_user_mount_t *vfs) {
    vfs->base.type = &ov_fat_vfs_type;
    // ORed in, so permission flags already in the record stay as they are.
    vfs->blockdev.flags |= BDEV_FLAG_NATIVE | BDEV_FLAG_HAVE_IOCTL;
    vfs->blockdev.block_size = FLASH_BLOCK_SIZE;
    ov_obj_t self = OV_OBJ_FROM_PTR(vfs);
    vfs->blockdev.readblocks[0] = OV_OBJ_FROM_PTR(drive_read);
    vfs->blockdev.readblocks[1] = self;
    vfs->blockdev.readblocks[2] = OV_OBJ_FROM_PTR(drive_read);
    vfs->blockdev.writeblocks[0] = OV_OBJ_FROM_PTR(drive_write);
    vfs->blockdev.writeblocks[1] = self;
    vfs->blockdev.writeblocks[2] = OV_OBJ_FROM_PTR(drive_write);
    vfs->blockdev.u.ioctl[0] = OV_OBJ_FROM_PTR(drive_ioctl);
    vfs->blockdev.u.ioctl[1] = self;
    vfs->fatfs.drv = vfs;
    // Partition 1 is the single entry that flash_make_boot_record synthesizes, starting at block
    // 1.
    vfs->fatfs.part = 1;
}

static bool make_file(FATFS *fs, const char *path, const char *data, UINT length) {
    FIL f;
    if (f_open(fs, &f, path, FA_WRITE | FA_CREATE_ALWAYS) != FR_OK) {
        return false;
    }
    UINT written = 0;
    // Empty files skip the write, which lets callers pass a null pointer with length 0.
    FRESULT r = length ? f_write(&f, data, length, &written) : FR_OK;
    FRESULT c = f_close(&f);
    // f_write reports FR_OK on a full volume but writes fewer bytes, so the count is checked too.
    return r == FR_OK && c == FR_OK && written == length;
}

static bool make_fresh_drive(FATFS *fs) {
    uint8_t work[FF_MAX_SS];
    if (f_mkfs(fs, FM_ANY, 0, work, sizeof(work)) != FR_OK || f_mount(fs) != FR_OK) {
        return false;
    }
    // Commits the bare filesystem to flash before any files are added.
    supervisor_flash_flush();
    if (f_setlabel(fs, "KELVANTIR") != FR_OK || f_mkdir(fs, "/.fseventsd") != FR_OK) {
        return false;
    }
    // Markers that keep desktop systems from indexing the drive or filling it with trash.
    // A failure here leaves a usable drive, so it is not fatal.
    make_file(fs, "/.fseventsd/no_log", nullptr, 0);
    make_file(fs, "/.metadata_never_index", nullptr, 0);
    make_file(fs, "/.Trashes", nullptr, 0);
    make_file(fs, "/.Trash-1000", nullptr, 0);
    static const char placeholder[] = "SD cards mounted at /sd will hide this file from Python.\n";
    f_mkdir(fs, "/sd");
    make_file(fs, "/sd/placeholder.txt", placeholder, sizeof(placeholder) - 1);
    make_file(fs, "/settings.toml", nullptr, 0);
    static const char code[] = "print(\"Hello World!\")\n";
    make_file(fs, "/code.py", code, sizeof(code) - 1);
    // Unlike the files above, a missing /lib makes the whole set-up fail.
    if (f_mkdir(fs, "/lib") != FR_OK) {
        return false;
    }
    supervisor_flash_flush();
    return true;
}

bool filesystem_init(bool create_allowed, bool force_create) {
    fs_user_mount_t *vfs = &_kelvantir_usermount;
    // This also clears the permission flags, so any set before this call are lost.
    memset(vfs, 0, sizeof(*vfs));
    supervisor_flash_init_vfs(vfs);
    _kelvantir_present = false;
    FRESULT res = f_mount(&vfs->fatfs);
    if (res == FR_NO_FILESYSTEM && !create_allowed && !force_create) {
        return false;
    }
    // Other mount errors, such as a failed read, never lead to formatting unless it is forced;
    // create_allowed covers only a volume without a filesystem.
    if (res != FR_OK && res != FR_NO_FILESYSTEM && !force_create) {
        return false;
    }
    if (res != FR_OK || force_create) {
        if (!make_fresh_drive(&vfs->fatfs)) {
            return false;
        }
    }
    _kelvantir_vfs.str = "/";
    _kelvantir_vfs.len = 1;
    _kelvantir_vfs.obj = OV_OBJ_FROM_PTR(vfs);
    _kelvantir_vfs.next = nullptr;
    ov_vfs_mount_root(&_kelvantir_vfs);
    _kelvantir_present = true;
    // /settings.toml is read from this volume from now on.
    settings_use_drive(&vfs->fatfs);
    return true;
}

ov_vfs_mount_t *filesystem_root_mount(void) {
    return _kelvantir_present ? &_kelvantir_vfs : nullptr;
}

fs_user_mount_t *filesystem_for_path(const char *path, const char **path_under_mount) {
    ov_vfs_mount_t *vfs = ov_vfs_lookup_path(path, path_under_mount);
    if (vfs == OV_VFS_NONE) {
        return nullptr;
    }
    if (vfs == OV_VFS_ROOT) {
        *path_under_mount = path;
        // Null when the drive is absent, even though the path was resolved to the root.
        return filesystem_kelvantir();
    }
    if (ov_obj_get_type(vfs->obj) != &ov_fat_vfs_type) {
        return nullptr;
    }
    return (fs_user_mount_t *)OV_OBJ_TO_PTR(vfs->obj);
}

static const char boot_out_path[] = "/boot_out.txt";

bool filesystem_boot_out_equals(const char *data, size_t length) {
    if (!_kelvantir_present) {
        // Without a drive the contents count as equal, so a caller sees no difference to write
        // out.
        return true;
    }
    FIL f;
    if (f_open(&_kelvantir_usermount.fatfs, &f, boot_out_path, FA_READ) != FR_OK) {
        return false;
    }
    // Comparing sizes first rejects a longer file that merely starts with the same data. The loop
    // then compares pieces of up to 64 bytes: a length of 150 is read as 64, 64 and 22.
    bool same = f_size(&f) == length;
    char chunk[64];
    for (size_t at = 0; same && at < length;) {
        UINT want = (UINT)(length - at < sizeof(chunk) ? length - at : sizeof(chunk));
        UINT got = 0;
        same = f_read(&f, chunk, want, &got) == FR_OK && got == want && memcmp(chunk, data + at, want) == 0;
        at += want;
    }
    f_close(&f);
    return same;
}

void filesystem_boot_out_write(const char *data, size_t length) {
    if (_kelvantir_present) {
        make_file(&_kelvantir_usermount.fatfs, boot_out_path, data, (UINT)length);
    }
}

// storage.erase_filesystem(): a fresh drive, then a reset into a normal start.
void common_hal_storage_erase_filesystem(bool extended) {
    (void)extended;
    usb_disconnect();
    // Lets a host that is still writing finish before the volume goes.
    ov_hal_delay_ms(1000);
    // Forcing overrides the false create_allowed and formats whatever the mount attempt returned.
    filesystem_init(false, true);
    // Must precede the reset, since writes still held in the RAM cache would be lost with it.
    filesystem_flush();
    safe_mode_on_next_reset(SAFE_MODE_NONE);
    reset_cpu();
}
