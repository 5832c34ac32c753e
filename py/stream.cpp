// The stream methods shared by every stream type, built on its protocol record.
#include "py/stream.h"

#include "py/runtime.h"
#include "py/unicode.h"

const ov_stream_p_t *ov_get_stream_raise(ov_obj_t self_in, int flags) {
    const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, self_in);
    if (stream == nullptr || ((flags & OV_STREAM_OP_READ) && stream->read == nullptr)
        || ((flags & OV_STREAM_OP_WRITE) && stream->write == nullptr)
        || ((flags & OV_STREAM_OP_IOCTL) && stream->ioctl == nullptr)) {
        ov_raise_OSError_msg(OV_ERROR_TEXT("stream operation not supported"));
    }
    return stream;
}

ov_uint_t ov_stream_rw(ov_obj_t stream_obj, void *buf_in, ov_uint_t size, int *errcode, byte flags) {
    byte *buf = (byte *)buf_in;
    const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, stream_obj);
    ov_uint_t done = 0;
    *errcode = 0;
    while (size > 0) {
        ov_uint_t out_sz;
        if (flags & OV_STREAM_RW_WRITE) {
            out_sz = stream->write(stream_obj, buf, size, errcode);
        } else {
            out_sz = stream->read(stream_obj, buf, size, errcode);
        }
        if (out_sz == OV_STREAM_ERROR) {
            // What was transferred counts; a "try again" after some bytes is not an error.
            if (done > 0 && *errcode == OV_EAGAIN) {
                *errcode = 0;
            }
            return done;
        }
        if (out_sz == 0) {
            return done;
        }
        buf += out_sz;
        size -= out_sz;
        done += out_sz;
        if (flags & OV_STREAM_RW_ONCE) {
            return done;
        }
    }
    return done;
}

static ov_obj_t new_result(const ov_stream_p_t *stream, vstr_t *vstr) {
    if (stream->is_text) {
        return ov_obj_new_str_from_vstr(vstr);
    }
    return ov_obj_new_bytes_from_vstr(vstr);
}

// Appends up to n bytes read from the stream to vstr. Returns the count read (0 at the end),
// or -1 for "try again" (nothing appended); other errors raise OSError.
static ov_int_t read_into_vstr(ov_obj_t self_in, const ov_stream_p_t *stream, vstr_t *vstr, size_t n) {
    int error;
    byte *p = (byte *)vstr_add_len(vstr, n);
    ov_uint_t out_sz = stream->read(self_in, p, n, &error);
    if (out_sz == OV_STREAM_ERROR) {
        vstr_cut_tail_bytes(vstr, n);
        if (error == OV_EAGAIN) {
            return -1;
        }
        ov_raise_OSError(error);
    }
    vstr_cut_tail_bytes(vstr, n - out_sz);
    return (ov_int_t)out_sz;
}

// The result so far when a read had to stop at "try again": None when nothing was read.
static ov_obj_t partial_result(const ov_stream_p_t *stream, vstr_t *vstr) {
    if (vstr->len == 0) {
        vstr_clear(vstr);
        return ov_const_none;
    }
    return new_result(stream, vstr);
}

// Number of bytes a UTF-8 sequence starting with lead byte b has.
static size_t utf8_seq_len(byte b) {
    if (b < 0xc0) {
        return 1;
    }
    if (b < 0xe0) {
        return 2;
    }
    if (b < 0xf0) {
        return 3;
    }
    return 4;
}

// Counts the characters begun in data and the continuation bytes the last one still lacks.
static size_t count_chars(const byte *data, size_t len, size_t *missing) {
    size_t chars = 0;
    size_t i = 0;
    *missing = 0;
    while (i < len) {
        size_t n = utf8_seq_len(data[i]);
        chars++;
        if (i + n > len) {
            *missing = i + n - len;
            break;
        }
        i += n;
    }
    return chars;
}

static ov_obj_t stream_read_all(ov_obj_t self_in, const ov_stream_p_t *stream) {
    vstr_t vstr;
    vstr_init(&vstr, 256);
    for (;;) {
        ov_int_t n = read_into_vstr(self_in, stream, &vstr, 256);
        if (n < 0) {
            return partial_result(stream, &vstr);
        }
        if (n == 0) {
            return new_result(stream, &vstr);
        }
    }
}

