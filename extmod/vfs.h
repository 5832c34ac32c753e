// The virtual filesystem: a mount table that stitches filesystem objects into one tree,
// path resolution through it, and the calls forwarded by method name to the owning filesystem.
#ifndef OV_EXTMOD_VFS_H
#define OV_EXTMOD_VFS_H

#include "py/builtin.h"
#include "py/obj.h"

// Answers of ov_vfs_lookup_path besides a mount record.
#define OV_VFS_ROOT ((ov_vfs_mount_t *)0)  // the path is "/" itself
#define OV_VFS_NONE ((ov_vfs_mount_t *)1)  // no mount holds the path

// Longest absolute path the layer keeps (the current directory, joined paths).
#define OV_VFS_PATH_MAX (256)

// Stat modes as the filesystems report them.
#define OV_S_IFDIR (0x4000)
#define OV_S_IFREG (0x8000)

typedef struct _ov_vfs_mount_t {
    const char *str;  // mount path, absolute; "/" for the root mount
    size_t len;
    ov_obj_t obj;
    struct _ov_vfs_mount_t *next;
} ov_vfs_mount_t;

// The protocol record of a filesystem type: a fast import stat that raises nothing.
typedef struct _ov_vfs_proto_t {
    ov_import_stat_t (*import_stat)(void *self, const char *path);
} ov_vfs_proto_t;

// Open modes shared by the filesystem types.
typedef struct _ov_vfs_mode_t {
    bool read;
    bool write;
    bool create;     // w, x, a
    bool truncate;   // w
    bool exclusive;  // x
    bool append;     // a
    bool binary;
} ov_vfs_mode_t;

// Parses an open() mode string; ValueError "Invalid mode" unless it is well formed.
void ov_vfs_parse_mode(const char *mode, ov_vfs_mode_t *out);

ov_vfs_mount_t *ov_vfs_lookup_path(const char *path, const char **path_out);
ov_obj_t ov_vfs_proxy_call(ov_vfs_mount_t *vfs, qstr method, size_t n_args, const ov_obj_t *args);
void ov_vfs_umount(ov_obj_t mnt_in);
ov_obj_t ov_vfs_open(size_t n_args, const ov_obj_t *args, ov_map_t *kw_args);
OV_DECLARE_CONST_FUN_OBJ_KW(ov_builtin_open_obj);

// Makes `mount` the whole table (the root filesystem at "/") with the current directory "/":
// the start of every interpreter run.
void ov_vfs_mount_root(ov_vfs_mount_t *mount);
// Unlinks every mount record that lives in the interpreter heap (at teardown); vfs_cur
// becomes the last remaining record.
void ov_vfs_umount_heap_mounts(void);

// The current directory ("/" when unset) and its replacement.
const char *ov_vfs_getcwd(void);
void ov_vfs_setcwd(const char *abs_path);

// The path joined with the current directory (unless absolute), normalised only when it has a
// ".." component; a new heap string.
const char *ov_vfs_abspath(const char *path);

// Drops "." components of an absolute path in place and lets ".." remove the one before it,
// never above "/".
void ov_vfs_normalise(char *path);

// The methods of every open-file type (read, write, seek, close, ...).
extern const struct _ov_obj_dict_t ov_vfs_file_locals_dict;

// Mode of a stat tuple (its first item).
ov_int_t ov_vfs_stat_mode(ov_obj_t stat);

// errno of a FatFs result.
int ov_vfs_fat_errno(int fresult);

#endif
