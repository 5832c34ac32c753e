// Exception objects: the built-in hierarchy, construction that never raises, tracebacks,
// chained printing, the raise helpers and the decompression of stored messages.
#include "py/objexcept.h"

#include "py/gc.h"
#include "py/nlr.h"
#include "py/ovprint.h"
#include "py/ovstate.h"
#include "py/stackctrl.h"

#include "genhdr/msgdata.generated.h"

// ---- Compressed messages ------------------------------------------------------------------

typedef struct {
    // The byte being read; mask selects the next bit in it, from 0x80 down to 0x01.
    const byte *p;
    byte mask;
} bit_reader_t;

static int next_bit(bit_reader_t *r) {
    int bit = (*r->p & r->mask) != 0;
    // Bits are taken from the top of each byte down. Once the mask is shifted out, the reader
    // moves to the next byte, so it is ready for the next call even at a byte boundary.
    r->mask >>= 1;
    if (r->mask == 0) {
        r->mask = 0x80;
        r->p++;
    }
    return bit;
}

size_t decompress_length(ov_rom_error_text_t msg) {
    // The first byte of a stored message holds the length of its text in bytes; the extra one is
    // for the terminator. The result is the size that a buffer for decompress() needs.
    return (size_t)((const byte *)msg)[0] + 1;
}

typedef struct {
    char *out;
    char *end;  // room for the text; the terminator goes at end
} text_out_t;

static void out_bytes(text_out_t *o, const char *s, size_t n) {
    // Whatever does not fit is cut, so out never passes end, however long the last word or name
    // turns out to be. The terminator written by decompress() depends on this.
    size_t room = (size_t)(o->end - o->out);
    if (n > room) {
        n = room;
    }
    memcpy(o->out, s, n);
    o->out += n;
}

// Declared ahead because words and symbols call each other: a word is spelled in symbols, and a
// symbol may stand for a word.
static void emit_symbol(text_out_t *o, bit_reader_t *r, unsigned sym, int depth);

// Dictionary word w: groups of words of length 2, 3, ... follow each other.
static void emit_word(text_out_t *o, bit_reader_t *r, unsigned w, int depth) {
    // The words carry no separators, so a word is found by skipping whole groups. If the first
    // group held 5 words, w = 7 would skip 10 bytes and become word 2 of the three-byte group. An
    // index beyond the last group emits nothing.
    const char *pos = ov_msg_words;
    size_t len = 2;
    for (size_t g = 0; g < sizeof(ov_msg_wlencount); g++) {
        if (w < ov_msg_wlencount[g]) {
            const char *word = pos + w * len;
            for (size_t k = 0; k < len; k++) {
                // The cast keeps bytes from 0x80 up positive where char is signed; otherwise the
                // range test for nested words would miss them.
                emit_symbol(o, r, (byte)word[k], depth + 1);
            }
            return;
        }
        w -= ov_msg_wlencount[g];
        pos += ov_msg_wlencount[g] * len;
        len++;
    }
}

static void emit_symbol(text_out_t *o, bit_reader_t *r, unsigned sym, int depth) {
    // Symbol 1 is an escape: the next 11 bits of the stream, highest first, are the number of an
    // interned string. Those bits are raw, not coded, so they must be read here, before the next
    // symbol is decoded. A number out of range adds no text.
    if (sym == 1) {
        unsigned q = 0;
        for (int k = 0; k < 11; k++) {
            q = (q << 1) | (unsigned)next_bit(r);
        }
        size_t len;
        const byte *data = q < OV_QSTRnumber_of ? qstr_data(q, &len) : (len = 0, (const byte *)"");
        out_bytes(o, (const char *)data, len);
    } else if (sym >= 0x80 && sym <= 0xd2 && depth < 4) {
        // The first word has index 0 at symbol 0x80. The depth test in the condition bounds the
        // recursion: at depth 4 such a value is written as a plain character instead of being
        // expanded again.
        emit_word(o, r, sym - 0x80, depth);
    } else {
        byte buf[4];
        // Any other symbol is a code point, which can take several bytes of the output in UTF-8.
        out_bytes(o, (const char *)buf, ov_utf8_encode(sym, buf));
    }
}

static unsigned decode_symbol(bit_reader_t *r) {
    // State of a canonical prefix code: code is the bits read so far, limit is one past the last
    // code of the current length, and index counts the values belonging to the lengths passed.
    unsigned code = 0, count = 0, index = 0, limit = 0;
    for (;;) {
        code = code * 2 + (unsigned)next_bit(r);
        count++;
        // A code below the limit is complete. The test on count keeps the table read below in
        // bounds when the bits match no code.
        if (code < limit || count >= sizeof(ov_msg_lengths)) {
            break;
        }
        // Entry count holds the number of codes that are count + 1 bits long; entry 0 is not read.
        // With one 2-bit code and three 3-bit codes, the bits 010 fail at 01 (1 is not below 1),
        // then limit becomes 2 * 1 + 3 = 5 and index 4, and 2 is below 5.
        unsigned d = ov_msg_lengths[count];
        limit = 2 * limit + d;
        index += d;
    }
    // Turns the code into its place among the values, which are ordered by code length. In the
    // example above, 2 + 4 - 5 = 1, the first value after that of the 2-bit code.
    size_t at = code + index - limit;
    return at < OV_ARRAY_SIZE(ov_msg_values) ? ov_msg_values[at] : '?';
}

