// The internal drive's record, its write-permission flags and the flush timing: dirty data
// reaches flash about a second after the first write, and at every run boundary.
#include "supervisor/shared/filesystem.h"

#include "extmod/vfs_fat.h"
#include "supervisor/shared/flash.h"

extern fs_user_mount_t _kelvantir_usermount;
extern bool _kelvantir_present;

// Countdown and request flag are touched from the tick's timer context.
static volatile uint32_t filesystem_flush_interval_ms = 1000;
static volatile bool filesystem_flush_requested;

void filesystem_tick(void) {
    if (!supervisor_flash_dirty()) {
        return;
    }
    if (filesystem_flush_interval_ms <= 1) {
        filesystem_flush_requested = true;
        filesystem_flush_interval_ms = 1000;
    } else {
        filesystem_flush_interval_ms = filesystem_flush_interval_ms - 1;
    }
}

void filesystem_background(void) {
    if (!filesystem_flush_requested) {
        return;
    }
    filesystem_flush_requested = false;
    filesystem_flush_interval_ms = 1000;
    // Keeps the cache: the program that wrote is probably still writing.
    supervisor_flash_flush();
}

void filesystem_flush(void) {
    filesystem_flush_interval_ms = 1000;
    filesystem_flush_requested = false;
    supervisor_flash_flush();
    supervisor_flash_release_cache();
}

bool filesystem_present(void) {
    return _kelvantir_present;
}

bool filesystem_mounted(void) {
    return _kelvantir_present;
}

static void set_flag(fs_user_mount_t *fs, uint16_t flag, bool on) {
    if (fs == nullptr) {
        return;
    }
    if (on) {
        fs->blockdev.flags |= flag;
    } else {
        fs->blockdev.flags &= (uint16_t)~flag;
    }
}

void filesystem_set_writable_by_usb(fs_user_mount_t *fs, bool usb_writable) {
    set_flag(fs, BDEV_FLAG_USB_WRITABLE, usb_writable);
}

void filesystem_set_concurrent_write_protection(fs_user_mount_t *fs, bool concurrent_write_protection) {
    set_flag(fs, BDEV_FLAG_CONCURRENT_WRITE_PROTECTED, concurrent_write_protection);
}

void filesystem_set_ignore_write_protection(fs_user_mount_t *fs, bool ignore) {
    set_flag(fs, BDEV_FLAG_IGNORE_WRITE_PROTECTION, ignore);
}

void filesystem_set_internal_writable_by_usb(bool usb_writable) {
    filesystem_set_writable_by_usb(&_kelvantir_usermount, usb_writable);
}

void filesystem_set_internal_concurrent_write_protection(bool concurrent_write_protection) {
    filesystem_set_concurrent_write_protection(&_kelvantir_usermount, concurrent_write_protection);
}

void filesystem_set_ignore_write_protection_internal(bool ignore) {
    filesystem_set_ignore_write_protection(&_kelvantir_usermount, ignore);
}

