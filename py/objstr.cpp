// The str and bytes types: construction, hashing, comparison, printing and the text methods
// that str, bytes and bytearray share.
#include "py/objstr.h"

#include "py/binary.h"
#include "py/gc.h"
#include "py/objarray.h"
#include "py/objexcept.h"
#include "py/objslice.h"
#include "py/objtype.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/unicode.h"

// Text and byte objects are made, compared, printed and transformed here. A typical method finds
// the family of its self (str, bytes or otherwise bytearray), reads the raw bytes, and builds a
// result of that family through a copy, a maker sized in advance, or a growing buffer. Most ways
// of making a str first look for an interned string with the same text and return that instead.
// Hashes and code-point counts of longer texts may be left open and filled in on first use. The
// type records at the end bind these functions to Python.
OV_DEFINE_BYTES_OBJ(ov_const_empty_bytes_obj, "");

// ---- Construction ----------------------------------------------------------------------------

[[noreturn]] static void raise_invalid_utf8(void) {
    ov_raise_msg(&ov_type_UnicodeError, nullptr);
}

// Gives an object whose data and hash are still the caller's to set. Texts shorter than a
// collector block get a record and a separate data block; longer ones keep record, count and bytes
// in one allocation. Both leave room for a NUL after the data.
ov_obj_str_t *ov_str_alloc(const ov_obj_type_t *type, size_t len) {
    if (len < OV_GC_BYTES_PER_BLOCK) {
        // Two one-block allocations are found faster than one of two blocks.
        ov_obj_str_t *o = (ov_obj_str_t *)ov_obj_malloc_helper(sizeof(ov_obj_str_t), type);
        o->len = len;
        o->data = (const byte *)m_malloc_without_collect(len + 1);
        return o;
    }
    size_t n;
    // The added size covers the record and the trailing NUL; a length near SIZE_MAX would wrap to
    // a small block that the later copy would overrun.
    if (__builtin_add_overflow(len, sizeof(ov_obj_str_inline_t) + 1, &n)) {
        ov_raise_MemoryError();
    }
    // Nothing in the block points elsewhere in the heap (the type is a static record, data
    // points into the block itself), so the collector need not scan it. Allocated zeroed,
    // which also writes the NUL after the data.
    ov_obj_str_inline_t *o = (ov_obj_str_inline_t *)m_malloc_without_collect(n);
    o->str.base.type = type;
    o->str.len = len;
    o->str.data = o->bytes;
    o->charlen = OV_STR_CHARLEN_UNKNOWN;
    return &o->str;
}

// The interned string with this text, or 0; *hash is the text's hash, or 0 (not computed yet)
// for a long text. A long text is hashed when its hash is first asked for, as most long texts
// (lines being built, file contents) never are, and is looked up among the interned strings
// only when some interned name has its length.
static qstr find_interned(const byte *data, size_t len, size_t *hash) {
    // Both conditions are needed to skip the lookup: a long text whose length some interned name
    // shares is still hashed and searched, because it could be that name.
    if (len >= OV_STR_LAZY_HASH_LEN && !qstr_len_in_use(len)) {
        *hash = 0;
        return 0;
    }
    return qstr_find_strn_hashed((const char *)data, len, hash);
}

// The hash a new bytes object starts with: computed now for a short one, on first use otherwise.
static size_t bytes_hash(const byte *data, size_t len) {
    // A stored 0 means not hashed yet; ov_obj_str_get_hash computes it then.
    return len >= OV_STR_LAZY_HASH_LEN ? 0 : qstr_compute_hash(data, len);
}

// Completes an object from ov_str_alloc once its bytes are in place. The caller must go on with
// the result and not with o, since a str with an interned twin is freed and the interned string
// returned instead.
ov_obj_t ov_str_finish(ov_obj_str_t *o, size_t charlen) {
    size_t hash;
    ov_obj_str_inline_t *in = ov_str_inline(o);
    if (o->base.type == &ov_type_str) {
        qstr q = find_interned(o->data, o->len, &hash);
        if (q != 0) {
            // Data held inside the record's own block goes with m_free(o); only a separate block
            // needs a free of its own.
            if (in == nullptr) {
                m_free((void *)o->data);
            }
            m_free(o);
            return OV_OBJ_NEW_QSTR(q);
        }
    } else {
        hash = bytes_hash(o->data, o->len);
        charlen = o->len;
    }
    o->hash = hash;
    if (in != nullptr) {
        in->charlen = charlen;
    }
    return OV_OBJ_FROM_PTR(o);
}

// Counts code points for str and bytes for bytes. Only the inline form has a field to keep the
// count in, so the first call on such a string scans it and later calls read the field; the other
// forms of str are scanned each time.
size_t ov_str_obj_charlen(ov_obj_t s) {
    GET_STR_DATA_LEN(s, data, len);
    if (!ov_obj_is_str(s)) {
        return len;
    }
    if (ov_obj_is_qstr(s)) {
        return utf8_charlen(data, len);
    }
    ov_obj_str_inline_t *o = ov_str_inline((const ov_obj_str_t *)OV_OBJ_TO_PTR(s));
    if (o == nullptr) {
        return utf8_charlen(data, len);
    }
    if (o->charlen == OV_STR_CHARLEN_UNKNOWN) {
        o->charlen = utf8_charlen(data, len);
    }
    return o->charlen;
}

// The code-point count of a str when it is at hand (interned strings and the short heap
// strings that have no count of their own are short enough to count), else
// OV_STR_CHARLEN_UNKNOWN.
static size_t known_charlen(ov_obj_t s) {
    if (!ov_obj_is_str_or_bytes(s)) {
        return OV_STR_CHARLEN_UNKNOWN;
    }
    if (ov_obj_is_qstr(s)) {
        size_t len;
        const byte *data = qstr_data(OV_OBJ_QSTR_VALUE(s), &len);
        return utf8_charlen(data, len);
    }
    const ov_obj_str_t *str = (const ov_obj_str_t *)OV_OBJ_TO_PTR(s);
    const ov_obj_str_inline_t *o = ov_str_inline(str);
    if (o != nullptr) {
        return o->charlen;
    }
    // A long string with no count field, such as one sharing the data of a bytes object, is
    // reported as unknown rather than scanned.
    return str->len < OV_GC_BYTES_PER_BLOCK ? utf8_charlen(str->data, str->len) : OV_STR_CHARLEN_UNKNOWN;
}

// Sum of two counts, unknown when either is.
static size_t add_charlen(size_t a, size_t b) {
    return a == OV_STR_CHARLEN_UNKNOWN || b == OV_STR_CHARLEN_UNKNOWN ? OV_STR_CHARLEN_UNKNOWN : a + b;
}

// A copy of the bytes as a new str or bytes; a str is checked for an interned twin first.
// The code-point count is taken when it costs nothing (all ASCII), else on first use.
static ov_obj_t new_str_copy(const ov_obj_type_t *type, const byte *data, size_t len, size_t charlen) {
    size_t hash;
    if (type == &ov_type_str) {
        qstr q = find_interned(data, len, &hash);
        if (q != 0) {
            return OV_OBJ_NEW_QSTR(q);
        }
    } else {
        hash = bytes_hash(data, len);
        charlen = len;
    }
    ov_obj_str_t *o = ov_str_alloc(type, len);
    memcpy((byte *)o->data, data, len);
    o->hash = hash;
    ov_obj_str_inline_t *in = ov_str_inline(o);
    if (in != nullptr) {
        in->charlen = charlen;
    }
    return OV_OBJ_FROM_PTR(o);
}

// Makes no search for an interned twin, unlike new_str_copy, so the result is a heap object of its
// own, which a caller that passes no data can go on to fill.
ov_obj_t ov_obj_new_str_copy(const ov_obj_type_t *type, const byte *data, size_t len) {
    ov_obj_str_t *o = ov_str_alloc(type, len);
    if (data != nullptr) {
        memcpy((byte *)o->data, data, len);
        o->hash = bytes_hash(data, len);
    }
    // Without data the zeros are for the caller to fill: hash and count come on first use.
    return OV_OBJ_FROM_PTR(o);
}

// A record of the other string type standing on the bytes of src. It holds src as well: the
// bytes may lie inside src's own block, which the collector does not reach through a pointer
// into the middle of a block.
static ov_obj_t new_sharing(const ov_obj_type_t *type, ov_obj_t src) {
    struct shared_t {
        ov_obj_str_t str;
        ov_obj_t owner;
    };
    const ov_obj_str_t *s = (const ov_obj_str_t *)OV_OBJ_TO_PTR(src);
    shared_t *o = (shared_t *)ov_obj_malloc_helper(sizeof(shared_t), type);
    // The hash carries over because str and bytes hash the same bytes with the same function; a 0
    // stays a 0 and is computed later.
    o->str.hash = s->hash;
    o->str.len = s->len;
    o->str.data = s->data;
    o->owner = src;
    return OV_OBJ_FROM_PTR(o);
}

// A str, bytes or bytearray being made. A str short enough to be interned is made on the
// stack first, so that an interned twin is found before anything is allocated; any other goes
// straight into its object.
typedef struct _str_maker_t {
    // Set when the text goes straight into a heap object; null while it is in stack or in a
    // bytearray.
    ov_obj_str_t *o;
    // Set only for a bytearray, whose items are then the destination.
    ov_obj_t bytearray;
    size_t len;
    byte stack[OV_QSTRING_MAX_LEN];
} str_maker_t;

// Chooses where the text is written and returns that place, with room for len bytes. The caller
// must write all of them and then call maker_finish once with the same maker; the returned pointer
// may lead into m itself, so m must stay where it is.
static byte *maker_start(str_maker_t *m, const ov_obj_type_t *type, size_t len) {
    m->len = len;
    m->o = nullptr;
    m->bytearray = OV_OBJ_NULL;
    if (type == &ov_type_bytearray) {
        m->bytearray = ov_obj_new_bytearray_of_zeros(len);
        return (byte *)((ov_obj_array_t *)OV_OBJ_TO_PTR(m->bytearray))->items;
    }
    // (A text of a length no interned name has cannot have a twin.)
    if (type == &ov_type_str && len <= OV_QSTRING_MAX_LEN && (len < OV_STR_LAZY_HASH_LEN || qstr_len_in_use(len))) {
        return m->stack;
    }
    m->o = ov_str_alloc(type, len);
    return (byte *)m->o->data;
}

static ov_obj_t maker_finish(str_maker_t *m, size_t charlen) {
    if (m->bytearray != OV_OBJ_NULL) {
        return m->bytearray;
    }
    // The stack text is copied into an object only if no interned twin is found. A maker with both
    // object fields null is known to hold a str.
    if (m->o == nullptr) {
        return new_str_copy(&ov_type_str, m->stack, m->len, charlen);
    }
    return ov_str_finish(m->o, charlen);
}

// A str from bytes known to be valid UTF-8: an existing interned string when there is one.
static ov_obj_t new_valid_str(const byte *data, size_t len) {
    return new_str_copy(&ov_type_str, data, len, OV_STR_CHARLEN_UNKNOWN);
}

ov_obj_t ov_obj_new_str(const char *data, size_t len) {
    // Only the part after the ASCII prefix needs checking. If the prefix is the whole text, each
    // byte is one code point and the count is known: "abc" gives 3, while a text with an accented
    // letter is left to be counted later.
    size_t ascii = utf8_ascii_prefix((const byte *)data, len);
    if (ascii != len && !utf8_check((const byte *)data + ascii, len - ascii)) {
        raise_invalid_utf8();
    }
    return new_str_copy(&ov_type_str, (const byte *)data, len, ascii == len ? len : OV_STR_CHARLEN_UNKNOWN);
}

ov_obj_t ov_obj_new_str_via_qstr(const char *data, size_t len) {
    // Unlike ov_obj_new_str, this adds the text to the interned strings if it is not there yet,
    // and makes no UTF-8 check of its own.
    return OV_OBJ_NEW_QSTR(qstr_from_strn(data, len));
}

ov_obj_t ov_obj_new_bytes(const byte *data, size_t len) {
    if (len == 0) {
        return ov_const_empty_bytes;
    }
    return new_str_copy(&ov_type_bytes, data, len, len);
}