char *decompress(ov_rom_error_text_t msg, char *buf) {
    // The caller's buffer must have room for decompress_length(msg) bytes. The loop runs on the
    // length of the text, not on an end mark in the bit stream, which starts right after the
    // length byte.
    const byte *p = (const byte *)msg;
    size_t length = p[0];
    text_out_t o = {buf, buf + length};
    bit_reader_t r = {p + 1, 0x80};
    while (o.out < o.end) {
        emit_symbol(&o, &r, decode_symbol(&r), 0);
    }
    *o.out = '\0';
    return buf;
}

void serial_write_compressed(ov_rom_error_text_t msg) {
    // The message is handed to the formatter still compressed, under %S, so no text buffer is set
    // up here.
    ov_printf(&ov_plat_print, "%S", msg);
}

// ---- Types ----------------------------------------------------------------------------------

static void traceback_print(const ov_print_t *print, ov_obj_t o, ov_print_kind_t kind) {
    (void)kind;
    // The casts give the variable arguments the exact type that the format directive reads.
    ov_printf(print, "<%q object at %p>", (qstr)OV_QSTR_traceback, (void *)o);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_traceback, OV_QSTR_traceback, OV_TYPE_FLAG_NONE, print, traceback_print);

// Shared by the exceptions that have no traceback yet, so creating one costs no allocation for it.
// It is constant: code compares against its address and installs a new object before writing
// entries.
const ov_obj_traceback_t ov_const_empty_traceback_obj = {{&ov_type_traceback}, 0, 0, NULL};

// The methods, in a table every exception type shares, so that an instance of a user subclass
// finds them bound to itself (the attribute handler would bind the native object inside it).
static ov_obj_t exception_with_traceback(ov_obj_t self_in, ov_obj_t tb);
static OV_DEFINE_CONST_FUN_OBJ_2(exception_with_traceback_obj, exception_with_traceback);
static const ov_rom_map_elem_t exception_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_with_traceback), OV_ROM_PTR(&exception_with_traceback_obj)},
};
static OV_DEFINE_CONST_DICT(exception_locals_dict, exception_locals_dict_table);

// The root has no parent slot, which is where the walk in type_is_subclass() ends. The other types
// take the second macro, which adds the parent.
#define OV_DEFINE_EXC_TYPE_ROOT(name, qname)                                                   \
    OV_DEFINE_CONST_OBJ_TYPE(ov_type_##name, qname, OV_TYPE_FLAG_NONE,                         \
        make_new, ov_obj_exception_make_new, print, ov_obj_exception_print, attr, ov_obj_exception_attr, \
        locals_dict, &exception_locals_dict)
