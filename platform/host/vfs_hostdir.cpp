// VfsHostDir: the filesystem protocol (open, ilistdir, mkdir, stat, ...) over a host
// directory. Paths inside it are normalised so that ".." never leaves the directory.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include "extmod/vfs.h"
#include "platform/host/vfs_hostdir.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/stream.h"

// Maps a script's filesystem calls onto POSIX calls under one host directory.
// ov_vfs_hostdir_mount_root() builds the filesystem object and mounts it at "/"; methods that take
// a path then turn it into a host path with host_path(), make the system call and raise OSError on
// failure. hostdir_open() returns an object that owns a descriptor and hostdir_ilistdir() an
// iterator that owns a DIR, both allocated with a finaliser. Import lookups go through
// hostdir_import_stat() instead, which answers "does not exist" where the others would raise.
typedef struct _hostdir_obj_t {
    ov_obj_base_t base;
    const char *root;
    size_t root_len;
} hostdir_obj_t;

typedef struct _hostdir_file_t {
    ov_obj_base_t base;
    // Owned by this object; -1 once closed.
    int fd;
} hostdir_file_t;

// Declared ahead because hostdir_open() picks a file type before the definitions further down. In
// C++ the extern also gives these const objects external linkage.
extern const ov_obj_type_t ov_type_vfs_hostdir;
extern const ov_obj_type_t ov_type_vfs_hostdir_fileio;
extern const ov_obj_type_t ov_type_vfs_hostdir_textio;

// The host path of a path inside the directory, in a new heap string.
static char *host_path(hostdir_obj_t *self, const char *path) {
    size_t plen = strlen(path);
    // The two extra bytes are the joining slash and the terminating NUL: root "/srv" and path
    // "a/b" need 4 + 3 + 2 = 9 bytes for "/srv/a/b".
    char *out = m_new(char, self->root_len + plen + 2);
    memcpy(out, self->root, self->root_len);
    out[self->root_len] = '/';
    memcpy(out + self->root_len + 1, path, plen + 1);
    // Normalising starts at the joining slash, so the root in front of it is out of reach of any
    // ".." in the path.
    ov_vfs_normalise(out + self->root_len);
    return out;
}

static const char *path_arg(ov_obj_t self_in, ov_obj_t path_in) {
    return host_path((hostdir_obj_t *)OV_OBJ_TO_PTR(self_in), ov_obj_str_get_str(path_in));
}

// Takes the result of a POSIX call that returns 0 on success. It must run straight after that
// call, before anything else can change errno.
static void check(int ret) {
    if (ret != 0) {
        ov_raise_OSError(errno);
    }
}

// ---- Files ----
static void hostdir_file_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    // The name comes from the object's type, so one function prints both the binary and the text
    // file.
    ov_printf(print, "<io.%q %p>", (qstr)ov_obj_get_type(self_in)->name, OV_OBJ_TO_PTR(self_in));
}

static ov_uint_t hostdir_file_read(ov_obj_t self_in, void *buf, ov_uint_t size, int *errcode) {
    hostdir_file_t *self = (hostdir_file_t *)OV_OBJ_TO_PTR(self_in);
    // May return fewer bytes than asked for; 0 means end of file. After a close the descriptor is
    // -1 and the call fails with EBADF.
    ssize_t n = read(self->fd, buf, size);
    if (n < 0) {
        *errcode = errno;
        return OV_STREAM_ERROR;
    }
    return (ov_uint_t)n;
}

static ov_uint_t hostdir_file_write(ov_obj_t self_in, const void *buf, ov_uint_t size, int *errcode) {
    hostdir_file_t *self = (hostdir_file_t *)OV_OBJ_TO_PTR(self_in);
    // A short write is not retried here: the caller gets the count that was really written.
    ssize_t n = write(self->fd, buf, size);
    if (n < 0) {
        *errcode = errno;
        return OV_STREAM_ERROR;
    }
    return (ov_uint_t)n;
}