ov_obj_t ov_obj_new_str_of_type(const ov_obj_type_t *type, const byte *data, size_t len) {
    if (type == &ov_type_str) {
        return ov_obj_new_str((const char *)data, len);
    }
    if (type == &ov_type_bytes) {
        return ov_obj_new_bytes(data, len);
    }
    return ov_obj_new_bytearray(len, data);
}

// The bytes of a vstr as a new object; the vstr is left empty. A short text keeps the vstr's
// buffer as its block of bytes; a longer one is copied into a one-block object.
static ov_obj_t new_from_vstr(const ov_obj_type_t *type, vstr_t *vstr, size_t charlen) {
    ov_obj_t r;
    size_t len = vstr->len;
    if (type != &ov_type_str && len == 0) {
        r = ov_const_empty_bytes;
    } else if (len < OV_GC_BYTES_PER_BLOCK && !vstr->fixed_buf) {
        size_t hash;
        qstr q = type == &ov_type_str ? qstr_find_strn_hashed(vstr->buf, len, &hash) : 0;
        if (q != 0) {
            r = OV_OBJ_NEW_QSTR(q);
        } else {
            if (type != &ov_type_str) {
                hash = qstr_compute_hash((const byte *)vstr->buf, len);
            }
            ov_obj_str_t *o = (ov_obj_str_t *)ov_obj_malloc_helper(sizeof(ov_obj_str_t), type);
            // The buffer is trimmed to the text and a NUL, for 5 bytes a block of 6, before the
            // object takes it over.
            byte *data = (byte *)m_renew(char, vstr->buf, vstr->alloc, len + 1);
            data[len] = '\0';
            o->hash = hash;
            o->len = len;
            o->data = data;
            // The object now owns the buffer. Clearing these fields keeps the caller's vstr from
            // pointing at it or freeing it again.
            vstr->buf = nullptr;
            vstr->alloc = 0;
            vstr->len = 0;
            return OV_OBJ_FROM_PTR(o);
        }
    } else {
        r = new_str_copy(type, (const byte *)vstr->buf, len, charlen);
    }
    vstr_clear(vstr);
    return r;
}

ov_obj_t ov_obj_new_str_from_vstr(vstr_t *vstr) {
    const byte *d = (const byte *)vstr->buf;
    size_t ascii = utf8_ascii_prefix(d, vstr->len);
    if (ascii != vstr->len && !utf8_check(d + ascii, vstr->len - ascii)) {
        // The vstr is cleared before raising, as the caller gets no further chance to release its
        // buffer.
        vstr_clear(vstr);
        raise_invalid_utf8();
    }
    return new_from_vstr(&ov_type_str, vstr, ascii == vstr->len ? ascii : OV_STR_CHARLEN_UNKNOWN);
}

ov_obj_t ov_obj_new_str_from_utf8_vstr(vstr_t *vstr) {
    // Skips the UTF-8 check, so the caller must have built the text from valid pieces only.
    return new_from_vstr(&ov_type_str, vstr, OV_STR_CHARLEN_UNKNOWN);
}

ov_obj_t ov_obj_new_bytes_from_vstr(vstr_t *vstr) {
    return new_from_vstr(&ov_type_bytes, vstr, vstr->len);
}

// ---- Builders ----------------------------------------------------------------------------------

static void builder_print_strn(void *data, const char *str, size_t len) {
    ov_str_builder_add((ov_str_builder_t *)data, str, len);
}

void ov_str_builder_init(ov_str_builder_t *b) {
    // The text starts in the builder's own array, and the print record points back at the builder.
    // A builder must therefore stay at its address from here until it is finished.
    vstr_init_fixed_buf(&b->vstr, sizeof(b->stack), b->stack);
    b->print.data = b;
    b->print.print_strn = builder_print_strn;
}

// The first call moves the text from the fixed array to the heap; later calls find fixed_buf false
// and just append.
void ov_str_builder_add_slow(ov_str_builder_t *b, const char *str, size_t len) {
    if (b->vstr.fixed_buf) {
        // Move to the heap, with the room the growth of a vstr would give.
        size_t used = b->vstr.len;
        size_t need;
        // Rounding down to a multiple of 8 and adding 24 leaves at least 17 spare bytes: a need of
        // 103 gives 96 + 24 = 120. The limit of SIZE_MAX - 32 keeps that addition from wrapping.
        if (__builtin_add_overflow(used, len, &need) || need > SIZE_MAX - 32) {
            m_malloc_fail(SIZE_MAX);
        }
        vstr_init(&b->vstr, (need & ~(size_t)7) + 24);
        memcpy(b->vstr.buf, b->stack, used);
        b->vstr.len = used;
    }
    vstr_add_strn(&b->vstr, str, len);
}

// Turns the collected text into an object and leaves the builder empty. valid_utf8 only matters
// for a str that has moved to the heap; a str still in the fixed array is checked in either case.
ov_obj_t ov_str_builder_finish(ov_str_builder_t *b, const ov_obj_type_t *type, bool valid_utf8) {
    vstr_t *v = &b->vstr;
    if (!v->fixed_buf) {
        if (type == &ov_type_str) {
            return valid_utf8 ? ov_obj_new_str_from_utf8_vstr(v) : ov_obj_new_str_from_vstr(v);
        }
        if (type == &ov_type_bytes) {
            return ov_obj_new_bytes_from_vstr(v);
        }
        ov_obj_t r = ov_obj_new_bytearray(v->len, v->buf);
        vstr_clear(v);
        return r;
    }
    size_t len = v->len;
    v->len = 0;
    if (type == &ov_type_str) {
        // The check also finds an all-ASCII text, whose count of code points is then known.
        return ov_obj_new_str(b->stack, len);
    }
    if (type == &ov_type_bytes) {
        return ov_obj_new_bytes((const byte *)b->stack, len);
    }
    return ov_obj_new_bytearray(len, b->stack);
}

// ---- Accessors ---------------------------------------------------------------------------------

ov_obj_t ov_str_unwrap_instance(ov_obj_t o) {
    // This reads the object header, so o must be a pointer to an object record, not a small
    // integer or an interned string.
    if (!ov_obj_is_instance_type(((ov_obj_base_t *)OV_OBJ_TO_PTR(o))->type)) {
        return o;
    }
    ov_obj_t native = ov_obj_cast_to_native_base(o, OV_OBJ_FROM_PTR(&ov_type_str));
    // str is tried first, then bytes; an instance derived from neither comes back unchanged, and
    // callers test the result's type.
    if (native == OV_OBJ_NULL) {
        native = ov_obj_cast_to_native_base(o, OV_OBJ_FROM_PTR(&ov_type_bytes));
    }
    if (native == OV_OBJ_NULL) {
        return o;
    }
    ov_obj_assert_native_inited(native);
    return native;
}

[[noreturn]] static void raise_implicit_conversion(ov_obj_t arg, qstr target) {
    ov_raise_TypeError_varg(OV_ERROR_TEXT("can't convert '%q' object to %q implicitly"),
        ov_obj_get_type_qstr(arg), target);
}

const char *ov_obj_str_get_data(ov_obj_t self_in, size_t *len) {
    if (!ov_obj_is_str_or_bytes(self_in)) {
        ov_obj_t native = ov_str_unwrap(self_in);
        // The error names the type of the original argument, so self_in is replaced only after
        // this test.
        if (!ov_obj_is_str_or_bytes(native)) {
            raise_implicit_conversion(self_in, OV_QSTR_str);
        }
        self_in = native;
    }
    return (const char *)ov_str_data_len(self_in, len);
}

const char *ov_obj_str_get_str(ov_obj_t self_in) {
    size_t len;
    // Heap strings made here always carry a NUL after their data.
    return ov_obj_str_get_data(self_in, &len);
}

qstr ov_obj_str_get_qstr(ov_obj_t self_in) {
    if (ov_obj_is_qstr(self_in)) {
        return OV_OBJ_QSTR_VALUE(self_in);
    }
    // Accepts a real str only; an instance of a subclass is not unwrapped here and raises
    // TypeError.
    if (!ov_obj_is_type(self_in, &ov_type_str)) {
        raise_implicit_conversion(self_in, OV_QSTR_str);
    }
    ov_obj_str_t *o = OV_OBJ_TO_PTR(self_in);
    return qstr_from_strn((const char *)o->data, o->len);
}

ov_obj_t ov_obj_str_intern_checked(ov_obj_t obj) {
    return OV_OBJ_NEW_QSTR(ov_obj_str_get_qstr(obj));
}

size_t ov_obj_str_get_hash(ov_obj_t self_in) {
    if (ov_obj_is_qstr(self_in)) {
        return qstr_hash(OV_OBJ_QSTR_VALUE(self_in));
    }
    ov_obj_str_t *o = OV_OBJ_TO_PTR(self_in);
    size_t hash = o->hash;
    if (hash == 0) {
        // Long strings are hashed when first needed, and keep it; records in read-only
        // storage (hash 0 too) are hashed each time.
        hash = qstr_compute_hash(o->data, o->len);
        if (gc_ptr_on_heap(o)) {
            o->hash = hash;
        }
    }
    return hash;
}

bool ov_obj_str_equal(ov_obj_t s1, ov_obj_t s2) {
    // An interned string exists once per text, so comparing the objects is enough; a mixed pair
    // must go on to the bytes.
    if (ov_obj_is_qstr(s1) && ov_obj_is_qstr(s2)) {
        return s1 == s2;
    }
    // Equal texts have equal hashes, so a difference ends the comparison without touching the
    // bytes. Equal hashes prove nothing and still need the length and memcmp test. A hash computed
    // here is also stored in a heap object for next time.
    if (ov_obj_str_get_hash(s1) != ov_obj_str_get_hash(s2)) {
        return false;
    }
    GET_STR_DATA_LEN(s1, d1, l1);
    GET_STR_DATA_LEN(s2, d2, l2);
    return l1 == l2 && memcmp(d1, d2, l1) == 0;
}

static bool is_str_type(const ov_obj_type_t *t) {
    return t == &ov_type_str;
}

// Self of a text method: str, bytes, or bytearray (also as the native base of a subclass).
const byte *ov_str_self_data(ov_obj_t self_in, size_t *len) {
    // An instance of a subclass is reduced to its native object first; whatever is then neither
    // str nor bytes must offer a readable buffer. The returned pointer borrows the object's
    // storage, so the object must outlive its use.
    self_in = ov_str_unwrap(self_in);
    if (ov_obj_is_str_or_bytes(self_in)) {
        return ov_str_data_len(self_in, len);
    }
    ov_buffer_info_t bi;
    ov_get_buffer_raise(self_in, &bi, OV_BUFFER_READ);
    *len = bi.len;
    return (const byte *)bi.buf;
}

// The family a self belongs to, as the type used for results.
static const ov_obj_type_t *self_family(ov_obj_t self_in) {
    self_in = ov_str_unwrap(self_in);
    if (ov_obj_is_qstr(self_in)) {
        return &ov_type_str;
    }
    const ov_obj_type_t *t = ov_obj_get_type(self_in);
    if (t == &ov_type_str || t == &ov_type_bytes) {
        return t;
    }
    // Anything that is neither str nor bytes counts as a bytearray, so methods called on it build
    // bytearray results.
    return &ov_type_bytearray;
}

// The caller vouches for valid UTF-8 and for charlen, which is stored without being checked.
ov_obj_t ov_str_new_like_counted(const byte *data, size_t len, size_t charlen) {
    return new_str_copy(&ov_type_str, data, len, charlen);
}

// For str the bytes must be valid UTF-8, which holds for pieces cut at character boundaries.
ov_obj_t ov_str_new_like(const ov_obj_type_t *self_type, const byte *data, size_t len) {
    if (is_str_type(self_type)) {
        return new_valid_str(data, len);
    }
    if (self_type == &ov_type_bytes) {
        return ov_obj_new_bytes(data, len);
    }
    return ov_obj_new_bytearray(len, data);
}