#define OV_DEFINE_EXC_TYPE(name, qname, base_name)                                             \
    OV_DEFINE_CONST_OBJ_TYPE(ov_type_##name, qname, OV_TYPE_FLAG_NONE,                         \
        make_new, ov_obj_exception_make_new, print, ov_obj_exception_print, attr, ov_obj_exception_attr, \
        locals_dict, &exception_locals_dict, parent, &ov_type_##base_name);
OV_DEFINE_EXC_TYPE_ROOT(BaseException, OV_QSTR_BaseException);
// The semicolon is already part of OV_DEFINE_EXC_TYPE, so the list macro can expand its entries
// one after another without separators.
#define OV_DEFINE_ONE_EXC(name, qname, base_name) OV_DEFINE_EXC_TYPE(name, qname, base_name)
OV_EXCEPTION_TYPES(OV_DEFINE_ONE_EXC)

// ---- Helpers ----------------------------------------------------------------------------------

static bool is_native_exception_type(const ov_obj_type_t *type) {
    // The types defined above share this constructor, so comparing it identifies them without
    // walking the parents.
    return OV_OBJ_TYPE_GET_SLOT_OR_NULL(type, make_new) == ov_obj_exception_make_new;
}

// Whether `type` is `base` or derives from it (parents may be a type or a tuple of types).
static bool type_is_subclass(const ov_obj_type_t *type, const ov_obj_type_t *base) {
    // Follows one parent per turn and recurses only for the additional parents of a tuple. The
    // bound ends the walk on a very deep or circular chain, with the answer false.
    for (int depth = 0; type != NULL && depth < 64; depth++) {
        if (type == base) {
            return true;
        }
        if (!OV_OBJ_TYPE_HAS_SLOT(type, parent)) {
            return false;
        }
        const void *parent = OV_OBJ_TYPE_GET_SLOT(type, parent);
        // A type and a tuple both begin with the object header, so the parent can be read through
        // it to find out which of the two it is.
        const ov_obj_base_t *pb = (const ov_obj_base_t *)parent;
        if (pb->type == &ov_type_tuple) {
            const ov_obj_tuple_t *t = (const ov_obj_tuple_t *)parent;
            // For parents (A, B, C) this recurses into A and B, and the outer loop goes on with C.
            // Writing i + 1 < len rather than i < len - 1 avoids a wrap for an empty tuple, which
            // is handled just below.
            for (size_t i = 0; i + 1 < t->len; i++) {
                if (type_is_subclass((const ov_obj_type_t *)t->items[i], base)) {
                    return true;
                }
            }
            if (t->len == 0) {
                return false;
            }
            type = (const ov_obj_type_t *)t->items[t->len - 1];
        } else {
            type = (const ov_obj_type_t *)parent;
        }
    }
    return false;
}

bool ov_obj_is_native_exception_instance(ov_obj_t self_in) {
    // The null and sentinel markers have to be excluded before the type is read, since there is no
    // object behind them. Instances of user subclasses give false here;
    // ov_obj_is_exception_instance() covers them.
    return ov_obj_is_obj(self_in) && self_in != OV_OBJ_NULL && self_in != OV_OBJ_SENTINEL
           && is_native_exception_type(ov_obj_get_type(self_in));
}

bool ov_obj_is_exception_type(ov_obj_t self_in) {
    if (!ov_obj_is_type(self_in, &ov_type_type)) {
        return false;
    }
    const ov_obj_type_t *type = (const ov_obj_type_t *)self_in;
    // The constructor test settles the built-in types at once; a user class needs the walk up to
    // BaseException.
    return is_native_exception_type(type) || type_is_subclass(type, &ov_type_BaseException);
}

bool ov_obj_is_exception_instance(ov_obj_t self_in) {
    // The same markers are filtered here, because the type of the value is read next.
    if (!ov_obj_is_obj(self_in) || self_in == OV_OBJ_NULL || self_in == OV_OBJ_SENTINEL) {
        return false;
    }
    return ov_obj_is_exception_type(OV_OBJ_FROM_PTR(ov_obj_get_type(self_in)));
}

bool ov_obj_exception_match(ov_obj_t exc, const ov_obj_type_t *exc_type) {
    // Both an instance and a type are accepted: an instance is replaced by its type first. Any
    // other value matches nothing and gives false rather than an error.
    if (ov_obj_is_exception_instance(exc)) {
        exc = OV_OBJ_FROM_PTR(ov_obj_get_type(exc));
    }
    return ov_obj_is_type(exc, &ov_type_type) && type_is_subclass((const ov_obj_type_t *)exc, exc_type);
}

// The class machinery finds the native base object of a user-class instance.
ov_obj_t ov_obj_cast_to_native_base(ov_obj_t self_in, ov_obj_t native_type) __attribute__((weak));

// Gives the object that really holds args, traceback and the chain links. For a built-in exception
// that is the object itself, for an instance of a user subclass the native object inside it. Null
// means that the value is not an exception, which the callers use as their type check.
ov_obj_exception_t *ov_obj_exception_get_native(ov_obj_t self_in) {
    if (ov_obj_is_native_exception_instance(self_in)) {
        return (ov_obj_exception_t *)self_in;
    }
    // The function is declared weak, so its address is null in a build that does not link the
    // class machinery, and it must be tested before the call.
    if (ov_obj_cast_to_native_base != NULL && ov_obj_is_exception_instance(self_in)) {
        ov_obj_t native = ov_obj_cast_to_native_base(self_in, OV_OBJ_FROM_PTR(&ov_type_BaseException));
        if (ov_obj_is_native_exception_instance(native)) {
            return (ov_obj_exception_t *)native;
        }
    }
    return NULL;
}

ov_obj_t ov_obj_exception_get_value(ov_obj_t self_in) {
    ov_obj_exception_t *self = ov_obj_exception_get_native(self_in);
    // Null, missing arguments and an empty tuple all read as None, so the first item is touched
    // only when it exists.
    if (self == NULL || self->args == NULL || self->args->len == 0) {
        return ov_const_none;
    }
    return self->args->items[0];
}

// ---- Construction -------------------------------------------------------------------------------

static ov_obj_exception_t *exception_alloc(const ov_obj_type_t *type) {
    // The allocator that returns null is used because a failure that raised would need an
    // exception object in turn. Callers get a usable object in either case.
    ov_obj_exception_t *o = (ov_obj_exception_t *)m_malloc_maybe(sizeof(ov_obj_exception_t));
    if (o == NULL) {
        // Shared and overwritten by each use.
        o = &OV_STATE_VM(ov_emergency_exception_obj);
    }
    // Every field is set, since the emergency object may still carry the links and arguments of
    // its previous use.
    o->base.type = type;
    o->args = (ov_obj_tuple_t *)&ov_const_empty_tuple_obj;
    o->traceback = (ov_obj_traceback_t *)&ov_const_empty_traceback_obj;
    o->cause = OV_OBJ_NULL;
    o->context = OV_OBJ_NULL;
    o->suppress_context = false;
    o->marked = false;
    return o;
}

ov_obj_t ov_obj_exception_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    // The error raised here is itself built without keyword arguments, so the constructor does not
    // come back to this branch.
    if (n_kw != 0) {
        ov_raise_TypeError(OV_ERROR_TEXT("function doesn't take keyword arguments"));
    }
    ov_obj_exception_t *o = exception_alloc(type);
    if (n_args > 0) {
        ov_obj_tuple_t *t = (ov_obj_tuple_t *)m_malloc_maybe(sizeof(ov_obj_tuple_t) + n_args * sizeof(ov_obj_t));
        // When only the tuple cannot be allocated, the exception keeps the empty arguments from
        // exception_alloc(): the type of the error survives, its details do not.
        if (t != NULL) {
            t->base.type = &ov_type_tuple;
            t->len = n_args;
            memcpy(t->items, args, n_args * sizeof(ov_obj_t));
            o->args = t;
        }
    }
    return OV_OBJ_FROM_PTR(o);
}

// Prepares storage that the caller provides and allocates nothing. The fields must match those set
// in exception_alloc(); a new field has to be added in both.
void ov_obj_exception_initialize0(ov_obj_exception_t *exc, const ov_obj_type_t *type) {
    exc->base.type = type;
    exc->args = (ov_obj_tuple_t *)&ov_const_empty_tuple_obj;
    exc->traceback = (ov_obj_traceback_t *)&ov_const_empty_traceback_obj;
    exc->cause = OV_OBJ_NULL;
    exc->context = OV_OBJ_NULL;
    exc->suppress_context = false;
    exc->marked = false;
}

ov_obj_t ov_obj_new_exception(const ov_obj_type_t *exc_type) {
    return ov_obj_exception_make_new(exc_type, 0, 0, NULL);
}

ov_obj_t ov_obj_new_exception_arg1(const ov_obj_type_t *exc_type, ov_obj_t arg) {
    // The address of the parameter is enough, because the constructor copies the arguments into a
    // tuple of its own.
    return ov_obj_exception_make_new(exc_type, 1, 0, &arg);
}

