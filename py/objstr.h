// str and bytes: helpers shared by the string types, bytearray and the formatting code.
#ifndef OV_PY_OBJSTR_H
#define OV_PY_OBJSTR_H

#include "py/obj.h"

// A heap str or bytes made by the constructors here of 16 bytes or more is one block: the
// record, the count of its code points and the bytes themselves (NUL-terminated); a shorter
// one is a record and a block of bytes, as two one-block allocations cost less than one of
// two blocks. Records made elsewhere (read-only ones, ones standing on bytes owned by
// something else) have no count either: a record carries one exactly when its data pointer
// points just past the count.
typedef struct _ov_obj_str_inline_t {
    ov_obj_str_t str;
    size_t charlen;  // code points; OV_STR_CHARLEN_UNKNOWN until counted
    byte bytes[];
} ov_obj_str_inline_t;

#define OV_STR_CHARLEN_UNKNOWN ((size_t)-1)

// Heap strings of at least this many bytes are hashed when the hash is first needed (a hash
// of 0 in the record means not yet), shorter ones when they are made.
#define OV_STR_LAZY_HASH_LEN (32)

static inline ov_obj_str_inline_t *ov_str_inline(const ov_obj_str_t *o) {
    const ov_obj_str_inline_t *s = (const ov_obj_str_inline_t *)o;
    return o->data == s->bytes ? (ov_obj_str_inline_t *)s : nullptr;
}

// A new str or bytes of len bytes (zeros, then a NUL) for the caller to fill through its
// data pointer; it becomes a Python value through ov_str_finish.
ov_obj_str_t *ov_str_alloc(const ov_obj_type_t *type, size_t len);
// The finished value: a str whose text is interned already becomes that interned string (the
// blocks are given back); otherwise the hash is stored. charlen may be OV_STR_CHARLEN_UNKNOWN.
ov_obj_t ov_str_finish(ov_obj_str_t *o, size_t charlen);

// A text being built, as by a vstr, that stays in a buffer on the caller's stack until it
// outgrows it: most formatted texts are short, and so need no buffer of their own in the
// heap before their object is made. It must not be copied (the vstr points into it).
#define OV_STR_BUILDER_STACK (96)
typedef struct _ov_str_builder_t {
    vstr_t vstr;  // a fixed buffer over `stack` until the text spills into the heap
    ov_print_t print;  // a sink appending to the builder
    char stack[OV_STR_BUILDER_STACK];
} ov_str_builder_t;

void ov_str_builder_init(ov_str_builder_t *b);
void ov_str_builder_add_slow(ov_str_builder_t *b, const char *str, size_t len);
static inline void ov_str_builder_add(ov_str_builder_t *b, const char *str, size_t len) {
    if (len <= b->vstr.alloc - b->vstr.len) {
        memcpy(b->vstr.buf + b->vstr.len, str, len);
        b->vstr.len += len;
    } else {
        ov_str_builder_add_slow(b, str, len);
    }
}
static inline void ov_str_builder_add_byte(ov_str_builder_t *b, byte c) {
    if (b->vstr.len < b->vstr.alloc) {
        b->vstr.buf[b->vstr.len++] = (char)c;
    } else {
        ov_str_builder_add_slow(b, (const char *)&c, 1);
    }
}
// The built text as a new object of type (str, bytes or bytearray). A str is checked to be
// UTF-8 unless valid_utf8 says it is. The builder is left empty.
ov_obj_t ov_str_builder_finish(ov_str_builder_t *b, const ov_obj_type_t *type, bool valid_utf8);

// Code points of a str (bytes of anything else), counted once per heap string.
size_t ov_str_obj_charlen(ov_obj_t s);

// Data and length of an interned string or a heap str/bytes object (no type check).
static inline const byte *ov_str_data_len(ov_obj_t s, size_t *len) {
    if (ov_obj_is_qstr(s)) {
        return qstr_data(OV_OBJ_QSTR_VALUE(s), len);
    }
    const ov_obj_str_t *o = OV_OBJ_TO_PTR(s);
    *len = o->len;
    return o->data;
}

#define GET_STR_DATA_LEN(str_obj_in, str_data, str_len) \
    size_t str_len;                                      \
    const byte *str_data = ov_str_data_len((str_obj_in), &str_len)

// True for bytes objects and for str (interned or heap).
static inline bool ov_obj_is_exact_str_or_bytes(ov_obj_t o) {
    return ov_obj_is_str_or_bytes(o);
}

