// The code-point view of str: indexing, slicing, iteration, length and repr.
#include "py/objexcept.h"
#include "py/objslice.h"
#include "py/objstr.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/unicode.h"

size_t ov_str_char_len(const ov_obj_type_t *type, const byte *data, size_t len) {
    // Code points for str, bytes for anything else: the two bytes of é count as 1 or as 2.
    return type == &ov_type_str ? utf8_charlen(data, len) : len;
}

// ascii: every code point of the text is one byte, so positions are byte offsets.
static const byte *index_to_ptr(const ov_obj_type_t *type, const byte *self_data, size_t self_len,
    ov_obj_t index, bool is_slice, bool ascii) {
    if (type != &ov_type_str) {
        return self_data + ov_get_index(type, self_len, index, is_slice);
    }
    ov_int_t i;
    if (ov_obj_is_small_int(index)) {
        i = OV_OBJ_SMALL_INT_VALUE(index);
    } else if (!ov_obj_get_int_maybe(index, &i)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("string indices must be integers, not %s"), ov_obj_get_type_str(index));
    }
    // With self_len 5, index -2 gives offset 3. Index -7 is still negative after adding 5: a slice
    // clamps it to 0, while plain indexing raises. A slice index of 5 or more becomes 5, the end
    // of the text.
    if (ascii) {
        if (i < 0) {
            i += (ov_int_t)self_len;
            if (i < 0) {
                if (!is_slice) {
                    ov_raise_IndexError(OV_ERROR_TEXT("string index out of range"));
                }
                i = 0;
            }
        } else if ((size_t)i >= self_len) {
            if (!is_slice) {
                ov_raise_IndexError(OV_ERROR_TEXT("string index out of range"));
            }
            i = (ov_int_t)self_len;
        }
        return self_data + i;
    }
    const byte *s = self_data;
    const byte *top = self_data + self_len;
    if (i < 0) {
        // Walk back from the end.
        const byte *p = top;
        while (i < 0) {
            // Tested before stepping back, so p never goes below the start of the data. Arriving
            // at s with i at 0 is still valid: it is the first character.
            if (p == s) {
                if (is_slice) {
                    return s;
                }
                ov_raise_IndexError(OV_ERROR_TEXT("string index out of range"));
            }
            p = utf8_prev_char(p);
            i++;
        }
        return p;
    }
    const byte *p = s;
    while (i > 0 && p < top) {
        // Runs of ASCII go four bytes (four characters) at a time.
        uint32_t w;
        // The length test must come before memcpy, which would otherwise read past top; i >= 4
        // keeps the jump from passing the target. Bytes of multi-byte characters have the high bit
        // set, so a zero mask proves four ASCII characters. For "abcdé" and index 4, one jump
        // lands on é.
        if (i >= 4 && top - p >= 4 && (memcpy(&w, p, 4), (w & 0x80808080u) == 0)) {
            p += 4;
            i -= 4;
            continue;
        }
        p = *p < 0x80 ? p + 1 : utf8_next_char(p);
        i--;
    }
    if (p > top) {
        p = top;
    }
    // The walk stops at top when the text runs out. That is a valid slice bound, but no character
    // starts there, so indexing fails.
    if (!is_slice && p >= top) {
        ov_raise_IndexError(OV_ERROR_TEXT("string index out of range"));
    }
    return p;
}

const byte *ov_str_index_to_ptr(const ov_obj_type_t *type, const byte *self_data, size_t self_len,
    ov_obj_t index, bool is_slice) {
    // Only raw bytes are given here, so text is treated as possibly multi-byte; the result is the
    // same, found by walking.
    return index_to_ptr(type, self_data, self_len, index, is_slice, false);
}

const byte *ov_str_obj_index_to_ptr(ov_obj_t self_in, const byte *self_data, size_t self_len, ov_obj_t index,
    bool is_slice) {
    bool is_str = ov_obj_is_str(self_in);
    return index_to_ptr(is_str ? &ov_type_str : &ov_type_bytes, self_data, self_len, index, is_slice,
        is_str && ov_str_obj_charlen(self_in) == self_len);
}