ov_obj_t ov_obj_new_exception_args(const ov_obj_type_t *exc_type, size_t n_args, const ov_obj_t *args) {
    return ov_obj_exception_make_new(exc_type, n_args, 0, args);
}

ov_obj_t ov_obj_new_exception_msg(const ov_obj_type_t *exc_type, ov_rom_error_text_t msg) {
    // The message is used as a format even though no arguments follow, so a percent sign in it is
    // read as a directive.
    return ov_obj_new_exception_msg_varg(exc_type, msg);
}

ov_obj_t ov_obj_new_exception_msg_varg(const ov_obj_type_t *exc_type, ov_rom_error_text_t fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // The list version does not raise, so control comes back here and va_end is reached.
    ov_obj_t exc = ov_obj_new_exception_msg_vlist(exc_type, fmt, ap);
    va_end(ap);
    return exc;
}

// Formats into a heap buffer that grows on demand; when it cannot grow the text is cut.
typedef struct {
    char *buf;
    // Size of buf in bytes. From the start of formatting it is at least 1, and len stays below it,
    // which leaves a byte for the terminator.
    size_t alloc;
    size_t len;
    // Set for the static buffer, which must not be reallocated, and after a failed growth, so that
    // later pieces do not try again.
    bool fixed;
} exc_printer_t;

static void exc_add_strn(void *data, const char *str, size_t len) {
    exc_printer_t *pr = (exc_printer_t *)data;
    if (pr->len + len + 1 > pr->alloc && !pr->fixed) {
        // The extra 16 bytes spare a reallocation for each small piece. With alloc 20, len 18 and
        // a piece of 10, 29 bytes are needed and 20 + 10 + 16 = 46 are requested.
        size_t new_alloc = pr->alloc + len + 16;
        char *nb = (char *)m_realloc_maybe(pr->buf, new_alloc, true);
        // The old buffer stays in use when growth fails, so the text collected so far is kept.
        if (nb == NULL) {
            pr->fixed = true;
        } else {
            pr->buf = nb;
            pr->alloc = new_alloc;
        }
    }
    if (pr->len + len + 1 > pr->alloc) {
        // Copies as much as fits: with alloc 20 and len 18 that is one byte. The buffer is then
        // full, later pieces add nothing, and the result is a prefix of the message.
        len = pr->alloc - pr->len - 1;
    }
    memcpy(pr->buf + pr->len, str, len);
    pr->len += len;
}

ov_obj_t ov_obj_new_exception_msg_vlist(const ov_obj_type_t *exc_type, ov_rom_error_text_t fmt, va_list args) {
    // Without a format the exception gets no arguments at all, not an empty string.
    if (fmt == NULL) {
        return ov_obj_new_exception(exc_type);
    }
    ov_obj_str_t *str = NULL;
    exc_printer_t pr = {NULL, 0, 0, false};
    if (gc_alloc_possible()) {
        str = (ov_obj_str_t *)m_malloc_maybe(sizeof(ov_obj_str_t));
        if (str != NULL) {
            // Starts with the size of the unformatted message, so a text without directives needs
            // no growth. It also makes the capacity at least 1, as exc_add_strn() requires.
            pr.alloc = decompress_length(fmt);
            pr.buf = (char *)m_malloc_maybe_without_collect(pr.alloc);
            if (pr.buf == NULL) {
                pr.alloc = 0;
            }
        }
    }
    // Taken when the heap cannot be used or either allocation failed. A string object obtained
    // without its text buffer is dropped, and the static pair is used instead.
    bool emergency = str == NULL || pr.buf == NULL;
    if (emergency) {
        // No room in the heap: format into the static message of the emergency exception.
        str = &OV_STATE_VM(ov_emergency_str);
        pr.buf = OV_STATE_VM(ov_emergency_text);
        pr.alloc = sizeof(OV_STATE_VM(ov_emergency_text));
        // Text longer than the static buffer is cut from here on.
        pr.fixed = true;
    }
    ov_print_t print = {&pr, exc_add_strn};
    ov_vcprintf(&print, fmt, args);
    // exc_add_strn() has kept this byte free, also when the text was cut.
    pr.buf[pr.len] = '\0';

    str->base.type = &ov_type_str;
    str->len = pr.len;
    // The string takes over the buffer with its spare bytes; len, not the size of the buffer,
    // marks the end of the text.
    str->data = (const byte *)pr.buf;
    // Computed last, because the hash covers the finished text.
    str->hash = qstr_compute_hash(str->data, str->len);

    // Each allocation falls back on its own, so a message on the heap may end up in the emergency
    // exception, or the other way round.
    ov_obj_exception_t *o = exception_alloc(exc_type);
    ov_obj_tuple_t *t = (ov_obj_tuple_t *)m_malloc_maybe(sizeof(ov_obj_tuple_t) + sizeof(ov_obj_t));
    if (t == NULL) {
        // The static tuple has to hold just the one message, which is the only argument stored on
        // this path.
        t = (ov_obj_tuple_t *)&OV_STATE_VM(ov_emergency_args);
    }
    t->base.type = &ov_type_tuple;
    t->len = 1;
    t->items[0] = OV_OBJ_FROM_PTR(str);
    o->args = t;
    return OV_OBJ_FROM_PTR(o);
}

// ---- Tracebacks ----------------------------------------------------------------------------------

void ov_obj_exception_clear_traceback(ov_obj_t self_in) {
    ov_obj_exception_t *self = ov_obj_exception_get_native(self_in);
    if (self != NULL) {
        // Only the link is replaced. A traceback object that something else refers to keeps its
        // entries.
        self->traceback = (ov_obj_traceback_t *)&ov_const_empty_traceback_obj;
    }
}