// An argument of a text method: same family as self (bytes and bytearray, or any readable
// buffer, for the byte family).
static const byte *arg_data(const ov_obj_type_t *self_type, ov_obj_t arg, size_t *len) {
    arg = ov_str_unwrap(arg);
    if (is_str_type(self_type)) {
        if (!ov_obj_is_str(arg)) {
            raise_implicit_conversion(arg, OV_QSTR_str);
        }
        return ov_str_data_len(arg, len);
    }
    if (ov_obj_is_type(arg, &ov_type_bytes)) {
        return ov_str_data_len(arg, len);
    }
    ov_buffer_info_t bi;
    // A str would also hand out a read buffer, through str_get_buffer, so it has to be refused by
    // type before the buffer is tried; otherwise b"ab".find("a") would be accepted.
    if (ov_obj_is_str(arg) || !ov_get_buffer(arg, &bi, OV_BUFFER_READ)) {
        raise_implicit_conversion(arg, OV_QSTR_bytes);
    }
    *len = bi.len;
    return (const byte *)bi.buf;
}

// The needle of find/index/count: for the byte family also an integer, the single byte it
// stands for (kept in *one).
static const byte *needle_data(const ov_obj_type_t *self_type, ov_obj_t arg, size_t *len, byte *one) {
    // For an integer the returned pointer is one itself, so the caller's byte must live as long as
    // the needle is used. b"abc".find(98) searches for the single byte 98 and gives 1.
    if (!is_str_type(self_type) && ov_obj_is_small_int(arg)) {
        ov_int_t v = OV_OBJ_SMALL_INT_VALUE(arg);
        if (v < 0 || v > 255) {
            ov_raise_ValueError(OV_ERROR_TEXT("byte must be in range(0, 256)"));
        }
        *one = (byte)v;
        *len = 1;
        return one;
    }
    return arg_data(self_type, arg, len);
}

// ---- Constructors for Python -------------------------------------------------------------------

[[noreturn]] static void raise_no_kw(void) {
    ov_raise_NotImplementedError(OV_ERROR_TEXT("keyword argument(s) not implemented - use normal args instead"));
}

ov_obj_t ov_obj_str_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type_in;
    if (n_kw != 0) {
        raise_no_kw();
    }
    ov_arg_check_num(n_args, n_kw, 0, 3, false);
    if (n_args == 0) {
        return OV_OBJ_NEW_QSTR(OV_QSTR_);
    }
    if (n_args == 1) {
        // An existing str is returned itself, with no copy; anything else is printed into a
        // builder in its str form.
        if (ov_obj_is_str(args[0])) {
            return args[0];
        }
        ov_str_builder_t b;
        ov_str_builder_init(&b);
        ov_obj_print_helper(&b.print, args[0], PRINT_STR);
        // The text comes from whatever print function the object has, so it is checked as UTF-8
        // before it becomes a str.
        return ov_str_builder_finish(&b, &ov_type_str, false);
    }
    // str(bytes-like, encoding[, errors]): always UTF-8.
    if (ov_obj_is_type(args[0], &ov_type_bytes)) {
        ov_obj_str_t *b = OV_OBJ_TO_PTR(args[0]);
        // The check must come before sharing: from then on the bytes are treated as text. A twin
        // among the interned strings is preferred to a new record.
        if (!utf8_check(b->data, b->len)) {
            raise_invalid_utf8();
        }
        qstr q = qstr_find_strn((const char *)b->data, b->len);
        if (q != 0) {
            return OV_OBJ_NEW_QSTR(q);
        }
        return new_sharing(&ov_type_str, args[0]);
    }
    ov_buffer_info_t bi;
    ov_get_buffer_raise(args[0], &bi, OV_BUFFER_READ);
    return ov_obj_new_str((const char *)bi.buf, bi.len);
}

static ov_obj_t bytes_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type_in;
    if (n_kw != 0) {
        raise_no_kw();
    }
    if (n_args == 0) {
        return ov_const_empty_bytes;
    }
    // With an encoding given, an instance of a str subclass is unwrapped so that it is encoded as
    // text. With one argument it stays an instance, so that a __bytes__ method of its class can be
    // found further down.
    ov_obj_t arg = n_args > 1 ? ov_str_unwrap(args[0]) : args[0];
    if (ov_obj_is_str(arg)) {
        if (n_args < 2 || n_args > 3) {
            ov_raise_TypeError(OV_ERROR_TEXT("string argument without an encoding"));
        }
        // An interned text is copied, since new_sharing reads its source through an object
        // pointer, which an interned string does not have.
        if (ov_obj_is_qstr(arg)) {
            size_t len;
            const byte *d = qstr_data(OV_OBJ_QSTR_VALUE(arg), &len);
            return ov_obj_new_bytes(d, len);
        }
        // Share the text's bytes.
        ov_obj_str_t *s = OV_OBJ_TO_PTR(arg);
        if (s->len == 0) {
            return ov_const_empty_bytes;
        }
        return new_sharing(&ov_type_bytes, arg);
    }
    if (n_args > 1) {
        ov_raise_TypeError(OV_ERROR_TEXT("wrong number of arguments"));
    }
    // An integer is a count of zero bytes, so bytes(3) is three zeros, not the number 3, and True
    // counts as 1. The items of an iterable are byte values instead.
    if (ov_obj_is_small_int(arg) || ov_obj_is_bool(arg) || ov_obj_is_type(arg, &ov_type_int)) {
        ov_int_t n = ov_obj_get_int(arg);
        if (n < 0) {
            ov_raise_ValueError(nullptr);
        }
        if (n == 0) {
            return ov_const_empty_bytes;
        }
        return ov_obj_new_str_copy(&ov_type_bytes, nullptr, (size_t)n);
    }
    ov_obj_t dest[2];
    // The order matters: a class's own __bytes__ goes before its buffer, and the buffer before
    // iteration.
    ov_load_method_maybe(arg, OV_QSTR___bytes__, dest);
    if (dest[0] != OV_OBJ_NULL) {
        return ov_call_method_n_kw(0, 0, dest);
    }
    ov_buffer_info_t bi;
    if (ov_get_buffer(arg, &bi, OV_BUFFER_READ)) {
        return ov_obj_new_bytes((const byte *)bi.buf, bi.len);
    }
    vstr_t vstr;
    ov_obj_t len_in = ov_obj_len_maybe(arg);
    // The length is only a hint for the first allocation and is used below 4096 alone, so an
    // object that reports a huge length cannot cause a large allocation up front. Without a usable
    // hint the buffer starts at 16 and grows.
    ov_int_t hint = ov_obj_is_small_int(len_in) ? OV_OBJ_SMALL_INT_VALUE(len_in) : 0;
    vstr_init(&vstr, hint > 0 && hint < 4096 ? (size_t)hint + 1 : 16);
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(arg, &iter_buf);
    ov_obj_t item;
    while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
        ov_int_t v = ov_obj_get_int(item);
        if (v < 0 || v > 255) {
            ov_raise_ValueError(OV_ERROR_TEXT("bytes value out of range"));
        }
        vstr_add_byte(&vstr, (byte)v);
    }
    return ov_obj_new_bytes_from_vstr(&vstr);
}

// ---- Printing ------------------------------------------------------------------------------------

// repr of bytes: quote choice as for str, \x escapes outside the printable ASCII range.
void ov_str_print_quoted(const ov_print_t *print, const byte *str_data, size_t str_len, bool is_bytes) {
    if (!is_bytes) {
        ov_str_print_quoted_unicode(print, str_data, str_len);
        return;
    }
    // The quote is chosen for the whole text before printing, so the loop puts a backslash before
    // that quote character but not before the other one.
    char quote = ov_str_repr_quote(str_data, str_len);
    ov_printf(print, "%c", quote);
    for (const byte *s = str_data, *top = str_data + str_len; s < top; s++) {
        byte c = *s;
        if (c == quote || c == '\\') {
            ov_printf(print, "\\%c", c);
        } else if (c >= 0x20 && c < 0x7f) {
            print->print_strn(print->data, (const char *)s, 1);
        } else if (c == '\n') {
            ov_print_str(print, "\\n");
        } else if (c == '\r') {
            ov_print_str(print, "\\r");
        } else if (c == '\t') {
            ov_print_str(print, "\\t");
        } else {
            // Other control bytes and those from 0x7f up take two hex digits: 0x01 is printed as
            // \x01 and 0xff as \xff.
            ov_printf(print, "\\x%02x", c);
        }
    }
    ov_printf(print, "%c", quote);
}

void ov_str_print_json(const ov_print_t *print, const byte *str_data, size_t str_len) {
    ov_print_str(print, "\"");
    const byte *s = str_data;
    const byte *top = str_data + str_len;
    // run marks the first byte not yet printed. Plain stretches go out in a single call, and each
    // escaped character first flushes the stretch before it, then moves run past itself.
    const byte *run = s;
    for (; s < top; s++) {
        byte c = *s;
        if (c == '"' || c == '\\' || c < 0x20) {
            if (s > run) {
                print->print_strn(print->data, (const char *)run, (size_t)(s - run));
            }
            if (c == '"' || c == '\\') {
                ov_printf(print, "\\%c", c);
            } else if (c == '\n') {
                ov_print_str(print, "\\n");
            } else if (c == '\r') {
                ov_print_str(print, "\\r");
            } else if (c == '\t') {
                ov_print_str(print, "\\t");
            } else {
                ov_printf(print, "\\u%04x", c);
            }
            run = s + 1;
        }
    }
    if (s > run) {
        print->print_strn(print->data, (const char *)run, (size_t)(s - run));
    }
    ov_print_str(print, "\"");
}

static void str_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    GET_STR_DATA_LEN(self_in, data, len);
    bool is_bytes = ov_obj_is_type(self_in, &ov_type_bytes);
    // Raw printing and a plain str() of text give the bytes as they are. A bytes object is quoted
    // for any kind but raw, so str(b"a") shows b'a'.
    if (kind == PRINT_RAW || (kind != PRINT_REPR && kind != PRINT_JSON && !is_bytes)) {
        print->print_strn(print->data, (const char *)data, len);
        return;
    }
    if (kind == PRINT_JSON && !is_bytes) {
        ov_str_print_json(print, data, len);
        return;
    }
    if (is_bytes) {
        ov_print_str(print, "b");
    }
    ov_str_print_quoted(print, data, len, is_bytes);
}

// ---- Operators ---------------------------------------------------------------------------------

static ov_obj_t str_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    switch (op) {
        case OV_UNARY_OP_BOOL: {
            size_t len;
            ov_str_data_len(self_in, &len);
            return ov_obj_new_bool(len != 0);
        }
        case OV_UNARY_OP_LEN:
            return OV_OBJ_NEW_SMALL_INT(ov_str_obj_charlen(self_in));
        case OV_UNARY_OP_HASH:
            return OV_OBJ_NEW_SMALL_INT(ov_obj_str_get_hash(self_in));
        default:
            return OV_OBJ_NULL;
    }
}

// Byte offset of the first occurrence of needle at or after the start (direction 1) or the
// last one before the end (direction -1), or null. Candidates are found by their first byte
// (memchr going forwards), so that only they are compared in full.
static const byte *find_subbytes(const byte *hay, size_t hlen, const byte *needle, size_t nlen, int direction) {
    // These two tests come first because last below would lie before hay for a needle longer than
    // the text, and needle[0] does not exist for an empty one. An empty needle matches at the
    // start going forwards and at the end going backwards.
    if (hlen < nlen) {
        return nullptr;
    }
    if (nlen == 0) {
        return direction > 0 ? hay : hay + hlen;
    }
    byte first = needle[0];
    const byte *last = hay + (hlen - nlen);  // the last position a match can start at
    if (direction > 0) {
        for (const byte *p = hay; p <= last; p++) {
            // The next candidate is often close (fields, words): a few bytes are looked at
            // before memchr is worth its call.
            const byte *near = last - p > 16 ? p + 16 : last + 1;
            while (p < near && *p != first) {
                p++;
            }
            // Reaching near means the short scan found no candidate: either last has been passed
            // and the search is over, or memchr covers the rest up to and including last.
            if (p == near) {
                if (p > last) {
                    return nullptr;
                }
                p = (const byte *)memchr(p, first, (size_t)(last - p) + 1);
                if (p == nullptr) {
                    return nullptr;
                }
            }
            if (nlen == 1 || memcmp(p + 1, needle + 1, nlen - 1) == 0) {
                return p;
            }
        }
    } else {
        // The test comes before the decrement, so offset 0 is still tried and the unsigned i is
        // not used as a wrapped index. For a text of 5 and a needle of 2, i runs from 3 down to 0.
        for (size_t i = (size_t)(last - hay) + 1; i-- > 0;) {
            if (hay[i] == first && memcmp(hay + i + 1, needle + 1, nlen - 1) == 0) {
                return hay + i;
            }
        }
    }
    return nullptr;
}

