// The object model: the 32-bit object word, the type record with its slot table, and the
// common constructors and accessors of every built-in type.
#ifndef OV_PY_OBJ_H
#define OV_PY_OBJ_H

#include "py/misc.h"
#include "py/qstr.h"
#include "py/runtime0.h"

// ---- The object word ---------------------------------------------------------------------
// One word per Python value. Tests in this order:
//   xxxx...xxx1  small int (31 bits, value = word >> 1 arithmetic)
//   xxxx...xx00  pointer to an object whose first word is its type
//   (w & 0xff80000f) == 0x6  interned string, id = w >> 4
//   (w & 0xff80000f) == 0xe  immediate (None, False, True), value = w >> 4
//   xxxx...xx10  float (any other word with the low bits 10)
typedef uintptr_t ov_obj_t;
// Same C type as ov_obj_t on purpose: read-only tables built from these words are cast to the
// ordinary element types (see OV_DEFINE_CONST_MAP) and read by the same code as heap data.
typedef ov_obj_t ov_rom_obj_t;
typedef intptr_t ov_int_t;    // signed machine integer
typedef uintptr_t ov_uint_t;  // unsigned machine integer
typedef float ov_float_t;

// Reserved words that are not Python values.
#define OV_OBJ_NULL ((ov_obj_t)0)
// Has the same value as OV_OBJ_NULL, so the two can't be told apart by looking at the word. Where
// an iterator step returns it, zero means exhausted; elsewhere zero means no object.
#define OV_OBJ_STOP_ITERATION ((ov_obj_t)0)
// A second non-value, distinct from null. Its low bits are 00, so it looks like a pointer to
// address 4: compare a word with it before following the word as an object. Maps and sets treat
// it, like null, as a key position that holds no entry.
#define OV_OBJ_SENTINEL ((ov_obj_t)4)

// Pointer to the object a word designates. Converts to any object-record pointer, so
// `ov_obj_tuple_t *t = OV_OBJ_TO_PTR(o);` needs no cast.
struct ov_any_ptr_t {
    // Kept untyped; the conversion operator below deduces the target type from whatever the
    // expression is assigned to or passed as.
    void *p;
    template <typename T>
    constexpr operator T *() const { return (T *)p; }
};
// Performs no tag check: the caller must already know that o is a pointer word. The result is the
// wrapper, not a raw pointer, so it has no members to reach with -> and `auto` would deduce
// ov_any_ptr_t; assign it to a typed pointer first.
#define OV_OBJ_TO_PTR(o) (ov_any_ptr_t{(void *)(o)})
#define OV_OBJ_FROM_PTR(p) ((ov_obj_t)(p))

// Limits of a 31-bit signed value, -2^30 to 2^30 - 1, because one bit of the 32-bit word is spent
// on the tag.
#define OV_SMALL_INT_MIN ((ov_int_t)-1073741824)
#define OV_SMALL_INT_MAX ((ov_int_t)1073741823)
// Evaluates n twice, so pass an expression without side effects. Use it before
// OV_OBJ_NEW_SMALL_INT whenever the value could lie outside the range.
#define OV_SMALL_INT_FITS(n) ((n) >= OV_SMALL_INT_MIN && (n) <= OV_SMALL_INT_MAX)
// Equals 0x3fffffff on a 32-bit word, the same bits as OV_SMALL_INT_MAX; ANDing with it leaves a
// value that is non-negative and fits a small int.
#define OV_SMALL_INT_POSITIVE_MASK (~(ov_uint_t)0 >> 2)

static inline constexpr bool ov_obj_is_small_int(ov_obj_t o) { return (o & 1) != 0; }
// The cast to a signed type comes before the shift so that the sign is carried down: the word
// 0xffffffff gives -1. With an unsigned shift it would give 0x7fffffff.
#define OV_OBJ_SMALL_INT_VALUE(o) (((ov_int_t)(o)) >> 1)
// Shifts as unsigned to avoid shifting a negative signed value; 5 becomes 11 and -1 becomes
// 0xffffffff. No range check is made: 2^30 would lose its top bit, giving 0x80000001, which reads
// back as -2^30.
#define OV_OBJ_NEW_SMALL_INT(v) ((ov_obj_t)((((ov_uint_t)(ov_int_t)(v)) << 1) | 1))

// The mask demands that the top nine bits are zero as well as the tag being 6, which leaves bits 4
// to 22, or 19 bits, for the id.
static inline constexpr bool ov_obj_is_qstr(ov_obj_t o) { return (o & 0xff80000f) == 0x6; }
#define OV_OBJ_QSTR_VALUE(o) ((qstr)((o) >> 4))
// Id 5 becomes 0x56. Ids must stay below 2^19: 524288 would give 0x00800006, which ov_obj_is_qstr
// rejects and ov_obj_is_float accepts.
#define OV_OBJ_NEW_QSTR(q) ((ov_obj_t)((((ov_uint_t)(q)) << 4) | 0x6))

// Differs from the interned-string test only in bit 3 of the tag (0xe against 0x6), so both kinds
// live in the same small region where the top nine bits are zero.
static inline constexpr bool ov_obj_is_immediate_obj(ov_obj_t o) { return (o & 0xff80000f) == 0xe; }
#define OV_OBJ_IMMEDIATE_OBJ_VALUE(o) ((o) >> 4)
#define OV_OBJ_NEW_IMMEDIATE_OBJ(v) ((ov_obj_t)((((ov_uint_t)(v)) << 4) | 0xe))

static inline constexpr bool ov_obj_is_float(ov_obj_t o) {
    // The second test masks out bit 3, so it rejects interned strings (tag 6) and immediates (tag
    // 0xe) with one comparison. Words with zero top bits but low bits 010 remain floats; +infinity
    // is stored as 0x00000002 and NaN as 0x00400002.
    return (o & 3) == 2 && (o & 0xff800007) != 0x6;
}
// True for any pointer word, including OV_OBJ_NULL and OV_OBJ_SENTINEL.
static inline constexpr bool ov_obj_is_obj(ov_obj_t o) { return (o & 3) == 0; }

// Floats lose their two lowest mantissa bits; NaNs are canonical.
static inline ov_obj_t ov_obj_new_float(ov_float_t f) {
    // Only a NaN differs from itself. NaNs must be caught before the packing below, because a
    // payload could imitate another kind of value: 0x7f800004 would pack to 0x00000006, the word
    // of interned string 0.
    if (f != f) {
        return 0x00400002;
    }
    uint32_t b;
    // Copies the bits rather than casting a pointer, which keeps within the aliasing rules.
    memcpy(&b, &f, sizeof(b));
    // Puts the tag 10 in the two low bits, then adds a bias modulo 2^32. The bias moves the
    // exponent pattern of +infinity and positive NaNs onto zero top bits, the region shared with
    // interned strings and immediates, so that ordinary numbers stay clear of it. For example 1.0
    // is 0x3f800000, becomes 0x3f800002 with the tag, and is stored as 0xc0000002.
    return (ov_obj_t)(((b & ~(uint32_t)3) | 2) + 0x80800000u);
}
static inline ov_float_t ov_obj_float_get(ov_obj_t o) {
    // Undoes the bias with the same wrapping arithmetic and clears the tag. The word must already
    // have passed ov_obj_is_float, since nothing is checked here.
    uint32_t u = ((uint32_t)o - 0x80800000u) & ~(uint32_t)3;
    // Fills the two lost mantissa bits with a copy of the two bits above them, instead of leaving
    // zeros. 0.1f is 0x3dcccccd, is cut to 0x3dcccccc and comes back as 0x3dcccccf. Values whose
    // low four bits are zero, such as 1.0 and the infinities, come back exactly.
    u |= (u >> 2) & 3;
    ov_float_t f;
    memcpy(&f, &u, sizeof(f));
    return f;
}