static ov_uint_t hostdir_file_ioctl(ov_obj_t self_in, ov_uint_t request, uintptr_t arg, int *errcode) {
    hostdir_file_t *self = (hostdir_file_t *)OV_OBJ_TO_PTR(self_in);
    switch (request) {
        case OV_STREAM_SEEK: {
            // The request structure carries the result too: its offset goes in as the distance to
            // move and comes back as the new absolute position.
            ov_stream_seek_t *s = (ov_stream_seek_t *)arg;
            off_t pos = lseek(self->fd, s->offset, s->whence);
            if (pos < 0) {
                *errcode = errno;
                return OV_STREAM_ERROR;
            }
            s->offset = (int32_t)pos;
            return 0;
        }
        // Writes go straight to the descriptor with no buffer in this object, so there is nothing
        // to flush.
        case OV_STREAM_FLUSH:
            return 0;
        case OV_STREAM_CLOSE:
            // Setting the descriptor to -1 makes a second close do nothing. Without it, a repeated
            // close could hit an unrelated file that had since been given the same number.
            if (self->fd >= 0) {
                close(self->fd);
                self->fd = -1;
            }
            return 0;
        default:
            *errcode = OV_EINVAL;
            return OV_STREAM_ERROR;
    }
}

static ov_obj_t hostdir_open(ov_obj_t self_in, ov_obj_t path_in, ov_obj_t mode_in) {
    ov_vfs_mode_t mode;
    ov_vfs_parse_mode(ov_obj_str_get_str(mode_in), &mode);
    // Read and write together give O_RDWR, write alone O_WRONLY, anything else O_RDONLY. A mode
    // with write, create and truncate set thus becomes O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC.
    int flags = mode.read && mode.write ? O_RDWR : mode.write ? O_WRONLY : O_RDONLY;
    flags |= (mode.create ? O_CREAT : 0) | (mode.truncate ? O_TRUNC : 0) | (mode.exclusive ? O_EXCL : 0)
        | (mode.append ? O_APPEND : 0) | O_CLOEXEC;
    const char *host = path_arg(self_in, path_in);
    int fd = open(host, flags, 0644);
    if (fd < 0) {
        ov_raise_OSError_errno_str(errno, path_in);
    }
    struct stat st;
    // POSIX lets a directory be opened read-only, so the kind is checked on the open descriptor.
    // It is closed before the raise because no file object owns it yet.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        ov_raise_OSError_errno_str(EISDIR, path_in);
    }
    if (mode.append) {
        lseek(fd, 0, SEEK_END);  // tell() and reads of "a+" start at the end, as writes do
    }
    hostdir_file_t *o = ov_obj_malloc_with_finaliser(hostdir_file_t, mode.binary ? &ov_type_vfs_hostdir_fileio : &ov_type_vfs_hostdir_textio);
    o->fd = fd;
    return OV_OBJ_FROM_PTR(o);
}
static OV_DEFINE_CONST_FUN_OBJ_3(hostdir_open_obj, hostdir_open);

// ---- Directories ----
typedef struct _hostdir_ilistdir_t {
    ov_obj_base_t base;
    // The iterator uses a shared type, so each object carries its own next and close functions;
    // hostdir_ilistdir() fills in both.
    ov_iternext_fun_t iternext;
    ov_iternext_fun_t finaliser;
    bool is_str;
    // Open directory stream, or NULL once closed or when opendir() failed.
    DIR *dir;
    // Host path of the directory, kept because readdir() gives bare names and stat() needs the
    // full path.
    const char *host;
} hostdir_ilistdir_t;

// Called at the end of the listing and again as the finaliser; clearing the pointer keeps
// closedir() from running twice on one stream.
static ov_obj_t hostdir_ilistdir_close(ov_obj_t self_in) {
    hostdir_ilistdir_t *self = (hostdir_ilistdir_t *)OV_OBJ_TO_PTR(self_in);
    if (self->dir != NULL) {
        closedir(self->dir);
        self->dir = NULL;
    }
    return ov_const_none;
}

