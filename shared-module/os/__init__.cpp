// The os module over the mount table: paths are made absolute, looked up and forwarded to the
// filesystem that owns them; the bare root answers for itself.
#include <string.h>

#include "extmod/vfs.h"
#include "extmod/vfs_fat.h"
#include "lib/fatfs/diskio.h"
#include "py/objattrtuple.h"
#include "py/runtime.h"
#include "shared-bindings/os/__init__.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/run_cycle.h"

// Implements file and directory operations by resolving a path to a mount and a path inside it,
// then calling the method of the same name on that mount's filesystem. Lookups can also yield two
// markers instead of a mount: OV_VFS_ROOT for the bare root and OV_VFS_NONE for no match. Some
// functions handle these themselves, while the others pass the lookup result straight to
// ov_vfs_proxy_call. The current directory is shared state, kept both as a path and as the current
// mount, and chdir updates the two together. Syncing and the system description work without a
// path.
#define OS_EPERM (1)
#define OS_EEXIST (17)

// A path made absolute, as a str object for the filesystem call.
static ov_obj_t str_of(const char *path) {
    return ov_obj_new_str(path, strlen(path));
}

// The mount and inside path of `path`, made absolute first.
static ov_vfs_mount_t *lookup_abs(const char *path, const char **inside) {
    return ov_vfs_lookup_path(ov_vfs_abspath(path), inside);
}

// As lookup_abs, with a trailing "/" removed first (a directory named with one).
static ov_vfs_mount_t *lookup_dir_path(const char *path, const char **inside) {
    const char *abs = ov_vfs_abspath(path);
    size_t len = strlen(abs);
    // The length test keeps "/" itself from becoming an empty string.
    if (len > 1 && abs[len - 1] == '/') {
        // Dropping the slash frees exactly the byte the terminator needs: "/sd/" has length 4 and
        // its copy is "/sd" plus the zero. The copy is made because abs is const and belongs to
        // ov_vfs_abspath.
        char *copy = m_new(char, len);
        memcpy(copy, abs, len - 1);
        copy[len - 1] = '\0';
        abs = copy;
    }
    return ov_vfs_lookup_path(abs, inside);
}

// The mount at "/", or null.
static ov_vfs_mount_t *root_mount(void) {
    for (ov_vfs_mount_t *vfs = OV_STATE_VM(vfs_mount_table); vfs != NULL; vfs = vfs->next) {
        // A mount path of length 1 can only be "/".
        if (vfs->len == 1) {
            return vfs;
        }
    }
    return NULL;
}

// Covers the methods that take just a path. The mount is not checked here, so callers that need
// special treatment of the markers must do it first.
static ov_obj_t call1(ov_vfs_mount_t *vfs, qstr method, const char *inside) {
    ov_obj_t arg = str_of(inside);
    return ov_vfs_proxy_call(vfs, method, 1, &arg);
}

ov_obj_t common_hal_os_path_abspath_obj(ov_obj_t path) {
    return str_of(ov_vfs_abspath(ov_obj_str_get_str(path)));
}

void common_hal_os_chdir(const char *path) {
    // The absolute form is computed once, so that the lookup and the stored current directory
    // refer to the same path.
    const char *abs = ov_vfs_abspath(path);
    const char *inside;
    ov_vfs_mount_t *vfs = lookup_dir_path(abs, &inside);
    if (vfs == OV_VFS_NONE) {
        ov_raise_OSError(19);
    }
    // Refused by the filesystem: the current directory stays what it was.
    if (vfs == OV_VFS_ROOT) {
        // The root can be entered even with no filesystem mounted there; no chdir call is made
        // then and the current mount becomes null.
        vfs = root_mount();
        if (vfs != NULL) {
            call1(vfs, OV_QSTR_chdir, "/");
        }
    } else {
        call1(vfs, OV_QSTR_chdir, inside);
    }
    ov_vfs_setcwd(abs);
    OV_STATE_VM(vfs_cur) = vfs;
}

ov_obj_t common_hal_os_getcwd(void) {
    return str_of(ov_vfs_getcwd());
}

ov_obj_t common_hal_os_ilistdir(const char *path) {
    const char *inside;
    ov_vfs_mount_t *vfs = lookup_abs(path, &inside);
    if (vfs == OV_VFS_ROOT) {
        // The bare root lists the filesystem mounted at "/". Without one this raises OSError 19;
        // the other mount points are not listed in its place.
        vfs = root_mount();
        inside = "/";
        if (vfs == NULL) {
            ov_raise_OSError(19);
        }
    }
    return call1(vfs, OV_QSTR_ilistdir, inside);
}

ov_obj_t common_hal_os_listdir(const char *path) {
    ov_obj_t iter = ov_getiter(common_hal_os_ilistdir(path), NULL);
    ov_obj_t list = ov_obj_new_list(0, NULL);
    ov_obj_t entry;
    while ((entry = ov_iternext(iter)) != OV_OBJ_NULL) {
        size_t n;
        ov_obj_t *items;
        ov_obj_tuple_get(entry, &n, &items);
        // The first element of each ilistdir entry is the name; the rest is dropped.
        ov_obj_list_append(list, items[0]);
        // Reading a large directory can take long, so pending background work gets a turn after
        // every entry.
        background_callback_run_all();
    }
    return list;
}