// The three immediates are the words 0x0e, 0x1e and 0x3e. Each value has one single word, so a
// plain word comparison is enough to test for it.
#define ov_const_none (OV_OBJ_NEW_IMMEDIATE_OBJ(0))
#define ov_const_false (OV_OBJ_NEW_IMMEDIATE_OBJ(1))
// Uses 3, not 2, so True and False differ in exactly one bit of the word, 0x20.
#define ov_const_true (OV_OBJ_NEW_IMMEDIATE_OBJ(3))
static inline constexpr ov_obj_t ov_obj_new_bool(bool b) { return b ? ov_const_true : ov_const_false; }

// Words for read-only tables.
#define OV_ROM_NONE ov_const_none
#define OV_ROM_FALSE ov_const_false
#define OV_ROM_TRUE ov_const_true
// These wrappers give constants for static initialisers. The small-int range rule still applies,
// as nothing checks it here.
#define OV_ROM_INT(i) OV_OBJ_NEW_SMALL_INT(i)
#define OV_ROM_QSTR(q) OV_OBJ_NEW_QSTR(q)
// The object's address must be a multiple of four, otherwise its low bits would be taken for
// another kind of tag.
#define OV_ROM_PTR(p) ((ov_rom_obj_t)(p))

// ---- Object header and type record ------------------------------------------------------
struct _ov_obj_type_t;
typedef struct _ov_obj_type_t ov_obj_type_t;

// Must be the first member of every object record: a pointer word is read as a pointer to this
// header to find the type, before anything else about the object is known.
typedef struct _ov_obj_base_t {
    const ov_obj_type_t *type;
} ov_obj_base_t;

// Type flags.
#define OV_TYPE_FLAG_NONE (0x0000)
#define OV_TYPE_FLAG_IS_SUBCLASSED (0x0001)
#define OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS (0x0002)
#define OV_TYPE_FLAG_EQ_NOT_REFLEXIVE (0x0004)
#define OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE (0x0008)
#define OV_TYPE_FLAG_EQ_HAS_NEQ_TEST (0x0010)
#define OV_TYPE_FLAG_BINDS_SELF (0x0020)
#define OV_TYPE_FLAG_BUILTIN_FUN (0x0040)
// The four ITER values form one two-bit field, not separate flags. Mask with
// OV_TYPE_FLAG_ITER_MASK and compare the result: testing the bit of ITER_IS_CUSTOM alone would
// also match ITER_IS_STREAM (0x0180), and ITER_IS_GETITER has no bit to test at all.
#define OV_TYPE_FLAG_ITER_IS_GETITER (0x0000)
#define OV_TYPE_FLAG_ITER_IS_ITERNEXT (0x0080)
#define OV_TYPE_FLAG_ITER_IS_CUSTOM (0x0100)
#define OV_TYPE_FLAG_ITER_IS_STREAM (0x0180)
#define OV_TYPE_FLAG_ITER_MASK (0x0180)
#define OV_TYPE_FLAG_INSTANCE_TYPE (0x0200)
#define OV_TYPE_FLAG_SUBSCR_ALLOWS_STACK_SLICE (0x0400)
#define OV_TYPE_FLAG_PRINT_JSON (0x0800)

// Print sink: every printer writes through one of these.
typedef struct _ov_print_t {
    // Opaque context of the sink, handed back as the first argument of print_strn.
    void *data;
    // The text is passed with its length, so a sink must rely on len and not look for a
    // terminating zero.
    void (*print_strn)(void *data, const char *str, size_t len);
} ov_print_t;

typedef enum {
    PRINT_STR = 0,
    PRINT_REPR = 1,
    PRINT_EXC = 2,
    PRINT_JSON = 3,
    PRINT_RAW = 4,
    // A bit of its own, clear of the values 0 to 4, so it can be combined with one of them. Mask
    // it off before comparing the kind, and cast the combination back, because ORing two
    // enumerators yields an integer in C++.
    PRINT_EXC_SUBCLASS = 0x80,
} ov_print_kind_t;

// Buffer protocol.
typedef struct _ov_buffer_info_t {
    void *buf;
    size_t len;
    int typecode;
} ov_buffer_info_t;
#define OV_BUFFER_READ (1)
#define OV_BUFFER_WRITE (2)
// The access bits are a mask, so RW is 1 | 2 = 3. OV_BUFFER_RAISE_IF_UNSUPPORTED is a further bit
// (4) about error handling and can be added to any of them.
#define OV_BUFFER_RW (OV_BUFFER_READ | OV_BUFFER_WRITE)
#define OV_BUFFER_RAISE_IF_UNSUPPORTED (4)

// Caller storage in which a small iterator may be built: a header and three words.
typedef struct _ov_obj_iter_buf_t {
    // An iterator built here lives only as long as the caller's storage, so it must not be kept
    // after the loop that owns the buffer has ended.
    ov_obj_base_t base;
    ov_obj_t buf[3];
} ov_obj_iter_buf_t;

// A range's iterator; public so that the interpreter's for-loop can step it inline.
typedef struct _ov_obj_range_it_t {
    // The header and three machine integers take exactly the room of an ov_obj_iter_buf_t, which
    // lets a range be iterated without a heap allocation. Adding a field would overflow that
    // buffer.
    ov_obj_base_t base;
    ov_int_t cur;
    ov_int_t stop;
    ov_int_t step;
} ov_obj_range_it_t;
extern const ov_obj_type_t ov_type_range_it;

// Slot function types.
typedef ov_obj_t (*ov_make_new_fun_t)(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args);
typedef void (*ov_print_fun_t)(const ov_print_t *print, ov_obj_t o, ov_print_kind_t kind);
typedef ov_obj_t (*ov_call_fun_t)(ov_obj_t fun, size_t n_args, size_t n_kw, const ov_obj_t *args);
typedef ov_obj_t (*ov_unary_op_fun_t)(ov_unary_op_t op, ov_obj_t o);
typedef ov_obj_t (*ov_binary_op_fun_t)(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs);
// Returns nothing; the outcome travels through the dest array, which the caller sets up beforehand
// to say which operation it wants.
typedef void (*ov_attr_fun_t)(ov_obj_t self_in, qstr attr, ov_obj_t *dest);
// One function serves reading, storing and deleting; the value argument tells them apart, with the
// reserved words marking the cases that store nothing.
typedef ov_obj_t (*ov_subscr_fun_t)(ov_obj_t self_in, ov_obj_t index, ov_obj_t value);
typedef ov_obj_t (*ov_getiter_fun_t)(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf);
typedef ov_obj_t (*ov_iternext_fun_t)(ov_obj_t self_in);
typedef ov_int_t (*ov_buffer_fun_t)(ov_obj_t obj, ov_buffer_info_t *bufinfo, ov_uint_t flags);

// Iterators whose step function is kept in the object (type ov_type_polymorph_iter).
typedef struct _ov_obj_polymorph_iter_t {
    // Concrete iterators of this type repeat these two members at their start and add their own
    // state behind them. The order is part of the contract, since the shared type finds iternext
    // by its position.
    ov_obj_base_t base;
    ov_iternext_fun_t iternext;
} ov_obj_polymorph_iter_t;

typedef struct _ov_obj_polymorph_iter_with_finaliser_t {
    // Begins with the same two members as ov_obj_polymorph_iter_t, so iternext sits at the same
    // offset in both; finaliser has to stay behind them.
    ov_obj_base_t base;
    ov_iternext_fun_t iternext;
    ov_iternext_fun_t finaliser;
} ov_obj_polymorph_iter_with_finaliser_t;

// Iter slot of a type with OV_TYPE_FLAG_ITER_IS_CUSTOM.
typedef struct _ov_getiter_iternext_custom_t {
    // A type with the CUSTOM iteration flag needs both functions but has a single iter slot, so
    // the slot points to this pair instead of to a function.
    ov_getiter_fun_t getiter;
    ov_iternext_fun_t iternext;
} ov_getiter_iternext_custom_t;

