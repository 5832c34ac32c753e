// The mount table, path resolution, the calls forwarded to filesystem objects, open() and the
// import stat. Relative paths are joined with the current directory and resolved through the
// table like absolute ones, so a relative path below a mount point reaches that mount.
#include <string.h>

#include "extmod/vfs.h"
#include "py/gc.h"
#include "py/runtime.h"

#define VFS_EPERM (1)
#define VFS_EINVAL (22)
#define VFS_ENODEV (19)
#define VFS_ENAMETOOLONG (36)

// The current directory, absolute. A fixed buffer: it is kept outside the heap so that it
// needs no collector root, and each interpreter run starts it at "/" (ov_vfs_mount_root).
static char vfs_cwd[OV_VFS_PATH_MAX] = "/";

// Returns the static buffer itself, so a pointer kept by the caller shows the new text after a
// later ov_vfs_setcwd.
const char *ov_vfs_getcwd(void) {
    return vfs_cwd[0] == '\0' ? "/" : vfs_cwd;
}

void ov_vfs_setcwd(const char *abs_path) {
    size_t len = strlen(abs_path);
    // The length is checked before anything is copied, so a path that is too long raises and
    // leaves the old directory in place. With a 256-byte buffer, the longest path accepted has 255
    // characters plus its terminator.
    if (len >= sizeof(vfs_cwd)) {
        ov_raise_OSError(VFS_ENAMETOOLONG);
    }
    memcpy(vfs_cwd, abs_path, len + 1);
}

void ov_vfs_mount_root(ov_vfs_mount_t *mount) {
    // A null mount is allowed and leaves the table empty. For a real one, clearing next cuts it
    // off from any list it was in, so it becomes the sole entry.
    if (mount != NULL) {
        mount->next = NULL;
    }
    OV_STATE_VM(vfs_mount_table) = mount;
    OV_STATE_VM(vfs_cur) = mount;
    strcpy(vfs_cwd, "/");
}

void ov_vfs_umount_heap_mounts(void) {
    // link addresses the pointer that leads to the current record, so the head and later records
    // are unlinked the same way. After a removal link stays put, because it already leads to the
    // following record; advancing it would skip that one.
    ov_vfs_mount_t **link = &OV_STATE_VM(vfs_mount_table);
    ov_vfs_mount_t *last = NULL;
    while (*link != NULL) {
        if (gc_ptr_on_heap(*link)) {
            *link = (*link)->next;
        } else {
            last = *link;
            link = &(*link)->next;
        }
    }
    OV_STATE_VM(vfs_cur) = last;
    strcpy(vfs_cwd, "/");
}

// A ".." component: "/.." followed by "/" or the end.
static bool has_dotdot(const char *p) {
    // Each hit counts only when the component ends right there: "/..a" and "/..." are ordinary
    // names, and the search resumes behind the three matched characters.
    for (; (p = strstr(p, "/..")) != NULL; p += 3) {
        if (p[3] == '/' || p[3] == '\0') {
            return true;
        }
    }
    return false;
}

void ov_vfs_normalise(char *path) {
    // The result is built in the same buffer that is being read. The path must start with '/':
    // each component kept has had at least one slash consumed before it, so out never passes in
    // and the slash written below cannot overwrite unread text.
    char *out = path;  // path[0] is '/'
    const char *in = path;
    while (*in != '\0') {
        while (*in == '/') {
            in++;
        }
        const char *end = strchr(in, '/');
        size_t n = end == NULL ? strlen(in) : (size_t)(end - in);
        if (n == 0 || (n == 1 && in[0] == '.')) {
            // nothing
        } else if (n == 2 && in[0] == '.' && in[1] == '.') {
            // Steps back over the last component written, up to and including its slash. For
            // "/a/b/../c", out goes from 4 to 2, the output so far is "/a", and "/c" follows to
            // give "/a/c". At the start of the path there is nothing to drop, so ".." stays at the
            // root.
            while (out > path && *--out != '/') {
            }
        } else {
            *out++ = '/';
            // Source and target can overlap once an earlier component has been dropped, hence
            // memmove.
            memmove(out, in, n);
            out += n;
        }
        in += n;
    }
    // Everything was dropped, as for "/.." or "/.", but the result must stay an absolute path.
    if (out == path) {
        *out++ = '/';
    }
    *out = '\0';
}

const char *ov_vfs_abspath(const char *path) {
    size_t plen = strlen(path);
    const char *cwd = path[0] == '/' ? "" : ov_vfs_getcwd();
    size_t clen = strlen(cwd);
    // A separator is needed unless the directory is "/" and already ends in one. With "/sd" and
    // "a.txt" the sizes are 3 + 1 + 5 + 1, giving "/sd/a.txt"; an absolute path has an empty
    // prefix and is simply copied.
    bool sep = clen > 0 && cwd[clen - 1] != '/';
    char *buf = m_new(char, clen + sep + plen + 1);
    memcpy(buf, cwd, clen);
    if (sep) {
        buf[clen] = '/';
    }
    memcpy(buf + clen + sep, path, plen + 1);
    if (has_dotdot(buf)) {
        ov_vfs_normalise(buf);
    }
    return buf;
}

