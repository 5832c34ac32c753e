// VfsFat: a FAT volume over a block-device object, and the filesystem methods the layer
// calls by name (open, ilistdir, mkdir, rename, stat, ...).
#include <string.h>

#include "extmod/vfs.h"
#include "extmod/vfs_fat.h"
#include "py/gc.h"
#include "py/runtime.h"

#define FAT_EPERM (1)
#define FAT_ENOENT (2)
#define FAT_EIO (5)
#define FAT_ENODEV (19)
#define FAT_ENOTDIR (20)
#define FAT_EISDIR (21)
#define FAT_EROFS (30)

#define FAT_CWD_MAX (96)

// Python loses write access only when the USB host may write and the device also asks for
// protection against concurrent writes; either flag alone leaves it writable. The ignore flag
// overrides both.
bool ov_vfs_fat_python_writable(const fs_user_mount_t *vfs) {
    uint16_t f = vfs->blockdev.flags;
    return (f & BDEV_FLAG_IGNORE_WRITE_PROTECTION)
        || !((f & BDEV_FLAG_USB_WRITABLE) && (f & BDEV_FLAG_CONCURRENT_WRITE_PROTECTED));
}

static fs_user_mount_t *self_of(ov_obj_t self_in) {
    return (fs_user_mount_t *)OV_OBJ_TO_PTR(self_in);
}

// Called at the start of each method that changes files or the label, so a refused change does not
// touch the volume.
static void check_writable(fs_user_mount_t *self) {
    if (!ov_vfs_fat_python_writable(self)) {
        ov_raise_OSError(FAT_EROFS);
    }
}

static void raise_fresult(FRESULT res) {
    if (res != FR_OK) {
        ov_raise_OSError(ov_vfs_fat_errno(res));
    }
}

// ---- Calendar arithmetic for FAT timestamps (local time, no zone) ----
static int64_t days_from_civil(int y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before. 1970-01-01 becomes year 1969, day 306, so era is 4, yoe 369 and doe 135080;
    // 4 * 146097 + 135080 - 719468 gives day 0.
    y -= m <= 2;
    int era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    // (153 * month + 2) / 5 gives the days before a month counted from March = 0; for January,
    // month 10, that is 306.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return (int64_t)era * 146097 + (int64_t)doe - 719468;
}

// The date word holds years since 1980 in the top 7 bits, then 4 bits of month and 5 of day; the
// time word holds hours, minutes and units of two seconds. A date of 10273 (20 << 9 | 1 << 5 | 1)
// is 2000-01-01, day 10957, or 946684800 seconds.
static int64_t fat_to_seconds(WORD fdate, WORD ftime) {
    int64_t days = days_from_civil(1980 + (fdate >> 9), (fdate >> 5) & 15, fdate & 31);
    return days * 86400 + (ftime >> 11) * 3600 + ((ftime >> 5) & 63) * 60 + (ftime & 31) * 2;
}

static void seconds_to_fat(int64_t t, WORD *fdate, WORD *ftime) {
    // Rounds down for negative times too: -1 is day -1 with 86399 seconds, not day 0 with a
    // negative rest.
    int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    int64_t secs = t - days * 86400;
    // civil_from_days
    int64_t z = days + 719468;
    // The inverse of days_from_civil. For 946684861, days is 10957, era 4, doe 146037, yoe 399 and
    // doy 306; mp 10 then gives January 1, and the year moves from 1999 to 2000.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = (unsigned)(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = (int64_t)yoe + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    // The year field has 7 bits, so a year outside 1980 to 2107 would spill over when packed. Such
    // times become the first or the last moment a FAT date can hold; seconds are halved, so an odd
    // second is lost.
    if (y < 1980) {
        y = 1980, m = 1, d = 1, secs = 0;
    } else if (y > 2107) {
        y = 2107, m = 12, d = 31, secs = 86399;
    }
    *fdate = (WORD)(((y - 1980) << 9) | (m << 5) | d);
    *ftime = (WORD)(((secs / 3600) << 11) | (((secs / 60) % 60) << 5) | ((secs % 60) / 2));
}