struct _ov_obj_dict_t;

// The type record. Slot k (1-based) of a record lives in slots[k - 1]; index 0 = no slot.
#define OV_OBJ_TYPE_HEADER                    \
    ov_obj_base_t base; /* always ov_type_type */ \
    uint16_t flags;                               \
    uint16_t name; /* qstr */                     \
    uint8_t slot_index_make_new;                  \
    uint8_t slot_index_print;                     \
    uint8_t slot_index_call;                      \
    uint8_t slot_index_unary_op;                  \
    uint8_t slot_index_binary_op;                 \
    uint8_t slot_index_attr;                      \
    uint8_t slot_index_subscr;                    \
    uint8_t slot_index_iter;                      \
    uint8_t slot_index_buffer;                    \
    uint8_t slot_index_protocol;                  \
    uint8_t slot_index_parent;                    \
    uint8_t slot_index_locals_dict;

// On a 32-bit target the header is 20 bytes: a type pointer, two 16-bit fields and twelve index
// bytes. Since name has only 16 bits, the qstr of a type name must be below 65536, a tighter limit
// than the object word sets.
struct _ov_obj_type_t {
    OV_OBJ_TYPE_HEADER
#if defined(__clang__)
    // clang cannot initialise an open array; its builds (the fuzz targets) give every static
    // record room for all slots instead.
    const void *slots[12];
#else
    // Holds only the slots a type really has, so a sparse type costs few words.
    // sizeof(ov_obj_type_t) does not count them: code that allocates or copies a record must add
    // the slot words itself.
    const void *slots[];
#endif
};

// The same header without slots; run-time type records are this followed by slot words.
typedef struct _ov_obj_empty_type_t {
    // Gives the size of a bare header in every build, whereas sizeof(ov_obj_type_t) includes
    // twelve slots under clang.
    OV_OBJ_TYPE_HEADER
} ov_obj_empty_type_t;
// Slot words placed directly behind an empty record must land where slots[] begins; padding that
// made the two differ would shift every slot lookup.
static_assert(sizeof(ov_obj_empty_type_t) == offsetof(ov_obj_type_t, slots), "type header layout");
#define OV_OBJ_TYPE_NUM_SLOTS (12)

// Slot identities, in the order of the index bytes.
enum {
    // ov_slot_index_of only compares these for equality, and the numbers are not stored in a type
    // record. A new slot needs an entry here, an index byte in the header, an ov_slot_type_
    // typedef, and its place in _OV_OBJ_TYPE_INIT2.
    OV_SLOT_make_new,
    OV_SLOT_print,
    OV_SLOT_call,
    OV_SLOT_unary_op,
    OV_SLOT_binary_op,
    OV_SLOT_attr,
    OV_SLOT_subscr,
    OV_SLOT_iter,
    OV_SLOT_buffer,
    OV_SLOT_protocol,
    OV_SLOT_parent,
    OV_SLOT_locals_dict,
};

// C types of the slot values, for OV_OBJ_TYPE_GET_SLOT.
typedef ov_make_new_fun_t ov_slot_type_make_new;
typedef ov_print_fun_t ov_slot_type_print;
typedef ov_call_fun_t ov_slot_type_call;
typedef ov_unary_op_fun_t ov_slot_type_unary_op;
typedef ov_binary_op_fun_t ov_slot_type_binary_op;
typedef ov_attr_fun_t ov_slot_type_attr;
typedef ov_subscr_fun_t ov_slot_type_subscr;
// Left untyped since the meaning depends on the ITER field of the flags: it can be a function or,
// for CUSTOM, a pointer to an ov_getiter_iternext_custom_t. The reader must check the flags and
// cast accordingly.
typedef const void *ov_slot_type_iter;
typedef ov_buffer_fun_t ov_slot_type_buffer;
typedef const void *ov_slot_type_protocol;
typedef const void *ov_slot_type_parent;
typedef struct _ov_obj_dict_t *ov_slot_type_locals_dict;

