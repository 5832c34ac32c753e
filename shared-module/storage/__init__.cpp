// storage: mounts made by Python (records in the interpreter heap, removed at teardown) and
// the write-permission flags of mounted FAT volumes.
#include <string.h>

#include "extmod/vfs.h"
#include "extmod/vfs_fat.h"
#include "py/runtime.h"
#include "shared-bindings/os/__init__.h"
#include "shared-bindings/storage/__init__.h"

// Errno values carried by OSError: EPERM when the mount point is already taken, EINVAL when no
// mount has the given path.
#define STORAGE_EPERM (1)
#define STORAGE_EINVAL (22)

// Touches the given bit alone; the volume's other block-device flags keep their state.
static void set_flag(fs_user_mount_t *vfs, uint16_t flag, bool on) {
    if (on) {
        vfs->blockdev.flags |= flag;
    } else {
        vfs->blockdev.flags &= ~flag;
    }
}

// The mount record exactly at the absolute path.
static ov_vfs_mount_t *find_mount(const char *abs) {
    size_t len = strlen(abs);
    for (ov_vfs_mount_t *vfs = OV_STATE_VM(vfs_mount_table); vfs != NULL; vfs = vfs->next) {
        // Comparing lengths first makes the match exact and keeps memcmp within both strings:
        // "/sd" finds neither "/" nor "/sdcard".
        if (vfs->len == len && memcmp(vfs->str, abs, len) == 0) {
            return vfs;
        }
    }
    return NULL;
}

void common_hal_storage_mount(ov_obj_t vfs_obj, const char *path, bool readonly) {
    ov_arg_validate_type(vfs_obj, &ov_fat_vfs_type, OV_QSTR_filesystem);
    const char *abs = ov_vfs_abspath(path);
    size_t len = strlen(abs);
    // A mount point named with a trailing "/" is the same directory.
    while (len > 1 && abs[len - 1] == '/') {
        len--;
    }
    // The record keeps this pointer after the call returns, so it gets its own trimmed, terminated
    // copy: "/sd/" goes from length 4 to 3 and is stored as "/sd".
    char *str = m_new(char, len + 1);
    memcpy(str, abs, len);
    str[len] = '\0';
    bool at_root = len == 1;
    if (!at_root) {
        // Volatile because it is written between nlr_push and a possible jump back. If stat
        // raises, it is still false, and a missing path ends in the same RuntimeError as a plain
        // file.
        volatile bool is_dir = false;
        nlr_buf_t nlr;
        if (nlr_push(&nlr) == 0) {
            is_dir = (ov_vfs_stat_mode(common_hal_os_stat(str)) & OV_S_IFDIR) != 0;
            nlr_pop();
        }
        if (!is_dir) {
            ov_raise_RuntimeError(OV_ERROR_TEXT("Mount point directory missing"));
        }
    }
    const char *inside;
    ov_vfs_mount_t *existing = ov_vfs_lookup_path(str, &inside);
    // A mount at "/" has len 1 and does not block mounting in one of its subdirectories; another
    // mount covering the path does. OV_VFS_ROOT is ruled out before len is read.
    if (existing != OV_VFS_NONE && (at_root || (existing != OV_VFS_ROOT && existing->len != 1))) {
        ov_raise_OSError(STORAGE_EPERM);
    }
    ov_vfs_mount_t *record = m_new_obj(ov_vfs_mount_t);
    record->str = str;
    record->len = len;
    record->obj = vfs_obj;
    ov_obj_t call[4];
    // Fills call[0] and call[1] with the method and its self; the two arguments follow. If the
    // method raises, the record has not been linked and the table is unchanged.
    ov_load_method(vfs_obj, OV_QSTR_mount, call);
    call[2] = ov_obj_new_bool(readonly);
    call[3] = ov_const_false;
    ov_call_method_n_kw(2, 0, call);
    fs_user_mount_t *fat = (fs_user_mount_t *)OV_OBJ_TO_PTR(vfs_obj);
    // The flag is the reverse of the program's own access: readonly true lets USB write, false
    // withdraws that.
    set_flag(fat, BDEV_FLAG_USB_WRITABLE, readonly);
    set_flag(fat, BDEV_FLAG_CONCURRENT_WRITE_PROTECTED, true);
    record->next = OV_STATE_VM(vfs_mount_table);
    OV_STATE_VM(vfs_mount_table) = record;
}

void common_hal_storage_umount_object(ov_obj_t vfs_obj) {
    ov_vfs_umount(vfs_obj);
}

void common_hal_storage_umount_path(const char *path) {
    ov_vfs_mount_t *vfs = find_mount(ov_vfs_abspath(path));
    if (vfs == NULL) {
        ov_raise_OSError(STORAGE_EINVAL);
    }
    ov_vfs_umount(vfs->obj);
}

ov_obj_t common_hal_storage_getmount(const char *path) {
    ov_vfs_mount_t *vfs = find_mount(ov_vfs_abspath(path));
    if (vfs == NULL) {
        ov_raise_OSError(STORAGE_EINVAL);
    }
    return vfs->obj;
}

void common_hal_storage_remount(const char *path, bool readonly, bool disable_concurrent_write_protection) {
    ov_vfs_mount_t *vfs = find_mount(ov_vfs_abspath(path));
    if (vfs == NULL) {
        ov_raise_OSError(STORAGE_EINVAL);
    }
    // The cast below is valid for FAT objects alone, so other types leave before it.
    if (!ov_obj_is_type(vfs->obj, &ov_fat_vfs_type)) {
        return;  // a filesystem without write-permission flags
    }
    fs_user_mount_t *fat = (fs_user_mount_t *)OV_OBJ_TO_PTR(vfs->obj);
    set_flag(fat, BDEV_FLAG_USB_WRITABLE, readonly);
    set_flag(fat, BDEV_FLAG_CONCURRENT_WRITE_PROTECTED, !disable_concurrent_write_protection);
}

// Boards without the internal drive: the supervisor's drive code replaces this when linked.
__attribute__((weak)) void common_hal_storage_erase_filesystem(bool extended) {
    (void)extended;
    // Reached when no replacement is linked: the caller gets an exception and nothing is erased.
    ov_raise_msg(&ov_type_NotImplementedError, nullptr);
}