// Concatenation into a new object of self's type.
// charlen: code points of the result when known.
static ov_obj_t str_concat(const ov_obj_type_t *type, const byte *d1, size_t l1, const byte *d2, size_t l2, size_t charlen) {
    size_t total;
    // The sizes are added with a check, since a wrapped total would give a destination smaller
    // than the two copies.
    if (__builtin_add_overflow(l1, l2, &total)) {
        ov_raise_MemoryError();
    }
    str_maker_t m;
    byte *p = maker_start(&m, type, total);
    memcpy(p, d1, l1);
    memcpy(p + l1, d2, l2);
    return maker_finish(&m, charlen);
}

static ov_obj_t str_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    // Only the right operand is unwrapped at this point; the family of the left one decides which
    // right operands are accepted and what type results.
    rhs_in = ov_str_unwrap(rhs_in);
    const ov_obj_type_t *lhs_type = self_family(lhs_in);
    GET_STR_DATA_LEN(lhs_in, lhs_data, lhs_len);

    // Formatting goes first, as its right operand may be of any type and must not meet the family
    // checks below.
    if (op == OV_BINARY_OP_MODULO) {
        return ov_obj_str_modulo(lhs_type, lhs_data, lhs_len, rhs_in);
    }
    if (op == OV_BINARY_OP_MULTIPLY || op == OV_BINARY_OP_REVERSE_MULTIPLY || op == OV_BINARY_OP_INPLACE_MULTIPLY) {
        ov_int_t n;
        if (!ov_obj_get_int_maybe(rhs_in, &n)) {
            return OV_OBJ_NULL;
        }
        if (n == 1) {
            return lhs_in;
        }
        size_t total = ov_seq_multiply_len(1, lhs_len, n);
        // A negative or zero count and an empty text end up here; after this point n is positive,
        // so the cast to size_t is exact.
        if (total == 0) {
            return lhs_type == &ov_type_str ? OV_OBJ_NEW_QSTR(OV_QSTR_) : ov_const_empty_bytes;
        }
        str_maker_t m;
        ov_seq_multiply(lhs_data, 1, lhs_len, (size_t)n, maker_start(&m, lhs_type, total));
        // The count scales with the repeats: one two-byte letter taken 3 times is 6 bytes but 3
        // code points.
        return maker_finish(&m, known_charlen(lhs_in) != OV_STR_CHARLEN_UNKNOWN
            ? known_charlen(lhs_in) * (size_t)n : OV_STR_CHARLEN_UNKNOWN);
    }

    // The remaining operators need a right operand of the same family.
    const byte *rhs_data;
    size_t rhs_len;
    ov_buffer_info_t bi;
    if (is_str_type(lhs_type)) {
        if (!ov_obj_is_str(rhs_in)) {
            // A wrong operand of "in" is an error at once; for the other operators the null result
            // tells the caller that this type does not handle the pair.
            if (op == OV_BINARY_OP_CONTAINS) {
                raise_implicit_conversion(rhs_in, OV_QSTR_str);
            }
            return OV_OBJ_NULL;
        }
        rhs_data = ov_str_data_len(rhs_in, &rhs_len);
    } else if (ov_obj_is_type(rhs_in, &ov_type_bytes)) {
        rhs_data = ov_str_data_len(rhs_in, &rhs_len);
    } else if (op == OV_BINARY_OP_CONTAINS && ov_obj_is_small_int(rhs_in)) {
        ov_int_t v = OV_OBJ_SMALL_INT_VALUE(rhs_in);
        if (v < 0 || v > 255) {
            ov_raise_ValueError(OV_ERROR_TEXT("byte must be in range(0, 256)"));
        }
        // An integer on the left of "in" asks for a byte value: 98 in b"abc" is true.
        return ov_obj_new_bool(memchr(lhs_data, (int)v, lhs_len) != nullptr);
    } else if (!ov_obj_is_str(rhs_in) && (op == OV_BINARY_OP_ADD || op == OV_BINARY_OP_INPLACE_ADD || op == OV_BINARY_OP_CONTAINS) &&
               ov_get_buffer(rhs_in, &bi, OV_BUFFER_READ)) {
        // Other buffers, such as a bytearray, reach this point for joining and containment only;
        // comparing bytes with one gives the null result below.
        rhs_data = (const byte *)bi.buf;
        rhs_len = bi.len;
    } else {
        return OV_OBJ_NULL;
    }

    switch (op) {
        case OV_BINARY_OP_ADD:
        case OV_BINARY_OP_INPLACE_ADD:
            // Handing back the right operand needs matching types: b"" + bytearray(b"x") has to
            // give bytes, so it goes on to the copy below.
            if (lhs_len == 0 && ov_obj_get_type(rhs_in) == ov_obj_get_type(lhs_in)) {
                return rhs_in;
            }
            if (rhs_len == 0) {
                return lhs_in;
            }
            return str_concat(lhs_type, lhs_data, lhs_len, rhs_data, rhs_len,
                is_str_type(lhs_type) ? add_charlen(known_charlen(lhs_in), known_charlen(rhs_in)) : 0);
        case OV_BINARY_OP_CONTAINS:
            return ov_obj_new_bool(find_subbytes(lhs_data, lhs_len, rhs_data, rhs_len, 1) != nullptr);
        case OV_BINARY_OP_EQUAL:
            // str == bytes never holds (a str only reaches here with a str on the right).
            return ov_obj_new_bool(lhs_len == rhs_len && memcmp(lhs_data, rhs_data, lhs_len) == 0);
        case OV_BINARY_OP_LESS:
        case OV_BINARY_OP_LESS_EQUAL:
        case OV_BINARY_OP_MORE:
        case OV_BINARY_OP_MORE_EQUAL:
            return ov_obj_new_bool(ov_seq_cmp_bytes(op, lhs_data, lhs_len, rhs_data, rhs_len));
        default:
            return OV_OBJ_NULL;
    }
}

// ---- Subscripts and iteration of bytes ----------------------------------------------------------

[[noreturn]] static void raise_slice_step(void) {
    ov_raise_NotImplementedError(OV_ERROR_TEXT("only slices with step=1 (aka None) are supported"));
}

static ov_obj_t bytes_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    if (value != OV_OBJ_SENTINEL) {
        return OV_OBJ_NULL;  // immutable
    }
    self_in = ov_str_unwrap(self_in);
    GET_STR_DATA_LEN(self_in, data, len);
    if (ov_obj_is_slice(index)) {
        ov_bound_slice_t b;
        if (!ov_seq_get_fast_slice_indexes(len, index, &b)) {
            raise_slice_step();
        }
        // ov_seq_get_fast_slice_indexes has adjusted an empty slice, so stop is not below start
        // and the subtraction cannot turn into a huge size.
        return ov_obj_new_bytes(data + b.start, (size_t)(b.stop - b.start));
    }
    size_t i = ov_get_index(&ov_type_bytes, len, index, false);
    // Indexing gives the byte as an integer, so b"a"[0] is 97, while a slice gives bytes.
    return OV_OBJ_NEW_SMALL_INT(data[i]);
}

// Iterator over the bytes of a bytes object (also over a str's bytes, for bytes iteration).
typedef struct _bytes_it_t {
    ov_obj_base_t base;
    ov_obj_t str;
    size_t cur;
} bytes_it_t;

static ov_obj_t bytes_it_iternext(ov_obj_t self_in) {
    bytes_it_t *self = OV_OBJ_TO_PTR(self_in);
    // The data is looked up again on each step, so the iterator keeps just the object and an
    // index, no pointer into the bytes.
    GET_STR_DATA_LEN(self->str, data, len);
    if (self->cur < len) {
        return OV_OBJ_NEW_SMALL_INT(data[self->cur++]);
    }
    return OV_OBJ_STOP_ITERATION;
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_bytes_it, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, bytes_it_iternext);

static ov_obj_t bytes_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    static_assert(sizeof(bytes_it_t) <= sizeof(ov_obj_iter_buf_t), "iterator fits the caller's buffer");
    // The iterator may live in the caller's buffer, in which case it must not outlive that buffer;
    // a null iter_buf gives a heap object.
    bytes_it_t *o = (bytes_it_t *)ov_iter_storage(iter_buf);
    o->base.type = &ov_type_bytes_it;
    o->str = self_in;
    o->cur = 0;
    return OV_OBJ_FROM_PTR(o);
}

static ov_int_t str_get_buffer(ov_obj_t self_in, ov_buffer_info_t *bufinfo, ov_uint_t flags) {
    // Only reading is granted, because the bytes may be interned, shared by another object or in
    // read-only storage. The cast below drops const merely to fit the buffer record.
    if (flags != OV_BUFFER_READ) {
        return 1;
    }
    GET_STR_DATA_LEN(self_in, data, len);
    bufinfo->buf = (void *)data;
    bufinfo->len = len;
    bufinfo->typecode = 'B';
    return 0;
}

// ---- Methods -------------------------------------------------------------------------------------

// Byte range [start, end) of self selected by optional start/end arguments (code-point
// positions for str, byte positions otherwise), clamped like slice bounds.
static void method_range(const ov_obj_type_t *type, const byte *data, size_t len, size_t n_args,
    const ov_obj_t *args, size_t first, const byte **start, const byte **end) {
    *start = data;
    *end = data + len;
    // first is the position of the start argument in args, with the end argument after it; an
    // omitted argument or None leaves that side at the full text.
    if (n_args > first && args[first] != ov_const_none) {
        *start = ov_str_index_to_ptr(type, data, len, args[first], true);
    }
    if (n_args > first + 1 && args[first + 1] != ov_const_none) {
        *end = ov_str_index_to_ptr(type, data, len, args[first + 1], true);
    }
}

// A start argument beyond the end finds nothing, not even the empty string.
static bool start_past_end(const ov_obj_type_t *type, const byte *data, size_t len, size_t n_args, const ov_obj_t *args) {
    ov_int_t start;
    // A negative start counts from the end and cannot lie beyond it. The test is needed because
    // method_range clamps: for "abc" a start of 4 becomes 3, where the empty string would match,
    // yet find("", 4) is -1 and find("", 3) is 3.
    if (n_args < 3 || args[2] == ov_const_none || !ov_obj_get_int_maybe(args[2], &start) || start <= 0) {
        return false;
    }
    return (size_t)start > ov_str_char_len(type, data, len);
}

// Position of p as seen by Python: code points for str, bytes otherwise.
static size_t python_pos(const ov_obj_type_t *type, const byte *data, const byte *p) {
    // Counting the text before p turns an offset into a position: a match after one two-byte
    // letter is at offset 2 but position 1.
    return is_str_type(type) ? utf8_charlen(data, (size_t)(p - data)) : (size_t)(p - data);
}

// Serves find, rfind, index and rindex. The search runs within the chosen range, but the position
// returned is measured from the start of the whole text; is_index turns the -1 for no match into a
// ValueError.
static ov_obj_t str_finder(size_t n_args, const ov_obj_t *args, int direction, bool is_index) {
    const ov_obj_type_t *type = self_family(args[0]);
    size_t len;
    const byte *data = ov_str_self_data(args[0], &len);
    size_t nlen;
    byte one;
    const byte *needle = needle_data(type, args[1], &nlen, &one);
    const byte *start, *end;
    method_range(type, data, len, n_args, args, 2, &start, &end);
    const byte *p = nullptr;
    // Clamped bounds may still be crossed, as in find("a", 3, 1); the first test keeps end - start
    // from becoming a huge size.
    if (end >= start && !start_past_end(type, data, len, n_args, args)) {
        p = find_subbytes(start, (size_t)(end - start), needle, nlen, direction);
    }
    if (p == nullptr) {
        if (is_index) {
            ov_raise_ValueError(OV_ERROR_TEXT("substring not found"));
        }
        return OV_OBJ_NEW_SMALL_INT(-1);
    }
    return OV_OBJ_NEW_SMALL_INT(python_pos(type, data, p));
}

