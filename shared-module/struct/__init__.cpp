// Format scanning and record packing for the struct module: each value is read and written by
// the core's binary-value layer, which also supplies sizes, alignment and range checks.
#include <string.h>

#include "py/binary.h"
#include "py/runtime.h"
#include "py/unicode.h"
#include "shared-bindings/struct/__init__.h"

// A format being walked: the byte-order mode and the next unread character.
typedef struct _struct_fmt_t {
    const char *p;
    const char *end;
    char struct_type;
} struct_fmt_t;

[[noreturn]] static void bad_typecode(void) {
    ov_raise_ValueError(OV_ERROR_TEXT("bad typecode"));
}

[[noreturn]] static void size_too_long(void) {
    ov_raise_ValueError(OV_ERROR_TEXT("total struct size too long"));
}

// Reads the optional mode character. "!" is network order, the same as ">"; "=" is the
// processor's order with standard sizes and no alignment, which on this little-endian core is
// "<". Without a mode character the format is native ("@").
static void get_fmt_type(struct_fmt_t *fmt) {
    char c = fmt->p < fmt->end ? *fmt->p : '\0';
    switch (c) {
        case '@':
        case '<':
        case '>':
            fmt->struct_type = c;
            fmt->p++;
            break;
        case '!':
            fmt->struct_type = '>';
            fmt->p++;
            break;
        case '=':
            fmt->struct_type = '<';
            fmt->p++;
            break;
        default:
            fmt->struct_type = '@';
            break;
    }
}

static void fmt_begin(struct_fmt_t *fmt, ov_obj_t fmt_in) {
    size_t len;
    fmt->p = ov_obj_str_get_data(fmt_in, &len);
    fmt->end = fmt->p + len;
    get_fmt_type(fmt);
}

// The repeat count in front of a type character (1 when there are no digits).
static size_t get_fmt_num(struct_fmt_t *fmt) {
    if (fmt->p >= fmt->end || !unichar_isdigit((byte)*fmt->p)) {
        return 1;
    }
    size_t num = 0;
    while (fmt->p < fmt->end && unichar_isdigit((byte)*fmt->p)) {
        num = num * 10 + (size_t)(*fmt->p++ - '0');
        if (num > (size_t)OV_SMALL_INT_MAX) {
            size_too_long();
        }
    }
    return num;
}

// The next item: its type character and count. False at the end of the format. The type is
// checked here, so the walks below meet only characters the value layer knows.
static bool fmt_next(struct_fmt_t *fmt, char *val_type, size_t *count) {
    if (fmt->p >= fmt->end) {
        return false;
    }
    *count = get_fmt_num(fmt);
    if (fmt->p >= fmt->end) {
        bad_typecode();  // digits without a type character
    }
    *val_type = *fmt->p++;
    if (*val_type == 's') {
        return true;
    }
    if (*val_type == '\0' || strchr("bBxhHeiIlLfqQd", *val_type) == nullptr) {
        bad_typecode();
    }
    ov_binary_get_size(fmt->struct_type, *val_type, nullptr);
    return true;
}

// The record's size and the number of values it holds (a string is one value, padding none).
// Values of one type repeat without gaps (size equals alignment), so count of them align once.
static size_t record_size(ov_obj_t fmt_in, size_t *n_values) {
    struct_fmt_t fmt;
    fmt_begin(&fmt, fmt_in);
    uint64_t size = 0;
    size_t n = 0;
    char val_type;
    size_t count;
    while (fmt_next(&fmt, &val_type, &count)) {
        n += val_type == 's' ? 1 : val_type == 'x' ? 0 : count;
        if (val_type == 's') {
            size += count;
        } else if (count > 0) {
            size_t align;
            size_t val_size = ov_binary_get_size(fmt.struct_type, val_type, &align);
            size = (size + align - 1) / align * align + (uint64_t)val_size * count;
        }
        if (size > (uint64_t)OV_SMALL_INT_MAX) {
            size_too_long();
        }
    }
    if (n_values != nullptr) {
        *n_values = n;
    }
    return (size_t)size;
}

size_t shared_modules_struct_calcsize(ov_obj_t fmt_in) {
    return record_size(fmt_in, nullptr);
}

void shared_modules_struct_pack_into(ov_obj_t fmt_in, byte *p, byte *end_p, size_t n_args, const ov_obj_t *args) {
    size_t total = record_size(fmt_in, nullptr);
    if ((size_t)(end_p - p) < total) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Buffer too small"));
    }
    struct_fmt_t fmt;
    fmt_begin(&fmt, fmt_in);
    byte *p_base = p;
    size_t i = 0;
    char val_type;
    size_t count;
    while (fmt_next(&fmt, &val_type, &count)) {
        if (val_type == 's') {
            if (i < n_args) {
                ov_buffer_info_t bufinfo;
                ov_get_buffer_raise(args[i], &bufinfo, OV_BUFFER_READ);
                size_t n = bufinfo.len < count ? bufinfo.len : count;
                memcpy(p, bufinfo.buf, n);
                memset(p + n, 0, count - n);
            }
            p += count;
            i++;
        } else if (val_type == 'x') {
            memset(p, 0, count);
            p += count;
        } else if (i + count > n_args) {
            // Too few values: the rest of the record is not written, only counted.
            for (; i < n_args; i++, count--) {
                ov_binary_set_val(fmt.struct_type, val_type, args[i], p_base, &p);
            }
            i += count;
        } else {
            while (count-- > 0) {
                ov_binary_set_val(fmt.struct_type, val_type, args[i++], p_base, &p);
            }
        }
    }
    if (i != n_args) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q length must be %d"), OV_QSTR_values, (int)i);
    }
}

ov_obj_t shared_modules_struct_unpack_from(ov_obj_t fmt_in, byte *p, byte *end_p, bool exact_size) {
    // Sizes are checked before the tuple is made, so a huge count over a short buffer is a
    // size error rather than an attempt to allocate.
    size_t n_items;
    size_t total = record_size(fmt_in, &n_items);
    size_t avail = (size_t)(end_p - p);
    if (exact_size && avail != total) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("buffer size must match format"));
    }
    if (avail < total) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("buffer too small"));
    }
    ov_obj_tuple_t *res = OV_OBJ_TO_PTR(ov_obj_new_tuple(n_items, nullptr));
    struct_fmt_t fmt;
    fmt_begin(&fmt, fmt_in);
    char val_type;
    size_t count;
    byte *p_base = p;
    size_t i = 0;
    while (i < n_items && fmt_next(&fmt, &val_type, &count)) {
        if (val_type == 's') {
            res->items[i++] = ov_obj_new_bytes(p, count);
            p += count;
        } else if (val_type == 'x') {
            p += count;
        } else {
            while (count-- > 0) {
                res->items[i++] = ov_binary_get_val(fmt.struct_type, val_type, p_base, &p);
            }
        }
    }
    return OV_OBJ_FROM_PTR(res);
}