void ov_obj_exception_add_traceback(ov_obj_t self_in, qstr file, size_t line, qstr block) {
    ov_obj_exception_t *self = ov_obj_exception_get_native(self_in);
    if (self == NULL) {
        return;
    }
    ov_obj_traceback_t *tb = self->traceback;
    // The shared empty traceback must not be written to, so the first entry gives the exception an
    // object of its own, or the static one when the heap is full.
    if (tb == NULL || tb == &ov_const_empty_traceback_obj) {
        tb = (ov_obj_traceback_t *)m_malloc_maybe(sizeof(ov_obj_traceback_t));
        if (tb == NULL) {
            tb = &OV_STATE_VM(ov_emergency_traceback_obj);
        }
        tb->base.type = &ov_type_traceback;
        // Reset in full, because the static object may still point at the entries of an earlier
        // exception.
        tb->alloc = 0;
        tb->len = 0;
        tb->data = NULL;
        self->traceback = tb;
    }
    if (tb->data == NULL) {
        tb->data = (size_t *)m_malloc_maybe_without_collect(3 * sizeof(size_t));
        // Recording is best effort: without memory this entry is dropped without an error, and the
        // exception being raised is not disturbed.
        if (tb->data == NULL) {
            return;
        }
        tb->alloc = 3;
        tb->len = 0;
    } else if ((size_t)tb->len + 3 > tb->alloc) {
        // The counters are 16 bits: a deeper traceback keeps its first entries.
        if ((size_t)tb->alloc + 3 > OV_TRACEBACK_MAX_WORDS) {
            return;
        }
        // Grows by one entry at a time, so three calls take alloc through 3, 6 and 9. On failure
        // the old block and its entries stay valid.
        size_t *nd = (size_t *)m_realloc_maybe(tb->data, ((size_t)tb->alloc + 3) * sizeof(size_t), true);
        if (nd == NULL) {
            return;
        }
        tb->data = nd;
        tb->alloc = (uint16_t)(tb->alloc + 3);
    }
    size_t *entry = &tb->data[tb->len];
    tb->len = (uint16_t)(tb->len + 3);
    // An entry is three words: file, line, block. Readers step by 3 and rely on this order.
    // Entries are appended as the exception travels outward, so the innermost comes first.
    entry[0] = file;
    entry[1] = line;
    entry[2] = block;
}

void ov_obj_exception_get_traceback(ov_obj_t self_in, size_t *n, size_t **values) {
    // The count is in words, not entries: two entries give 6. The pointer leads to the exception's
    // own storage, so it must not be kept across ov_obj_exception_add_traceback(), which may move
    // the block.
    ov_obj_exception_t *self = ov_obj_exception_get_native(self_in);
    if (self == NULL || self->traceback == NULL || self->traceback->data == NULL) {
        *n = 0;
        *values = NULL;
    } else {
        *n = self->traceback->len;
        *values = self->traceback->data;
    }
}

// ---- Attributes -----------------------------------------------------------------------------------

static ov_obj_t obj_or_none(ov_obj_t o) {
    // An unset link is null inside the object, a value that must not reach Python code.
    return o == OV_OBJ_NULL ? ov_const_none : o;
}

static ov_obj_t arg_or_none(ov_obj_exception_t *self, size_t i) {
    return i < self->args->len ? self->args->items[i] : ov_const_none;
}

// Installs tb (None: the empty traceback) as the exception's traceback.
static void exception_set_traceback(ov_obj_exception_t *self, ov_obj_t tb) {
    if (tb == ov_const_none) {
        self->traceback = (ov_obj_traceback_t *)&ov_const_empty_traceback_obj;
    } else if (ov_obj_is_type(tb, &ov_type_traceback)) {
        // The object is shared, not copied: entries added later through one exception show in
        // every other one that holds the same traceback.
        self->traceback = (ov_obj_traceback_t *)tb;
    } else {
        // Raised before anything is assigned, so the old traceback stays in place.
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q or %q, not %q"),
            (qstr)OV_QSTR___traceback__, (qstr)OV_QSTR_traceback, (qstr)OV_QSTR_None,
            ov_obj_get_type_qstr(tb));
    }
}

// e.with_traceback(tb): the `raise e.with_traceback(tb)` idiom; returns e itself.
static ov_obj_t exception_with_traceback(ov_obj_t self_in, ov_obj_t tb) {
    exception_set_traceback(ov_obj_exception_get_native(self_in), tb);
    // Returns the object it was called on, not the native one inside, so raising the result keeps
    // the user's subclass.
    return self_in;
}