static ov_obj_t str_find(size_t n_args, const ov_obj_t *args) {
    return str_finder(n_args, args, 1, false);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_find_obj, 2, 4, str_find);

static ov_obj_t str_rfind(size_t n_args, const ov_obj_t *args) {
    return str_finder(n_args, args, -1, false);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_rfind_obj, 2, 4, str_rfind);

static ov_obj_t str_index(size_t n_args, const ov_obj_t *args) {
    return str_finder(n_args, args, 1, true);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_index_obj, 2, 4, str_index);

static ov_obj_t str_rindex(size_t n_args, const ov_obj_t *args) {
    return str_finder(n_args, args, -1, true);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_rindex_obj, 2, 4, str_rindex);

[[noreturn]] static void raise_join_type(void) {
    ov_raise_TypeError(OV_ERROR_TEXT("join expects a list of str/bytes objects consistent with self object"));
}

// Data of one join item: same family as the separator.
static const byte *join_item_data(const ov_obj_type_t *type, ov_obj_t item, size_t *len) {
    item = ov_str_unwrap(item);
    if (is_str_type(type)) {
        if (!ov_obj_is_str(item)) {
            raise_join_type();
        }
        return ov_str_data_len(item, len);
    }
    if (ov_obj_is_type(item, &ov_type_bytes)) {
        return ov_str_data_len(item, len);
    }
    // Unlike arg_data this takes a bytearray but no other kind of buffer, so join refuses, for
    // example, a memoryview.
    if (ov_obj_get_type(item) == &ov_type_bytearray) {
        ov_buffer_info_t bi;
        ov_get_buffer_raise(item, &bi, OV_BUFFER_READ);
        *len = bi.len;
        return (const byte *)bi.buf;
    }
    raise_join_type();
}

// Second pass of join: the items with the separator between them.
static void fill_join(byte *p, const byte *sep, size_t sep_len, const ov_obj_type_t *type, size_t n, const ov_obj_t *items) {
    for (size_t i = 0; i < n; i++) {
        if (i > 0) {
            memcpy(p, sep, sep_len);
            p += sep_len;
        }
        size_t l;
        const byte *d = join_item_data(type, items[i], &l);
        memcpy(p, d, l);
        p += l;
    }
}

// Works in two passes over the same items: sizes are added up first, so that the result is
// allocated once, then the bytes are copied. A generator can be consumed only once, hence the
// collecting step for anything but a list or tuple.
static ov_obj_t str_join(ov_obj_t self_in, ov_obj_t arg) {
    const ov_obj_type_t *type = self_family(self_in);
    size_t sep_len;
    const byte *sep = ov_str_self_data(self_in, &sep_len);
    size_t n;
    ov_obj_t *items;
    ov_obj_t few[32];
    if (ov_obj_is_type(arg, &ov_type_list) || ov_obj_is_type(arg, &ov_type_tuple)) {
        ov_obj_get_array(arg, &n, &items);
    } else {
        // Other iterables are collected first, so that the result can be sized: on the stack
        // (which the collector scans) while there are few items, in a list beyond that.
        ov_obj_t list = OV_OBJ_NULL;
        n = 0;
        ov_obj_iter_buf_t iter_buf;
        ov_obj_t iter = ov_getiter(arg, &iter_buf);
        ov_obj_t item;
        while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
            if (list == OV_OBJ_NULL && n < OV_ARRAY_SIZE(few)) {
                few[n++] = item;
                continue;
            }
            // The 33rd item moves the 32 held on the stack into a list, which takes the rest as
            // well.
            if (list == OV_OBJ_NULL) {
                list = ov_obj_new_list(n, few);
            }
            ov_obj_list_append(list, item);
        }
        // items and n are taken only after the last append, since growing the list can move its
        // storage.
        if (list != OV_OBJ_NULL) {
            ov_obj_get_array(list, &n, &items);
        } else {
            items = few;
        }
    }
    // First pass: validate and size. (The code points of a str result are counted when first
    // needed: one pass over the text costs less than asking every item.)
    size_t total = 0;
    for (size_t i = 0; i < n; i++) {
        size_t l;
        join_item_data(type, items[i], &l);
        // Each item but the first brings a separator with it: lengths 2, 3 and 4 with a separator
        // of 2 give 2 + 5 + 6 = 13. The last test catches an l + sep_len that wrapped before the
        // checked addition saw it.
        if (__builtin_add_overflow(total, l + (i > 0 ? sep_len : 0), &total) || l + sep_len < l) {
            ov_raise_MemoryError();
        }
    }
    // A bytearray can be changed later, so even an empty result must be a new object; str and
    // bytes go the short way.
    if (total == 0 && type != &ov_type_bytearray) {
        return ov_str_new_like(type, sep, 0);
    }
    str_maker_t m;
    fill_join(maker_start(&m, type, total), sep, sep_len, type, n, items);
    return maker_finish(&m, OV_STR_CHARLEN_UNKNOWN);
}
OV_DEFINE_CONST_FUN_OBJ_2(ov_str_join_obj, str_join);

static bool is_ws(byte c) {
    return unichar_isspace(c);
}

// split/rsplit share the argument layout: sep=None, maxsplit=-1.
static void parse_split_args(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args, ov_obj_t *sep, ov_int_t *maxsplit) {
    static const ov_arg_t allowed[] = {
        {OV_QSTR_sep, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_maxsplit, OV_ARG_INT, {.u_int = -1}},
    };
    ov_arg_val_t vals[2];
    // Self is skipped by starting at the second positional argument. A negative maxsplit means no
    // limit.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed), allowed, vals);
    *sep = vals[0].u_obj;
    *maxsplit = vals[1].u_int;
}

// The pieces of split: counted when items is null, else made into items. Run once to count
// and once to fill, so that the result list is made at its size.
static size_t split_ws(const ov_obj_type_t *type, const byte *s, const byte *top, ov_int_t maxsplit, ov_obj_t *items) {
    // Runs of white space separate; leading and trailing white space is ignored.
    size_t n = 0;
    while (s < top && is_ws(*s)) {
        s++;
    }
    // maxsplit stops the loop at exactly 0. A negative value is not decremented, so it does not
    // get there.
    while (s < top && maxsplit != 0) {
        const byte *start = s;
        while (s < top && !is_ws(*s)) {
            s++;
        }
        if (items != nullptr) {
            items[n] = ov_str_new_like(type, start, (size_t)(s - start));
        }
        n++;
        while (s < top && is_ws(*s)) {
            s++;
        }
        if (maxsplit > 0) {
            maxsplit--;
        }
    }
    // With the limit used up, the rest is one piece, trailing white space included: "  a b  " with
    // maxsplit 1 gives "a" and "b  ".
    if (s < top) {
        if (items != nullptr) {
            items[n] = ov_str_new_like(type, s, (size_t)(top - s));
        }
        n++;
    }
    return n;
}

static size_t split_sep(const ov_obj_type_t *type, const byte *s, const byte *top, const byte *sep, size_t sep_len,
    ov_int_t maxsplit, ov_obj_t *items) {
    size_t n = 0;
    if (sep_len == 1) {
        // One byte: a plain scan, the pieces (fields, words) being short.
        byte c = sep[0];
        // A separator closes the piece before it, which may be empty: "a,,b" gives "a", "" and
        // "b".
        for (const byte *p = s; p < top && maxsplit != 0; p++) {
            if (*p == c) {
                if (items != nullptr) {
                    items[n] = ov_str_new_like(type, s, (size_t)(p - s));
                }
                n++;
                s = p + 1;
                if (maxsplit > 0) {
                    maxsplit--;
                }
            }
        }
        // What follows the last separator used is a piece even when empty, so there is one more
        // piece than separators, and "" yields a single empty piece.
        if (items != nullptr) {
            items[n] = ov_str_new_like(type, s, (size_t)(top - s));
        }
        return n + 1;
    }
    for (;;) {
        // Searching restarts behind the separator, so matches do not overlap: "aaa" split at "aa"
        // gives "" and "a".
        const byte *p = maxsplit == 0 ? nullptr : find_subbytes(s, (size_t)(top - s), sep, sep_len, 1);
        if (p == nullptr) {
            break;
        }
        if (items != nullptr) {
            items[n] = ov_str_new_like(type, s, (size_t)(p - s));
        }
        n++;
        s = p + sep_len;
        if (maxsplit > 0) {
            maxsplit--;
        }
    }
    if (items != nullptr) {
        items[n] = ov_str_new_like(type, s, (size_t)(top - s));
    }
    return n + 1;
}

static ov_obj_t str_split(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    const ov_obj_type_t *type = self_family(pos_args[0]);
    size_t len;
    const byte *s = ov_str_self_data(pos_args[0], &len);
    const byte *top = s + len;
    ov_obj_t sep;
    ov_int_t maxsplit;
    parse_split_args(n_args, pos_args, kw_args, &sep, &maxsplit);
    const byte *sep_str = nullptr;
    size_t sep_len = 0;
    if (sep != ov_const_none) {
        sep_str = arg_data(type, sep, &sep_len);
        if (sep_len == 0) {
            ov_raise_ValueError(OV_ERROR_TEXT("empty separator"));
        }
    }
    // The null items argument makes this the counting run. Both runs must get the same text,
    // separator and maxsplit, or the filling run would write past the list's end or leave slots
    // null.
    size_t n = sep_str == nullptr ? split_ws(type, s, top, maxsplit, nullptr)
                                  : split_sep(type, s, top, sep_str, sep_len, maxsplit, nullptr);
    // The list's slots stay null until filled, which the collector passes over.
    ov_obj_t res = ov_obj_new_list(n, nullptr);
    ov_obj_t *items;
    ov_obj_list_get(res, &n, &items);
    if (sep_str == nullptr) {
        split_ws(type, s, top, maxsplit, items);
    } else {
        split_sep(type, s, top, sep_str, sep_len, maxsplit, items);
    }
    return res;
}
OV_DEFINE_CONST_FUN_OBJ_KW(ov_str_split_obj, 1, str_split);

static ov_obj_t str_rsplit(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    ov_obj_t sep;
    ov_int_t maxsplit;
    parse_split_args(n_args, pos_args, kw_args, &sep, &maxsplit);
    if (sep == ov_const_none) {
        if (maxsplit >= 0) {
            ov_raise_NotImplementedError(OV_ERROR_TEXT("rsplit(None,n)"));
        }
        // Without a limit, white-space splitting gives the same pieces from either side, so split
        // does the work.
        return str_split(n_args, pos_args, kw_args);
    }
    const ov_obj_type_t *type = self_family(pos_args[0]);
    size_t len;
    const byte *s = ov_str_self_data(pos_args[0], &len);
    size_t sep_len;
    const byte *sep_str = arg_data(type, sep, &sep_len);
    if (sep_len == 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("empty separator"));
    }
    // Collect pieces from the right, then reverse them into order.
    ov_obj_t res = ov_obj_new_list(0, nullptr);
    const byte *end = s + len;
    for (;;) {
        // end moves left to each separator found, which bounds the next search. "a,b,c" with
        // maxsplit 1 gives "c" first, then the rest "a,b".
        const byte *p = maxsplit == 0 ? nullptr : find_subbytes(s, (size_t)(end - s), sep_str, sep_len, -1);
        if (p == nullptr) {
            break;
        }
        ov_obj_list_append(res, ov_str_new_like(type, p + sep_len, (size_t)(end - p - sep_len)));
        end = p;
        if (maxsplit > 0) {
            maxsplit--;
        }
    }
    ov_obj_list_append(res, ov_str_new_like(type, s, (size_t)(end - s)));
    size_t n;
    ov_obj_t *items;
    ov_obj_list_get(res, &n, &items);
    // Swapping n / 2 pairs is enough; a middle piece stays in place.
    for (size_t i = 0; i < n / 2; i++) {
        ov_obj_t t = items[i];
        items[i] = items[n - 1 - i];
        items[n - 1 - i] = t;
    }
    return res;
}
OV_DEFINE_CONST_FUN_OBJ_KW(ov_str_rsplit_obj, 1, str_rsplit);