// The str or bytes inside an instance of a Python subclass of str or bytes; anything else as
// it is.
ov_obj_t ov_str_unwrap_instance(ov_obj_t o);
static inline ov_obj_t ov_str_unwrap(ov_obj_t o) {
    if (!ov_obj_is_obj(o) || o == OV_OBJ_NULL || ov_obj_is_str_or_bytes(o)) {
        return o;
    }
    return ov_str_unwrap_instance(o);
}

// The text-method family is shared by str, bytes and bytearray: the type of self decides the
// result type, and arguments must be of the same family (bytearray counts as bytes).
// Data of a str, bytes or bytearray self (bytearray through its buffer).
const byte *ov_str_self_data(ov_obj_t self_in, size_t *len);
// New object of the same type family as self_type (str, bytes or bytearray) from bytes.
ov_obj_t ov_str_new_like(const ov_obj_type_t *self_type, const byte *data, size_t len);
// A str from valid UTF-8 whose code-point count is known (or OV_STR_CHARLEN_UNKNOWN).
ov_obj_t ov_str_new_like_counted(const byte *data, size_t len, size_t charlen);

// Method objects of the text-method family (used in the locals tables of str, bytes and
// bytearray).
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_find_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_rfind_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_index_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_rindex_obj);
OV_DECLARE_CONST_FUN_OBJ_2(ov_str_join_obj);
OV_DECLARE_CONST_FUN_OBJ_KW(ov_str_split_obj);
OV_DECLARE_CONST_FUN_OBJ_KW(ov_str_splitlines_obj);
OV_DECLARE_CONST_FUN_OBJ_KW(ov_str_rsplit_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_startswith_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_endswith_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_strip_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_lstrip_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_rstrip_obj);
OV_DECLARE_CONST_FUN_OBJ_KW(ov_str_format_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_replace_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_count_obj);
OV_DECLARE_CONST_FUN_OBJ_2(ov_str_partition_obj);
OV_DECLARE_CONST_FUN_OBJ_2(ov_str_rpartition_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_center_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_ljust_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_rjust_obj);
OV_DECLARE_CONST_FUN_OBJ_2(ov_str_zfill_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_title_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_capitalize_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_swapcase_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_expandtabs_obj);
OV_DECLARE_CONST_FUN_OBJ_2(ov_str_removeprefix_obj);
OV_DECLARE_CONST_FUN_OBJ_2(ov_str_removesuffix_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_isalnum_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_isascii_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_istitle_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_isprintable_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_isidentifier_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_lower_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_upper_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_isspace_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_isalpha_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_isdigit_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_isupper_obj);
OV_DECLARE_CONST_FUN_OBJ_1(ov_str_islower_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_encode_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_bytes_decode_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_bytes_hex_obj);
extern const ov_rom_obj_static_class_method_t ov_bytes_fromhex_obj;