void common_hal_os_mkdir(const char *path) {
    const char *inside;
    ov_vfs_mount_t *vfs = lookup_dir_path(path, &inside);
    // An inside path of "/" means the path names a mount point, which already exists: with a
    // filesystem at "/sd", mkdir("/sd") or mkdir("/sd/") fails here. OV_VFS_NONE is excluded first
    // so that inside is compared only for a real mount.
    if (vfs == OV_VFS_ROOT || (vfs != OV_VFS_NONE && strcmp(inside, "/") == 0)) {
        ov_raise_OSError(OS_EEXIST);
    }
    call1(vfs, OV_QSTR_mkdir, inside);
}

void common_hal_os_remove(const char *path) {
    const char *inside;
    ov_vfs_mount_t *vfs = lookup_abs(path, &inside);
    call1(vfs, OV_QSTR_remove, inside);
}

void common_hal_os_rename(const char *old_path, const char *new_path) {
    const char *old_inside, *new_inside;
    ov_vfs_mount_t *old_vfs = ov_vfs_lookup_path(old_path, &old_inside);
    ov_vfs_mount_t *new_vfs = ov_vfs_lookup_path(new_path, &new_inside);
    // A rename happens within one filesystem; between two mounts it is refused rather than turned
    // into a copy.
    if (old_vfs != new_vfs) {
        ov_raise_OSError(OS_EPERM);
    }
    ov_obj_t args[2] = {str_of(old_inside), str_of(new_inside)};
    ov_vfs_proxy_call(old_vfs, OV_QSTR_rename, 2, args);
}

void common_hal_os_rmdir(const char *path) {
    const char *inside;
    ov_vfs_mount_t *vfs = lookup_dir_path(path, &inside);
    call1(vfs, OV_QSTR_rmdir, inside);
}

ov_obj_t common_hal_os_stat(const char *path) {
    const char *inside;
    ov_vfs_mount_t *vfs = lookup_abs(path, &inside);
    // The bare root is described without asking a filesystem: the directory mode followed by nine
    // zeros. Unlike statvfs, this does not look for a mount at "/".
    if (vfs == OV_VFS_ROOT) {
        ov_obj_t items[10];
        items[0] = OV_OBJ_NEW_SMALL_INT(OV_S_IFDIR);
        for (size_t i = 1; i < 10; i++) {
            items[i] = OV_OBJ_NEW_SMALL_INT(0);
        }
        return ov_obj_new_tuple(10, items);
    }
    return call1(vfs, OV_QSTR_stat, inside);
}

ov_obj_t common_hal_os_statvfs(const char *path) {
    const char *inside;
    ov_vfs_mount_t *vfs = lookup_abs(path, &inside);
    if (vfs == OV_VFS_ROOT) {
        vfs = root_mount();
        inside = "/";
        // With a filesystem at "/" its real figures are returned; only without one is this fixed
        // tuple of nine zeros and 96 built.
        if (vfs == NULL) {
            ov_obj_t items[10];
            for (size_t i = 0; i < 9; i++) {
                items[i] = OV_OBJ_NEW_SMALL_INT(0);
            }
            items[9] = OV_OBJ_NEW_SMALL_INT(96);
            return ov_obj_new_tuple(10, items);
        }
    }
    return call1(vfs, OV_QSTR_statvfs, inside);
}

void common_hal_os_utime(const char *path, ov_obj_t times) {
    const char *inside;
    ov_vfs_mount_t *vfs = lookup_abs(path, &inside);
    // times is forwarded unchanged, so its interpretation is up to the filesystem.
    ov_obj_t args[2] = {str_of(inside), times};
    ov_vfs_proxy_call(vfs, OV_QSTR_utime, 2, args);
}

void common_hal_os_sync(void) {
    for (ov_vfs_mount_t *vfs = OV_STATE_VM(vfs_mount_table); vfs != NULL; vfs = vfs->next) {
        // The cast target of disk_ioctl is a FAT volume object, so mounts of other types have to
        // be skipped.
        if (ov_obj_is_type(vfs->obj, &ov_fat_vfs_type)) {
            disk_ioctl(OV_OBJ_TO_PTR(vfs->obj), CTRL_SYNC, NULL);
        }
    }
}

// Names are matched to values by position: the order must be that of items in common_hal_os_uname.
static const qstr_short_t os_uname_info_fields[] = {
    OV_QSTR_sysname, OV_QSTR_nodename, OV_QSTR_release, OV_QSTR_version, OV_QSTR_machine,
};

// The parts of the version banner "Kelvantir RELEASE on DATE; BOARD with MCU".
ov_obj_t common_hal_os_uname(void) {
    const char *banner = supervisor_version_banner;
    // Everything is cut from the text after the first space. For "X 1.2 on DATE; BOARD with MCU"
    // the release is "1.2", the version "1.2 on DATE" and the machine "BOARD with MCU".
    const char *rel = strchr(banner, ' ');
    rel = rel == NULL ? banner : rel + 1;
    const char *on = strstr(rel, " on ");
    const char *semi = strstr(rel, "; ");
    // Release and version start at the same place and differ only in length. If a separator is
    // absent, the whole remaining text is used, and without "; " the machine is empty.
    size_t rel_len = on != NULL ? (size_t)(on - rel) : strlen(rel);
    size_t ver_len = semi != NULL ? (size_t)(semi - rel) : strlen(rel);
    const char *machine = semi != NULL ? semi + 2 : "";
    ov_obj_t items[5] = {
        ov_obj_new_str("mcxn947", 7),
        ov_obj_new_str("mcxn947", 7),
        ov_obj_new_str(rel, rel_len),
        ov_obj_new_str(rel, ver_len),
        ov_obj_new_str(machine, strlen(machine)),
    };
    return ov_obj_new_attrtuple(os_uname_info_fields, 5, items);
}