static ov_obj_t str_splitlines(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    static const ov_arg_t allowed[] = {
        {OV_QSTR_keepends, OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t vals[1];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed), allowed, vals);
    bool keepends = vals[0].u_bool;
    const ov_obj_type_t *type = self_family(pos_args[0]);
    size_t len;
    const byte *s = ov_str_self_data(pos_args[0], &len);
    const byte *top = s + len;
    ov_obj_t res = ov_obj_new_list(0, nullptr);
    // The loop ends as soon as the text does, so a final line break adds no empty line: "a\n\nb\n"
    // gives "a", "" and "b".
    while (s < top) {
        const byte *start = s;
        while (s < top && *s != '\n' && *s != '\r') {
            s++;
        }
        const byte *line_end = s;
        if (s < top) {
            // A carriage return followed by a line feed is one line break; the length test keeps
            // s[1] inside the text.
            if (*s == '\r' && s + 1 < top && s[1] == '\n') {
                s += 2;
            } else {
                s++;
            }
        }
        // s is past the break and line_end before it, which is the only difference keepends makes.
        ov_obj_list_append(res, ov_str_new_like(type, start, (size_t)((keepends ? s : line_end) - start)));
    }
    return res;
}
OV_DEFINE_CONST_FUN_OBJ_KW(ov_str_splitlines_obj, 1, str_splitlines);

// startswith/endswith: prefix may be a tuple of alternatives.
static ov_obj_t str_starts_ends(size_t n_args, const ov_obj_t *args, bool at_end) {
    const ov_obj_type_t *type = self_family(args[0]);
    size_t len;
    const byte *data = ov_str_self_data(args[0], &len);
    const byte *start, *end;
    method_range(type, data, len, n_args, args, 2, &start, &end);
    size_t n = 1;
    // A lone prefix is treated as a list of one by pointing at its argument slot; the slot is only
    // read.
    ov_obj_t *alts = (ov_obj_t *)&args[1];
    if (ov_obj_is_type(args[1], &ov_type_tuple)) {
        ov_obj_tuple_get(args[1], &n, &alts);
    }
    bool past_end = start_past_end(type, data, len, n_args, args);
    for (size_t i = 0; i < n; i++) {
        size_t plen;
        // The type of an alternative is checked before the range test, so a wrong one raises even
        // when nothing could match. Those after a match are not looked at.
        const byte *prefix = arg_data(type, alts[i], &plen);
        if (past_end || end < start || (size_t)(end - start) < plen) {
            continue;
        }
        const byte *at = at_end ? end - plen : start;
        if (memcmp(at, prefix, plen) == 0) {
            return ov_const_true;
        }
    }
    return ov_const_false;
}

static ov_obj_t str_startswith(size_t n_args, const ov_obj_t *args) {
    return str_starts_ends(n_args, args, false);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_startswith_obj, 2, 4, str_startswith);

static ov_obj_t str_endswith(size_t n_args, const ov_obj_t *args) {
    return str_starts_ends(n_args, args, true);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_endswith_obj, 2, 4, str_endswith);

// Length of the character starting at p (a code point for str, a byte otherwise).
static size_t char_len_at(bool unicode, const byte *p, const byte *top) {
    if (!unicode) {
        return 1;
    }
    // p must be inside the text. The bytes that follow are skipped while they are UTF-8
    // continuation bytes, and top stops the run at the end.
    const byte *q = p + 1;
    while (q < top && utf8_is_nonstart_byte(*q)) {
        q++;
    }
    return (size_t)(q - p);
}

// Is the character [p, p + n) one of the strip characters (white space by default)?
static bool strip_char_matches(const byte *chars, size_t chars_len, const byte *p, size_t n) {
    if (chars == nullptr) {
        // A character of several bytes does not count as white space here.
        return n == 1 && is_ws(*p);
    }
    // A whole UTF-8 sequence can only match at a character boundary of chars.
    return find_subbytes(chars, chars_len, p, n, 1) != nullptr;
}

static ov_obj_t str_strip_helper(size_t n_args, const ov_obj_t *args, bool left, bool right) {
    const ov_obj_type_t *type = self_family(args[0]);
    bool unicode = is_str_type(type);
    size_t len;
    const byte *s = ov_str_self_data(args[0], &len);
    const byte *chars = nullptr;
    size_t chars_len = 0;
    if (n_args > 1 && args[1] != ov_const_none) {
        chars = arg_data(type, args[1], &chars_len);
    }
    const byte *start = s;
    const byte *end = s + len;
    if (chars == nullptr) {
        // White space is ASCII, and no byte of a longer UTF-8 sequence is below 128.
        while (left && start < end && is_ws(*start)) {
            start++;
        }
        while (right && end > start && is_ws(end[-1])) {
            end--;
        }
        // Both sides are done, so the loops for explicit characters below are skipped; they are
        // written for a chars that is set.
        left = right = false;
    }
    if (left) {
        while (start < end) {
            size_t n = char_len_at(unicode, start, end);
            // Strip characters form a set, not a prefix: "xyxa".lstrip("yx") leaves "a".
            if (!strip_char_matches(chars, chars_len, start, n)) {
                break;
            }
            start += n;
        }
    }
    if (right) {
        while (end > start) {
            const byte *p = end - 1;
            if (unicode) {
                while (p > start && utf8_is_nonstart_byte(*p)) {
                    p--;
                }
            }
            if (!strip_char_matches(chars, chars_len, p, (size_t)(end - p))) {
                break;
            }
            end = p;
        }
    }
    // Nothing was removed, so self can be returned; an instance of a subclass fails the type test
    // and gets a plain text instead.
    if (start == s && end == s + len && type == ov_obj_get_type(args[0])) {
        return args[0];
    }
    return ov_str_new_like(type, start, (size_t)(end - start));
}

static ov_obj_t str_strip(size_t n_args, const ov_obj_t *args) {
    return str_strip_helper(n_args, args, true, true);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_strip_obj, 1, 2, str_strip);

static ov_obj_t str_lstrip(size_t n_args, const ov_obj_t *args) {
    return str_strip_helper(n_args, args, true, false);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_lstrip_obj, 1, 2, str_lstrip);

static ov_obj_t str_rstrip(size_t n_args, const ov_obj_t *args) {
    return str_strip_helper(n_args, args, false, true);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_rstrip_obj, 1, 2, str_rstrip);

static ov_obj_t str_format(size_t n_args, const ov_obj_t *args, ov_map_t *kwargs) {
    const ov_obj_type_t *type = self_family(args[0]);
    size_t len;
    const byte *fmt = ov_str_self_data(args[0], &len);
    ov_str_builder_t b;
    ov_str_builder_init(&b);
    // args + 1 leaves out self, so field 0 is the first argument of the call.
    ov_obj_str_format_print(&b.print, fmt, len, n_args - 1, args + 1, kwargs);
    return ov_str_builder_finish(&b, type, false);
}
OV_DEFINE_CONST_FUN_OBJ_KW(ov_str_format_obj, 1, str_format);

static ov_obj_t str_replace(size_t n_args, const ov_obj_t *args) {
    const ov_obj_type_t *type = self_family(args[0]);
    bool unicode = is_str_type(type);
    ov_int_t max_rep = -1;
    if (n_args == 4) {
        max_rep = ov_obj_get_int(args[3]);
        if (max_rep == 0) {
            return args[0];
        }
    }
    size_t len;
    const byte *s = ov_str_self_data(args[0], &len);
    size_t old_len, new_len;
    const byte *old = arg_data(type, args[1], &old_len);
    const byte *rep = arg_data(type, args[2], &new_len);
    const byte *top = s + len;
    vstr_t vstr;
    size_t done = 0;
    if (old_len == 0) {
        // new goes before every character and at the end.
        vstr_init(&vstr, len + 1);
        const byte *p = s;
        // The limit counts insertions: "ab" with "-" gives "-a-b-", and with a limit of 2 "-a-b".
        while (p <= top && (max_rep < 0 || done < (size_t)max_rep)) {
            vstr_add_strn(&vstr, (const char *)rep, new_len);
            done++;
            if (p == top) {
                p++;
                break;
            }
            // Whole characters are copied, so that nothing is inserted inside a UTF-8 sequence.
            size_t n = char_len_at(unicode, p, top);
            vstr_add_strn(&vstr, (const char *)p, n);
            p += n;
        }
        if (p < top) {
            vstr_add_strn(&vstr, (const char *)p, (size_t)(top - p));
        }
    } else {
        // Count the replacements, then write the result straight into its object.
        size_t n = 0;
        // Searching goes on behind each match, as in the writing pass below; both passes must find
        // the same n matches.
        for (const byte *p = s;; n++) {
            const byte *q = (max_rep >= 0 && n >= (size_t)max_rep) ? nullptr : find_subbytes(p, (size_t)(top - p), old, old_len, 1);
            if (q == nullptr) {
                break;
            }
            p = q + old_len;
        }
        if (n == 0 && type == ov_obj_get_type(args[0])) {
            return args[0];
        }
        size_t total;
        // The replaced parts leave and n new ones come in: "banana" with "an" replaced by "x" has
        // n = 2 and 2 * 1 + (6 - 4) = 4 bytes, "bxxa".
        if (__builtin_mul_overflow(n, new_len, &total) || __builtin_add_overflow(total, len - n * old_len, &total)) {
            ov_raise_MemoryError();
        }
        if (total == 0) {
            return ov_str_new_like(type, s, 0);
        }
        size_t charlen = OV_STR_CHARLEN_UNKNOWN;
        if (unicode) {
            size_t self_chars = known_charlen(args[0]);
            size_t old_chars = known_charlen(args[1]);
            size_t new_chars = known_charlen(args[2]);
            // Code points follow the same sum as bytes, but only if all three counts are at hand;
            // otherwise the result is counted when asked.
            if (self_chars != OV_STR_CHARLEN_UNKNOWN && old_chars != OV_STR_CHARLEN_UNKNOWN && new_chars != OV_STR_CHARLEN_UNKNOWN) {
                charlen = self_chars - n * old_chars + n * new_chars;
            }
        }
        str_maker_t m;
        byte *out = maker_start(&m, type, total);
        const byte *p = s;
        for (size_t i = 0; i < n; i++) {
            // q cannot be null, as the counting pass found n matches in the same text.
            const byte *q = find_subbytes(p, (size_t)(top - p), old, old_len, 1);
            memcpy(out, p, (size_t)(q - p));
            out += q - p;
            memcpy(out, rep, new_len);
            out += new_len;
            p = q + old_len;
        }
        memcpy(out, p, (size_t)(top - p));
        return maker_finish(&m, charlen);
    }
    if (unicode) {
        return ov_obj_new_str_from_utf8_vstr(&vstr);
    }
    if (type == &ov_type_bytes) {
        return ov_obj_new_bytes_from_vstr(&vstr);
    }
    ov_obj_t r = ov_obj_new_bytearray(vstr.len, vstr.buf);
    vstr_clear(&vstr);
    return r;
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_replace_obj, 3, 4, str_replace);

static ov_obj_t str_count(size_t n_args, const ov_obj_t *args) {
    const ov_obj_type_t *type = self_family(args[0]);
    size_t len;
    const byte *data = ov_str_self_data(args[0], &len);
    size_t nlen;
    byte one;
    const byte *needle = needle_data(type, args[1], &nlen, &one);
    const byte *start, *end;
    method_range(type, data, len, n_args, args, 2, &start, &end);
    // Past the end even the empty string is counted 0 times, so this goes before the empty case.
    if (end < start || start_past_end(type, data, len, n_args, args)) {
        return OV_OBJ_NEW_SMALL_INT(0);
    }
    // An empty needle would not move p forward in the loop below, so it is answered by a count:
    // "abc" gives 3 + 1 = 4.
    if (nlen == 0) {
        // The empty string occurs before every character and at the end.
        return OV_OBJ_NEW_SMALL_INT(ov_str_char_len(type, start, (size_t)(end - start)) + 1);
    }
    size_t n = 0;
    const byte *p = start;
    for (;;) {
        const byte *q = find_subbytes(p, (size_t)(end - p), needle, nlen, 1);
        if (q == nullptr) {
            break;
        }
        n++;
        // Continues behind the match, so occurrences do not overlap: "aa" is found 2 times in
        // "aaaa".
        p = q + nlen;
    }
    return OV_OBJ_NEW_SMALL_INT(n);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_count_obj, 2, 4, str_count);

