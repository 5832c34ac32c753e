// The growable byte buffer used to build strings and printed output.
#include "py/misc.h"
#include "py/obj.h"
#include "py/objexcept.h"
#include "py/ovprint.h"

// Keeps a byte array with a used length len and a capacity alloc, either on the heap or in storage
// the caller supplies. Appends and insertions first make room through vstr_ensure_extra and then
// write, while cuts only shift bytes and lower len. A heap buffer may move when it grows, so
// pointers into it last only until the next growth. A caller's buffer is not resized or freed
// here, and running out of it raises RuntimeError. Formatted output takes the same append path
// through a print callback.
void vstr_init(vstr_t *vstr, size_t alloc) {
    if (alloc < 1) {
        alloc = 1;
    }
    vstr->alloc = alloc;
    vstr->len = 0;
    vstr->buf = m_new(char, alloc);
    vstr->fixed_buf = false;
}

void vstr_init_len(vstr_t *vstr, size_t len) {
    // The extra byte leaves room for a terminator, so vstr_null_terminated_str need not grow a
    // buffer that is filled exactly to len.
    vstr_init(vstr, len + 1);
    vstr->len = len;
}

void vstr_init_fixed_buf(vstr_t *vstr, size_t alloc, char *buf) {
    vstr->alloc = alloc;
    vstr->len = 0;
    vstr->buf = buf;
    vstr->fixed_buf = true;
}

static void vstr_print_strn(void *data, const char *str, size_t len) {
    vstr_add_strn((vstr_t *)data, str, len);
}

void vstr_init_print(vstr_t *vstr, size_t alloc, ov_print_t *print) {
    vstr_init(vstr, alloc);
    print->data = vstr;
    print->print_strn = vstr_print_strn;
}

// Leaves len and alloc as they were, so the vstr must be initialised again before it is used
// further.
void vstr_clear(vstr_t *vstr) {
    if (!vstr->fixed_buf) {
        m_del(char, vstr->buf, vstr->alloc);
    }
    vstr->buf = NULL;
}

vstr_t *vstr_new(size_t alloc) {
    vstr_t *vstr = m_new_obj(vstr_t);
    vstr_init(vstr, alloc);
    return vstr;
}

void vstr_free(vstr_t *vstr) {
    if (vstr != NULL) {
        if (!vstr->fixed_buf) {
            m_del(char, vstr->buf, vstr->alloc);
        }
        m_del_obj(vstr_t, vstr);
    }
}

static OV_NORETURN void vstr_fixed_overflow(void) {
    ov_raise_msg(&ov_type_RuntimeError, NULL);
}

// Grows the buffer by exactly size bytes.
char *vstr_extend(vstr_t *vstr, size_t size) {
    if (vstr->fixed_buf) {
        vstr_fixed_overflow();
    }
    if (size > SIZE_MAX - vstr->alloc) {
        m_malloc_fail(SIZE_MAX);
    }
    char *new_buf = m_renew(char, vstr->buf, vstr->alloc, vstr->alloc + size);
    char *p = new_buf + vstr->alloc;
    vstr->alloc += size;
    vstr->buf = new_buf;
    return p;
}

void vstr_ensure_extra(vstr_t *vstr, size_t size) {
    // The margin of 32 covers the 24 bytes added below, so neither the sum nor the new capacity
    // can wrap around.
    if (size > SIZE_MAX - 32 - vstr->len) {
        m_malloc_fail(SIZE_MAX);
    }
    if (vstr->len + size > vstr->alloc) {
        if (vstr->fixed_buf) {
            vstr_fixed_overflow();
        }
        // Rounds the need down to a multiple of 8 and adds 24, leaving 17 to 24 spare bytes so
        // that a run of short appends doesn't reallocate each time. With len 10 and size 20, the
        // need of 30 becomes 24 + 24 = 48.
        size_t new_alloc = ((vstr->len + size) & ~(size_t)7) + 24;
        char *new_buf = m_renew(char, vstr->buf, vstr->alloc, new_alloc);
        vstr->alloc = new_alloc;
        vstr->buf = new_buf;
    }
}

void vstr_hint_size(vstr_t *vstr, size_t size) {
    vstr_ensure_extra(vstr, size);
}

// Counts the new bytes as used before they are written, so the caller must fill all len of them
// through the returned pointer.
char *vstr_add_len(vstr_t *vstr, size_t len) {
    vstr_ensure_extra(vstr, len);
    char *buf = vstr->buf + vstr->len;
    vstr->len += len;
    return buf;
}