static ov_obj_t hostdir_ilistdir_next(ov_obj_t self_in) {
    hostdir_ilistdir_t *self = (hostdir_ilistdir_t *)OV_OBJ_TO_PTR(self_in);
    for (;;) {
        // Once the listing has ended, further calls stop here rather than read a closed stream.
        if (self->dir == NULL) {
            return OV_OBJ_STOP_ITERATION;
        }
        struct dirent *de = readdir(self->dir);
        if (de == NULL) {
            hostdir_ilistdir_close(self_in);
            return OV_OBJ_STOP_ITERATION;
        }
        // The two self-references are left out, so that a script walking the tree does not go
        // round in circles.
        if (strcmp(de->d_name, ".") == 0 || strcmp(de->d_name, "..") == 0) {
            continue;
        }
        size_t hlen = strlen(self->host), nlen = strlen(de->d_name);
        char full[4096];
        struct stat st;
        long long size = 0;
        // These defaults stand when the full path does not fit or stat() fails, for instance on a
        // dangling link: the entry is still listed, as a regular file of size 0.
        int type = 0x8000;
        // The 2 covers the slash and the NUL: a directory path of 4090 bytes takes a name of 4
        // bytes (4096 in all) but not one of 5.
        if (hlen + nlen + 2 <= sizeof(full)) {
            memcpy(full, self->host, hlen);
            full[hlen] = '/';
            memcpy(full + hlen + 1, de->d_name, nlen + 1);
            if (stat(full, &st) == 0) {
                type = S_ISDIR(st.st_mode) ? 0x4000 : 0x8000;
                size = S_ISDIR(st.st_mode) ? 0 : (long long)st.st_size;
            }
        }
        // The entry is (name, type, inode, size), with the inode given as 0. The name is bytes or
        // str, matching the argument the listing was started with.
        ov_obj_t items[4] = {
            self->is_str ? ov_obj_new_str(de->d_name, nlen) : ov_obj_new_bytes((const byte *)de->d_name, nlen),
            OV_OBJ_NEW_SMALL_INT(type), OV_OBJ_NEW_SMALL_INT(0), ov_obj_new_int_from_ll(size),
        };
        return ov_obj_new_tuple(4, items);
    }
}