// Locals-table entries of the text methods, shared by str, bytes and bytearray.
#define OV_STR_TEXT_METHODS                                                         \
    {OV_ROM_QSTR(OV_QSTR_find), OV_ROM_PTR(&ov_str_find_obj)},               \
    {OV_ROM_QSTR(OV_QSTR_rfind), OV_ROM_PTR(&ov_str_rfind_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_index), OV_ROM_PTR(&ov_str_index_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_rindex), OV_ROM_PTR(&ov_str_rindex_obj)},           \
    {OV_ROM_QSTR(OV_QSTR_join), OV_ROM_PTR(&ov_str_join_obj)},               \
    {OV_ROM_QSTR(OV_QSTR_split), OV_ROM_PTR(&ov_str_split_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_splitlines), OV_ROM_PTR(&ov_str_splitlines_obj)},   \
    {OV_ROM_QSTR(OV_QSTR_rsplit), OV_ROM_PTR(&ov_str_rsplit_obj)},           \
    {OV_ROM_QSTR(OV_QSTR_startswith), OV_ROM_PTR(&ov_str_startswith_obj)},   \
    {OV_ROM_QSTR(OV_QSTR_endswith), OV_ROM_PTR(&ov_str_endswith_obj)},       \
    {OV_ROM_QSTR(OV_QSTR_strip), OV_ROM_PTR(&ov_str_strip_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_lstrip), OV_ROM_PTR(&ov_str_lstrip_obj)},           \
    {OV_ROM_QSTR(OV_QSTR_rstrip), OV_ROM_PTR(&ov_str_rstrip_obj)},           \
    {OV_ROM_QSTR(OV_QSTR_format), OV_ROM_PTR(&ov_str_format_obj)},           \
    {OV_ROM_QSTR(OV_QSTR_replace), OV_ROM_PTR(&ov_str_replace_obj)},         \
    {OV_ROM_QSTR(OV_QSTR_count), OV_ROM_PTR(&ov_str_count_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_partition), OV_ROM_PTR(&ov_str_partition_obj)},     \
    {OV_ROM_QSTR(OV_QSTR_rpartition), OV_ROM_PTR(&ov_str_rpartition_obj)},   \
    {OV_ROM_QSTR(OV_QSTR_center), OV_ROM_PTR(&ov_str_center_obj)},           \
    {OV_ROM_QSTR(OV_QSTR_lower), OV_ROM_PTR(&ov_str_lower_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_upper), OV_ROM_PTR(&ov_str_upper_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_isspace), OV_ROM_PTR(&ov_str_isspace_obj)},         \
    {OV_ROM_QSTR(OV_QSTR_isalpha), OV_ROM_PTR(&ov_str_isalpha_obj)},         \
    {OV_ROM_QSTR(OV_QSTR_isdigit), OV_ROM_PTR(&ov_str_isdigit_obj)},         \
    {OV_ROM_QSTR(OV_QSTR_isupper), OV_ROM_PTR(&ov_str_isupper_obj)},         \
    {OV_ROM_QSTR(OV_QSTR_islower), OV_ROM_PTR(&ov_str_islower_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_ljust), OV_ROM_PTR(&ov_str_ljust_obj)},                 \
    {OV_ROM_QSTR(OV_QSTR_rjust), OV_ROM_PTR(&ov_str_rjust_obj)},                 \
    {OV_ROM_QSTR(OV_QSTR_zfill), OV_ROM_PTR(&ov_str_zfill_obj)},                 \
    {OV_ROM_QSTR(OV_QSTR_title), OV_ROM_PTR(&ov_str_title_obj)},                 \
    {OV_ROM_QSTR(OV_QSTR_capitalize), OV_ROM_PTR(&ov_str_capitalize_obj)},       \
    {OV_ROM_QSTR(OV_QSTR_swapcase), OV_ROM_PTR(&ov_str_swapcase_obj)},           \
    {OV_ROM_QSTR(OV_QSTR_expandtabs), OV_ROM_PTR(&ov_str_expandtabs_obj)},       \
    {OV_ROM_QSTR(OV_QSTR_removeprefix), OV_ROM_PTR(&ov_str_removeprefix_obj)},   \
    {OV_ROM_QSTR(OV_QSTR_removesuffix), OV_ROM_PTR(&ov_str_removesuffix_obj)},   \
    {OV_ROM_QSTR(OV_QSTR_isalnum), OV_ROM_PTR(&ov_str_isalnum_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_isascii), OV_ROM_PTR(&ov_str_isascii_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_istitle), OV_ROM_PTR(&ov_str_istitle_obj)},

// Formatting (py/objstrformat.cpp).
// fmt % args for str and bytes.
ov_obj_t ov_obj_str_modulo(const ov_obj_type_t *type, const byte *fmt, size_t fmt_len, ov_obj_t args);
// str.format: appends the formatted text to vstr.
void ov_obj_str_format_helper(vstr_t *vstr, const byte *fmt, size_t fmt_len, size_t n_args,
    const ov_obj_t *args, ov_map_t *kwargs);
// The same, printing the text to a sink.
void ov_obj_str_format_print(const ov_print_t *print, const byte *fmt, size_t fmt_len, size_t n_args,
    const ov_obj_t *args, ov_map_t *kwargs);

// Code-point aware parts of str (py/objstrunicode.cpp).
// Pointer to the code point at index (negative from the end); with is_slice the index is
// clamped to the ends, otherwise IndexError "string index out of range".
const byte *ov_str_index_to_ptr(const ov_obj_type_t *type, const byte *self_data, size_t self_len,
    ov_obj_t index, bool is_slice);
// The same for the text of a str or bytes object, faster when the str is all ASCII.
const byte *ov_str_obj_index_to_ptr(ov_obj_t self_in, const byte *self_data, size_t self_len, ov_obj_t index,
    bool is_slice);
ov_obj_t ov_str_unicode_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value);
ov_obj_t ov_str_unicode_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf);
// Number of code points (str) or bytes.
size_t ov_str_char_len(const ov_obj_type_t *type, const byte *data, size_t len);

// repr helpers. The quote: single, unless the text holds a single quote and no double one.
static inline char ov_str_repr_quote(const byte *data, size_t len) {
    return memchr(data, '\'', len) != nullptr && memchr(data, '"', len) == nullptr ? '"' : '\'';
}
void ov_str_print_quoted_unicode(const ov_print_t *print, const byte *data, size_t len);

#endif