ov_obj_t ov_str_unicode_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    if (value != OV_OBJ_SENTINEL) {
        return OV_OBJ_NULL;  // immutable
    }
    self_in = ov_str_unwrap(self_in);
    GET_STR_DATA_LEN(self_in, data, len);
    // A character count equal to the byte count proves that each character takes one byte, so the
    // indexes below are plain byte offsets.
    bool ascii = ov_str_obj_charlen(self_in) == len;
    if (ov_obj_is_slice(index)) {
        ov_obj_slice_t *slice = OV_OBJ_TO_PTR(index);
        if (slice->step != ov_const_none && !(ov_obj_is_small_int(slice->step) && OV_OBJ_SMALL_INT_VALUE(slice->step) == 1)) {
            ov_raise_NotImplementedError(OV_ERROR_TEXT("only slices with step=1 (aka None) are supported"));
        }
        const byte *start = data;
        const byte *stop = data + len;
        if (slice->start != ov_const_none) {
            start = index_to_ptr(&ov_type_str, data, len, slice->start, true, ascii);
        }
        if (slice->stop != ov_const_none) {
            stop = index_to_ptr(&ov_type_str, data, len, slice->stop, true, ascii);
        }
        // Bounds that meet or cross, as in s[3:1], give the empty string; without this the length
        // below would wrap.
        if (stop <= start) {
            return OV_OBJ_NEW_QSTR(OV_QSTR_);
        }
        if (start == data && stop == data + len) {
            return self_in;
        }
        // An ASCII substring's character count equals its byte count and is passed on; otherwise
        // it is unknown without another walk.
        return ov_str_new_like_counted(start, (size_t)(stop - start), ascii ? (size_t)(stop - start) : OV_STR_CHARLEN_UNKNOWN);
    }
    const byte *p = index_to_ptr(&ov_type_str, data, len, index, false, ascii);
    if (ascii) {
        return ov_obj_new_str_via_qstr((const char *)p, 1);
    }
    const byte *q = utf8_next_char(p);
    if (q > data + len) {
        q = data + len;
    }
    return ov_obj_new_str_via_qstr((const char *)p, (size_t)(q - p));
}

// Iterator over the characters of a str.
typedef struct _str_it_t {
    ov_obj_base_t base;
    ov_obj_t str;
    size_t cur;  // byte offset
} str_it_t;

static ov_obj_t str_it_iternext(ov_obj_t self_in) {
    str_it_t *self = OV_OBJ_TO_PTR(self_in);
    GET_STR_DATA_LEN(self->str, data, len);
    if (self->cur >= len) {
        return OV_OBJ_STOP_ITERATION;
    }
    // cur stands on the first byte of a character, because it starts at 0 and advances by whole
    // characters. The clamp below ends the iteration at len if the last sequence is cut short.
    const byte *p = data + self->cur;
    const byte *q = utf8_next_char(p);
    if (q > data + len) {
        q = data + len;
    }
    self->cur = (size_t)(q - data);
    return ov_obj_new_str_via_qstr((const char *)p, (size_t)(q - p));
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_str_it, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, str_it_iternext);

ov_obj_t ov_str_unicode_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    static_assert(sizeof(str_it_t) <= sizeof(ov_obj_iter_buf_t), "iterator fits the caller's buffer");
    str_it_t *o = (str_it_t *)ov_iter_storage(iter_buf);
    o->base.type = &ov_type_str_it;
    o->str = self_in;
    o->cur = 0;
    return OV_OBJ_FROM_PTR(o);
}

// Code points written as \u escapes in a repr.
static bool needs_u_escape(unichar c) {
    return (c >= 0x2000 && c <= 0x200f) || c == 0x2028 || c == 0x2029 || c == 0xffff;
}

void ov_str_print_quoted_unicode(const ov_print_t *print, const byte *data, size_t len) {
    char quote = ov_str_repr_quote(data, len);
    ov_printf(print, "%c", quote);
    const byte *s = data;
    const byte *top = data + len;
    while (s < top) {
        const byte *next = utf8_next_char(s);
        if (next > top) {
            next = top;
        }
        unichar c = utf8_get_char(s);
        // Order matters in this chain. The quote and the backslash lie within 32 to 126, so they
        // must be tested before the printable range; newline, return and tab must come before the
        // control range, or a newline would print as \x0a instead of \n.
        if (c == (unichar)quote || c == '\\') {
            ov_printf(print, "\\%c", (int)c);
        } else if (c >= 32 && c <= 126) {
            print->print_strn(print->data, (const char *)s, 1);
        } else if (c == '\n') {
            ov_print_str(print, "\\n");
        } else if (c == '\r') {
            ov_print_str(print, "\\r");
        } else if (c == '\t') {
            ov_print_str(print, "\\t");
        } else if (c < 0x20 || (c >= 0x7f && c <= 0xa0) || c == 0xad) {
            ov_printf(print, "\\x%02x", (int)c);
        } else if (needs_u_escape(c)) {
            ov_printf(print, "\\u%04x", (int)c);
        } else if (c == 0x1ffff) {
            ov_printf(print, "\\U%08x", (int)c);
        } else {
            // Everything else goes out as its own UTF-8 bytes; next was clamped to top, so a
            // cut-off last sequence does not read beyond the data.
            print->print_strn(print->data, (const char *)s, (size_t)(next - s));
        }
        s = next;
    }
    ov_printf(print, "%c", quote);
}