static ov_obj_t hostdir_ilistdir(size_t n_args, const ov_obj_t *args) {
    hostdir_obj_t *self = (hostdir_obj_t *)OV_OBJ_TO_PTR(args[0]);
    // Only a bytes argument gives bytes names; with no argument the names are str and the empty
    // path lists the root itself.
    bool is_str = n_args < 2 || !ov_obj_is_type(args[1], &ov_type_bytes);
    const char *path = "";
    if (n_args == 2) {
        size_t len;
        const char *data = ov_obj_str_get_data(args[1], &len);
        // The data comes with a length, while host_path() uses strlen(), so a copy with its own
        // NUL is made.
        char *copy = m_new(char, len + 1);
        memcpy(copy, data, len);
        copy[len] = '\0';
        path = copy;
    }
    hostdir_ilistdir_t *iter = ov_obj_malloc_with_finaliser(hostdir_ilistdir_t, &ov_type_polymorph_iter_with_finaliser);
    iter->iternext = hostdir_ilistdir_next;
    iter->finaliser = hostdir_ilistdir_close;
    iter->is_str = is_str;
    iter->host = host_path(self, path);
    iter->dir = opendir(iter->host);
    // A failed opendir() leaves dir NULL, so the finaliser finds nothing to close when this
    // half-made iterator is collected.
    if (iter->dir == NULL) {
        ov_raise_OSError(errno);
    }
    return OV_OBJ_FROM_PTR(iter);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(hostdir_ilistdir_obj, 1, 2, hostdir_ilistdir);

static ov_obj_t hostdir_mkdir(ov_obj_t self_in, ov_obj_t path_in) {
    // The mode is still narrowed by the process umask, and the parent directory must exist. The
    // path is built before mkdir() runs, so errno belongs to mkdir().
    check(mkdir(path_arg(self_in, path_in), 0755));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(hostdir_mkdir_obj, hostdir_mkdir);

static ov_obj_t hostdir_rmdir(ov_obj_t self_in, ov_obj_t path_in) {
    check(rmdir(path_arg(self_in, path_in)));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(hostdir_rmdir_obj, hostdir_rmdir);

static ov_obj_t hostdir_remove(ov_obj_t self_in, ov_obj_t path_in) {
    const char *host = path_arg(self_in, path_in);
    struct stat st;
    // unlink() on a directory gives different errors on different hosts; testing first gives the
    // script EISDIR on all of them. If stat() fails, unlink() below reports the reason.
    if (stat(host, &st) == 0 && S_ISDIR(st.st_mode)) {
        ov_raise_OSError(EISDIR);
    }
    check(unlink(host));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(hostdir_remove_obj, hostdir_remove);

static ov_obj_t hostdir_rename(ov_obj_t self_in, ov_obj_t old_in, ov_obj_t new_in) {
    // Both names are resolved under the root. As POSIX defines it, an existing file at the new
    // name is replaced without an error.
    check(rename(path_arg(self_in, old_in), path_arg(self_in, new_in)));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(hostdir_rename_obj, hostdir_rename);

// Every path is absolute by the time it reaches a filesystem, so its own current directory
// only needs to exist.
static ov_obj_t hostdir_chdir(ov_obj_t self_in, ov_obj_t path_in) {
    struct stat st;
    check(stat(path_arg(self_in, path_in), &st));
    // stat() also succeeds for plain files, so the kind needs its own test.
    if (!S_ISDIR(st.st_mode)) {
        ov_raise_OSError(ENOTDIR);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(hostdir_chdir_obj, hostdir_chdir);

static ov_obj_t hostdir_getcwd(ov_obj_t self_in) {
    (void)self_in;
    return OV_OBJ_NEW_QSTR(OV_QSTR__slash_);
}
static OV_DEFINE_CONST_FUN_OBJ_1(hostdir_getcwd_obj, hostdir_getcwd);

static ov_obj_t hostdir_stat(ov_obj_t self_in, ov_obj_t path_in) {
    struct stat st;
    check(stat(path_arg(self_in, path_in), &st));
    ov_obj_t zero = OV_OBJ_NEW_SMALL_INT(0);
    // The order is that of Python's os.stat(): mode, inode, device, links, uid, gid, size, then
    // access, modification and change times. The mode holds only the file type without permission
    // bits, the five fields after it are 0, and a directory has size 0.
    ov_obj_t items[10] = {
        OV_OBJ_NEW_SMALL_INT(S_ISDIR(st.st_mode) ? OV_S_IFDIR : OV_S_IFREG),
        zero, zero, zero, zero, zero,
        ov_obj_new_int_from_ll(S_ISDIR(st.st_mode) ? 0 : (long long)st.st_size),
        ov_obj_new_int_from_ll((long long)st.st_atime),
        ov_obj_new_int_from_ll((long long)st.st_mtime),
        ov_obj_new_int_from_ll((long long)st.st_ctime),
    };
    return ov_obj_new_tuple(10, items);
}
static OV_DEFINE_CONST_FUN_OBJ_2(hostdir_stat_obj, hostdir_stat);

static ov_obj_t hostdir_statvfs(ov_obj_t self_in, ov_obj_t path_in) {
    struct statvfs sv;
    check(statvfs(path_arg(self_in, path_in), &sv));
    // The order is that of os.statvfs(): block size, fragment size, total, free and available
    // blocks, then three inode counts and the flags as 0. The last field, the longest name, is a
    // fixed 255 rather than the host's value.
    ov_obj_t items[10] = {
        ov_obj_new_int_from_ll((long long)sv.f_bsize), ov_obj_new_int_from_ll((long long)sv.f_frsize),
        ov_obj_new_int_from_ll((long long)sv.f_blocks), ov_obj_new_int_from_ll((long long)sv.f_bfree),
        ov_obj_new_int_from_ll((long long)sv.f_bavail), OV_OBJ_NEW_SMALL_INT(0), OV_OBJ_NEW_SMALL_INT(0),
        OV_OBJ_NEW_SMALL_INT(0), OV_OBJ_NEW_SMALL_INT(0), OV_OBJ_NEW_SMALL_INT(255),
    };
    return ov_obj_new_tuple(10, items);
}
static OV_DEFINE_CONST_FUN_OBJ_2(hostdir_statvfs_obj, hostdir_statvfs);

static ov_obj_t hostdir_utime(ov_obj_t self_in, ov_obj_t path_in, ov_obj_t times) {
    size_t n = 0;
    ov_obj_t *items = NULL;
    if (ov_obj_is_type(times, &ov_type_tuple)) {
        ov_obj_tuple_get(times, &n, &items);
    }
    // For anything but a tuple n is still 0, so the test ends at its first part and the NULL items
    // pointer is not read.
    if (n != 2 || !ov_obj_is_int(items[0]) || !ov_obj_is_int(items[1])) {
        ov_raise_TypeError(OV_ERROR_TEXT("times must be a tuple of two ints"));
    }
    struct utimbuf t;
    t.actime = (time_t)ov_obj_get_int(items[0]);
    t.modtime = t.actime;
    check(utime(path_arg(self_in, path_in), &t));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(hostdir_utime_obj, hostdir_utime);

static ov_obj_t hostdir_mount(ov_obj_t self_in, ov_obj_t readonly, ov_obj_t mkfs) {
    (void)self_in, (void)readonly, (void)mkfs;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(hostdir_mount_obj, hostdir_mount);

static ov_obj_t hostdir_umount(ov_obj_t self_in) {
    (void)self_in;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(hostdir_umount_obj, hostdir_umount);

// Builds the path in a stack buffer instead of calling host_path(), so a lookup allocates nothing
// on the heap here. Each failure is reported as "does not exist", which leaves the importer free
// to try its next candidate.
static ov_import_stat_t hostdir_import_stat(void *self_in, const char *path) {
    hostdir_obj_t *self = (hostdir_obj_t *)self_in;
    char full[4096];
    size_t plen = strlen(path);
    // Counts the joining slash and the NUL. A path that would overflow the buffer is treated as
    // absent.
    if (self->root_len + plen + 2 > sizeof(full)) {
        return OV_IMPORT_STAT_NO_EXIST;
    }
    // The import system asks with plain names and paths of sys.path entries: no "..".
    if (strstr(path, "..") != NULL) {
        return OV_IMPORT_STAT_NO_EXIST;
    }
    // One leading slash is dropped because the joining slash is added below: with root "/srv",
    // both "/lib/a.py" and "lib/a.py" become "/srv/lib/a.py".
    const char *rel = path[0] == '/' ? path + 1 : path;
    memcpy(full, self->root, self->root_len);
    full[self->root_len] = '/';
    memcpy(full + self->root_len + 1, rel, strlen(rel) + 1);
    struct stat st;
    if (stat(full, &st) != 0) {
        return OV_IMPORT_STAT_NO_EXIST;
    }
    // Sockets, pipes and devices count as absent, so only directories and regular files can be
    // imported.
    return S_ISDIR(st.st_mode) ? OV_IMPORT_STAT_DIR : S_ISREG(st.st_mode) ? OV_IMPORT_STAT_FILE : OV_IMPORT_STAT_NO_EXIST;
}

// The import lookup is reached through this C table, not through the method names below.
static const ov_vfs_proto_t hostdir_proto = {
    .import_stat = hostdir_import_stat,
};

static const ov_rom_map_elem_t hostdir_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_open), OV_ROM_PTR(&hostdir_open_obj)},
    {OV_ROM_QSTR(OV_QSTR_ilistdir), OV_ROM_PTR(&hostdir_ilistdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_mkdir), OV_ROM_PTR(&hostdir_mkdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_rmdir), OV_ROM_PTR(&hostdir_rmdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_chdir), OV_ROM_PTR(&hostdir_chdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_getcwd), OV_ROM_PTR(&hostdir_getcwd_obj)},
    {OV_ROM_QSTR(OV_QSTR_remove), OV_ROM_PTR(&hostdir_remove_obj)},
    {OV_ROM_QSTR(OV_QSTR_rename), OV_ROM_PTR(&hostdir_rename_obj)},
    {OV_ROM_QSTR(OV_QSTR_stat), OV_ROM_PTR(&hostdir_stat_obj)},
    {OV_ROM_QSTR(OV_QSTR_statvfs), OV_ROM_PTR(&hostdir_statvfs_obj)},
    {OV_ROM_QSTR(OV_QSTR_mount), OV_ROM_PTR(&hostdir_mount_obj)},
    {OV_ROM_QSTR(OV_QSTR_umount), OV_ROM_PTR(&hostdir_umount_obj)},
    {OV_ROM_QSTR(OV_QSTR_utime), OV_ROM_PTR(&hostdir_utime_obj)},
};
static OV_DEFINE_CONST_DICT(hostdir_locals_dict, hostdir_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_vfs_hostdir, OV_QSTR_VfsHostDir, OV_TYPE_FLAG_NONE,
    protocol, &hostdir_proto,
    locals_dict, &hostdir_locals_dict);

// The binary and text tables share the same read, write and ioctl functions and differ only in
// is_text, so the distinction between bytes and str is made by the stream layer above them.
static const ov_stream_p_t hostdir_fileio_stream_p = {
    .name = OV_PROTOCOL_STREAM,
    .read = hostdir_file_read,
    .write = hostdir_file_write,
    .ioctl = hostdir_file_ioctl,
    .is_text = false,
    .pyserial_readinto_compatibility = false,
    .pyserial_read_compatibility = false,
    .pyserial_dont_return_none_compatibility = false,
};
static const ov_stream_p_t hostdir_textio_stream_p = {
    .name = OV_PROTOCOL_STREAM,
    .read = hostdir_file_read,
    .write = hostdir_file_write,
    .ioctl = hostdir_file_ioctl,
    .is_text = true,
    .pyserial_readinto_compatibility = false,
    .pyserial_read_compatibility = false,
    .pyserial_dont_return_none_compatibility = false,
};

OV_DEFINE_CONST_OBJ_TYPE(ov_type_vfs_hostdir_fileio, OV_QSTR_FileIO, OV_TYPE_FLAG_ITER_IS_STREAM,
    print, hostdir_file_print,
    protocol, &hostdir_fileio_stream_p,
    locals_dict, &ov_vfs_file_locals_dict);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_vfs_hostdir_textio, OV_QSTR_TextIOWrapper, OV_TYPE_FLAG_ITER_IS_STREAM,
    print, hostdir_file_print,
    protocol, &hostdir_textio_stream_p,
    locals_dict, &ov_vfs_file_locals_dict);

// The directory string is copied, so the caller may free its own afterwards. Nothing checks here
// that the directory exists; a wrong one shows up as errors from the later calls.
void ov_vfs_hostdir_mount_root(const char *dir) {
    hostdir_obj_t *fs = ov_obj_malloc(hostdir_obj_t, &ov_type_vfs_hostdir);
    size_t len = strlen(dir);
    // Trailing slashes go because host_path() adds its own: "/srv/data//" is kept as "/srv/data".
    // The first character is always left, so "/" does not shrink to nothing here.
    while (len > 1 && dir[len - 1] == '/') {
        len--;
    }
    char *root = m_new(char, len + 1);
    memcpy(root, dir, len);
    root[len] = '\0';
    // For the host's own root the length becomes 0, so "etc" is joined as "/etc" and not "//etc".
    // The code that joins paths relies on root_len, not on the string's NUL.
    if (len == 1 && root[0] == '/') {
        len = 0;  // paths inside already start with "/"
    }
    fs->root = root;
    fs->root_len = len;
    // The record is in the heap so that the collector reaches the filesystem through the
    // mount table; it lasts for the one run of `kelvantir run`.
    ov_vfs_mount_t *mount = m_new_obj(ov_vfs_mount_t);
    // The mount point and its length must agree; here it is the single character "/".
    mount->str = "/";
    mount->len = 1;
    mount->obj = OV_OBJ_FROM_PTR(fs);
    ov_vfs_mount_root(mount);
}