// ---- Construction and formatting ----
fs_user_mount_t *ov_vfs_fat_new(ov_obj_t bdev) {
    // Builds the object and tries to mount the volume. An unformatted device is no error here: it
    // is flagged, so that fat_vfs_mount or ov_vfs_fat_format can deal with it later. Other
    // failures raise.
    fs_user_mount_t *vfs = ov_obj_malloc(fs_user_mount_t, &ov_fat_vfs_type);
    // ov_vfs_blockdev_init only adds flags, so the record has to start at zero.
    memset(&vfs->blockdev, 0, sizeof(vfs->blockdev));
    memset(&vfs->fatfs, 0, sizeof(vfs->fatfs));
    // The back pointer and the block device must be in place before f_mount, which reads the
    // volume through them.
    vfs->fatfs.drv = vfs;
    vfs->blockdev.block_size = 512;
    ov_vfs_blockdev_init(&vfs->blockdev, bdev);
    FRESULT res = f_mount(&vfs->fatfs);
    if (res == FR_NO_FILESYSTEM) {
        vfs->blockdev.flags |= BDEV_FLAG_NO_FILESYSTEM;
    } else {
        raise_fresult(res);
    }
    return vfs;
}

static ov_obj_t fat_vfs_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    ov_arg_check_num(n_args, n_kw, 1, 1, false);
    return OV_OBJ_FROM_PTR(ov_vfs_fat_new(args[0]));
}

void ov_vfs_fat_format(fs_user_mount_t *vfs) {
    // The sector buffer lives on the C stack, so formatting needs that much stack on top of
    // FatFs's own use.
    uint8_t work[FF_MAX_SS];
    FRESULT res = f_mkfs(&vfs->fatfs, FM_FAT | FM_SFD, 0, work, sizeof(work));
    // FatFs gives up in this way when the volume does not suit the first choice, for instance
    // because it is too large for FAT16, so FAT32 is tried next. FM_SFD puts the filesystem on the
    // bare device, without a partition table.
    if (res == FR_MKFS_ABORTED) {
        res = f_mkfs(&vfs->fatfs, FM_FAT32 | FM_SFD, 0, work, sizeof(work));
    }
    raise_fresult(res);
    // Mounting again loads the layout just written. The flag is cleared last, so a failure on the
    // way leaves the volume marked as unformatted.
    raise_fresult(f_mount(&vfs->fatfs));
    vfs->blockdev.flags &= ~BDEV_FLAG_NO_FILESYSTEM;
}

