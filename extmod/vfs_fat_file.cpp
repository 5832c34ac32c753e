// Open files of a VfsFat volume: FileIO (binary) and TextIOWrapper (text) over the FatFs file
// state, with the stream protocol. A forgotten file is closed by the collector.
#include <string.h>

#include "extmod/vfs.h"
#include "extmod/vfs_fat.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/stream.h"

#define FILE_ENOSPC (28)
#define FILE_EROFS (30)
#define FILE_EISDIR (21)

typedef struct _pyb_file_obj_t {
    ov_obj_base_t base;
    FIL fp;
    // A file opened only for reading cannot grow, so FatFs stops a seek at its end; the
    // position asked for is kept here (with `beyond` set) so tell() reports it and reads
    // return nothing until the file has grown that far through another handle.
    FSIZE_t beyond_pos;
    bool beyond;
    bool append;  // every write goes to the end, wherever the file was sought to
} pyb_file_obj_t;

static void file_obj_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    ov_printf(print, "<io.%q %p>", (qstr)ov_obj_get_type(self_in)->name, OV_OBJ_TO_PTR(self_in));
}

static ov_uint_t file_obj_read(ov_obj_t self_in, void *buf, ov_uint_t size, int *errcode) {
    pyb_file_obj_t *self = (pyb_file_obj_t *)OV_OBJ_TO_PTR(self_in);
    if (self->beyond) {
        if (f_lseek(&self->fp, self->beyond_pos) != FR_OK || f_tell(&self->fp) != self->beyond_pos) {
            return 0;
        }
        self->beyond = false;
    }
    UINT n;
    FRESULT res = f_read(&self->fp, buf, size, &n);
    if (res != FR_OK) {
        *errcode = ov_vfs_fat_errno(res);
        return OV_STREAM_ERROR;
    }
    return n;
}

static ov_uint_t file_obj_write(ov_obj_t self_in, const void *buf, ov_uint_t size, int *errcode) {
    pyb_file_obj_t *self = (pyb_file_obj_t *)OV_OBJ_TO_PTR(self_in);
    UINT n;
    FRESULT res = FR_OK;
    if (self->append && f_tell(&self->fp) != f_size(&self->fp)) {
        res = f_lseek(&self->fp, f_size(&self->fp));
    }
    if (res == FR_OK) {
        res = f_write(&self->fp, buf, size, &n);
    }
    if (res != FR_OK) {
        *errcode = ov_vfs_fat_errno(res);
        return OV_STREAM_ERROR;
    }
    if (n != size) {
        *errcode = FILE_ENOSPC;  // the volume is full
        return OV_STREAM_ERROR;
    }
    return n;
}

static ov_uint_t file_obj_ioctl(ov_obj_t self_in, ov_uint_t request, uintptr_t arg, int *errcode) {
    pyb_file_obj_t *self = (pyb_file_obj_t *)OV_OBJ_TO_PTR(self_in);
    FRESULT res;
    switch (request) {
        case OV_STREAM_SEEK: {
            ov_stream_seek_t *s = (ov_stream_seek_t *)arg;
            int64_t pos = s->offset;
            if (s->whence == 1) {
                pos += self->beyond ? self->beyond_pos : f_tell(&self->fp);
            } else if (s->whence == 2) {
                pos += f_size(&self->fp);
            }
            if (pos < 0 || pos > (int64_t)0xffffffff) {
                *errcode = OV_EINVAL;
                return OV_STREAM_ERROR;
            }
            res = f_lseek(&self->fp, (FSIZE_t)pos);
            if (res != FR_OK) {
                *errcode = ov_vfs_fat_errno(res);
                return OV_STREAM_ERROR;
            }
            self->beyond = f_tell(&self->fp) < (FSIZE_t)pos;
            self->beyond_pos = (FSIZE_t)pos;
            if (self->beyond && (self->fp.flag & FA_WRITE)) {
                // A writable file grows to the position asked for unless the volume is full.
                self->beyond = false;
                *errcode = FILE_ENOSPC;
                return OV_STREAM_ERROR;
            }
            s->offset = (int32_t)pos;
            return 0;
        }
        case OV_STREAM_FLUSH:
            res = f_sync(&self->fp);
            if (res != FR_OK) {
                *errcode = ov_vfs_fat_errno(res);
                return OV_STREAM_ERROR;
            }
            return 0;
        case OV_STREAM_CLOSE:
            if (self->fp.obj.fs != NULL) {
                res = f_close(&self->fp);
                self->fp.obj.fs = NULL;
                if (self->fp.cltbl != NULL) {
                    m_del(DWORD, self->fp.cltbl, 0);
                    self->fp.cltbl = NULL;
                }
                if (res != FR_OK) {
                    *errcode = ov_vfs_fat_errno(res);
                    return OV_STREAM_ERROR;
                }
            }
            return 0;
        default:
            *errcode = OV_EINVAL;
            return OV_STREAM_ERROR;
    }
}