void ov_obj_exception_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    ov_obj_exception_t *self = ov_obj_exception_get_native(self_in);
    if (self == NULL) {
        return;
    }
    // On entry dest[0] tells the request: null is a load, the sentinel a store or delete with the
    // value in dest[1]. Returning with dest unchanged reports that the attribute was not handled.
    if (dest[0] != OV_OBJ_NULL) {
        // Store or delete.
        if (dest[0] != OV_OBJ_SENTINEL) {
            return;
        }
        ov_obj_t value = dest[1];
        // A null value means delete, which none of these attributes supports.
        if (value == OV_OBJ_NULL) {
            return;
        }
        if (attr == OV_QSTR___cause__ || attr == OV_QSTR___context__) {
            if (value != ov_const_none && !ov_obj_is_exception_instance(value)) {
                ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q or %q, not %q"), attr,
                    (qstr)OV_QSTR_BaseException, (qstr)OV_QSTR_None, ov_obj_get_type_qstr(value));
            }
            // None is stored as null, so the printing code has a single "no link" value to test.
            ov_obj_t v = value == ov_const_none ? OV_OBJ_NULL : value;
            if (attr == OV_QSTR___cause__) {
                self->cause = v;
                // Setting a cause, even None, hides the context. After `e.__cause__ = None` the
                // cause is null and the context suppressed, so e prints without a chain.
                self->suppress_context = true;
            } else {
                self->context = v;
            }
        } else if (attr == OV_QSTR___suppress_context__) {
            self->suppress_context = ov_obj_is_true(value);
        } else if (attr == OV_QSTR___traceback__) {
            exception_set_traceback(self, value);
        } else {
            return;
        }
        // Clearing dest[0] reports to the caller that the store was done.
        dest[0] = OV_OBJ_NULL;
        return;
    }
    if (attr == OV_QSTR_args) {
        dest[0] = OV_OBJ_FROM_PTR(self->args);
    } else if (attr == OV_QSTR_value && self->base.type == &ov_type_StopIteration) {
        dest[0] = ov_obj_exception_get_value(OV_OBJ_FROM_PTR(self));
    } else if (attr == OV_QSTR___cause__) {
        dest[0] = obj_or_none(self->cause);
    } else if (attr == OV_QSTR___context__) {
        dest[0] = obj_or_none(self->context);
    } else if (attr == OV_QSTR___traceback__) {
        // The shared empty traceback stands for "none yet" and reads as None, as it does after
        // `e.__traceback__ = None`.
        bool none = self->traceback == NULL || self->traceback == &ov_const_empty_traceback_obj;
        dest[0] = none ? ov_const_none : OV_OBJ_FROM_PTR(self->traceback);
    } else if (attr == OV_QSTR___suppress_context__) {
        dest[0] = ov_obj_new_bool(self->suppress_context);
    } else if (type_is_subclass(self->base.type, &ov_type_OSError)) {
        if (attr == OV_QSTR_errno) {
            dest[0] = arg_or_none(self, 0);
        } else if (attr == OV_QSTR_strerror) {
            // Two or more arguments give the text as passed. A lone number is looked up, so
            // OSError(2).strerror is "No such file/directory", and a number outside the table
            // gives None.
            if (self->args->len >= 2) {
                dest[0] = self->args->items[1];
            } else if (self->args->len == 1 && ov_obj_is_small_int(self->args->items[0])) {
                const char *text = ov_errno_to_str_or_null(OV_OBJ_SMALL_INT_VALUE(self->args->items[0]));
                dest[0] = text == NULL ? ov_const_none : ov_obj_new_str(text, strlen(text));
            } else {
                dest[0] = ov_const_none;
            }
        } else if (attr == OV_QSTR_filename) {
            // File names are read by position, the first from argument 2 and the second from
            // argument 4; a shorter tuple gives None.
            dest[0] = arg_or_none(self, 2);
        } else if (attr == OV_QSTR_filename2) {
            dest[0] = arg_or_none(self, 4);
        }
    }
    if (dest[0] == OV_OBJ_NULL) {
        dest[1] = OV_OBJ_SENTINEL;  // on to the methods table
    }
}

// ---- Printing --------------------------------------------------------------------------------------

// Errno texts of the errno table; other known codes print their symbolic name.
const char *ov_errno_to_str_or_null(ov_int_t errno_val) {
    // The table is not sorted, hence the linear search, and its codes must fit in 8 bits. The
    // comparison uses the full width of the argument, so 258 is not taken for 2.
    static const struct {
        uint8_t code;
        const char *text;
    } table[] = {
        {1, "Operation not permitted"}, {2, "No such file/directory"}, {5, "Input/output error"},
        {13, "Permission denied"}, {17, "File exists"}, {19, "No such device"}, {22, "Invalid argument"},
        {28, "No space left on device"}, {30, "Read-only filesystem"}, {9, "EBADF"}, {11, "EAGAIN"},
        {12, "ENOMEM"}, {21, "EISDIR"}, {95, "EOPNOTSUPP"}, {112, "EADDRINUSE"}, {113, "ECONNABORTED"},
        {104, "ECONNRESET"}, {105, "ENOBUFS"}, {128, "ENOTCONN"}, {116, "ETIMEDOUT"}, {111, "ECONNREFUSED"},
        {118, "EHOSTUNREACH"}, {120, "EALREADY"}, {119, "EINPROGRESS"},
    };
    for (size_t i = 0; i < OV_ARRAY_SIZE(table); i++) {
        if (table[i].code == errno_val) {
            return table[i].text;
        }
    }
    return NULL;
}