// Finds the mount that owns a path and the path as that filesystem sees it. The first matching
// record wins, so the order of the table decides between nested mounts. *path_out is set for each
// answer except OV_VFS_NONE, and points into the path that was searched, not into a fresh copy.
ov_vfs_mount_t *ov_vfs_lookup_path(const char *path, const char **path_out) {
    if (path[0] != '/') {
        path = ov_vfs_abspath(path);
    }
    const char *rest = path + 1;
    // "/" is answered before the table is searched, so it gives OV_VFS_ROOT even when a filesystem
    // is mounted there.
    if (*rest == '\0') {
        *path_out = path;
        return OV_VFS_ROOT;
    }
    size_t rest_len = strlen(rest);
    for (ov_vfs_mount_t *vfs = OV_STATE_VM(vfs_mount_table); vfs != NULL; vfs = vfs->next) {
        // A mount at "/" takes any path and passes it on unchanged. Records linked behind it are
        // never reached, so other mounts have to come before it.
        if (vfs->len == 1) {
            *path_out = path;
            return vfs;
        }
        // The leading slash is left out of the comparison on both sides. For the mount "/sd", mlen
        // is 2: "/sd/x.txt" matches and becomes "/x.txt", "/sd" becomes "/", and "/sdcard" is
        // refused because a 'c' follows the prefix.
        size_t mlen = vfs->len - 1;
        if (rest_len >= mlen && strncmp(rest, vfs->str + 1, mlen) == 0
            && (rest[mlen] == '/' || rest[mlen] == '\0')) {
            *path_out = rest[mlen] == '\0' ? "/" : rest + mlen;
            return vfs;
        }
    }
    return OV_VFS_NONE;
}

ov_obj_t ov_vfs_proxy_call(ov_vfs_mount_t *vfs, qstr method, size_t n_args, const ov_obj_t *args) {
    // Both special answers of the lookup are not real records, so they have to be turned into
    // errors before vfs is dereferenced.
    if (vfs == OV_VFS_NONE) {
        ov_raise_OSError(VFS_ENODEV);
    }
    if (vfs == OV_VFS_ROOT) {
        ov_raise_OSError(VFS_EPERM);
    }
    // Layout of a method call: the method, its self, then up to four arguments.
    ov_obj_t call[2 + 4];
    if (n_args > 4) {
        ov_raise_OSError(VFS_EINVAL);
    }
    ov_load_method(vfs->obj, method, call);
    for (size_t i = 0; i < n_args; i++) {
        call[2 + i] = args[i];
    }
    return ov_call_method_n_kw(n_args, 0, call);
}

// A string names the mount path and must match it byte for byte; any other object is compared by
// identity with the mounted filesystem. No match raises EINVAL.
void ov_vfs_umount(ov_obj_t mnt_in) {
    const char *mnt_str = NULL;
    size_t mnt_len = 0;
    if (ov_obj_is_str(mnt_in)) {
        mnt_str = ov_obj_str_get_data(mnt_in, &mnt_len);
    }
    for (ov_vfs_mount_t **link = &OV_STATE_VM(vfs_mount_table); *link != NULL; link = &(*link)->next) {
        ov_vfs_mount_t *vfs = *link;
        bool match = mnt_str != NULL
            ? (vfs->len == mnt_len && memcmp(vfs->str, mnt_str, mnt_len) == 0)
            : vfs->obj == mnt_in;
        if (match) {
            *link = vfs->next;
            // The record leaves the table and vfs_cur before the filesystem's umount runs, so the
            // mount is gone even if that method raises. A filesystem without an umount method is
            // accepted.
            if (OV_STATE_VM(vfs_cur) == vfs) {
                OV_STATE_VM(vfs_cur) = NULL;
            }
            ov_obj_t call[2];
            ov_load_method_maybe(vfs->obj, OV_QSTR_umount, call);
            if (call[0] != OV_OBJ_NULL) {
                ov_call_method_n_kw(0, 0, call);
            }
            return;
        }
    }
    ov_raise_OSError(VFS_EINVAL);
}