// FatFs answers an open of a directory with "no file", "denied" or "invalid name" (for "."
// and ".."); the caller is better served by EISDIR, as from any other filesystem.
static int open_error_errno(fs_user_mount_t *vfs, const char *path, FRESULT res) {
    if (res == FR_NO_FILE || res == FR_DENIED || res == FR_INVALID_NAME) {
        FF_DIR dir;
        if (f_opendir(&vfs->fatfs, &dir, path) == FR_OK) {
            f_closedir(&dir);
            return FILE_EISDIR;
        }
    }
    return ov_vfs_fat_errno(res);
}

// The collector's close of a forgotten file (of any open-file type sharing this table): nothing
// can be raised while the heap is locked, and nobody is left to hear of a failure.
static ov_obj_t file_obj___del__(ov_obj_t self_in) {
    int errcode;
    ov_get_stream_raise(self_in, OV_STREAM_OP_IOCTL)->ioctl(self_in, OV_STREAM_CLOSE, 0, &errcode);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(file_obj___del___obj, file_obj___del__);

ov_obj_t ov_vfs_fat_file_open(fs_user_mount_t *vfs, ov_obj_t path_in, ov_obj_t mode_in) {
    ov_vfs_mode_t mode;
    ov_vfs_parse_mode(ov_obj_str_get_str(mode_in), &mode);
    BYTE fa = (mode.read ? FA_READ : 0) | (mode.write ? FA_WRITE : 0);
    if (mode.truncate) {
        fa |= FA_CREATE_ALWAYS;
    } else if (mode.exclusive) {
        fa |= FA_CREATE_NEW;
    } else if (mode.append) {
        fa |= FA_OPEN_APPEND;
    }
    if (mode.write && !ov_vfs_fat_python_writable(vfs)) {
        ov_raise_OSError(FILE_EROFS);
    }
    const ov_obj_type_t *type = mode.binary ? &ov_type_vfs_fat_fileio : &ov_type_vfs_fat_textio;
    pyb_file_obj_t *o = ov_obj_malloc_with_finaliser(pyb_file_obj_t, type);
    memset(&o->fp, 0, sizeof(o->fp));
    o->beyond = false;
    o->beyond_pos = 0;
    o->append = mode.append;
    const char *path = ov_obj_str_get_str(path_in);
    FRESULT res = f_open(&vfs->fatfs, &o->fp, path, fa);
    if (ov_vfs_fat_collect_if_locked(res)) {
        res = f_open(&vfs->fatfs, &o->fp, path, fa);
    }
    if (res != FR_OK) {
        o->base.type = NULL;  // nothing for the finaliser to close
        m_del_obj(pyb_file_obj_t, o);
        ov_raise_OSError_errno_str(open_error_errno(vfs, path, res), path_in);
    }
    // A file opened only for reading gets a cluster link map, for fast seeking; without
    // memory for it seeking is just slower.
    if (fa == FA_READ) {
        DWORD probe[2] = {2, 0};
        o->fp.cltbl = probe;
        f_lseek(&o->fp, CREATE_LINKMAP);
        size_t size = probe[0];
        o->fp.cltbl = NULL;
        DWORD *map = (DWORD *)m_malloc_maybe((size + 1) * 8);
        if (map != NULL) {
            map[0] = (DWORD)((size + 1) * 2);
            o->fp.cltbl = map;
            if (f_lseek(&o->fp, CREATE_LINKMAP) != FR_OK) {
                o->fp.cltbl = NULL;
                m_del(DWORD, map, 0);
            }
        }
        f_lseek(&o->fp, 0);
    }
    return OV_OBJ_FROM_PTR(o);
}

static const ov_rom_map_elem_t vfs_file_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_read), OV_ROM_PTR(&ov_stream_read_obj)},
    {OV_ROM_QSTR(OV_QSTR_readinto), OV_ROM_PTR(&ov_stream_readinto_obj)},
    {OV_ROM_QSTR(OV_QSTR_readline), OV_ROM_PTR(&ov_stream_readline_obj)},
    {OV_ROM_QSTR(OV_QSTR_readlines), OV_ROM_PTR(&ov_stream_readlines_obj)},
    {OV_ROM_QSTR(OV_QSTR_write), OV_ROM_PTR(&ov_stream_write_obj)},
    {OV_ROM_QSTR(OV_QSTR_writelines), OV_ROM_PTR(&ov_stream_writelines_obj)},
    {OV_ROM_QSTR(OV_QSTR_flush), OV_ROM_PTR(&ov_stream_flush_obj)},
    {OV_ROM_QSTR(OV_QSTR_close), OV_ROM_PTR(&ov_stream_close_obj)},
    {OV_ROM_QSTR(OV_QSTR_seek), OV_ROM_PTR(&ov_stream_seek_obj)},
    {OV_ROM_QSTR(OV_QSTR_tell), OV_ROM_PTR(&ov_stream_tell_obj)},
    {OV_ROM_QSTR(OV_QSTR___del__), OV_ROM_PTR(&file_obj___del___obj)},
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&ov_identity_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&ov_stream___exit___obj)},
};
OV_DEFINE_CONST_DICT(ov_vfs_file_locals_dict, vfs_file_locals_dict_table);