#define OV_OBJ_TYPE_HAS_SLOT(t, f) ((t)->slot_index_##f != 0)
// Only valid when the slot exists. With index 0 this would read slots[-1], which is part of the
// header and not a function; use OV_OBJ_TYPE_HAS_SLOT first or take the OR_NULL form. The argument
// t is evaluated twice.
#define OV_OBJ_TYPE_GET_SLOT(t, f) ((ov_slot_type_##f)(t)->slots[(t)->slot_index_##f - 1])
#define OV_OBJ_TYPE_GET_SLOT_OR_NULL(t, f) \
    (OV_OBJ_TYPE_HAS_SLOT(t, f) ? OV_OBJ_TYPE_GET_SLOT(t, f) : (ov_slot_type_##f)NULL)
// For run-time type records: put value v in slot word pos (0-based) and point slot f at it.
#define OV_OBJ_TYPE_SET_SLOT(t, f, v, pos) \
    ((t)->slot_index_##f = (uint8_t)((pos) + 1), ((t)->slots[(pos)] = (const void *)(v)))
// Byte offset of an index byte within the record, for code that picks the slot at run time and so
// can't use the macros that paste its name.
#define OV_OBJ_TYPE_OFFSETOF_SLOT(f) (offsetof(ov_obj_type_t, slot_index_##f))

// Index (1-based) of slot `which` in a list of slot identities; 0 when absent.
template <typename... T>
constexpr uint8_t ov_slot_index_of(int which, T... ids) {
    // k is the answer so far and i the position being looked at. Looking for call in (print,
    // call): print does not match and i becomes 2, then call matches and k becomes 2. The k == 0
    // condition makes the first match win if a slot is listed twice, and an empty list leaves 0,
    // meaning no slot.
    uint8_t k = 0, i = 1;
    ((k = (k == 0 && (int)ids == which) ? i : k, ++i), ...);
    return k;
}

// Static type records:
//     OV_DEFINE_CONST_OBJ_TYPE(ov_type_foo, OV_QSTR_foo, OV_TYPE_FLAG_NONE,
//         make_new, foo_make_new,
//         print, foo_print,
//         locals_dict, &foo_locals_dict);
// Slots are numbered in the order listed (up to all twelve).
#define OV_DEFINE_CONST_OBJ_TYPE(_name, _qname, _flags, ...) \
    extern const ov_obj_type_t _name;                          \
    const ov_obj_type_t _name = OV_OBJ_TYPE_INIT(_qname, _flags, __VA_ARGS__)

// Walks the list of pairs twice, once for the slot identities and once for the values, so both
// keep the same order and position k in one matches position k in the other. The identities are
// wrapped in parentheses to pass as a single macro argument despite their commas.
#define OV_OBJ_TYPE_INIT(_qname, _flags, ...) \
    _OV_OBJ_TYPE_INIT2(_qname, _flags, (_OV_PAIRS(_OV_SLOT_ID, __VA_ARGS__)), _OV_PAIRS(_OV_SLOT_VAL, __VA_ARGS__))
// The initialisers are positional and must follow the field order of OV_OBJ_TYPE_HEADER. For
// `print, f, call, g` the print byte becomes 1, the call byte 2, the other ten 0, and the slots
// are {f, g}.
#define _OV_OBJ_TYPE_INIT2(_qname, _flags, _ids, ...)                                       \
    {                                                                                      \
        {&ov_type_type}, (uint16_t)(_flags), (uint16_t)(_qname),                           \
        _OV_SI(OV_SLOT_make_new, _ids), _OV_SI(OV_SLOT_print, _ids),                       \
        _OV_SI(OV_SLOT_call, _ids), _OV_SI(OV_SLOT_unary_op, _ids),                        \
        _OV_SI(OV_SLOT_binary_op, _ids), _OV_SI(OV_SLOT_attr, _ids),                       \
        _OV_SI(OV_SLOT_subscr, _ids), _OV_SI(OV_SLOT_iter, _ids),                          \
        _OV_SI(OV_SLOT_buffer, _ids), _OV_SI(OV_SLOT_protocol, _ids),                      \
        _OV_SI(OV_SLOT_parent, _ids), _OV_SI(OV_SLOT_locals_dict, _ids), { __VA_ARGS__ } \
    }
// Placing _OV_UNPAREN directly before the parenthesised list turns it into a macro call, which
// strips the parentheses and adds the leading comma.
#define _OV_SI(which, ids) ov_slot_index_of(which _OV_UNPAREN ids)
// The comma is produced only when the list has entries; a type without slots would otherwise leave
// a stray comma in the call to ov_slot_index_of.
#define _OV_UNPAREN(...) __VA_OPT__(, ) __VA_ARGS__
#define _OV_SLOT_ID(f, v) OV_SLOT_##f
// All values are stored as untyped pointers, so the compiler does not check a function's signature
// against its slot. A wrong signature shows up only when the slot is called through the type given
// by its typedef.
#define _OV_SLOT_VAL(f, v) (const void *)(v)
// Applies m to each (slot, value) pair, comma separated.
#define _OV_PAIRS(m, ...) __VA_OPT__(_OV_PAIRS_N(__VA_ARGS__, 12, x, 11, x, 10, x, 9, x, 8, x, 7, x, 6, x, 5, x, 4, x, 3, x, 2, x, 1, x)(m, __VA_ARGS__))
// Counts pairs by position: the real arguments push the descending numbers to the right, and the
// one that lands on n names the macro to use. With one pair, 12 falls on a2, 2 on a12 and 1 on n,
// giving _OV_PAIRS_1. The x fillers keep the numbers in step with pairs.
#define _OV_PAIRS_N(a1, b1, a2, b2, a3, b3, a4, b4, a5, b5, a6, b6, a7, b7, a8, b8, a9, b9, a10, b10, a11, b11, a12, b12, n, ...) _OV_PAIRS_##n
// Macros can't call themselves, so there is one per count, each handling the first pair and
// passing the rest to the next smaller one. A value containing a comma outside parentheses would
// be split and upset the pairing.
#define _OV_PAIRS_1(m, f, v) m(f, v)
#define _OV_PAIRS_2(m, f, v, ...) m(f, v), _OV_PAIRS_1(m, __VA_ARGS__)
#define _OV_PAIRS_3(m, f, v, ...) m(f, v), _OV_PAIRS_2(m, __VA_ARGS__)
#define _OV_PAIRS_4(m, f, v, ...) m(f, v), _OV_PAIRS_3(m, __VA_ARGS__)
#define _OV_PAIRS_5(m, f, v, ...) m(f, v), _OV_PAIRS_4(m, __VA_ARGS__)
#define _OV_PAIRS_6(m, f, v, ...) m(f, v), _OV_PAIRS_5(m, __VA_ARGS__)
#define _OV_PAIRS_7(m, f, v, ...) m(f, v), _OV_PAIRS_6(m, __VA_ARGS__)
#define _OV_PAIRS_8(m, f, v, ...) m(f, v), _OV_PAIRS_7(m, __VA_ARGS__)
#define _OV_PAIRS_9(m, f, v, ...) m(f, v), _OV_PAIRS_8(m, __VA_ARGS__)
#define _OV_PAIRS_10(m, f, v, ...) m(f, v), _OV_PAIRS_9(m, __VA_ARGS__)
#define _OV_PAIRS_11(m, f, v, ...) m(f, v), _OV_PAIRS_10(m, __VA_ARGS__)
#define _OV_PAIRS_12(m, f, v, ...) m(f, v), _OV_PAIRS_11(m, __VA_ARGS__)

// Protocol records start with the qstr naming the protocol.
typedef struct _ov_protocol_base_t {
    // Must come first in a protocol record, so that the protocol can be identified through this
    // base before the pointer is cast to the full record. It is 16 bits wide, like the name
    // argument of ov_proto_get.
    uint16_t name;
} ov_protocol_base_t;

// ---- Maps and sets (py/map.cpp) -----------------------------------------------------------
typedef struct _ov_map_elem_t {
    ov_obj_t key;
    ov_obj_t value;
} ov_map_elem_t;

typedef struct _ov_rom_map_elem_t {
    // Matches ov_map_elem_t member for member, which is what allows a read-only table to be cast
    // to that type.
    ov_rom_obj_t key;
    ov_rom_obj_t value;
} ov_rom_map_elem_t;

typedef struct _ov_map_t {
    // May be set only while every key is an interned string. Those are equal exactly when their
    // words are equal, so keys can be compared without looking at their text.
    size_t all_keys_are_qstrs : 1;
    size_t is_fixed : 1;    // table is read-only and not owned
    size_t is_ordered : 1;  // entries 0..used-1 in insertion order, searched linearly
    // Shares one word with the three flags, which leaves 29 bits for the count on a 32-bit target.
    size_t used : (8 * sizeof(size_t) - 3);
    // Capacity of table in entries, not bytes. Unless the map is ordered, entries can be anywhere
    // in it, so a walk runs to alloc and skips positions that are not filled.
    size_t alloc;
    ov_map_elem_t *table;
} ov_map_t;

typedef enum {
    // The values combine as bits, 1 for adding and 2 for removing, and 3 is both.
    OV_MAP_LOOKUP = 0,
    OV_MAP_LOOKUP_ADD_IF_NOT_FOUND = 1,
    OV_MAP_LOOKUP_REMOVE_IF_FOUND = 2,
    OV_MAP_LOOKUP_ADD_IF_NOT_FOUND_OR_REMOVE_IF_FOUND = 3,  // sets only: toggles membership
} ov_map_lookup_kind_t;

static inline bool ov_map_slot_is_filled(const ov_map_t *map, size_t pos) {
    // Checks for both reserved words, as a position can be unused (null) or marked with the
    // sentinel. pos must be below alloc; there is no bounds check.
    return map->table[pos].key != OV_OBJ_NULL && map->table[pos].key != OV_OBJ_SENTINEL;
}

void ov_map_init(ov_map_t *map, size_t n);
void ov_map_init_fixed_table(ov_map_t *map, size_t n, const ov_rom_map_elem_t *table);
ov_map_t *ov_map_new(size_t n);
void ov_map_deinit(ov_map_t *map);
void ov_map_free(ov_map_t *map);
ov_map_elem_t *ov_map_lookup(ov_map_t *map, ov_obj_t index, ov_map_lookup_kind_t lookup_kind);
void ov_map_clear(ov_map_t *map);
void ov_map_rehash(ov_map_t *map);

typedef struct _ov_set_t {
    size_t alloc;
    size_t used;
    // Holds bare element words rather than key and value pairs, which is why sets have their own
    // lookup and their own filled test.
    ov_obj_t *table;
} ov_set_t;

static inline bool ov_set_slot_is_filled(const ov_set_t *set, size_t pos) {
    return set->table[pos] != OV_OBJ_NULL && set->table[pos] != OV_OBJ_SENTINEL;
}

void ov_set_init(ov_set_t *set, size_t n);
ov_obj_t ov_set_lookup(ov_set_t *set, ov_obj_t index, ov_map_lookup_kind_t lookup_kind);
void ov_set_rehash(ov_set_t *set);
ov_obj_t ov_set_remove_first(ov_set_t *set);
void ov_set_clear(ov_set_t *set);

// ---- Layouts of the core objects ------------------------------------------------------------
typedef struct _ov_obj_tuple_t {
    ov_obj_base_t base;
    size_t len;
    // Stored inline behind the header, so a tuple's size is fixed when it is allocated and
    // OV_OBJ_TO_PTR gives direct access to its items.
    ov_obj_t items[];
} ov_obj_tuple_t;

typedef struct _ov_rom_obj_tuple_t {
    // Same layout as ov_obj_tuple_t, so a tuple defined in read-only memory can be used wherever a
    // tuple object is expected.
    ov_obj_base_t base;
    size_t len;
    ov_rom_obj_t items[];
} ov_rom_obj_tuple_t;

typedef struct _ov_obj_list_t {
    ov_obj_base_t base;
    // Number of items there is room for; len is the number in use and must not exceed it.
    size_t alloc;
    size_t len;
    // A separate block, unlike a tuple's items: it can be replaced when the list grows while the
    // list object stays at its address. A pointer taken to the items may therefore be out of date
    // after anything that changes the length.
    ov_obj_t *items;
} ov_obj_list_t;

typedef struct _ov_obj_dict_t {
    ov_obj_base_t base;
    ov_map_t map;
} ov_obj_dict_t;

typedef struct _ov_obj_set_t {
    ov_obj_base_t base;
    ov_set_t set;
} ov_obj_set_t;

// A heap string (str or bytes); interned strings are qstr words instead.
typedef struct _ov_obj_str_t {
    ov_obj_base_t base;
    // Zero is reserved for the uncomputed state, which lets the static definitions below leave the
    // hash to be worked out later. Ask ov_obj_str_get_hash for the value instead of reading the
    // field.
    size_t hash;  // 0 = not computed yet
    size_t len;   // bytes
    const byte *data;
} ov_obj_str_t;

typedef struct _ov_obj_module_t {
    ov_obj_base_t base;
    ov_obj_dict_t *globals;
} ov_obj_module_t;

typedef struct _ov_obj_singleton_t {
    ov_obj_base_t base;
    qstr name;
} ov_obj_singleton_t;

// Built-in functions. The var signature word: bit 0 = takes keywords, bits 1-16 = maximum
// positional count (0xffff: no limit), bits 17-31 = minimum.
typedef ov_obj_t (*ov_fun_0_t)(void);
typedef ov_obj_t (*ov_fun_1_t)(ov_obj_t);
typedef ov_obj_t (*ov_fun_2_t)(ov_obj_t, ov_obj_t);
typedef ov_obj_t (*ov_fun_3_t)(ov_obj_t, ov_obj_t, ov_obj_t);
typedef ov_obj_t (*ov_fun_var_t)(size_t n, const ov_obj_t *args);
typedef ov_obj_t (*ov_fun_kw_t)(size_t n, const ov_obj_t *args, ov_map_t *kw_args);

typedef struct _ov_obj_fun_builtin_fixed_t {
    ov_obj_base_t base;
    // Nothing in the object says which member is set; the type does. ov_type_fun_builtin_2 goes
    // with _2, and so on, so the defining macros always set both together.
    union {
        ov_fun_0_t _0;
        ov_fun_1_t _1;
        ov_fun_2_t _2;
        ov_fun_3_t _3;
    } fun;
} ov_obj_fun_builtin_fixed_t;

typedef struct _ov_obj_fun_builtin_var_t {
    ov_obj_base_t base;
    uint32_t sig;
    // Bit 0 of sig tells the members apart: the KW macro sets it and fills kw, the two VAR macros
    // clear it and fill var.
    union {
        ov_fun_var_t var;
        ov_fun_kw_t kw;
    } fun;
} ov_obj_fun_builtin_var_t;

// Sixteen one bits, the largest number the maximum field can hold, so no real limit can be
// confused with it unless a function states 65535.
#define OV_OBJ_FUN_ARGS_MAX (0xffff)
// One to two arguments without keywords give (1 << 17) | (2 << 1) = 0x20004, from which the macros
// below read back 2 and 1. The parts are not masked: a maximum above 0xffff would run into the
// minimum's bits, and a minimum must fit in 15 bits.
#define OV_OBJ_FUN_MAKE_SIG(n_args_min, n_args_max, takes_kw) \
    ((uint32_t)((((uint32_t)(n_args_min)) << 17) | (((uint32_t)(n_args_max)) << 1) | ((takes_kw) ? 1 : 0)))
#define OV_OBJ_FUN_SIG_TAKES_KW(sig) (((sig) & 1) != 0)
#define OV_OBJ_FUN_SIG_MAX(sig) (((sig) >> 1) & 0xffff)
// The minimum sits in the top bits, so the shift alone isolates it; sig must be unsigned, as the
// struct field is.
#define OV_OBJ_FUN_SIG_MIN(sig) ((sig) >> 17)

#define OV_DEFINE_CONST_FUN_OBJ_0(obj_name, fun_name) \
    const ov_obj_fun_builtin_fixed_t obj_name = {{&ov_type_fun_builtin_0}, {._0 = fun_name}}
#define OV_DEFINE_CONST_FUN_OBJ_1(obj_name, fun_name) \
    const ov_obj_fun_builtin_fixed_t obj_name = {{&ov_type_fun_builtin_1}, {._1 = fun_name}}
#define OV_DEFINE_CONST_FUN_OBJ_2(obj_name, fun_name) \
    const ov_obj_fun_builtin_fixed_t obj_name = {{&ov_type_fun_builtin_2}, {._2 = fun_name}}
#define OV_DEFINE_CONST_FUN_OBJ_3(obj_name, fun_name) \
    const ov_obj_fun_builtin_fixed_t obj_name = {{&ov_type_fun_builtin_3}, {._3 = fun_name}}
#define OV_DEFINE_CONST_FUN_OBJ_VAR(obj_name, n_args_min, fun_name)  \
    const ov_obj_fun_builtin_var_t obj_name = {{&ov_type_fun_builtin_var}, \
        OV_OBJ_FUN_MAKE_SIG(n_args_min, OV_OBJ_FUN_ARGS_MAX, false), {.var = fun_name}}
#define OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(obj_name, n_args_min, n_args_max, fun_name) \
    const ov_obj_fun_builtin_var_t obj_name = {{&ov_type_fun_builtin_var},            \
        OV_OBJ_FUN_MAKE_SIG(n_args_min, n_args_max, false), {.var = fun_name}}
#define OV_DEFINE_CONST_FUN_OBJ_KW(obj_name, n_args_min, fun_name)   \
    const ov_obj_fun_builtin_var_t obj_name = {{&ov_type_fun_builtin_var}, \
        OV_OBJ_FUN_MAKE_SIG(n_args_min, OV_OBJ_FUN_ARGS_MAX, true), {.kw = fun_name}}
// Needed before the definition when other sources use the object. A const object at namespace
// scope has internal linkage in C++, and the OV_DEFINE_CONST_FUN_OBJ macros add no extern, so
// without an earlier declaration the symbol would stay local.
#define OV_DECLARE_CONST_FUN_OBJ_0(obj_name) extern const ov_obj_fun_builtin_fixed_t obj_name
#define OV_DECLARE_CONST_FUN_OBJ_1(obj_name) extern const ov_obj_fun_builtin_fixed_t obj_name
#define OV_DECLARE_CONST_FUN_OBJ_2(obj_name) extern const ov_obj_fun_builtin_fixed_t obj_name
#define OV_DECLARE_CONST_FUN_OBJ_3(obj_name) extern const ov_obj_fun_builtin_fixed_t obj_name
#define OV_DECLARE_CONST_FUN_OBJ_VAR(obj_name) extern const ov_obj_fun_builtin_var_t obj_name
#define OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(obj_name) extern const ov_obj_fun_builtin_var_t obj_name
#define OV_DECLARE_CONST_FUN_OBJ_KW(obj_name) extern const ov_obj_fun_builtin_var_t obj_name

// Properties and method wrappers (classes, Part of the class machinery).
typedef struct _ov_obj_property_t {
    ov_obj_base_t base;
    // The entries are objects, not C functions, so G and S in the macros below must be object
    // words such as OV_ROM_PTR of a function object.
    ov_obj_t proxy[3];  // getter, setter, deleter (None when absent)
} ov_obj_property_t;

typedef struct _ov_obj_static_class_method_t {
    ov_obj_base_t base;
    ov_obj_t fun;
} ov_obj_static_class_method_t;

typedef struct _ov_rom_obj_static_class_method_t {
    // Mirrors ov_obj_static_class_method_t, for wrappers laid out in constant data; fun is the
    // wrapped function object.
    ov_obj_base_t base;
    ov_rom_obj_t fun;
} ov_rom_obj_static_class_method_t;

#define OV_PROPERTY_GETTER(P, G) \
    const ov_obj_property_t P = {{&ov_type_property}, {G, ov_const_none, ov_const_none}}
#define OV_PROPERTY_GETSET(P, G, S) \
    const ov_obj_property_t P = {{&ov_type_property}, {G, S, ov_const_none}}

// Read-only dictionaries and tuples over tables in flash:
//     static const ov_rom_map_elem_t foo_locals_dict_table[] = {
//         { OV_ROM_QSTR(OV_QSTR_bar), OV_ROM_PTR(&foo_bar_obj) },
//     };
//     static OV_DEFINE_CONST_DICT(foo_locals_dict, foo_locals_dict_table);
#define OV_DEFINE_CONST_MAP(map_name, table_name)                                        \
    const ov_map_t map_name = {1, 1, 1, OV_ARRAY_SIZE(table_name), OV_ARRAY_SIZE(table_name), \
        (ov_map_elem_t *)(ov_rom_map_elem_t *)table_name}
// Sets all three map flags: every key must be given with OV_ROM_QSTR, the table is not owned, and
// it is searched in the order written. used equals alloc, so there is no free entry. The casts
// drop const only to fit the field type; the table must not be written through. table_name has to
// be the array itself, since its size is taken from it.
#define OV_DEFINE_CONST_DICT(dict_name, table_name)                                         \
    const ov_obj_dict_t dict_name = {{&ov_type_dict},                                       \
        {1, 1, 1, OV_ARRAY_SIZE(table_name), OV_ARRAY_SIZE(table_name),                     \
            (ov_map_elem_t *)(ov_rom_map_elem_t *)table_name}}
// str must be a string literal or an array: sizeof counts its bytes and the 1 takes off the
// terminator, so "abc" gets length 3. A pointer would yield the size of the pointer less one
// instead.
#define OV_DEFINE_STR_OBJ(obj_name, str) \
    const ov_obj_str_t obj_name = {{&ov_type_str}, 0, sizeof(str) - 1, (const byte *)str}
#define OV_DEFINE_BYTES_OBJ(obj_name, str) \
    const ov_obj_str_t obj_name = {{&ov_type_bytes}, 0, sizeof(str) - 1, (const byte *)str}

// ---- Type records of the built-in types ---------------------------------------------------
extern const ov_obj_type_t ov_type_type;
extern const ov_obj_type_t ov_type_object;
extern const ov_obj_type_t ov_type_NoneType;
extern const ov_obj_type_t ov_type_bool;
extern const ov_obj_type_t ov_type_int;
extern const ov_obj_type_t ov_type_str;
extern const ov_obj_type_t ov_type_bytes;
extern const ov_obj_type_t ov_type_bytearray;
extern const ov_obj_type_t ov_type_memoryview;
extern const ov_obj_type_t ov_type_array;
extern const ov_obj_type_t ov_type_float;
extern const ov_obj_type_t ov_type_complex;
extern const ov_obj_type_t ov_type_tuple;
extern const ov_obj_type_t ov_type_list;
extern const ov_obj_type_t ov_type_dict;
extern const ov_obj_type_t ov_type_ordereddict;
extern const ov_obj_type_t ov_type_dict_view;
extern const ov_obj_type_t ov_type_set;
extern const ov_obj_type_t ov_type_frozenset;
extern const ov_obj_type_t ov_type_range;
extern const ov_obj_type_t ov_type_slice;
extern const ov_obj_type_t ov_type_deque;
extern const ov_obj_type_t ov_type_enumerate;
extern const ov_obj_type_t ov_type_filter;
extern const ov_obj_type_t ov_type_map;
extern const ov_obj_type_t ov_type_zip;
extern const ov_obj_type_t ov_type_reversed;
extern const ov_obj_type_t ov_type_it;
extern const ov_obj_type_t ov_type_polymorph_iter;
extern const ov_obj_type_t ov_type_polymorph_iter_with_finaliser;
extern const ov_obj_type_t ov_type_fun_builtin_0;
extern const ov_obj_type_t ov_type_fun_builtin_1;
extern const ov_obj_type_t ov_type_fun_builtin_2;
extern const ov_obj_type_t ov_type_fun_builtin_3;
extern const ov_obj_type_t ov_type_fun_builtin_var;
extern const ov_obj_type_t ov_type_fun_bc;
extern const ov_obj_type_t ov_type_closure;
extern const ov_obj_type_t ov_type_cell;
extern const ov_obj_type_t ov_type_bound_meth;
extern const ov_obj_type_t ov_type_checked_fun;
extern const ov_obj_type_t ov_type_gen_wrap;
extern const ov_obj_type_t ov_type_gen_instance;
extern const ov_obj_type_t ov_type_coro_wrap;
extern const ov_obj_type_t ov_type_coro_instance;
extern const ov_obj_type_t ov_type_module;
extern const ov_obj_type_t ov_type_property;
extern const ov_obj_type_t ov_type_staticmethod;
extern const ov_obj_type_t ov_type_classmethod;
extern const ov_obj_type_t ov_type_super;
extern const ov_obj_type_t ov_type_singleton;
extern const ov_obj_type_t ov_type_stringio;
extern const ov_obj_type_t ov_type_bytesio;
extern const ov_obj_type_t ov_type_traceback;

// Exception types: py/objexcept.h.

// ---- Constant objects -----------------------------------------------------------------------
extern const ov_obj_singleton_t ov_const_ellipsis_obj;
extern const ov_obj_singleton_t ov_const_notimplemented_obj;
// Shared instances: they are const, so code that wants to fill a tuple or dictionary must allocate
// its own and not write to these.
extern const ov_obj_tuple_t ov_const_empty_tuple_obj;
extern const ov_obj_str_t ov_const_empty_bytes_obj;
extern const ov_obj_dict_t ov_const_empty_dict_obj;
#define ov_const_ellipsis (OV_OBJ_FROM_PTR(&ov_const_ellipsis_obj))
#define ov_const_notimplemented (OV_OBJ_FROM_PTR(&ov_const_notimplemented_obj))
#define ov_const_empty_tuple (OV_OBJ_FROM_PTR(&ov_const_empty_tuple_obj))
#define ov_const_empty_bytes (OV_OBJ_FROM_PTR(&ov_const_empty_bytes_obj))

// Common built-in function objects shared between modules (py/objobject.cpp and others).
OV_DECLARE_CONST_FUN_OBJ_1(ov_identity_obj);

// ---- Generic helpers (py/obj.cpp) -----------------------------------------------------------
const ov_obj_type_t *ov_obj_get_type(ov_obj_t o);
const char *ov_obj_get_type_str(ov_obj_t o);
static inline qstr ov_obj_get_type_qstr(ov_obj_t o) { return ov_obj_get_type(o)->name; }
// An exact comparison with the header's type: an instance of a subclass does not match. Values
// held in the word itself, such as small ints, interned strings, floats and None, give false
// whatever t is. Null is filtered out, but OV_OBJ_SENTINEL is not and must not be passed, because
// it would be followed as a pointer.
static inline bool ov_obj_is_type(ov_obj_t o, const ov_obj_type_t *t) {
    return ov_obj_is_obj(o) && o != OV_OBJ_NULL && ((ov_obj_base_t *)o)->type == t;
}
// Like the other macros in this group it names its argument more than once, so give it a variable
// and not a call.
#define ov_obj_is_str(o) (ov_obj_is_qstr(o) || ov_obj_is_type((o), &ov_type_str))
#define ov_obj_is_str_or_bytes(o) \
    (ov_obj_is_qstr(o) || (ov_obj_is_obj(o) && (o) != OV_OBJ_NULL && ov_obj_is_str_or_bytes_type(((ov_obj_base_t *)(o))->type)))
static inline bool ov_obj_is_str_or_bytes_type(const ov_obj_type_t *t) {
    return t == &ov_type_str || t == &ov_type_bytes;
}
#define ov_obj_is_bool(o) ((o) == ov_const_false || (o) == ov_const_true)
// Needs both halves because an int is either a small-int word or a heap object. False and True are
// immediates, so they do not count as ints here; callers that accept bools must test for them
// separately.
#define ov_obj_is_int(o) (ov_obj_is_small_int(o) || ov_obj_is_type((o), &ov_type_int))
// Recognises the types by their shared constructor instead of listing them, so a type with a
// different make_new fails even if it behaves like a dict. The OR_NULL form is needed because a
// type may have no make_new slot.
#define ov_obj_is_dict_or_ordereddict(o) \
    (ov_obj_is_obj(o) && (o) != OV_OBJ_NULL && OV_OBJ_TYPE_GET_SLOT_OR_NULL(((ov_obj_base_t *)(o))->type, make_new) == ov_obj_dict_make_new)
#define ov_obj_is_fun(o) \
    (ov_obj_is_obj(o) && (o) != OV_OBJ_NULL && (((ov_obj_base_t *)(o))->type->flags & OV_TYPE_FLAG_BUILTIN_FUN) != 0)

void *ov_obj_malloc_helper(size_t num_bytes, const ov_obj_type_t *type);
void *ov_obj_malloc_with_finaliser_helper(size_t num_bytes, const ov_obj_type_t *type);
#define ov_obj_malloc(struct_type, obj_type) ((struct_type *)ov_obj_malloc_helper(sizeof(struct_type), obj_type))
// For records that end in an array. A tuple with three items passes an offset of 8, an element
// size of 4 and a count of 3 on a 32-bit target. The offset is used rather than sizeof so that the
// array starts exactly where the member does.
#define ov_obj_malloc_var(struct_type, var_field, var_type, var_num, obj_type) \
    ((struct_type *)ov_obj_malloc_helper(m_size_of_var(offsetof(struct_type, var_field), sizeof(var_type), (var_num)), obj_type))
#define ov_obj_malloc_with_finaliser(struct_type, obj_type) \
    ((struct_type *)ov_obj_malloc_with_finaliser_helper(sizeof(struct_type), obj_type))

void ov_obj_print_helper(const ov_print_t *print, ov_obj_t o, ov_print_kind_t kind);
void ov_obj_print(ov_obj_t o, ov_print_kind_t kind);  // to standard output
void ov_obj_print_exception(const ov_print_t *print, ov_obj_t exc);
void ov_obj_print_exception_with_limit(const ov_print_t *print, ov_obj_t exc, ov_int_t limit);

bool ov_obj_is_true(ov_obj_t o);
bool ov_obj_is_callable(ov_obj_t o);
// Takes the operator and answers with a Python object, while ov_obj_equal answers with a C bool
// for use in conditions.
ov_obj_t ov_obj_equal_not_equal(ov_binary_op_t op, ov_obj_t o1, ov_obj_t o2);
bool ov_obj_equal(ov_obj_t o1, ov_obj_t o2);

// The maybe forms report an unsuitable argument through the bool result, so check it before using
// *value.
bool ov_obj_get_int_maybe(ov_obj_t arg, ov_int_t *value);
ov_int_t ov_obj_get_int(ov_obj_t arg);
ov_int_t ov_obj_get_int_truncated(ov_obj_t arg);
bool ov_obj_get_float_maybe(ov_obj_t arg, ov_float_t *value);
ov_float_t ov_obj_get_float(ov_obj_t self_in);
bool ov_obj_get_complex_maybe(ov_obj_t self_in, ov_float_t *real, ov_float_t *imag);
void ov_obj_get_complex(ov_obj_t self_in, ov_float_t *real, ov_float_t *imag);
// Hands out a pointer to the items and not a copy, so what is written through it changes the
// object.
void ov_obj_get_array(ov_obj_t o, size_t *len, ov_obj_t **items);
void ov_obj_get_array_fixed_n(ov_obj_t o, size_t len, ov_obj_t **items);
size_t ov_get_index(const ov_obj_type_t *type, size_t len, ov_obj_t index, bool is_slice);
ov_obj_t ov_obj_id(ov_obj_t o_in);
ov_obj_t ov_obj_len(ov_obj_t o_in);
ov_obj_t ov_obj_len_maybe(ov_obj_t o_in);
ov_obj_t ov_obj_subscr(ov_obj_t base, ov_obj_t index, ov_obj_t val);
ov_obj_t ov_identity(ov_obj_t self);
ov_obj_t ov_obj_generic_subscript_getiter(ov_obj_t obj, ov_obj_iter_buf_t *iter_buf);
bool ov_get_buffer(ov_obj_t obj, ov_buffer_info_t *bufinfo, ov_uint_t flags);
void ov_get_buffer_raise(ov_obj_t obj, ov_buffer_info_t *bufinfo, ov_uint_t flags);
const void *ov_proto_get(uint16_t name, ov_obj_t obj);
const void *ov_proto_get_or_throw(uint16_t name, ov_obj_t obj);

// ---- bool, None, object (py/objbool.cpp, py/objnone.cpp, py/objobject.cpp) -----------------
ov_obj_t ov_obj_object_new(void);  // a bare instance of `object`

// ---- int (py/objint.cpp and the big-integer code) -------------------------------------------
ov_obj_t ov_obj_new_int(ov_int_t value);
ov_obj_t ov_obj_new_int_from_uint(ov_uint_t value);
ov_obj_t ov_obj_new_int_from_ll(long long val);
ov_obj_t ov_obj_new_int_from_ull(unsigned long long val);
ov_obj_t ov_obj_new_int_from_float(ov_float_t val);
ov_obj_t ov_obj_new_int_from_str_len(const char **str, size_t len, bool neg, unsigned int base);
ov_int_t ov_obj_int_get_truncated(ov_obj_t self_in);  // low machine word
ov_int_t ov_obj_int_get_checked(ov_obj_t self_in);    // OverflowError when it does not fit
ov_uint_t ov_obj_int_get_uint_checked(ov_obj_t self_in);
int ov_obj_int_sign(ov_obj_t self_in);
ov_float_t ov_obj_int_as_float_impl(ov_obj_t self_in);
void ov_obj_int_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind);
ov_obj_t ov_obj_int_unary_op(ov_unary_op_t op, ov_obj_t o_in);
ov_obj_t ov_obj_int_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in);
ov_obj_t ov_obj_int_binary_op_extra_cases(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in);
ov_obj_t ov_obj_int_from_bytes_impl(bool big_endian, size_t len, const byte *buf);
void ov_obj_int_to_bytes_impl(ov_obj_t self_in, bool big_endian, size_t len, byte *buf);
ov_obj_t ov_obj_int_bit_length_impl(ov_obj_t self_in);
void ov_obj_int_buffer_overflow_check(ov_obj_t self_in, size_t nbytes, bool is_signed);
void ov_small_int_buffer_overflow_check(ov_int_t val, size_t nbytes, bool is_signed);
ov_obj_t ov_obj_int_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args);