static ov_obj_t stream_read(size_t n_args, const ov_obj_t *args) {
    const ov_stream_p_t *stream = ov_get_stream_raise(args[0], OV_STREAM_OP_READ);
    ov_int_t sz = -1;
    if (n_args > 1 && args[1] != ov_const_none) {
        sz = ov_obj_get_int(args[1]);
    }
    // Any negative count means everything up to the end.
    if (sz < 0) {
        return stream_read_all(args[0], stream);
    }
    vstr_t vstr;
    vstr_init(&vstr, (size_t)sz);
    if (stream->is_text) {
        // n counts characters: keep reading the bytes of a split character and of the
        // characters still wanted, until satisfied or the stream ends.
        size_t more = (size_t)sz;
        while (more > 0) {
            ov_int_t n = read_into_vstr(args[0], stream, &vstr, more);
            if (n < 0) {
                return partial_result(stream, &vstr);
            }
            if (n == 0) {
                break;
            }
            size_t missing;
            size_t chars = count_chars((const byte *)vstr.buf, vstr.len, &missing);
            more = ((size_t)sz > chars ? (size_t)sz - chars : 0) + missing;
        }
        return new_result(stream, &vstr);
    }
    int error;
    byte *p = (byte *)vstr_add_len(&vstr, (size_t)sz);
    ov_uint_t out_sz = ov_stream_rw(args[0], p, (ov_uint_t)sz, &error, OV_STREAM_RW_READ);
    if (error != 0) {
        vstr_clear(&vstr);
        if (error == OV_EAGAIN) {
            return ov_const_none;
        }
        ov_raise_OSError(error);
    }
    vstr_cut_tail_bytes(&vstr, (size_t)sz - out_sz);
    return new_result(stream, &vstr);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream_read_obj, 1, 2, stream_read);

// The bytes of buf from off (clamped to its length) for at most n of them (also clamped).
static void buffer_window(const ov_buffer_info_t *bufinfo, size_t n_args, const ov_obj_t *args, size_t first,
    byte **start, size_t *len) {
    size_t off = 0;
    size_t max = bufinfo->len;
    if (n_args > first + 1) {
        ov_int_t o = ov_obj_get_int(args[first]);
        off = o < 0 ? 0 : ((size_t)o > bufinfo->len ? bufinfo->len : (size_t)o);
        ov_int_t n = ov_obj_get_int(args[first + 1]);
        max = n < 0 ? 0 : (size_t)n;
    } else if (n_args > first) {
        ov_int_t n = ov_obj_get_int(args[first]);
        max = n < 0 ? 0 : (size_t)n;
    }
    size_t room = bufinfo->len - off;
    *start = (byte *)bufinfo->buf + off;
    *len = max < room ? max : room;
}

static ov_obj_t rw_result(ov_uint_t done, int error) {
    if (error != 0) {
        if (error == OV_EAGAIN) {
            return ov_const_none;
        }
        ov_raise_OSError(error);
    }
    return ov_obj_new_int_from_uint(done);
}

// readinto(buf[, n]) and write(buf[, n]) / write(buf, off, n): one transfer over a window of buf.
static ov_obj_t stream_buffer_transfer(size_t n_args, const ov_obj_t *args, bool write) {
    ov_get_stream_raise(args[0], write ? OV_STREAM_OP_WRITE : OV_STREAM_OP_READ);
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(args[1], &bufinfo, write ? OV_BUFFER_READ : OV_BUFFER_WRITE);
    byte *start;
    size_t len;
    buffer_window(&bufinfo, n_args, args, 2, &start, &len);
    int error;
    ov_uint_t done = ov_stream_rw(args[0], start, len, &error, write ? OV_STREAM_RW_WRITE : OV_STREAM_RW_READ);
    ov_obj_t result = rw_result(done, error);
    // A text stream counts what it was given in characters, as its reads do.
    if (write && done > 0 && ov_obj_is_str(args[1])
        && ((const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, args[0]))->is_text) {
        size_t chars = utf8_charlen(start, done);
        if (chars != done) {
            result = ov_obj_new_int_from_uint(chars);
        }
    }
    return result;
}

static ov_obj_t stream_readinto(size_t n_args, const ov_obj_t *args) {
    return stream_buffer_transfer(n_args, args, false);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream_readinto_obj, 2, 3, stream_readinto);

static ov_obj_t stream_write(size_t n_args, const ov_obj_t *args) {
    return stream_buffer_transfer(n_args, args, true);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream_write_obj, 2, 4, stream_write);

