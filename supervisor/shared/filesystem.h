// The internal drive as the run cycle sees it: set-up at start, flushes between runs, the
// write-permission flags, and the boot_out.txt file of the boot script.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Mounts (or, when allowed, creates) the drive at "/". False when there is no drive.
bool filesystem_init(bool create_allowed, bool force_create);
bool filesystem_present(void);
// Whether anything is mounted.
bool filesystem_mounted(void);
void filesystem_flush(void);
// Called by the periodic tick (interrupt context) and by the background tick.
void filesystem_tick(void);
void filesystem_background(void);
void filesystem_set_internal_writable_by_usb(bool usb_writable);
void filesystem_set_internal_concurrent_write_protection(bool concurrent_write_protection);
void filesystem_set_ignore_write_protection_internal(bool ignore);
// boot_out.txt: whether its contents equal `data`, and rewriting it (errors are ignored).
bool filesystem_boot_out_equals(const char *data, size_t length);
void filesystem_boot_out_write(const char *data, size_t length);

// ---- The drive and the permission flags of any FAT filesystem ----
struct _fs_user_mount_t;
struct _ov_vfs_mount_t;
// The drive's filesystem, or null when there is no drive.
struct _fs_user_mount_t *filesystem_kelvantir(void);
// The drive's mount record at "/": what each interpreter run starts its mount table with.
struct _ov_vfs_mount_t *filesystem_root_mount(void);
// The FAT filesystem owning an absolute path (the drive for "/" itself; null without a mount)
// and the path inside it.
struct _fs_user_mount_t *filesystem_for_path(const char *path, const char **path_under_mount);
void filesystem_set_writable_by_usb(struct _fs_user_mount_t *fs, bool usb_writable);
void filesystem_set_concurrent_write_protection(struct _fs_user_mount_t *fs, bool concurrent_write_protection);
void filesystem_set_ignore_write_protection(struct _fs_user_mount_t *fs, bool ignore);
bool filesystem_is_writable_by_python(const struct _fs_user_mount_t *fs);
bool filesystem_is_writable_by_usb(const struct _fs_user_mount_t *fs);
// Binds the flash block device into `vfs` (native functions, FAT partition 1, 512-byte blocks).
void supervisor_flash_init_vfs(struct _fs_user_mount_t *vfs);