void ov_obj_exception_print(const ov_print_t *print, ov_obj_t o_in, ov_print_kind_t kind) {
    ov_obj_exception_t *o = ov_obj_exception_get_native(o_in);
    // The flag says that the name is not to be printed here. It has to be removed before kind is
    // compared with the plain kinds below.
    bool is_subclass = (kind & PRINT_EXC_SUBCLASS) != 0;
    kind = (ov_print_kind_t)(kind & ~PRINT_EXC_SUBCLASS);
    if (o == NULL) {
        return;
    }
    ov_obj_t args = OV_OBJ_FROM_PTR(o->args);
    if (!is_subclass && (kind == PRINT_REPR || kind == PRINT_EXC)) {
        ov_print_str(print, qstr_str(ov_obj_get_type_qstr(o_in)));
        // The repr is the type name followed directly by the repr of the argument tuple. The name
        // comes from o_in, so a user subclass shows its own name.
        if (kind == PRINT_REPR) {
            ov_obj_print_helper(print, args, PRINT_REPR);
            return;
        }
    }
    if (kind == PRINT_EXC) {
        // Written before the arguments are counted, so an exception without any still prints its
        // name with a colon. From here on PRINT_EXC and PRINT_STR share the same path.
        ov_print_str(print, ": ");
    } else if (kind != PRINT_STR) {
        ov_obj_print_helper(print, args, kind);
        return;
    }
    size_t n = o->args->len;
    if (n == 0) {
        return;
    }
    // At least one argument exists at this point, so item 0 can be read. OSError(2, "a.txt")
    // prints as "[Errno 2] No such file/directory: a.txt". Subclasses, other argument counts and
    // unknown codes go on to the general form below.
    if (o->base.type == &ov_type_OSError && n <= 2 && ov_obj_is_small_int(o->args->items[0])) {
        const char *text = ov_errno_to_str_or_null(OV_OBJ_SMALL_INT_VALUE(o->args->items[0]));
        if (text != NULL) {
            ov_printf(print, "[Errno %d] %s", (int)OV_OBJ_SMALL_INT_VALUE(o->args->items[0]), text);
            if (n == 2) {
                ov_print_str(print, ": ");
                ov_obj_print_helper(print, o->args->items[1], PRINT_STR);
            }
            return;
        }
    }
    // A single argument prints as plain text, several as the repr of the whole tuple.
    if (n == 1) {
        ov_obj_print_helper(print, o->args->items[0], PRINT_STR);
    } else {
        ov_obj_print_helper(print, args, PRINT_REPR);
    }
}

static void print_exception_chain(const ov_print_t *print, ov_obj_t exc, ov_int_t limit) {
    ov_obj_exception_t *native = ov_obj_exception_get_native(exc);
    // Each link of the chain costs one recursion. When the stack runs short, the rest of the chain
    // is left out, and this exception is still printed.
    if (native != NULL && ov_stack_has_room()) {
        ov_obj_t chained;
        ov_rom_error_text_t text;
        // The context takes precedence as long as it is not suppressed. Assigning __cause__ sets
        // the suppress flag, which is how an explicit cause wins.
        if (!native->suppress_context && native->context != OV_OBJ_NULL
            && ov_obj_is_exception_instance(native->context)) {
            chained = native->context;
            text = OV_ERROR_TEXT("During handling of the above exception, another exception occurred:");
        } else {
            chained = native->cause;
            text = OV_ERROR_TEXT("The above exception was the direct cause of the following exception:");
        }
        ov_obj_exception_t *cn = chained == OV_OBJ_NULL ? NULL : ov_obj_exception_get_native(chained);
        if (cn != NULL && !cn->marked) {
            // Marked before the recursion, so a chain that leads back to an exception already
            // visited ends there instead of looping.
            cn->marked = true;
            print_exception_chain(print, chained, limit);
            // The linked exception has been printed by now, so the output runs from the oldest
            // exception to the newest, with this sentence between the two.
            ov_cprintf(print, OV_ERROR_TEXT("\n%S\n\n"), text);
        }
    }

    size_t n, *values;
    ov_obj_exception_get_traceback(exc, &n, &values);
    if (n > 0) {
        size_t entries = n / 3;
        ov_print_str(print, "Traceback (most recent call last):\r\n");
        size_t count = entries;
        bool innermost_first = false;
        // A limit of 0 prints everything. Of 5 entries, limit 2 prints the outermost two, numbers
        // 4 and 3, while -2 prints the innermost two, 0 and 1, in that order. A limit beyond the
        // number of entries prints them all.
        if (limit > 0 && (size_t)limit < entries) {
            count = (size_t)limit;
        } else if (limit < 0) {
            innermost_first = true;
            if ((size_t)-limit < entries) {
                count = (size_t)-limit;
            }
        }
        for (size_t k = 0; k < count; k++) {
            // Entries are stored innermost first.
            size_t e = innermost_first ? k : entries - 1 - k;
            size_t *v = &values[e * 3];
            ov_printf(print, "  File \"%q\", line %d", (qstr)v[0], (int)v[1]);
            // A block of 0 means that no name was recorded, so the line ends after the line
            // number.
            if (v[2] == 0) {
                ov_print_str(print, "\n");
            } else {
                ov_printf(print, ", in %q\r\n", (qstr)v[2]);
            }
        }
    }
    ov_obj_print_helper(print, exc, PRINT_EXC);
    ov_print_str(print, "\n");
}

// Clears the marks set while printing a chain (also when printing raised).
static void unmark_chain(ov_obj_t exc) {
    // Follows the links that printing could have marked and clears each mark as it passes. An
    // unmarked exception ends the walk, so a cycle stops on its second visit; the bound caps very
    // long chains.
    for (int depth = 0; depth < 1000; depth++) {
        ov_obj_exception_t *native = ov_obj_exception_get_native(exc);
        if (native == NULL || !native->marked) {
            return;
        }
        native->marked = false;
        ov_obj_exception_t *next = NULL;
        if (native->context != OV_OBJ_NULL && (next = ov_obj_exception_get_native(native->context)) != NULL
            && next->marked) {
            exc = native->context;
        } else if (native->cause != OV_OBJ_NULL) {
            exc = native->cause;
        } else {
            return;
        }
    }
}