static ov_obj_t str_partitioner(ov_obj_t self_in, ov_obj_t arg, int direction) {
    const ov_obj_type_t *type = self_family(self_in);
    size_t len;
    const byte *s = ov_str_self_data(self_in, &len);
    size_t sep_len;
    const byte *sep = arg_data(type, arg, &sep_len);
    if (sep_len == 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("empty separator"));
    }
    ov_obj_t empty = ov_str_new_like(type, s, 0);
    // One empty object fills all three slots and is replaced where there is text.
    ov_obj_t items[3] = {empty, empty, empty};
    const byte *p = find_subbytes(s, len, sep, sep_len, direction);
    if (p == nullptr) {
        // Without a match partition puts the whole text first and rpartition puts it last: "ab"
        // gives ("ab", "", "") or ("", "", "ab").
        items[direction > 0 ? 0 : 2] = type == ov_obj_get_type(self_in) ? self_in : ov_str_new_like(type, s, len);
    } else {
        items[0] = ov_str_new_like(type, s, (size_t)(p - s));
        items[1] = ov_str_new_like(type, sep, sep_len);
        items[2] = ov_str_new_like(type, p + sep_len, (size_t)(s + len - p - sep_len));
    }
    return ov_obj_new_tuple(3, items);
}

static ov_obj_t str_partition(ov_obj_t self_in, ov_obj_t arg) {
    return str_partitioner(self_in, arg, 1);
}
OV_DEFINE_CONST_FUN_OBJ_2(ov_str_partition_obj, str_partition);

static ov_obj_t str_rpartition(ov_obj_t self_in, ov_obj_t arg) {
    return str_partitioner(self_in, arg, -1);
}
OV_DEFINE_CONST_FUN_OBJ_2(ov_str_rpartition_obj, str_rpartition);



// ---- Padding ---------------------------------------------------------------------------------------

// The fill character of center/ljust/rjust: exactly one character of self's family.
static const byte *fill_char(const ov_obj_type_t *type, size_t n_args, const ov_obj_t *args, size_t *fill_len) {
    if (n_args < 3) {
        *fill_len = 1;
        return (const byte *)" ";
    }
    const byte *f = arg_data(type, args[2], fill_len);
    // Characters are counted, not bytes, so a str may use a fill of several bytes.
    if (ov_str_char_len(type, f, *fill_len) != 1) {
        ov_raise_TypeError(OV_ERROR_TEXT("The fill character must be exactly one character long"));
    }
    return f;
}

// self with left and right copies of the fill character around it.
// sign_first: a leading sign of self goes before the left fill (zfill).
static ov_obj_t pad_text(ov_obj_t self_in, size_t left, size_t right, const byte *fill, size_t fill_len,
    size_t chars, bool sign_first) {
    const ov_obj_type_t *type = self_family(self_in);
    size_t len;
    const byte *s = ov_str_self_data(self_in, &len);
    // A huge width with a multi-byte fill character must not wrap the size around.
    size_t total;
    if (__builtin_mul_overflow(left + right, fill_len, &total) || __builtin_add_overflow(total, len, &total)) {
        ov_raise_MemoryError();
    }
    str_maker_t m;
    byte *p = maker_start(&m, type, total);
    byte *start = p;
    for (size_t i = 0; i < left; i++, p += fill_len) {
        memcpy(p, fill, fill_len);
    }
    memcpy(p, s, len);
    // Self was copied behind the fill, so its sign is exchanged with the first zero: "-5" with
    // left 2 is first "00-5" and then "-005".
    if (sign_first && left > 0 && len > 0 && (s[0] == '+' || s[0] == '-')) {
        *p = *fill;
        *start = s[0];
    }
    p += len;
    for (size_t i = 0; i < right; i++, p += fill_len) {
        memcpy(p, fill, fill_len);
    }
    // chars is the character count of self, and every fill is one character, so the sum is the
    // exact count of the result.
    return maker_finish(&m, chars + left + right);
}

// 0 centre, 1 left-justify, 2 right-justify.
static ov_obj_t str_justify(size_t n_args, const ov_obj_t *args, int how) {
    const ov_obj_type_t *type = self_family(args[0]);
    size_t len;
    const byte *s = ov_str_self_data(args[0], &len);
    ov_int_t width = ov_obj_get_int(args[1]);
    size_t fill_len;
    const byte *fill = fill_char(type, n_args, args, &fill_len);
    size_t chars = ov_str_char_len(type, s, len);
    // The sign is tested before the cast, as a negative width would turn into a huge size_t. A
    // text already wide enough comes back unpadded.
    if (width <= 0 || (size_t)width <= chars) {
        return type == ov_obj_get_type(args[0]) ? args[0] : ov_str_new_like(type, s, len);
    }
    // For "abc" and width 6 the pad is 3; centring puts 1 on the left and 2 on the right.
    size_t pad = (size_t)width - chars;
    // Centring gives the odd fill character to the right.
    size_t left = how == 1 ? 0 : how == 2 ? pad : pad / 2;
    return pad_text(args[0], left, pad - left, fill, fill_len, chars, false);
}

static ov_obj_t str_center(size_t n_args, const ov_obj_t *args) {
    return str_justify(n_args, args, 0);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_center_obj, 2, 3, str_center);

static ov_obj_t str_ljust(size_t n_args, const ov_obj_t *args) {
    return str_justify(n_args, args, 1);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_ljust_obj, 2, 3, str_ljust);

static ov_obj_t str_rjust(size_t n_args, const ov_obj_t *args) {
    return str_justify(n_args, args, 2);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_rjust_obj, 2, 3, str_rjust);

// zfill: zeros on the left, after a leading sign.
static ov_obj_t str_zfill(ov_obj_t self_in, ov_obj_t width_in) {
    const ov_obj_type_t *type = self_family(self_in);
    size_t len;
    const byte *s = ov_str_self_data(self_in, &len);
    ov_int_t width = ov_obj_get_int(width_in);
    size_t chars = ov_str_char_len(type, s, len);
    if (width <= 0 || (size_t)width <= chars) {
        return type == ov_obj_get_type(self_in) ? self_in : ov_str_new_like(type, s, len);
    }
    // Width counts the sign as a character, so "-5" filled to 4 gets two zeros.
    return pad_text(self_in, (size_t)width - chars, 0, (const byte *)"0", 1, chars, true);
}
OV_DEFINE_CONST_FUN_OBJ_2(ov_str_zfill_obj, str_zfill);

// ---- Case and tabs ----------------------------------------------------------------------------------

// A new text of self's family made by rewriting each byte: case changes are ASCII, and the
// bytes of multi-byte sequences (128 or more) stay as they are. STEP sees the byte and the
// state it may keep.
template <byte (*STEP)(byte c, int *state)>
static ov_obj_t str_rewrite(ov_obj_t self_in) {
    const ov_obj_type_t *type = self_family(self_in);
    size_t len;
    const byte *s = ov_str_self_data(self_in, &len);
    str_maker_t m;
    // STEP returns exactly one byte for one byte, so the length is fixed and the code-point count
    // of self still holds for the result.
    byte *p = maker_start(&m, type, len);
    int state = 0;
    for (size_t i = 0; i < len; i++) {
        p[i] = STEP(s[i], &state);
    }
    return maker_finish(&m, type == &ov_type_str ? known_charlen(ov_str_unwrap(self_in)) : len);
}

// state: the previous character was a cased letter.
static byte title_step(byte c, int *state) {
    // An uncased byte ends a word, even an apostrophe: "it's" becomes "It'S".
    bool cased = unichar_isalpha(c);
    byte out = cased ? (byte)(*state ? unichar_tolower(c) : unichar_toupper(c)) : c;
    *state = cased;
    return out;
}

static byte capitalize_step(byte c, int *state) {
    // Only the first byte of the text sees state 0; whatever it is, the rest is lowered, so "1ABC"
    // becomes "1abc".
    byte out = (byte)(*state ? unichar_tolower(c) : unichar_toupper(c));
    *state = 1;
    return out;
}

static byte swapcase_step(byte c, int *state) {
    (void)state;
    return (byte)(unichar_isupper(c) ? unichar_tolower(c) : unichar_toupper(c));
}

static ov_obj_t str_title(ov_obj_t self_in) {
    return str_rewrite<title_step>(self_in);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_title_obj, str_title);

static ov_obj_t str_capitalize(ov_obj_t self_in) {
    return str_rewrite<capitalize_step>(self_in);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_capitalize_obj, str_capitalize);

static ov_obj_t str_swapcase(ov_obj_t self_in) {
    return str_rewrite<swapcase_step>(self_in);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_swapcase_obj, str_swapcase);

// expandtabs(tabsize=8): each tab becomes spaces up to the next multiple of tabsize columns;
// a new line or carriage return starts column 0 again.
static ov_obj_t str_expandtabs(size_t n_args, const ov_obj_t *args) {
    const ov_obj_type_t *type = self_family(args[0]);
    bool unicode = is_str_type(type);
    size_t len;
    const byte *s = ov_str_self_data(args[0], &len);
    ov_int_t tabsize = n_args > 1 ? ov_obj_get_int(args[1]) : 8;
    vstr_t vstr;
    vstr_init(&vstr, len + 16);
    size_t col = 0;
    for (size_t i = 0; i < len; i++) {
        byte c = s[i];
        if (c == '\t') {
            // A tabsize of 0 or less drops the tabs altogether, and the test also avoids a
            // division by zero.
            if (tabsize > 0) {
                // In "ab\tc" with tabsize 8, col is 2 at the tab, so 8 - 2 = 6 spaces follow. At a
                // multiple of tabsize the tab gives a full tabsize.
                size_t n = (size_t)tabsize - col % (size_t)tabsize;
                memset(vstr_add_len(&vstr, n), ' ', n);
                col += n;
            }
            continue;
        }
        vstr_add_byte(&vstr, c);
        if (c == '\n' || c == '\r') {
            col = 0;
        } else if (!unicode || !utf8_is_nonstart_byte(c)) {
            // Only the first byte of a character moves the column, so a two-byte letter takes one
            // column.
            col++;
        }
    }
    if (unicode) {
        return ov_obj_new_str_from_utf8_vstr(&vstr);
    }
    ov_obj_t r = ov_str_new_like(type, (const byte *)vstr.buf, vstr.len);
    vstr_clear(&vstr);
    return r;
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_expandtabs_obj, 1, 2, str_expandtabs);

// removeprefix/removesuffix: self without the affix when it has it.
static ov_obj_t str_remove_affix(ov_obj_t self_in, ov_obj_t affix_in, bool suffix) {
    const ov_obj_type_t *type = self_family(self_in);
    size_t len;
    const byte *s = ov_str_self_data(self_in, &len);
    size_t alen;
    const byte *a = arg_data(type, affix_in, &alen);
    // The length test must precede memcmp, which reads alen bytes of self. One affix is removed at
    // most: "aab" without prefix "a" is "ab".
    if (alen == 0 || alen > len || memcmp(suffix ? s + len - alen : s, a, alen) != 0) {
        return type == ov_obj_get_type(self_in) ? self_in : ov_str_new_like(type, s, len);
    }
    return ov_str_new_like(type, suffix ? s : s + alen, len - alen);
}

static ov_obj_t str_removeprefix(ov_obj_t self_in, ov_obj_t affix_in) {
    return str_remove_affix(self_in, affix_in, false);
}
OV_DEFINE_CONST_FUN_OBJ_2(ov_str_removeprefix_obj, str_removeprefix);

static ov_obj_t str_removesuffix(ov_obj_t self_in, ov_obj_t affix_in) {
    return str_remove_affix(self_in, affix_in, true);
}
OV_DEFINE_CONST_FUN_OBJ_2(ov_str_removesuffix_obj, str_removesuffix);

static byte lower_step(byte c, int *state) {
    (void)state;
    return (byte)unichar_tolower(c);
}

static byte upper_step(byte c, int *state) {
    (void)state;
    return (byte)unichar_toupper(c);
}

