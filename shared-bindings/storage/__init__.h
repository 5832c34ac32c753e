// The storage module: mounting filesystems into the tree and who may write them.
#pragma once

#include "py/obj.h"

void common_hal_storage_mount(ov_obj_t vfs_obj, const char *path, bool readonly);
void common_hal_storage_umount_path(const char *path);
void common_hal_storage_umount_object(ov_obj_t vfs_obj);
void common_hal_storage_remount(const char *path, bool readonly, bool disable_concurrent_write_protection);
ov_obj_t common_hal_storage_getmount(const char *path);
// Re-creates the internal drive and resets the board.
[[noreturn]] void common_hal_storage_erase_filesystem(bool extended);

extern const ov_obj_module_t ov_module_storage;