void ov_obj_print_exception_with_limit(const ov_print_t *print, ov_obj_t exc, ov_int_t limit) {
    ov_obj_exception_t *native = ov_obj_exception_get_native(exc);
    // Printing can run user code that prints the same exception again. A mark already present
    // belongs to that outer call, so the inner one must leave the chain's marks for it to clear.
    bool was_marked = native != NULL && native->marked;
    if (native != NULL) {
        // The exception being printed counts as printed, so a cycle back to it stops.
        native->marked = true;
    }
    nlr_buf_t nlr;
    // Zero on the direct return, nonzero when something raised while printing. The handler clears
    // the marks, which would otherwise cut the chain out of the next print, and then raises the
    // same exception again. Both locals it reads were set before this point and do not change
    // afterwards.
    if (nlr_push(&nlr) == 0) {
        print_exception_chain(print, exc, limit);
        // The handler must be removed on the normal path before the function returns, because nlr
        // lives in this stack frame.
        nlr_pop();
    } else {
        if (native != NULL && !was_marked) {
            unmark_chain(exc);
        }
        nlr_jump(nlr.ret_val);
    }
    if (native != NULL && !was_marked) {
        unmark_chain(exc);
    }
}

void ov_obj_print_exception(const ov_print_t *print, ov_obj_t exc) {
    ov_obj_print_exception_with_limit(print, exc, 0);
}

// ---- Raising --------------------------------------------------------------------------------------

void ov_raise_msg(const ov_obj_type_t *exc_type, ov_rom_error_text_t msg) {
    // A null message gives an exception with empty arguments.
    if (msg == NULL) {
        nlr_raise(ov_obj_new_exception(exc_type));
    }
    nlr_raise(ov_obj_new_exception_msg(exc_type, msg));
}

static OV_NORETURN void raise_vlist(const ov_obj_type_t *exc_type, ov_rom_error_text_t fmt, va_list ap) {
    // Shared end of the variadic helpers. Once the exception is built, control leaves through
    // nlr_raise() and does not return to them.
    nlr_raise(ov_obj_new_exception_msg_vlist(exc_type, fmt, ap));
}

void ov_raise_msg_varg(const ov_obj_type_t *exc_type, ov_rom_error_text_t fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    raise_vlist(exc_type, fmt, ap);
}

void ov_raise_msg_str(const ov_obj_type_t *exc_type, const char *msg) {
    // The text goes in as an argument, not as the format, so percent signs in it are printed as
    // they are. This is the way in for ordinary, uncompressed strings.
    ov_raise_msg_varg(exc_type, OV_ERROR_TEXT("%s"), msg);
}

void ov_raise_type_arg(const ov_obj_type_t *exc_type, ov_obj_t arg) {
    // The object itself becomes args[0], with no formatting.
    nlr_raise(ov_obj_new_exception_arg1(exc_type, arg));
}

// Function and type names are separate parameters because ov_raise_OSError() takes an errno; the
// form with a message is therefore called OSError_msg.
#define OV_DEFINE_RAISE(fun_name, type_name)          \
    void ov_raise_##fun_name(ov_rom_error_text_t msg) { \
        ov_raise_msg(&ov_type_##type_name, msg);        \
    }
OV_DEFINE_RAISE(ValueError, ValueError)
OV_DEFINE_RAISE(TypeError, TypeError)
OV_DEFINE_RAISE(AttributeError, AttributeError)
OV_DEFINE_RAISE(RuntimeError, RuntimeError)
OV_DEFINE_RAISE(IndexError, IndexError)
OV_DEFINE_RAISE(NotImplementedError, NotImplementedError)
OV_DEFINE_RAISE(OSError_msg, OSError)

#define OV_DEFINE_RAISE_VARG(name)                                 \
    void ov_raise_##name##_varg(ov_rom_error_text_t fmt, ...) {    \
        va_list ap;                                                \
        va_start(ap, fmt);                                         \
        raise_vlist(&ov_type_##name, fmt, ap);                     \
    }
OV_DEFINE_RAISE_VARG(ValueError)
OV_DEFINE_RAISE_VARG(TypeError)
OV_DEFINE_RAISE_VARG(IndexError)
OV_DEFINE_RAISE_VARG(RuntimeError)
OV_DEFINE_RAISE_VARG(NotImplementedError)
OV_DEFINE_RAISE_VARG(OverflowError)

void ov_raise_OSError(int errno_) {
    // Only the number is stored. Its text is looked up when the exception is printed or strerror
    // is read.
    ov_raise_type_arg(&ov_type_OSError, OV_OBJ_NEW_SMALL_INT(errno_));
}

void ov_raise_OSError_errno_str(int errno_, ov_obj_t str) {
    // The second argument prints after the errno text, for instance a file name, and is also what
    // strerror returns.
    ov_obj_t args[2] = {OV_OBJ_NEW_SMALL_INT(errno_), str};
    nlr_raise(ov_obj_new_exception_args(&ov_type_OSError, 2, args));
}

void ov_raise_StopIteration(ov_obj_t arg) {
    // Null means that no value was given: args stays empty and value reads as None. Passing None
    // gives the same value but one argument.
    if (arg == OV_OBJ_NULL) {
        nlr_raise(ov_obj_new_exception(&ov_type_StopIteration));
    }
    ov_raise_type_arg(&ov_type_StopIteration, arg);
}

void ov_raise_ZeroDivisionError(void) {
    ov_raise_msg(&ov_type_ZeroDivisionError, OV_ERROR_TEXT("division by zero"));
}

void ov_raise_recursion_depth(void) {
    // Raised as a plain RuntimeError, so handlers for that type catch it.
    ov_raise_msg(&ov_type_RuntimeError, OV_ERROR_TEXT("maximum recursion depth exceeded"));
}

void ov_raise_TypeError_int_conversion(ov_obj_t arg) {
    ov_raise_TypeError_varg(OV_ERROR_TEXT("can't convert %s to int"), ov_obj_get_type_str(arg));
}

void ov_raise_MemoryError(void) {
    // Carries no message, so no text has to be formatted or allocated; with a full heap
    // exception_alloc() supplies the static object.
    nlr_raise(ov_obj_new_exception(&ov_type_MemoryError));
}
