// io.StringIO and io.BytesIO: a growable buffer with a position behind the stream protocol.
// A stream made from a str or bytes shares that object's bytes until the first write.
#include "py/objstringio.h"

#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/stream.h"

// Handed back through errcode when a write's end position does not fit in ov_uint_t.
#define STRINGIO_EFBIG (27)

// The native stream of self, which may be an instance of a user subclass.
static ov_obj_stringio_t *native_stream(ov_obj_t self_in) {
    // An instance of a user subclass is not a stream record itself; the record is its native
    // sub-object, found by casting to StringIO and, if that gives null, to BytesIO.
    const ov_obj_type_t *type = ov_obj_get_type(self_in);
    if (type != &ov_type_stringio && type != &ov_type_bytesio) {
        ov_obj_t native = ov_obj_cast_to_native_base(self_in, OV_OBJ_FROM_PTR(&ov_type_stringio));
        if (native == OV_OBJ_NULL) {
            native = ov_obj_cast_to_native_base(self_in, OV_OBJ_FROM_PTR(&ov_type_bytesio));
        }
        self_in = native;
    }
    return (ov_obj_stringio_t *)OV_OBJ_TO_PTR(self_in);
}

// Read, write, seek and getvalue pass through here because they dereference vstr, which is null
// after close. Print, flush and close use native_stream alone, so they also work on a closed
// stream.
static ov_obj_stringio_t *open_stream(ov_obj_t self_in) {
    ov_obj_stringio_t *self = native_stream(self_in);
    if (self->vstr == NULL) {
        ov_raise_ValueError(OV_ERROR_TEXT("I/O operation on closed file"));
    }
    return self;
}

static void stringio_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_stringio_t *self = native_stream(self_in);
    ov_printf(print, self->base.type == &ov_type_stringio ? "<io.StringIO 0x%x>" : "<io.BytesIO 0x%x>",
        (unsigned)(uintptr_t)self);
}

static ov_uint_t stringio_read(ov_obj_t o_in, void *buf, ov_uint_t size, int *errcode) {
    (void)errcode;
    ov_obj_stringio_t *o = open_stream(o_in);
    // Tested before the subtraction below: pos may lie beyond len, and the unsigned difference
    // would wrap to a huge count. With len 5 and pos 8 the read returns 0.
    if (o->pos >= o->vstr->len) {
        return 0;
    }
    ov_uint_t remaining = o->vstr->len - o->pos;
    if (size > remaining) {
        size = remaining;
    }
    memcpy(buf, o->vstr->buf + o->pos, size);
    o->pos += size;
    return size;
}

// A shared buffer becomes the stream's own before its first change.
static void stringio_copy_on_write(ov_obj_stringio_t *o) {
    // The new buffer keeps the old capacity, so alloc stays true; growth for the pending write is
    // left to stringio_write. Clearing ref_obj marks the bytes as owned: later writes skip this
    // step and close frees the buffer.
    const char *shared = o->vstr->buf;
    size_t alloc = o->vstr->alloc;
    o->vstr->buf = m_new(char, alloc);
    memcpy(o->vstr->buf, shared, o->vstr->len);
    o->vstr->fixed_buf = false;
    o->ref_obj = OV_OBJ_NULL;
}

static ov_uint_t stringio_write(ov_obj_t o_in, const void *buf, ov_uint_t size, int *errcode) {
    ov_obj_stringio_t *o = open_stream(o_in);
    if (o->ref_obj != OV_OBJ_NULL) {
        stringio_copy_on_write(o);
    }
    ov_uint_t new_pos = o->pos + size;
    // An unsigned sum smaller than one of its terms has wrapped; the write fails here with
    // contents and pos unchanged.
    if (new_pos < size) {
        *errcode = STRINGIO_EFBIG;
        return OV_STREAM_ERROR;
    }
    // The room asked for counts from len, not pos, so it covers the gap left by a seek. With len
    // 10, alloc 16, pos 14 and size 6, new_pos is 20 and 10 more bytes are requested; bytes 10 to
    // 13 are zeroed and 14 to 19 written.
    if (new_pos > o->vstr->alloc) {
        vstr_ensure_extra(o->vstr, new_pos - o->vstr->len);
    }
    // A write after a seek past the end fills the gap with zero bytes.
    if (o->pos > o->vstr->len) {
        memset(o->vstr->buf + o->vstr->len, 0, o->pos - o->vstr->len);
    }
    memcpy(o->vstr->buf + o->pos, buf, size);
    o->pos = new_pos;
    // Overwriting inside the contents must not shorten them: 2 bytes written at pos 1 of 5 leave
    // len at 5.
    if (new_pos > o->vstr->len) {
        o->vstr->len = new_pos;
    }
    return size;
}