// ---- float and complex (py/objfloat.cpp, py/objcomplex.cpp) -----------------------------------
ov_obj_t ov_obj_float_binary_op(ov_binary_op_t op, ov_float_t lhs_val, ov_obj_t rhs);
ov_obj_t ov_obj_new_complex(ov_float_t real, ov_float_t imag);
void ov_obj_complex_get(ov_obj_t self_in, ov_float_t *real, ov_float_t *imag);
ov_obj_t ov_obj_complex_binary_op(ov_binary_op_t op, ov_float_t lhs_real, ov_float_t lhs_imag, ov_obj_t rhs_in);

// ---- str and bytes (py/objstr.cpp) ----------------------------------------------------------
ov_obj_t ov_obj_new_str(const char *data, size_t len);  // validates UTF-8, reuses interned names
ov_obj_t ov_obj_new_str_via_qstr(const char *data, size_t len);
ov_obj_t ov_obj_new_str_copy(const ov_obj_type_t *type, const byte *data, size_t len);
ov_obj_t ov_obj_new_str_of_type(const ov_obj_type_t *type, const byte *data, size_t len);
ov_obj_t ov_obj_new_str_from_vstr(vstr_t *vstr);
ov_obj_t ov_obj_new_str_from_utf8_vstr(vstr_t *vstr);
ov_obj_t ov_obj_new_bytes(const byte *data, size_t len);
ov_obj_t ov_obj_new_bytes_from_vstr(vstr_t *vstr);
bool ov_obj_str_equal(ov_obj_t s1, ov_obj_t s2);
qstr ov_obj_str_get_qstr(ov_obj_t self_in);  // interns a heap str
const char *ov_obj_str_get_str(ov_obj_t self_in);
const char *ov_obj_str_get_data(ov_obj_t self_in, size_t *len);
ov_obj_t ov_obj_str_intern_checked(ov_obj_t obj);
ov_obj_t ov_obj_str_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args);
void ov_str_print_quoted(const ov_print_t *print, const byte *str_data, size_t str_len, bool is_bytes);
void ov_str_print_json(const ov_print_t *print, const byte *str_data, size_t str_len);
size_t ov_obj_str_get_hash(ov_obj_t self_in);  // the qstr hash of the text