// The terminator sits just past the content and isn't counted in len, so the next append
// overwrites it.
char *vstr_null_terminated_str(vstr_t *vstr) {
    if (vstr->len == vstr->alloc) {
        if (vstr->fixed_buf) {
            vstr_fixed_overflow();
        }
        vstr_extend(vstr, 1);
    }
    vstr->buf[vstr->len] = '\0';
    return vstr->buf;
}

void vstr_add_byte(vstr_t *vstr, byte b) {
    *(byte *)vstr_add_len(vstr, 1) = b;
}

// Returns the number of bytes written; buf needs room for four. The lead byte holds the top bits
// and each later byte six more: 0x20ac becomes e2 82 ac.
size_t ov_utf8_encode(unichar c, byte *buf) {
    if (c < 0x80) {
        buf[0] = (byte)c;
        return 1;
    } else if (c < 0x800) {
        buf[0] = (byte)((c >> 6) | 0xc0);
        buf[1] = (byte)((c & 0x3f) | 0x80);
        return 2;
    } else if (c < 0x10000) {
        buf[0] = (byte)((c >> 12) | 0xe0);
        buf[1] = (byte)(((c >> 6) & 0x3f) | 0x80);
        buf[2] = (byte)((c & 0x3f) | 0x80);
        return 3;
    } else {
        buf[0] = (byte)(((c >> 18) & 0x07) | 0xf0);
        buf[1] = (byte)(((c >> 12) & 0x3f) | 0x80);
        buf[2] = (byte)(((c >> 6) & 0x3f) | 0x80);
        buf[3] = (byte)((c & 0x3f) | 0x80);
        return 4;
    }
}

void vstr_add_char(vstr_t *vstr, unichar c) {
    byte tmp[4];
    size_t n = ov_utf8_encode(c, tmp);
    memcpy(vstr_add_len(vstr, n), tmp, n);
}

void vstr_add_str(vstr_t *vstr, const char *str) {
    vstr_add_strn(vstr, str, strlen(str));
}

void vstr_add_strn(vstr_t *vstr, const char *str, size_t len) {
    if (len == 0) {
        return;
    }
    vstr_ensure_extra(vstr, len);
    memmove(vstr->buf + vstr->len, str, len);
    vstr->len += len;
}

// Opens a gap of n bytes at byte_pos (the end when past it) and returns it.
static char *vstr_ins_blank_bytes(vstr_t *vstr, size_t byte_pos, size_t n) {
    size_t l = vstr->len;
    if (byte_pos > l) {
        byte_pos = l;
    }
    vstr_ensure_extra(vstr, n);
    // The two ranges can overlap, which memmove allows. With l 4, byte_pos 1 and n 2, three bytes
    // move from offset 1 to offset 3.
    memmove(vstr->buf + byte_pos + n, vstr->buf + byte_pos, l - byte_pos);
    vstr->len += n;
    return vstr->buf + byte_pos;
}

void vstr_ins_byte(vstr_t *vstr, size_t byte_pos, byte b) {
    *vstr_ins_blank_bytes(vstr, byte_pos, 1) = (char)b;
}

// Inserts the character's UTF-8 form (one byte for ASCII).
void vstr_ins_char(vstr_t *vstr, size_t char_pos, unichar chr) {
    byte tmp[4];
    size_t n = ov_utf8_encode(chr, tmp);
    memcpy(vstr_ins_blank_bytes(vstr, char_pos, n), tmp, n);
}

void vstr_cut_head_bytes(vstr_t *vstr, size_t bytes_to_cut) {
    vstr_cut_out_bytes(vstr, 0, bytes_to_cut);
}

void vstr_cut_tail_bytes(vstr_t *vstr, size_t len) {
    if (len > vstr->len) {
        vstr->len = 0;
    } else {
        vstr->len -= len;
    }
}

void vstr_cut_out_bytes(vstr_t *vstr, size_t byte_pos, size_t bytes_to_cut) {
    if (byte_pos >= vstr->len) {
        // Comparing against the remaining length avoids the sum byte_pos + bytes_to_cut, which
        // could wrap. With len 10, byte_pos 2 and bytes_to_cut 3, the last branch moves five bytes
        // from offset 5 to offset 2 and len becomes 7.
        return;
    } else if (bytes_to_cut >= vstr->len - byte_pos) {
        vstr->len = byte_pos;
    } else {
        memmove(vstr->buf + byte_pos, vstr->buf + byte_pos + bytes_to_cut, vstr->len - byte_pos - bytes_to_cut);
        vstr->len -= bytes_to_cut;
    }
}

void vstr_printf(vstr_t *vstr, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vstr_vprintf(vstr, fmt, ap);
    va_end(ap);
}

void vstr_vprintf(vstr_t *vstr, const char *fmt, va_list ap) {
    ov_print_t print = {vstr, vstr_print_strn};
    ov_vprintf(&print, fmt, ap);
}