static ov_uint_t stringio_ioctl(ov_obj_t o_in, ov_uint_t request, uintptr_t arg, int *errcode) {
    ov_obj_stringio_t *o = native_stream(o_in);
    switch (request) {
        case OV_STREAM_SEEK: {
            // Seeking a closed stream must not read the released buffer's length.
            open_stream(o_in);
            ov_stream_seek_t *s = (ov_stream_seek_t *)arg;
            ov_uint_t ref = 0;
            if (s->whence == 1) {
                ref = o->pos;
            } else if (s->whence == 2) {
                ref = o->vstr->len;
            }
            // The offset is sign-extended and added as unsigned, so a step back works by wrapping:
            // ref 5 and offset -3 give 2.
            ov_uint_t new_pos = ref + (ov_uint_t)(ov_int_t)s->offset;
            // For a relative step back, a result above ref has passed below zero: ref 2 and offset
            // -5 land at 0. Otherwise a result below ref means the sum overflowed, and the seek
            // fails with pos unchanged.
            if (s->whence != 0 && s->offset < 0) {
                if (new_pos > ref) {
                    new_pos = 0;  // before the start lands at the start
                }
            } else if (new_pos < ref) {
                *errcode = OV_EINVAL;
                return OV_STREAM_ERROR;
            }
            o->pos = new_pos;
            s->offset = (int32_t)new_pos;
            return 0;
        }
        case OV_STREAM_FLUSH:
            return 0;
        case OV_STREAM_CLOSE:
            // A null vstr is the closed mark that open_stream tests, so a second close finds
            // nothing to release.
            if (o->vstr != NULL) {
                if (o->ref_obj == OV_OBJ_NULL) {
                    vstr_free(o->vstr);
                } else {
                    m_del_obj(vstr_t, o->vstr);  // the shared bytes belong to ref_obj
                }
                o->vstr = NULL;
                o->ref_obj = OV_OBJ_NULL;
            }
            return 0;
        default:
            *errcode = OV_EINVAL;
            return OV_STREAM_ERROR;
    }
}

static ov_obj_t stringio_getvalue(ov_obj_t self_in) {
    ov_obj_stringio_t *self = open_stream(self_in);
    const ov_obj_type_t *type = self->base.type == &ov_type_stringio ? &ov_type_str : &ov_type_bytes;
    return ov_obj_new_str_copy(type, (const byte *)self->vstr->buf, self->vstr->len);
}
static OV_DEFINE_CONST_FUN_OBJ_1(stringio_getvalue_obj, stringio_getvalue);

ov_obj_t ov_obj_stringio_new_shared(const ov_obj_type_t *type, ov_obj_t str_or_bytes) {
    ov_obj_stringio_t *o = ov_obj_malloc(ov_obj_stringio_t, type);
    o->pos = 0;
    size_t len;
    const char *data = ov_obj_str_get_data(str_or_bytes, &len);
    o->vstr = m_new_obj(vstr_t);
    // vstr points straight into the str or bytes, with capacity equal to its length. The cast can
    // drop const only because stringio_write copies before it changes a byte; ref_obj below both
    // signals that copy and keeps the object referenced.
    vstr_init_fixed_buf(o->vstr, len, (char *)data);
    o->vstr->len = len;
    o->ref_obj = str_or_bytes;
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t stringio_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)n_kw;
    // Extra positional arguments are accepted and ignored.
    if (n_args > 0 && ov_obj_is_str_or_bytes(args[0])) {
        return ov_obj_stringio_new_shared(type_in, args[0]);
    }
    size_t alloc = 16;
    if (n_args > 0 && ov_obj_is_int(args[0])) {
        alloc = ov_obj_int_get_uint_checked(args[0]);
    }
    ov_obj_stringio_t *o = ov_obj_malloc(ov_obj_stringio_t, type_in);
    o->pos = 0;
    // Has to be set before stringio_write runs below, since that tests ref_obj.
    o->ref_obj = OV_OBJ_NULL;
    if (n_args > 0 && !ov_obj_is_int(args[0])) {
        ov_buffer_info_t bufinfo;
        ov_get_buffer_raise(args[0], &bufinfo, OV_BUFFER_READ);
        o->vstr = vstr_new(bufinfo.len);
        int err = 0;
        // With pos 0 the sum cannot overflow, so err needs no check. The write leaves pos at the
        // end; the reset after it makes reading start at the first byte.
        stringio_write(OV_OBJ_FROM_PTR(o), bufinfo.buf, bufinfo.len, &err);
        o->pos = 0;
    } else {
        o->vstr = vstr_new(alloc);
    }
    return OV_OBJ_FROM_PTR(o);
}