// ---- bytearray, memoryview, array (py/objarray.cpp) -------------------------------------------
ov_obj_t ov_obj_new_bytearray(size_t n, const void *items);
ov_obj_t ov_obj_new_bytearray_by_ref(size_t n, void *items);
ov_obj_t ov_obj_new_bytearray_of_zeros(size_t n);
ov_obj_t ov_obj_new_memoryview(byte typecode, size_t nitems, void *items);

// ---- tuple (py/objtuple.cpp) ----------------------------------------------------------------
ov_obj_t ov_obj_new_tuple(size_t n, const ov_obj_t *items);  // items may be null: filled later
void ov_obj_tuple_get(ov_obj_t self_in, size_t *len, ov_obj_t **items);
void ov_obj_tuple_del(ov_obj_t self_in);
ov_int_t ov_obj_tuple_hash(ov_obj_t self_in);
void ov_obj_tuple_print(const ov_print_t *print, ov_obj_t o_in, ov_print_kind_t kind);
ov_obj_t ov_obj_tuple_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args);
ov_obj_t ov_obj_tuple_unary_op(ov_unary_op_t op, ov_obj_t self_in);
ov_obj_t ov_obj_tuple_binary_op(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs);
ov_obj_t ov_obj_tuple_subscr(ov_obj_t base, ov_obj_t index, ov_obj_t value);
ov_obj_t ov_obj_tuple_getiter(ov_obj_t o_in, ov_obj_iter_buf_t *iter_buf);

