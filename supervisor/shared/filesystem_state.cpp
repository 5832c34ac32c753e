// The internal drive's record and the write-permission rule read by both sides of the drive:
// Python (through the FAT disk callbacks) and the USB host.
#include "extmod/vfs_fat.h"
#include "supervisor/shared/filesystem.h"

// The drive: a VfsFat over the flash block device. Its flags live here for the life of the
// firmware, so they survive interpreter restarts.
fs_user_mount_t _kelvantir_usermount;
bool _kelvantir_present;

fs_user_mount_t *filesystem_kelvantir(void) {
    return _kelvantir_present ? &_kelvantir_usermount : nullptr;
}

bool filesystem_is_writable_by_python(const fs_user_mount_t *fs) {
    uint16_t f = fs->blockdev.flags;
    return (f & BDEV_FLAG_IGNORE_WRITE_PROTECTION) ||
        !((f & BDEV_FLAG_USB_WRITABLE) && (f & BDEV_FLAG_CONCURRENT_WRITE_PROTECTED));
}

bool filesystem_is_writable_by_usb(const fs_user_mount_t *fs) {
    uint16_t f = fs->blockdev.flags;
    return !(f & BDEV_FLAG_CONCURRENT_WRITE_PROTECTED) || (f & BDEV_FLAG_USB_WRITABLE) ||
        (f & BDEV_FLAG_IGNORE_WRITE_PROTECTION);
}
