// The stream protocol of files, serial ports and in-memory streams, and the Python methods
// (read, write, readline, seek, ...) built once on top of it for every stream type.
#ifndef OV_PY_STREAM_H
#define OV_PY_STREAM_H

#include "py/obj.h"

#define OV_STREAM_ERROR ((ov_uint_t)-1)

// ioctl requests.
#define OV_STREAM_FLUSH (1)
#define OV_STREAM_SEEK (2)
#define OV_STREAM_POLL (3)
#define OV_STREAM_CLOSE (4)

// ov_get_stream_raise flags.
#define OV_STREAM_OP_READ (1)
#define OV_STREAM_OP_WRITE (2)
#define OV_STREAM_OP_IOCTL (4)

// ov_stream_rw flags.
#define OV_STREAM_RW_READ (0)
#define OV_STREAM_RW_ONCE (1)
#define OV_STREAM_RW_WRITE (2)

// The protocol record's name (the first field of every protocol record).
#define OV_PROTOCOL_STREAM (0)

#define OV_EAGAIN (11)
#define OV_EINVAL (22)

// Each operation returns a byte count, or OV_STREAM_ERROR with an errno in *errcode.
typedef struct _ov_stream_p_t {
    uint16_t name;
    ov_uint_t (*read)(ov_obj_t obj, void *buf, ov_uint_t size, int *errcode);
    ov_uint_t (*write)(ov_obj_t obj, const void *buf, ov_uint_t size, int *errcode);
    ov_uint_t (*ioctl)(ov_obj_t obj, ov_uint_t request, uintptr_t arg, int *errcode);
    ov_uint_t is_text : 1;
    ov_uint_t pyserial_readinto_compatibility : 1;
    ov_uint_t pyserial_read_compatibility : 1;
    ov_uint_t pyserial_dont_return_none_compatibility : 1;
} ov_stream_p_t;

// The record handed to ioctl(OV_STREAM_SEEK); offset is updated to the new position.
typedef struct _ov_stream_seek_t {
    int32_t offset;
    int whence;
} ov_stream_seek_t;

const ov_stream_p_t *ov_get_stream_raise(ov_obj_t self_in, int flags);
// Transfers until size bytes are done or a transfer returns 0 (OV_STREAM_RW_ONCE: until the
// first non-empty one). Returns the bytes done; *errcode is 0 unless an error stopped it.
ov_uint_t ov_stream_rw(ov_obj_t stream, void *buf, ov_uint_t size, int *errcode, byte flags);
#define ov_stream_write_exactly(stream, buf, size, err) ov_stream_rw(stream, (byte *)(buf), size, err, OV_STREAM_RW_WRITE)
#define ov_stream_read_exactly(stream, buf, size, err) ov_stream_rw(stream, buf, size, err, OV_STREAM_RW_READ)

// Python-visible methods for stream types' locals tables.
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream_read_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream_readinto_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream_readline_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_stream_readlines_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream_write_obj);
OV_DECLARE_CONST_FUN_OBJ_2(ov_stream_writelines_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_stream_flush_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_stream_close_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream___exit___obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream_seek_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_stream_tell_obj);

// The iteration step of OV_TYPE_FLAG_ITER_IS_STREAM types: one line per step.
ov_obj_t ov_stream_unbuffered_iter(ov_obj_t self);

#endif