// Counts the letters by group while setting flags, then demands exactly one of r, w, x, a, at most
// one '+' and at most one of b and t. "rb+" gives read, write and binary without create; "rw", "b"
// and "" are refused.
void ov_vfs_parse_mode(const char *mode, ov_vfs_mode_t *out) {
    memset(out, 0, sizeof(*out));
    int primary = 0, plus = 0, bt = 0;
    for (const char *m = mode; *m != '\0'; m++) {
        switch (*m) {
            case 'r':
                out->read = true;
                primary++;
                break;
            case 'w':
                out->write = out->create = out->truncate = true;
                primary++;
                break;
            case 'x':
                out->write = out->create = out->exclusive = true;
                primary++;
                break;
            case 'a':
                out->write = out->create = out->append = true;
                primary++;
                break;
            case '+':
                plus++;
                break;
            case 'b':
                out->binary = true;
                bt++;
                break;
            case 't':
                bt++;
                break;
            default:
                // Too large to come back to 1 whatever letters follow, so one unknown character
                // spoils the whole string.
                primary = 99;
                break;
        }
    }
    if (primary != 1 || plus > 1 || bt > 1) {
        ov_arg_error_invalid(OV_QSTR_mode);
    }
    if (plus) {
        out->read = out->write = true;
    }
}

ov_obj_t ov_vfs_open(size_t n_args, const ov_obj_t *args, ov_map_t *kw_args) {
    // buffering and encoding are accepted as arguments but not passed on; the filesystem's open
    // method receives the inner path and the mode object, and checking the mode is left to it.
    enum { ARG_file, ARG_mode, ARG_buffering, ARG_encoding };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_file, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_mode, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_QSTR(OV_QSTR_r)}},
        {OV_QSTR_buffering, OV_ARG_INT, {.u_int = -1}},
        {OV_QSTR_encoding, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
    };
    ov_arg_val_t vals[4];
    ov_arg_parse_all(n_args, args, kw_args, 4, allowed_args, vals);
    const char *path = ov_obj_str_get_str(vals[ARG_file].u_obj);
    const char *inside;
    ov_vfs_mount_t *vfs = ov_vfs_lookup_path(path, &inside);
    ov_obj_t fargs[2] = {ov_obj_new_str(inside, strlen(inside)), vals[ARG_mode].u_obj};
    return ov_vfs_proxy_call(vfs, OV_QSTR_open, 2, fargs);
}
OV_DEFINE_CONST_FUN_OBJ_KW(ov_builtin_open_obj, 1, ov_vfs_open);

ov_int_t ov_vfs_stat_mode(ov_obj_t stat) {
    size_t len;
    ov_obj_t *items;
    ov_obj_tuple_get(stat, &len, &items);
    return len > 0 ? ov_obj_get_int(items[0]) : 0;
}

// The core names the filesystem's modules and open() only weakly (a core-only build has none);
// these references bring them into every build that has this layer.
extern const ov_obj_module_t ov_module_os;
extern const ov_obj_module_t ov_module_storage;
// Nothing reads this array; the attribute keeps the compiler from discarding it and the references
// with it.
__attribute__((used)) static const void *const vfs_linked_with_layer[] = {
    &ov_module_os, &ov_module_storage, &ov_builtin_open_obj,
};

ov_import_stat_t ov_vfs_import_stat(const char *path) {
    const char *inside;
    ov_vfs_mount_t *vfs = ov_vfs_lookup_path(path, &inside);
    if (vfs == OV_VFS_NONE || vfs == OV_VFS_ROOT) {
        return OV_IMPORT_STAT_NO_EXIST;
    }
    const ov_obj_type_t *type = ov_obj_get_type(vfs->obj);
    // A type with a protocol record answers directly. Others go through their Python-level stat
    // method, which may raise.
    const ov_vfs_proto_t *proto = (const ov_vfs_proto_t *)OV_OBJ_TYPE_GET_SLOT_OR_NULL(type, protocol);
    if (proto != NULL) {
        return proto->import_stat(OV_OBJ_TO_PTR(vfs->obj), inside);
    }
    // volatile, because a raise jumps back into nlr_push, and a plain local changed since then
    // would have no defined value.
    volatile ov_import_stat_t result = OV_IMPORT_STAT_NO_EXIST;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        // nlr_push returns nonzero when something below raises; the body is then skipped and the
        // path counts as missing, whatever the exception was.
        ov_obj_t arg = ov_obj_new_str(inside, strlen(inside));
        ov_obj_t st = ov_vfs_proxy_call(vfs, OV_QSTR_stat, 1, &arg);
        result = (ov_vfs_stat_mode(st) & OV_S_IFDIR) ? OV_IMPORT_STAT_DIR : OV_IMPORT_STAT_FILE;
        nlr_pop();
    }
    return result;
}

// FatFs result codes in their customary order, and the errno each one raises.
static const uint8_t fresult_errno[20] = {
    0, 5, 5, 16, 2, 2, 22, 13, 17, 22, 30, 19, 19, 19, 5, 5, 5, 12, 24, 22,
};

int ov_vfs_fat_errno(int fresult) {
    // Codes outside the table fall back to 5, the errno of an I/O error.
    return fresult >= 0 && fresult < 20 ? fresult_errno[fresult] : 5;
}