static const ov_stream_p_t vfs_fat_fileio_stream_p = {
    .name = OV_PROTOCOL_STREAM,
    .read = file_obj_read,
    .write = file_obj_write,
    .ioctl = file_obj_ioctl,
    .is_text = false,
    .pyserial_readinto_compatibility = false,
    .pyserial_read_compatibility = false,
    .pyserial_dont_return_none_compatibility = false,
};

static const ov_stream_p_t vfs_fat_textio_stream_p = {
    .name = OV_PROTOCOL_STREAM,
    .read = file_obj_read,
    .write = file_obj_write,
    .ioctl = file_obj_ioctl,
    .is_text = true,
    .pyserial_readinto_compatibility = false,
    .pyserial_read_compatibility = false,
    .pyserial_dont_return_none_compatibility = false,
};

OV_DEFINE_CONST_OBJ_TYPE(ov_type_vfs_fat_fileio, OV_QSTR_FileIO, OV_TYPE_FLAG_ITER_IS_STREAM,
    print, file_obj_print,
    protocol, &vfs_fat_fileio_stream_p,
    locals_dict, &ov_vfs_file_locals_dict);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_vfs_fat_textio, OV_QSTR_TextIOWrapper, OV_TYPE_FLAG_ITER_IS_STREAM,
    print, file_obj_print,
    protocol, &vfs_fat_textio_stream_p,
    locals_dict, &ov_vfs_file_locals_dict);