static ov_obj_t str_lower(ov_obj_t self_in) {
    return str_rewrite<lower_step>(self_in);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_lower_obj, str_lower);

static ov_obj_t str_upper(ov_obj_t self_in) {
    return str_rewrite<upper_step>(self_in);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_upper_obj, str_upper);

static ov_obj_t str_uni_istype(ov_obj_t self_in, bool (*f)(unichar)) {
    size_t len;
    const byte *s = ov_str_self_data(self_in, &len);
    if (len == 0) {
        return ov_const_false;
    }
    // The test function itself selects the rule: the two case tests ignore characters that are not
    // letters, so "A1" is upper, but "12" is not, for want of a letter.
    if (f == unichar_isupper || f == unichar_islower) {
        // At least one letter, and every letter in the case.
        bool any = false;
        for (size_t i = 0; i < len; i++) {
            if (unichar_isalpha(s[i])) {
                if (!f(s[i])) {
                    return ov_const_false;
                }
                any = true;
            }
        }
        return ov_obj_new_bool(any);
    }
    for (size_t i = 0; i < len; i++) {
        // Testing goes byte by byte, so f sees the parts of a longer UTF-8 sequence one at a time,
        // not its code point.
        if (!f(s[i])) {
            return ov_const_false;
        }
    }
    return ov_const_true;
}

static ov_obj_t str_isspace(ov_obj_t self_in) {
    return str_uni_istype(self_in, unichar_isspace);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_isspace_obj, str_isspace);

static ov_obj_t str_isalpha(ov_obj_t self_in) {
    return str_uni_istype(self_in, unichar_isalpha);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_isalpha_obj, str_isalpha);

static ov_obj_t str_isdigit(ov_obj_t self_in) {
    return str_uni_istype(self_in, unichar_isdigit);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_isdigit_obj, str_isdigit);

static ov_obj_t str_isupper(ov_obj_t self_in) {
    return str_uni_istype(self_in, unichar_isupper);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_isupper_obj, str_isupper);

static ov_obj_t str_islower(ov_obj_t self_in) {
    return str_uni_istype(self_in, unichar_islower);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_islower_obj, str_islower);

static ov_obj_t str_isalnum(ov_obj_t self_in) {
    return str_uni_istype(self_in, unichar_isalnum);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_isalnum_obj, str_isalnum);

// Tests over every byte that hold for the empty text too.
static ov_obj_t str_all_bytes(ov_obj_t self_in, bool (*f)(byte)) {
    size_t len;
    const byte *s = ov_str_self_data(self_in, &len);
    for (size_t i = 0; i < len; i++) {
        if (!f(s[i])) {
            return ov_const_false;
        }
    }
    return ov_const_true;
}

static bool byte_isascii(byte c) {
    return c < 0x80;
}

// Control characters are not printable; text beyond ASCII is taken as printable.
static bool byte_isprintable(byte c) {
    return c >= 0x80 || unichar_isprint(c);
}

static ov_obj_t str_isascii(ov_obj_t self_in) {
    return str_all_bytes(self_in, byte_isascii);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_isascii_obj, str_isascii);

static ov_obj_t str_isprintable(ov_obj_t self_in) {
    return str_all_bytes(self_in, byte_isprintable);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_isprintable_obj, str_isprintable);

// Letters, digits and underscores, not starting with a digit (text beyond ASCII counts as
// letters).
static ov_obj_t str_isidentifier(ov_obj_t self_in) {
    size_t len;
    const byte *s = ov_str_self_data(self_in, &len);
    // The empty test also protects the read of s[0]. "x1" passes this line, "1x" does not.
    if (len == 0 || unichar_isdigit(s[0])) {
        return ov_const_false;
    }
    for (size_t i = 0; i < len; i++) {
        if (s[i] < 0x80 && !unichar_isident(s[i])) {
            return ov_const_false;
        }
    }
    return ov_const_true;
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_isidentifier_obj, str_isidentifier);

// Upper-case letters only after uncased characters, lower-case ones only after cased ones,
// and at least one cased letter.
static ov_obj_t str_istitle(ov_obj_t self_in) {
    size_t len;
    const byte *s = ov_str_self_data(self_in, &len);
    bool prev_cased = false;
    bool any = false;
    for (size_t i = 0; i < len; i++) {
        byte c = s[i];
        // A letter's case must fit what stands before it: "Ab Cd" passes, "AB" fails at "B" and
        // "ab" at "a".
        if (unichar_isupper(c)) {
            if (prev_cased) {
                return ov_const_false;
            }
            prev_cased = any = true;
        } else if (unichar_islower(c)) {
            if (!prev_cased) {
                return ov_const_false;
            }
            prev_cased = any = true;
        } else {
            // Digits, spaces and other uncased bytes start a new word, so "A1B" passes as well.
            prev_cased = false;
        }
    }
    return ov_obj_new_bool(any);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_str_istitle_obj, str_istitle);

// encode([encoding[, errors]]) and decode(...): always UTF-8, sharing the data where possible.
static ov_obj_t str_encode(size_t n_args, const ov_obj_t *args) {
    // The second argument only selects the constructor's path for text with an encoding; the
    // encoding and errors given by the caller are not passed on.
    ov_obj_t call_args[2] = {ov_str_unwrap(args[0]), OV_OBJ_NEW_QSTR(OV_QSTR_utf_dash_8)};
    (void)n_args;
    return bytes_make_new(&ov_type_bytes, 2, 0, call_args);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_str_encode_obj, 1, 3, str_encode);

static ov_obj_t bytes_decode(size_t n_args, const ov_obj_t *args) {
    ov_obj_t call_args[2] = {ov_str_unwrap(args[0]), OV_OBJ_NEW_QSTR(OV_QSTR_utf_dash_8)};
    (void)n_args;
    // This constructor checks the bytes as UTF-8, so decoding can raise UnicodeError where
    // encoding makes no such check.
    return ov_obj_str_make_new(&ov_type_str, 2, 0, call_args);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_bytes_decode_obj, 1, 3, bytes_decode);

// hex([sep]) of any buffer: two lower-case digits per byte, sep's first character between.
static ov_obj_t bytes_hex(size_t n_args, const ov_obj_t *args) {
    ov_buffer_info_t bi;
    ov_get_buffer_raise(args[0], &bi, OV_BUFFER_READ);
    const byte *sep = nullptr;
    size_t sep_len = 0;
    if (n_args > 1) {
        sep = (const byte *)ov_obj_str_get_data(args[1], &sep_len);
    }
    // An empty buffer has to leave here, since bi.len - 1 below would wrap.
    if (bi.len == 0) {
        return OV_OBJ_NEW_QSTR(OV_QSTR_);
    }
    // Separators stand only between bytes: 3 bytes take 6 digits and 2 separators, 8 in all.
    size_t out_len = bi.len * 2 + (sep_len > 0 ? bi.len - 1 : 0);
    vstr_t vstr;
    vstr_init_len(&vstr, out_len);
    char *p = vstr.buf;
    const byte *in = (const byte *)bi.buf;
    static const char hexdig[] = "0123456789abcdef";
    for (size_t i = 0; i < bi.len; i++) {
        if (i > 0 && sep_len > 0) {
            *p++ = (char)sep[0];
        }
        *p++ = hexdig[in[i] >> 4];
        *p++ = hexdig[in[i] & 15];
    }
    // The separator may be any character: validate the result.
    return ov_obj_new_str_from_vstr(&vstr);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_bytes_hex_obj, 1, 2, bytes_hex);

// fromhex(s) as a class method: pairs of hex digits, white space between pairs skipped.
static ov_obj_t bytes_fromhex(ov_obj_t type_in, ov_obj_t arg) {
    size_t len;
    const byte *s = (const byte *)ov_obj_str_get_data(arg, &len);
    vstr_t vstr;
    // Two digits make one byte, so half the length is enough for any input.
    vstr_init(&vstr, len / 2 + 1);
    const byte *top = s + len;
    while (s < top) {
        if (is_ws(*s)) {
            s++;
            continue;
        }
        // A pair must be adjacent and complete, so "abc" and "a b" both raise. The first test also
        // keeps s[1] inside the text.
        if (s + 1 >= top || !unichar_isxdigit(s[0]) || !unichar_isxdigit(s[1])) {
            vstr_clear(&vstr);
            ov_raise_ValueError(OV_ERROR_TEXT("non-hex digit"));
        }
        // The first digit is the high half: "2f" gives 2 * 16 + 15 = 47.
        vstr_add_byte(&vstr, (byte)(unichar_xdigit_value(s[0]) << 4 | unichar_xdigit_value(s[1])));
        s += 2;
    }
    // The class the method was called on arrives as type_in; for any but bytes itself the result
    // is a bytearray.
    if ((const ov_obj_type_t *)OV_OBJ_TO_PTR(type_in) == &ov_type_bytes) {
        return ov_obj_new_bytes_from_vstr(&vstr);
    }
    ov_obj_t r = ov_obj_new_bytearray(vstr.len, vstr.buf);
    vstr_clear(&vstr);
    return r;
}
static OV_DEFINE_CONST_FUN_OBJ_2(bytes_fromhex_fun_obj, bytes_fromhex);
// Wrapped as a class method in read-only storage, so that the call passes the type and not an
// instance as type_in.
const ov_rom_obj_static_class_method_t ov_bytes_fromhex_obj = {{&ov_type_classmethod}, OV_ROM_PTR(&bytes_fromhex_fun_obj)};

// ---- Type records ------------------------------------------------------------------------------

static const ov_rom_map_elem_t str_locals_dict_table[] = {
    OV_STR_TEXT_METHODS
    {OV_ROM_QSTR(OV_QSTR_encode), OV_ROM_PTR(&ov_str_encode_obj)},
    // Text-only tests; the digits and case folding are ASCII here.
    {OV_ROM_QSTR(OV_QSTR_isidentifier), OV_ROM_PTR(&ov_str_isidentifier_obj)},
    {OV_ROM_QSTR(OV_QSTR_isprintable), OV_ROM_PTR(&ov_str_isprintable_obj)},
    {OV_ROM_QSTR(OV_QSTR_isdecimal), OV_ROM_PTR(&ov_str_isdigit_obj)},
    {OV_ROM_QSTR(OV_QSTR_isnumeric), OV_ROM_PTR(&ov_str_isdigit_obj)},
    {OV_ROM_QSTR(OV_QSTR_casefold), OV_ROM_PTR(&ov_str_lower_obj)},
};
// Several names share one function here: isdecimal and isnumeric run the isdigit test, and
// casefold is lower, so a change to those functions shows under these names too.
static OV_DEFINE_CONST_DICT(str_locals_dict, str_locals_dict_table);

static const ov_rom_map_elem_t bytes_locals_dict_table[] = {
    OV_STR_TEXT_METHODS
    {OV_ROM_QSTR(OV_QSTR_decode), OV_ROM_PTR(&ov_bytes_decode_obj)},
    {OV_ROM_QSTR(OV_QSTR_hex), OV_ROM_PTR(&ov_bytes_hex_obj)},
    {OV_ROM_QSTR(OV_QSTR_fromhex), OV_ROM_PTR(&ov_bytes_fromhex_obj)},
};
// The text methods come from the same list as for str, so a change to one of them must hold for
// both families.
static OV_DEFINE_CONST_DICT(bytes_locals_dict, bytes_locals_dict_table);

// Both records share printing, operators and buffer access, so those functions must tell the types
// apart themselves. Subscripts and iteration are separate, because a str works in code points.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_str, OV_QSTR_str, OV_TYPE_FLAG_PRINT_JSON,
    make_new, ov_obj_str_make_new,
    print, str_print,
    unary_op, str_unary_op,
    binary_op, str_binary_op,
    subscr, ov_str_unicode_subscr,
    iter, ov_str_unicode_getiter,
    buffer, str_get_buffer,
    locals_dict, &str_locals_dict);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_bytes, OV_QSTR_bytes, OV_TYPE_FLAG_NONE,
    make_new, bytes_make_new,
    print, str_print,
    unary_op, str_unary_op,
    binary_op, str_binary_op,
    subscr, bytes_subscr,
    iter, bytes_getiter,
    buffer, str_get_buffer,
    locals_dict, &bytes_locals_dict);