// writelines(lines): writes each item as write() would, adding nothing between them.
static ov_obj_t stream_writelines(ov_obj_t self, ov_obj_t lines) {
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(lines, &iter_buf);
    ov_obj_t item;
    while ((item = ov_iternext(iter)) != OV_OBJ_NULL) {
        ov_obj_t args[2] = {self, item};
        stream_buffer_transfer(2, args, true);
    }
    return ov_const_none;
}
OV_DEFINE_CONST_FUN_OBJ_2(ov_stream_writelines_obj, stream_writelines);

static ov_obj_t stream_readline(size_t n_args, const ov_obj_t *args) {
    const ov_stream_p_t *stream = ov_get_stream_raise(args[0], OV_STREAM_OP_READ);
    ov_int_t max_size = -1;
    if (n_args > 1 && args[1] != ov_const_none) {
        max_size = ov_obj_get_int(args[1]);
    }
    vstr_t vstr;
    vstr_init(&vstr, 16);
    // On a text stream the limit counts characters, as read's does, and a character is
    // never cut short: `missing` is the continuation bytes the last one still lacks.
    ov_int_t count = 0;
    size_t missing = 0;
    while (max_size < 0 || count < max_size || missing > 0) {
        ov_int_t n = read_into_vstr(args[0], stream, &vstr, 1);
        if (n < 0) {
            return partial_result(stream, &vstr);
        }
        if (n == 0) {
            break;
        }
        byte b = (byte)vstr.buf[vstr.len - 1];
        if (!stream->is_text) {
            count++;
        } else if (utf8_is_nonstart_byte(b)) {
            missing -= missing > 0;
        } else {
            count++;
            missing = utf8_seq_len(b) - 1;
        }
        if (b == '\n') {
            break;
        }
    }
    return new_result(stream, &vstr);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream_readline_obj, 1, 2, stream_readline);

static bool is_empty_line(ov_obj_t line) {
    return line == ov_const_none || !ov_obj_is_true(line);
}

static ov_obj_t stream_readlines(ov_obj_t self) {
    ov_obj_t lines = ov_obj_new_list(0, nullptr);
    for (;;) {
        ov_obj_t line = stream_readline(1, &self);
        if (is_empty_line(line)) {
            break;
        }
        ov_obj_list_append(lines, line);
    }
    return lines;
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_stream_readlines_obj, stream_readlines);

ov_obj_t ov_stream_unbuffered_iter(ov_obj_t self) {
    ov_obj_t line = stream_readline(1, &self);
    if (is_empty_line(line)) {
        return OV_OBJ_STOP_ITERATION;
    }
    return line;
}

static ov_obj_t stream_ioctl_simple(ov_obj_t self, ov_uint_t request) {
    const ov_stream_p_t *stream = ov_get_stream_raise(self, OV_STREAM_OP_IOCTL);
    int error;
    if (stream->ioctl(self, request, 0, &error) == OV_STREAM_ERROR) {
        ov_raise_OSError(error);
    }
    return ov_const_none;
}

static ov_obj_t stream_flush(ov_obj_t self) {
    return stream_ioctl_simple(self, OV_STREAM_FLUSH);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_stream_flush_obj, stream_flush);

static ov_obj_t stream_close(ov_obj_t self) {
    return stream_ioctl_simple(self, OV_STREAM_CLOSE);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_stream_close_obj, stream_close);

static ov_obj_t stream___exit__(size_t n_args, const ov_obj_t *args) {
    (void)n_args;
    return stream_close(args[0]);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream___exit___obj, 4, 4, stream___exit__);

static ov_obj_t stream_seek(size_t n_args, const ov_obj_t *args) {
    ov_stream_seek_t seek;
    seek.offset = (int32_t)ov_obj_get_int(args[1]);
    seek.whence = 0;
    if (n_args == 3) {
        seek.whence = (int)ov_obj_get_int(args[2]);
    }
    if (seek.whence == 0 && seek.offset < 0) {
        ov_raise_OSError(OV_EINVAL);
    }
    const ov_stream_p_t *stream = ov_get_stream_raise(args[0], OV_STREAM_OP_IOCTL);
    int error;
    if (stream->ioctl(args[0], OV_STREAM_SEEK, (uintptr_t)&seek, &error) == OV_STREAM_ERROR) {
        ov_raise_OSError(error);
    }
    return ov_obj_new_int(seek.offset);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_stream_seek_obj, 2, 3, stream_seek);

static ov_obj_t stream_tell(ov_obj_t self) {
    ov_obj_t args[3] = {self, OV_OBJ_NEW_SMALL_INT(0), OV_OBJ_NEW_SMALL_INT(1)};
    return stream_seek(3, args);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_stream_tell_obj, stream_tell);