static const ov_rom_map_elem_t stringio_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_read), OV_ROM_PTR(&ov_stream_read_obj)},
    {OV_ROM_QSTR(OV_QSTR_readinto), OV_ROM_PTR(&ov_stream_readinto_obj)},
    {OV_ROM_QSTR(OV_QSTR_readline), OV_ROM_PTR(&ov_stream_readline_obj)},
    {OV_ROM_QSTR(OV_QSTR_readlines), OV_ROM_PTR(&ov_stream_readlines_obj)},
    {OV_ROM_QSTR(OV_QSTR_write), OV_ROM_PTR(&ov_stream_write_obj)},
    {OV_ROM_QSTR(OV_QSTR_writelines), OV_ROM_PTR(&ov_stream_writelines_obj)},
    {OV_ROM_QSTR(OV_QSTR_seek), OV_ROM_PTR(&ov_stream_seek_obj)},
    {OV_ROM_QSTR(OV_QSTR_tell), OV_ROM_PTR(&ov_stream_tell_obj)},
    {OV_ROM_QSTR(OV_QSTR_flush), OV_ROM_PTR(&ov_stream_flush_obj)},
    {OV_ROM_QSTR(OV_QSTR_close), OV_ROM_PTR(&ov_stream_close_obj)},
    {OV_ROM_QSTR(OV_QSTR_getvalue), OV_ROM_PTR(&stringio_getvalue_obj)},
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&ov_identity_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&ov_stream___exit___obj)},
};
static OV_DEFINE_CONST_DICT(stringio_locals_dict, stringio_locals_dict_table);

static const ov_stream_p_t stringio_stream_p = {
    .name = OV_PROTOCOL_STREAM,
    .read = stringio_read,
    .write = stringio_write,
    .ioctl = stringio_ioctl,
    .is_text = true,
    .pyserial_readinto_compatibility = false,
    .pyserial_read_compatibility = false,
    .pyserial_dont_return_none_compatibility = false,
};

// The same callbacks as the table above; is_text alone differs and separates bytes from text.
static const ov_stream_p_t bytesio_stream_p = {
    .name = OV_PROTOCOL_STREAM,
    .read = stringio_read,
    .write = stringio_write,
    .ioctl = stringio_ioctl,
    .is_text = false,
    .pyserial_readinto_compatibility = false,
    .pyserial_read_compatibility = false,
    .pyserial_dont_return_none_compatibility = false,
};

OV_DEFINE_CONST_OBJ_TYPE(ov_type_stringio, OV_QSTR_StringIO, OV_TYPE_FLAG_ITER_IS_STREAM,
    make_new, stringio_make_new,
    print, stringio_print,
    protocol, &stringio_stream_p,
    locals_dict, &stringio_locals_dict);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_bytesio, OV_QSTR_BytesIO, OV_TYPE_FLAG_ITER_IS_STREAM,
    make_new, stringio_make_new,
    print, stringio_print,
    protocol, &bytesio_stream_p,
    locals_dict, &stringio_locals_dict);

// The filesystem's open, when the build has one.
OV_DECLARE_CONST_FUN_OBJ_KW(ov_builtin_open_obj) __attribute__((weak));

static const ov_rom_map_elem_t ov_module_io_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_io)},
    {OV_ROM_QSTR(OV_QSTR_open), OV_ROM_PTR(&ov_builtin_open_obj)},
    {OV_ROM_QSTR(OV_QSTR_StringIO), OV_ROM_PTR(&ov_type_stringio)},
    {OV_ROM_QSTR(OV_QSTR_BytesIO), OV_ROM_PTR(&ov_type_bytesio)},
};
static OV_DEFINE_CONST_DICT(ov_module_io_globals, ov_module_io_globals_table);

const ov_obj_module_t ov_module_io = {{&ov_type_module}, (ov_obj_dict_t *)&ov_module_io_globals};