// ---- list (py/objlist.cpp) ------------------------------------------------------------------
ov_obj_t ov_obj_new_list(size_t n, const ov_obj_t *items);  // items may be null: None-free slots
ov_obj_t ov_obj_list_append(ov_obj_t self_in, ov_obj_t arg);
ov_obj_t ov_obj_list_remove(ov_obj_t self_in, ov_obj_t value);
void ov_obj_list_get(ov_obj_t self_in, size_t *len, ov_obj_t **items);
void ov_obj_list_set_len(ov_obj_t self_in, size_t len);
void ov_obj_list_store(ov_obj_t self_in, ov_obj_t index, ov_obj_t value);
ov_obj_t ov_obj_list_sort(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args);

// ---- dict (py/objdict.cpp) ------------------------------------------------------------------
ov_obj_t ov_obj_new_dict(size_t n_args);
void ov_obj_dict_init(ov_obj_dict_t *dict, size_t n_args);
size_t ov_obj_dict_len(ov_obj_t self_in);
ov_obj_t ov_obj_dict_get(ov_obj_t self_in, ov_obj_t index);
ov_obj_t ov_obj_dict_store(ov_obj_t self_in, ov_obj_t key, ov_obj_t value);
ov_obj_t ov_obj_dict_delete(ov_obj_t self_in, ov_obj_t key);
ov_obj_t ov_obj_dict_copy(ov_obj_t self_in);
ov_obj_t ov_obj_dict_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args);
// Makes no type check, so the argument must be a dict record. The pointer leads into the object
// itself and is valid only while the dict is; for a dict made by OV_DEFINE_CONST_DICT the map
// behind it is read-only.
static inline ov_map_t *ov_obj_dict_get_map(ov_obj_t dict) {
    return &((ov_obj_dict_t *)dict)->map;
}