static ov_obj_t fat_vfs_mkfs(ov_obj_t bdev) {
    // Formats whether or not a filesystem is found, so existing contents are lost. The temporary
    // object is dropped afterwards; the caller makes a new one to mount.
    fs_user_mount_t *vfs = ov_vfs_fat_new(bdev);
    ov_vfs_fat_format(vfs);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(fat_vfs_mkfs_fun_obj, fat_vfs_mkfs);
// Wrapped as a static method, so that it is called on the type with just the block device.
static const ov_rom_obj_static_class_method_t fat_vfs_mkfs_obj = {{&ov_type_staticmethod}, OV_ROM_PTR(&fat_vfs_mkfs_fun_obj)};

static ov_obj_t fat_vfs_mount(ov_obj_t self_in, ov_obj_t readonly, ov_obj_t mkfs) {
    fs_user_mount_t *self = self_of(self_in);
    // Read-only for Python means writable by the USB host.
    if (ov_obj_is_true(readonly)) {
        self->blockdev.flags |= BDEV_FLAG_USB_WRITABLE;
    } else {
        self->blockdev.flags &= ~BDEV_FLAG_USB_WRITABLE;
    }
    // The missing filesystem noted at construction matters only now: it is created if the caller
    // asked for that, otherwise the mount fails with ENODEV.
    if (self->blockdev.flags & BDEV_FLAG_NO_FILESYSTEM) {
        if (!ov_obj_is_true(mkfs)) {
            ov_raise_OSError(FAT_ENODEV);
        }
        ov_vfs_fat_format(self);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(fat_vfs_mount_obj, fat_vfs_mount);

static ov_obj_t fat_vfs_umount(ov_obj_t self_in) {
    (void)self_in;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(fat_vfs_umount_obj, fat_vfs_umount);

// ---- Files and directories ----
static ov_obj_t fat_vfs_open(ov_obj_t self_in, ov_obj_t path, ov_obj_t mode) {
    return ov_vfs_fat_file_open(self_of(self_in), path, mode);
}
static OV_DEFINE_CONST_FUN_OBJ_3(fat_vfs_open_obj, fat_vfs_open);

// The polymorphic iterator type finds iternext and finaliser by their place right after base, so
// these fields must stay first and in this order. open tells whether dir holds a directory that
// still has to be closed.
typedef struct _fat_ilistdir_t {
    ov_obj_base_t base;
    ov_iternext_fun_t iternext;
    ov_iternext_fun_t finaliser;
    bool is_str;
    bool open;
    FF_DIR dir;
} fat_ilistdir_t;

static ov_obj_t ilistdir_finaliser(ov_obj_t self_in) {
    fat_ilistdir_t *self = (fat_ilistdir_t *)OV_OBJ_TO_PTR(self_in);
    // Runs at the end of the listing and again when the object is collected; the flag makes sure
    // f_closedir happens once.
    if (self->open) {
        self->open = false;
        f_closedir(&self->dir);
    }
    return ov_const_none;
}

static ov_obj_t ilistdir_next(ov_obj_t self_in) {
    fat_ilistdir_t *self = (fat_ilistdir_t *)OV_OBJ_TO_PTR(self_in);
    if (!self->open) {
        return OV_OBJ_STOP_ITERATION;
    }
    FILINFO fno;
    FRESULT res = f_readdir(&self->dir, &fno);
    // FatFs marks the end of a directory with an empty name. A read error ends the listing in the
    // same way, without raising, and closing at once releases the directory before the collector
    // gets to it.
    if (res != FR_OK || fno.fname[0] == '\0') {
        ilistdir_finaliser(self_in);
        return OV_OBJ_STOP_ITERATION;
    }
    size_t len = strlen(fno.fname);
    // Name, type, inode (FAT has none, so 0) and size. The name is str or bytes to match the
    // argument of ilistdir.
    ov_obj_t items[4] = {
        self->is_str ? ov_obj_new_str(fno.fname, len) : ov_obj_new_bytes((const byte *)fno.fname, len),
        OV_OBJ_NEW_SMALL_INT((fno.fattrib & AM_DIR) ? OV_S_IFDIR : OV_S_IFREG),
        OV_OBJ_NEW_SMALL_INT(0),
        ov_obj_new_int_from_ll(fno.fsize),
    };
    return ov_obj_new_tuple(4, items);
}

static ov_obj_t fat_vfs_ilistdir(size_t n_args, const ov_obj_t *args) {
    fs_user_mount_t *self = self_of(args[0]);
    bool is_str = true;
    // An empty path is the volume's current directory for FatFs.
    const char *path = "";
    if (n_args == 2) {
        is_str = !ov_obj_is_type(args[1], &ov_type_bytes);
        path = is_str ? ov_obj_str_get_str(args[1]) : ov_obj_str_get_data(args[1], NULL);
        if (!is_str) {
            size_t len;
            const char *data = ov_obj_str_get_data(args[1], &len);
            char *copy = m_new(char, len + 1);
            memcpy(copy, data, len);
            copy[len] = '\0';
            path = copy;
        }
    }
    // A loop left early never reaches the end of the listing, so the finaliser closes the
    // directory when the iterator is collected.
    fat_ilistdir_t *iter = ov_obj_malloc_with_finaliser(fat_ilistdir_t, &ov_type_polymorph_iter_with_finaliser);
    iter->iternext = ilistdir_next;
    iter->finaliser = ilistdir_finaliser;
    iter->is_str = is_str;
    // Must be set before f_opendir: if that fails and the method raises, the finaliser still runs
    // later and must not close a directory that was never opened.
    iter->open = false;
    FRESULT res = f_opendir(&self->fatfs, &iter->dir, path);
    if (res == FR_NO_PATH || res == FR_NO_FILE) {
        // FatFs reports a file where a directory was asked for as a missing path.
        FILINFO fno;
        // When the path is not a file either, the original result is raised below.
        if (f_stat(&self->fatfs, path, &fno) == FR_OK && !(fno.fattrib & AM_DIR)) {
            ov_raise_OSError(FAT_ENOTDIR);
        }
    }
    raise_fresult(res);
    iter->open = true;
    return OV_OBJ_FROM_PTR(iter);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(fat_vfs_ilistdir_obj, 1, 2, fat_vfs_ilistdir);

static bool fat_stat(fs_user_mount_t *self, const char *path, FILINFO *fno, FRESULT *res) {
    *res = f_stat(&self->fatfs, path, fno);
    return *res == FR_OK;
}

// An abandoned directory iterator holds its FatFs lock until its finaliser runs. Collecting runs
// the finalisers, and true tells the caller to try once more. Objects still in use keep their
// locks, so the second attempt then fails with the same code, which is raised.
bool ov_vfs_fat_collect_if_locked(FRESULT res) {
    if (res != FR_LOCKED && res != FR_TOO_MANY_OPEN_FILES) {
        return false;
    }
    gc_collect();
    return true;
}

static FRESULT unlink_path(fs_user_mount_t *self, const char *path) {
    FRESULT res = f_unlink(&self->fatfs, path);
    if (ov_vfs_fat_collect_if_locked(res)) {
        res = f_unlink(&self->fatfs, path);
    }
    return res;
}

static ov_obj_t fat_vfs_remove(ov_obj_t self_in, ov_obj_t path_in) {
    fs_user_mount_t *self = self_of(self_in);
    check_writable(self);
    const char *path = ov_obj_str_get_str(path_in);
    FILINFO fno;
    FRESULT res;
    // f_unlink would also delete an empty directory, so the type is checked first. If the stat
    // fails, the unlink is tried anyway and reports the error.
    if (fat_stat(self, path, &fno, &res) && (fno.fattrib & AM_DIR)) {
        ov_raise_OSError(FAT_EISDIR);
    }
    raise_fresult(unlink_path(self, path));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(fat_vfs_remove_obj, fat_vfs_remove);

static ov_obj_t fat_vfs_rmdir(ov_obj_t self_in, ov_obj_t path_in) {
    fs_user_mount_t *self = self_of(self_in);
    check_writable(self);
    const char *path = ov_obj_str_get_str(path_in);
    FILINFO fno;
    FRESULT res;
    // The mirror of the check in remove: without it, f_unlink would delete a file here.
    if (fat_stat(self, path, &fno, &res) && !(fno.fattrib & AM_DIR)) {
        ov_raise_OSError(FAT_ENOTDIR);
    }
    raise_fresult(f_unlink(&self->fatfs, path));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(fat_vfs_rmdir_obj, fat_vfs_rmdir);

// Onto an existing name: only a file target is replaced, and it is removed only once the
// rename is known to be possible, so a failing rename keeps it.
static ov_obj_t fat_vfs_rename(ov_obj_t self_in, ov_obj_t old_in, ov_obj_t new_in) {
    fs_user_mount_t *self = self_of(self_in);
    check_writable(self);
    const char *old_path = ov_obj_str_get_str(old_in);
    const char *new_path = ov_obj_str_get_str(new_in);
    // The plain rename covers the usual case; FatFs refuses an existing target with FR_EXIST, and
    // only that result leads to the replacement below.
    FRESULT res = f_rename(&self->fatfs, old_path, new_path);
    if (ov_vfs_fat_collect_if_locked(res)) {
        res = f_rename(&self->fatfs, old_path, new_path);
    }
    if (res == FR_EXIST) {
        FILINFO old_fno, new_fno;
        FRESULT sres;
        if (!fat_stat(self, old_path, &old_fno, &sres)) {
            raise_fresult(sres);
        }
        if (!fat_stat(self, new_path, &new_fno, &sres)) {
            raise_fresult(sres);
        }
        // A directory on either side is never replaced or moved over a file; the caller gets the
        // error for an existing name.
        if ((new_fno.fattrib & AM_DIR) || (old_fno.fattrib & AM_DIR)) {
            ov_raise_OSError(ov_vfs_fat_errno(FR_EXIST));
        }
        // Both are files: move the target aside under a free temporary name, rename, and
        // only then delete it (or put it back when the rename fails).
        size_t nlen = strlen(new_path);
        char *tmp = m_new(char, nlen + 8);
        FRESULT tres = FR_EXIST;
        // For "/a.txt" the names run from "/a.txt.~00" to "/a.txt.~99". A name that exists leaves
        // tres at FR_EXIST and the loop goes on; any other result ends it. If all hundred are
        // taken, FR_EXIST is raised and nothing has moved.
        for (unsigned i = 0; i < 100 && tres == FR_EXIST; i++) {
            memcpy(tmp, new_path, nlen);
            tmp[nlen] = '.';
            tmp[nlen + 1] = '~';
            tmp[nlen + 2] = (char)('0' + i / 10);
            tmp[nlen + 3] = (char)('0' + i % 10);
            tmp[nlen + 4] = '\0';
            // new_fno is just scratch space here; its earlier contents are no longer needed.
            if (!fat_stat(self, tmp, &new_fno, &sres)) {
                tres = f_rename(&self->fatfs, new_path, tmp);
                if (ov_vfs_fat_collect_if_locked(tres)) {
                    tres = f_rename(&self->fatfs, new_path, tmp);
                }
            }
        }
        raise_fresult(tres);
        res = f_rename(&self->fatfs, old_path, new_path);
        if (res == FR_OK) {
            res = f_unlink(&self->fatfs, tmp);
        } else {
            // The result is ignored so that the error raised below is that of the failed rename,
            // not of the attempt to restore the target.
            f_rename(&self->fatfs, tmp, new_path);
        }
        m_del(char, tmp, nlen + 8);
    }
    raise_fresult(res);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(fat_vfs_rename_obj, fat_vfs_rename);

static ov_obj_t fat_vfs_mkdir(ov_obj_t self_in, ov_obj_t path_in) {
    fs_user_mount_t *self = self_of(self_in);
    check_writable(self);
    raise_fresult(f_mkdir(&self->fatfs, ov_obj_str_get_str(path_in)));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(fat_vfs_mkdir_obj, fat_vfs_mkdir);

static ov_obj_t fat_vfs_chdir(ov_obj_t self_in, ov_obj_t path_in) {
    // Changes the directory FatFs keeps for this volume. It is separate from the vfs_cwd of the
    // mount layer, which resolves paths before they reach a filesystem.
    raise_fresult(f_chdir(&self_of(self_in)->fatfs, ov_obj_str_get_str(path_in)));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(fat_vfs_chdir_obj, fat_vfs_chdir);

static ov_obj_t fat_vfs_getcwd(ov_obj_t self_in) {
    // Sized for FAT_CWD_MAX characters and the terminator; a longer path makes f_getcwd fail, and
    // that is raised.
    char buf[FAT_CWD_MAX + 1];
    raise_fresult(f_getcwd(&self_of(self_in)->fatfs, buf, sizeof(buf)));
    return ov_obj_new_str(buf, strlen(buf));
}
static OV_DEFINE_CONST_FUN_OBJ_1(fat_vfs_getcwd_obj, fat_vfs_getcwd);

static ov_obj_t fat_vfs_stat(ov_obj_t self_in, ov_obj_t path_in) {
    fs_user_mount_t *self = self_of(self_in);
    const char *path = ov_obj_str_get_str(path_in);
    FILINFO fno;
    // The root of a FAT volume has no directory entry that f_stat could read, so its record is
    // made up here.
    if (path[0] == '\0' || (path[0] == '/' && path[1] == '\0')) {
        fno.fsize = 0;
        fno.fdate = (WORD)((20 << 9) | (1 << 5) | 1);  // 2000-01-01
        fno.ftime = 0;
        fno.fattrib = AM_DIR;
    } else {
        FRESULT res;
        if (!fat_stat(self, path, &fno, &res)) {
            // Raising needs memory for the exception. Where no allocation is possible, None stands
            // for a failed lookup, so a caller running without a heap has to test for it.
            if (!gc_alloc_possible()) {
                return ov_const_none;
            }
            raise_fresult(res);
        }
    }
    ov_obj_t seconds = ov_obj_new_int_from_ll(fat_to_seconds(fno.fdate, fno.ftime));
    // The usual stat order: mode, inode, device, links, uid, gid, size, then access, modification
    // and change time. One timestamp is read from the volume, so the last three are the same.
    ov_obj_t items[10] = {
        OV_OBJ_NEW_SMALL_INT((fno.fattrib & AM_DIR) ? OV_S_IFDIR : OV_S_IFREG),
        OV_OBJ_NEW_SMALL_INT(0), OV_OBJ_NEW_SMALL_INT(0), OV_OBJ_NEW_SMALL_INT(0),
        OV_OBJ_NEW_SMALL_INT(0), OV_OBJ_NEW_SMALL_INT(0),
        ov_obj_new_int_from_ll(fno.fsize),
        seconds, seconds, seconds,
    };
    return ov_obj_new_tuple(10, items);
}
static OV_DEFINE_CONST_FUN_OBJ_2(fat_vfs_stat_obj, fat_vfs_stat);

static ov_obj_t fat_vfs_statvfs(ov_obj_t self_in, ov_obj_t path_in) {
    (void)path_in;
    fs_user_mount_t *self = self_of(self_in);
    DWORD nclst;
    raise_fresult(f_getfree(&self->fatfs, &nclst));
    // Blocks are reported as whole clusters, since that is the unit in which f_getfree counts.
    ov_obj_t cluster = ov_obj_new_int_from_ll((long long)self->fatfs.csize * FF_MAX_SS);
    ov_obj_t free_ = ov_obj_new_int_from_ll(nclst);
    ov_obj_t zero = OV_OBJ_NEW_SMALL_INT(0);
    // The usual statvfs order. The first two FAT entries stand for no cluster, so n_fatent of 1002
    // means 1000 clusters. The free count serves for both free fields, and the last item is the
    // longest file name.
    ov_obj_t items[10] = {
        cluster, cluster, ov_obj_new_int_from_ll(self->fatfs.n_fatent - 2), free_, free_,
        zero, zero, zero, zero, OV_OBJ_NEW_SMALL_INT(FF_MAX_LFN),
    };
    return ov_obj_new_tuple(10, items);
}
static OV_DEFINE_CONST_FUN_OBJ_2(fat_vfs_statvfs_obj, fat_vfs_statvfs);

// Seconds since 1970 as given to utime: FAT dates run to 2107, past the machine word, so
// larger values are taken whole, and ones beyond any FAT date only need their side.
static int64_t time_arg(ov_obj_t t) {
    if (ov_obj_is_small_int(t)) {
        return OV_OBJ_SMALL_INT_VALUE(t);
    }
    // The comparisons go through the Python operator because the value may not fit a machine word.
    // For a negative one it is enough to return a time before 1980, which seconds_to_fat turns
    // into 1980-01-01.
    if (ov_obj_is_true(ov_binary_op(OV_BINARY_OP_LESS, t, OV_OBJ_NEW_SMALL_INT(0)))) {
        return INT32_MIN;
    }
    if (ov_obj_is_true(ov_binary_op(OV_BINARY_OP_LESS, t, ov_obj_new_int_from_ll(0x100000000LL)))) {
        return (int64_t)ov_obj_int_get_uint_checked(t);
    }
    return INT64_C(1) << 40;
}

static ov_obj_t fat_vfs_utime(ov_obj_t self_in, ov_obj_t path_in, ov_obj_t times) {
    fs_user_mount_t *self = self_of(self_in);
    check_writable(self);
    if (!ov_obj_is_type(times, &ov_type_tuple)) {
        ov_raise_TypeError(OV_ERROR_TEXT("times must be a tuple of two ints"));
    }
    size_t n;
    ov_obj_t *items;
    ov_obj_tuple_get(times, &n, &items);
    // Both items must be integers, although the volume takes a single timestamp and it is made
    // from the first.
    if (n != 2 || !ov_obj_is_int(items[0]) || !ov_obj_is_int(items[1])) {
        ov_raise_TypeError(OV_ERROR_TEXT("times must be a tuple of two ints"));
    }
    FILINFO fno;
    seconds_to_fat(time_arg(items[0]), &fno.fdate, &fno.ftime);
    raise_fresult(f_utime(&self->fatfs, ov_obj_str_get_str(path_in), &fno));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(fat_vfs_utime_obj, fat_vfs_utime);

// ---- Properties ----
static ov_obj_t fat_vfs_get_readonly(ov_obj_t self_in) {
    // Worked out from the flags on each read, so it follows a later mount or a change made by
    // other code.
    return ov_obj_new_bool(!ov_vfs_fat_python_writable(self_of(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(fat_vfs_get_readonly_obj, fat_vfs_get_readonly);
static OV_PROPERTY_GETTER(fat_vfs_readonly_obj, (ov_rom_obj_t)&fat_vfs_get_readonly_obj);

static ov_obj_t fat_vfs_get_label(ov_obj_t self_in) {
    char label[34];
    // f_getlabel also delivers the volume serial number, which is not used here.
    DWORD vsn;
    raise_fresult(f_getlabel(&self_of(self_in)->fatfs, label, &vsn));
    return ov_obj_new_str(label, strlen(label));
}
static OV_DEFINE_CONST_FUN_OBJ_1(fat_vfs_get_label_obj, fat_vfs_get_label);

static ov_obj_t fat_vfs_set_label(ov_obj_t self_in, ov_obj_t label_in) {
    fs_user_mount_t *self = self_of(self_in);
    check_writable(self);
    FRESULT res = f_setlabel(&self->fatfs, ov_obj_str_get_str(label_in));
    // check_writable covers the flags; this case is the volume itself refusing the write, and it
    // gets a message instead of an errno.
    if (res == FR_WRITE_PROTECTED) {
        ov_raise_OSError_msg(OV_ERROR_TEXT("Read-only filesystem"));
    }
    raise_fresult(res);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(fat_vfs_set_label_obj, fat_vfs_set_label);
static OV_PROPERTY_GETSET(fat_vfs_label_obj, (ov_rom_obj_t)&fat_vfs_get_label_obj, (ov_rom_obj_t)&fat_vfs_set_label_obj);

// ---- Fast import stat ----
static ov_import_stat_t fat_vfs_import_stat(void *self_in, const char *path) {
    fs_user_mount_t *self = (fs_user_mount_t *)self_in;
    FILINFO fno;
    FRESULT res;
    // Any failure means "does not exist", so an import search can go on to the next path without
    // an exception being built.
    if (!fat_stat(self, path, &fno, &res)) {
        return OV_IMPORT_STAT_NO_EXIST;
    }
    return (fno.fattrib & AM_DIR) ? OV_IMPORT_STAT_DIR : OV_IMPORT_STAT_FILE;
}

static const ov_vfs_proto_t fat_vfs_proto = {
    .import_stat = fat_vfs_import_stat,
};

// The mount layer calls these methods by name through ov_vfs_proxy_call, so open, stat and umount
// must keep the names it uses. readonly and label are properties placed among the methods.
static const ov_rom_map_elem_t fat_vfs_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_mkfs), OV_ROM_PTR(&fat_vfs_mkfs_obj)},
    {OV_ROM_QSTR(OV_QSTR_open), OV_ROM_PTR(&fat_vfs_open_obj)},
    {OV_ROM_QSTR(OV_QSTR_ilistdir), OV_ROM_PTR(&fat_vfs_ilistdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_mkdir), OV_ROM_PTR(&fat_vfs_mkdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_rmdir), OV_ROM_PTR(&fat_vfs_rmdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_chdir), OV_ROM_PTR(&fat_vfs_chdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_getcwd), OV_ROM_PTR(&fat_vfs_getcwd_obj)},
    {OV_ROM_QSTR(OV_QSTR_remove), OV_ROM_PTR(&fat_vfs_remove_obj)},
    {OV_ROM_QSTR(OV_QSTR_rename), OV_ROM_PTR(&fat_vfs_rename_obj)},
    {OV_ROM_QSTR(OV_QSTR_stat), OV_ROM_PTR(&fat_vfs_stat_obj)},
    {OV_ROM_QSTR(OV_QSTR_statvfs), OV_ROM_PTR(&fat_vfs_statvfs_obj)},
    {OV_ROM_QSTR(OV_QSTR_mount), OV_ROM_PTR(&fat_vfs_mount_obj)},
    {OV_ROM_QSTR(OV_QSTR_umount), OV_ROM_PTR(&fat_vfs_umount_obj)},
    {OV_ROM_QSTR(OV_QSTR_utime), OV_ROM_PTR(&fat_vfs_utime_obj)},
    {OV_ROM_QSTR(OV_QSTR_readonly), OV_ROM_PTR(&fat_vfs_readonly_obj)},
    {OV_ROM_QSTR(OV_QSTR_label), OV_ROM_PTR(&fat_vfs_label_obj)},
};
static OV_DEFINE_CONST_DICT(fat_vfs_locals_dict, fat_vfs_locals_dict_table);

// The flag makes attribute access honour the two properties in the table; without it, reading
// label would give the property object. The protocol slot is where ov_vfs_import_stat finds the
// fast stat.
OV_DEFINE_CONST_OBJ_TYPE(ov_fat_vfs_type, OV_QSTR_VfsFat, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, fat_vfs_make_new,
    protocol, &fat_vfs_proto,
    locals_dict, &fat_vfs_locals_dict);