// ---- set (py/objset.cpp) --------------------------------------------------------------------
ov_obj_t ov_obj_new_set(size_t n_args, ov_obj_t *items);
void ov_obj_set_store(ov_obj_t self_in, ov_obj_t item);

// ---- slice and range (py/objslice.cpp, py/objrange.cpp) ---------------------------------------
typedef struct _ov_bound_slice_t {
    // Plain machine integers, filled in by ov_obj_slice_indices for a given length, in contrast to
    // the slice object, which is made from three arbitrary objects.
    ov_int_t start;
    ov_int_t stop;
    ov_int_t step;
} ov_bound_slice_t;
ov_obj_t ov_obj_new_slice(ov_obj_t start, ov_obj_t stop, ov_obj_t step);
void ov_obj_slice_indices(ov_obj_t self_in, ov_int_t length, ov_bound_slice_t *result);

// ---- functions, cells, bound methods, modules (E's py/objfun.cpp and friends) -----------------
ov_obj_t ov_obj_new_cell(ov_obj_t obj);
ov_obj_t ov_obj_new_bound_meth(ov_obj_t meth, ov_obj_t self);
ov_obj_t ov_obj_new_getitem_iter(ov_obj_t *args, ov_obj_iter_buf_t *iter_buf);
ov_obj_t ov_obj_new_module(qstr module_name);
qstr ov_obj_fun_get_name(ov_obj_t fun);
static inline ov_obj_dict_t *ov_obj_module_get_globals(ov_obj_t module) {
    // Casts without checking, so the caller must have established that the word is a module.
    return ((ov_obj_module_t *)module)->globals;
}

// ---- classes (instances of user classes) --------------------------------------------------
typedef struct _ov_obj_instance_t {
    ov_obj_base_t base;  // the class
    // Embedded in the instance and not a separate dict object, so its address is tied to the
    // instance.
    ov_map_t members;
    // Takes no room in sizeof(ov_obj_instance_t). An entry exists only for a class with a native
    // base, so establish that before reading subobj[0].
    ov_obj_t subobj[];   // the native base object, when the class has one
} ov_obj_instance_t;
ov_obj_t ov_obj_new_instance(const ov_obj_type_t *cls, const ov_obj_type_t **native_base);
bool ov_obj_is_subclass_fast(ov_obj_t object, ov_obj_t classinfo);
ov_obj_t ov_obj_cast_to_native_base(ov_obj_t self_in, ov_obj_t native_type);
bool ov_obj_instance_is_callable(ov_obj_t self_in);
ov_obj_t ov_obj_instance_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args);

#endif
