// Generic helpers over object words: type-of, printing, truth, equality, length,
// subscription, index normalisation, numeric conversion, item arrays, buffers and identity.
#include "py/obj.h"

#include "py/objexcept.h"
#include "py/ovprint.h"
#include "py/ovstate.h"
#include "py/stackctrl.h"

// Interned strings and immediates: indexed by bits 3 and 4 of the word.
static const ov_obj_type_t *const immediate_types[4] = {
    &ov_type_str, &ov_type_NoneType, &ov_type_str, &ov_type_bool,
};

// The tests run from the narrowest tag to the widest, and a float is whatever no earlier test
// claimed, so the order matters. The word must be a real object: a zero word has clear low bits
// too and would be dereferenced as a pointer.
const ov_obj_type_t *ov_obj_get_type(ov_obj_t o) {
    if (ov_obj_is_small_int(o)) {
        return &ov_type_int;
    }
    if ((o & 3) == 0) {
        return ((const ov_obj_base_t *)o)->type;
    }
    // An immediate needs low bits 110 and the top nine bits clear; with any of those nine bits set
    // the word falls through to float. For example 0x1e has 3 in bits 3 and 4 and gives bool,
    // while 0x0e has 1 there and gives NoneType.
    if ((o & 0xff800007) == 0x6) {
        return immediate_types[(o >> 3) & 3];
    }
    return &ov_type_float;
}

const char *ov_obj_get_type_str(ov_obj_t o) {
    return qstr_str(ov_obj_get_type_qstr(o));
}

// ---- Printing ---------------------------------------------------------------------------------

// Pending work runs between printed values (weak: the supervisor supplies it).
void background_callback_run_all(void) __attribute__((weak));

// Sinks are told apart by their output function alone, so any printer that shares the function of
// the platform or stdout printer counts as the console, whatever its data pointer holds.
static bool is_console_sink(const ov_print_t *print) {
    return print->print_strn == ov_plat_print.print_strn || print->print_strn == ov_sys_stdout_print.print_strn;
}

// Type print slots can come back here for nested values, which is why the native stack is checked
// first, before any other work. The interrupt test follows the background call, so an interrupt
// that becomes pending during that call already suppresses this value.
void ov_obj_print_helper(const ov_print_t *print, ov_obj_t o, ov_print_kind_t kind) {
    ov_cstack_check();
    if (background_callback_run_all != NULL) {
        background_callback_run_all();
    }
    // A pending keyboard interrupt stops console output at once; text built in a buffer
    // (str(), repr(), formatting) stays whole and the interrupt is raised afterwards.
    if (OV_STATE_THREAD(ov_pending_exception) == OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_kbd_exception))
        && is_console_sink(print)) {
        // Nothing is raised here: the caller sees a normal return with nothing written, and the
        // exception stays pending.
        return;
    }
    const ov_obj_type_t *type = ov_obj_get_type(o);
    // PRINT_EXC_SUBCLASS is a modifier bit on top of the kind, so it is masked off before the
    // comparison. A type without the JSON flag is refused here, before its print slot could write
    // text that is not JSON.
    if ((kind & ~PRINT_EXC_SUBCLASS) == PRINT_JSON && !(type->flags & OV_TYPE_FLAG_PRINT_JSON)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("can't convert %q to %q"), (qstr)type->name, (qstr)OV_QSTR_json);
    }
    if (OV_OBJ_TYPE_HAS_SLOT(type, print)) {
        OV_OBJ_TYPE_GET_SLOT(type, print)(print, o, kind);
    } else {
        ov_printf(print, "<%q>", (qstr)type->name);
    }
}

void ov_obj_print(ov_obj_t o, ov_print_kind_t kind) {
    ov_obj_print_helper(&ov_sys_stdout_print, o, kind);
}

// ---- Truth, callability, equality --------------------------------------------------------------

bool ov_obj_is_true(ov_obj_t arg) {
    // The constants and small ints are settled without a type lookup; other values go to the
    // type's own truth test, then to their length.
    if (arg == ov_const_false || arg == ov_const_none) {
        return false;
    } else if (arg == ov_const_true) {
        return true;
    } else if (ov_obj_is_small_int(arg)) {
        return OV_OBJ_SMALL_INT_VALUE(arg) != 0;
    }
    const ov_obj_type_t *type = ov_obj_get_type(arg);
    if (OV_OBJ_TYPE_HAS_SLOT(type, unary_op)) {
        ov_obj_t result = OV_OBJ_TYPE_GET_SLOT(type, unary_op)(OV_UNARY_OP_BOOL, arg);
        if (result != OV_OBJ_NULL) {
            // Only the True constant counts as true; any other non-null answer from the slot means
            // false.
            return result == ov_const_true;
        }
    }
    // An object without a length yields OV_OBJ_NULL, which differs from small int 0, so a value
    // with neither a truth test nor a length is true.
    ov_obj_t len = ov_obj_len_maybe(arg);
    return len != OV_OBJ_NEW_SMALL_INT(0);
}

bool ov_obj_is_callable(ov_obj_t o_in) {
    const ov_obj_type_t *type = ov_obj_get_type(o_in);
    if (!OV_OBJ_TYPE_HAS_SLOT(type, call)) {
        return false;
    }
    // Instances share one call slot whether or not their class can be called, so finding that slot
    // proves nothing and the instance itself has to be asked.
    if (OV_OBJ_TYPE_GET_SLOT(type, call) == ov_obj_instance_call) {
        return ov_obj_instance_is_callable(o_in);
    }
    return true;
}

// Text of a string word (interned or an exact `str` object).
static const byte *str_data(ov_obj_t s, size_t *len, size_t *hash) {
    if (ov_obj_is_qstr(s)) {
        *hash = qstr_hash(OV_OBJ_QSTR_VALUE(s));
        return qstr_data(OV_OBJ_QSTR_VALUE(s), len);
    }
    // Any word that is not interned is read as a string object without a check, so callers must
    // have established that it is a string.
    const ov_obj_str_t *o = (const ov_obj_str_t *)s;
    *len = o->len;
    *hash = o->hash;
    return o->data;
}

static bool strings_equal(ov_obj_t a, ov_obj_t b) {
    if (ov_obj_is_qstr(a) && ov_obj_is_qstr(b)) {
        return a == b;  // interned texts are unique
    }
    size_t la, lb, ha, hb;
    const byte *da = str_data(a, &la, &ha);
    const byte *db = str_data(b, &lb, &hb);
    // A hash of 0 means not known and rules nothing out. Two known hashes that differ prove the
    // texts differ; equal hashes prove nothing, so the bytes are still compared.
    if (la != lb || (ha != 0 && hb != 0 && ha != hb)) {
        return false;
    }
    return memcmp(da, db, la) == 0;
}

// Asks type T about (self, other); OV_OBJ_NULL when it gives no answer.
static ov_obj_t consult_type(const ov_obj_type_t *type, ov_binary_op_t op, ov_obj_t self, ov_obj_t other,
    ov_obj_t equal_answer, ov_obj_t unequal_answer) {
    if (!OV_OBJ_TYPE_HAS_SLOT(type, binary_op)) {
        return OV_OBJ_NULL;
    }
    // Without this flag a type is asked only about operands of exactly its own type, so its slot
    // may cast the other operand without checking it.
    if (!(type->flags & OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE) && ov_obj_get_type(other) != type) {
        return OV_OBJ_NULL;
    }
    ov_binary_op_fun_t fun = OV_OBJ_TYPE_GET_SLOT(type, binary_op);
    // Only types with this flag are asked about != directly. If they give no answer, the question
    // is put again as == and the result inverted below.
    if (op == OV_BINARY_OP_NOT_EQUAL && (type->flags & OV_TYPE_FLAG_EQ_HAS_NEQ_TEST)) {
        ov_obj_t r = fun(OV_BINARY_OP_NOT_EQUAL, self, other);
        if (r != OV_OBJ_NULL) {
            return r;
        }
    }
    ov_obj_t r = fun(OV_BINARY_OP_EQUAL, self, other);
    // For == the type's answer goes back as it is, so it need not be a bool object.
    if (r == OV_OBJ_NULL || op == OV_BINARY_OP_EQUAL) {
        return r;
    }
    // Reached only for !=, where the caller has already swapped the two answers: a true == result
    // selects equal_answer, which is then False.
    return ov_obj_is_true(r) ? equal_answer : unequal_answer;
}

// The operator must be one of the two equality operators, since anything but == is handled as !=.
// Identity is tried first, then string and small int pairs, then the operand types in turn, and
// identity again as the last resort.
ov_obj_t ov_obj_equal_not_equal(ov_binary_op_t op, ov_obj_t o1, ov_obj_t o2) {
    ov_obj_t equal_answer = op == OV_BINARY_OP_EQUAL ? ov_const_true : ov_const_false;
    ov_obj_t unequal_answer = op == OV_BINARY_OP_EQUAL ? ov_const_false : ov_const_true;
    if (o1 == o2) {
        // Identity settles the matter unless the type declares that a value may differ from
        // itself; such a type goes on to be asked.
        if (ov_obj_is_small_int(o1) || !(ov_obj_get_type(o1)->flags & OV_TYPE_FLAG_EQ_NOT_REFLEXIVE)) {
            return equal_answer;
        }
    }
    ov_obj_t r = OV_OBJ_NULL;
    if (ov_obj_is_str(o1)) {
        if (ov_obj_is_str(o2)) {
            return strings_equal(o1, o2) ? equal_answer : unequal_answer;
        }
        // The other operand's type is asked with the sides exchanged, which is sound because
        // equality is symmetric. The string type is not consulted in this branch.
        r = consult_type(ov_obj_get_type(o2), op, o2, o1, equal_answer, unequal_answer);
    } else if (ov_obj_is_small_int(o1)) {
        if (ov_obj_is_small_int(o2)) {
            // Equal small ints have the same word and were answered by the identity test above, so
            // two that get here must differ.
            return unequal_answer;
        }
        r = consult_type(ov_obj_get_type(o2), op, o2, o1, equal_answer, unequal_answer);
    } else {
        r = consult_type(ov_obj_get_type(o1), op, o1, o2, equal_answer, unequal_answer);
        if (r == OV_OBJ_NULL) {
            r = consult_type(ov_obj_get_type(o2), op, o2, o1, equal_answer, unequal_answer);
        }
    }
    if (r != OV_OBJ_NULL) {
        return r;
    }
    // No type gave an answer. The words can still be the same here if the type is flagged as not
    // reflexive but declined to answer.
    return o1 == o2 ? equal_answer : unequal_answer;
}

bool ov_obj_equal(ov_obj_t o1, ov_obj_t o2) {
    // A type may answer == with an arbitrary object, and only the True constant counts here: an
    // answer of small int 1 makes this return false.
    return ov_obj_equal_not_equal(OV_BINARY_OP_EQUAL, o1, o2) == ov_const_true;
}

// ---- Numbers -------------------------------------------------------------------------------------

static ov_obj_t ask_unary(ov_obj_t o, ov_unary_op_t op) {
    const ov_obj_type_t *type = ov_obj_get_type(o);
    if (!OV_OBJ_TYPE_HAS_SLOT(type, unary_op)) {
        return OV_OBJ_NULL;
    }
    return OV_OBJ_TYPE_GET_SLOT(type, unary_op)(op, o);
}

// The first round tries the argument itself; failing that, its type is asked for an integer and
// the second round examines the reply. The reply is not converted again, so a reply that is
// neither int nor bool gives false. The value is written only on the paths that return true.
bool ov_obj_get_int_maybe(ov_obj_t arg, ov_int_t *value) {
    for (int round = 0; round < 2; round++) {
        if (arg == ov_const_false) {
            *value = 0;
            return true;
        } else if (arg == ov_const_true) {
            *value = 1;
            return true;
        } else if (ov_obj_is_small_int(arg)) {
            *value = OV_OBJ_SMALL_INT_VALUE(arg);
            return true;
        } else if (ov_obj_is_type(arg, &ov_type_int)) {
            *value = ov_obj_int_get_checked(arg);
            return true;
        }
        if (round == 0) {
            arg = ask_unary(arg, OV_UNARY_OP_INT_MAYBE);
            if (arg == OV_OBJ_NULL) {
                return false;
            }
        }
    }
    return false;
}

ov_int_t ov_obj_get_int(ov_obj_t arg) {
    ov_int_t val;
    if (!ov_obj_get_int_maybe(arg, &val)) {
        ov_raise_TypeError_int_conversion(arg);
    }
    return val;
}

// Only int objects take the truncating path. Everything else, bools included, goes through
// ov_obj_get_int and raises TypeError if it cannot be converted.
ov_int_t ov_obj_get_int_truncated(ov_obj_t arg) {
    if (ov_obj_is_type(arg, &ov_type_int)) {
        return ov_obj_int_get_truncated(arg);
    }
    return ov_obj_get_int(arg);
}

bool ov_obj_get_float_maybe(ov_obj_t arg, ov_float_t *value) {
    for (int round = 0; round < 2; round++) {
        if (arg == ov_const_false) {
            *value = 0;
            return true;
        } else if (arg == ov_const_true) {
            *value = 1;
            return true;
        } else if (ov_obj_is_small_int(arg)) {
            *value = (ov_float_t)OV_OBJ_SMALL_INT_VALUE(arg);
            return true;
        } else if (ov_obj_is_float(arg)) {
            *value = ov_obj_float_get(arg);
            return true;
        } else if (ov_obj_is_type(arg, &ov_type_int)) {
            *value = ov_obj_int_as_float_impl(arg);
            return true;
        }
        if (round == 0) {
            arg = ask_unary(arg, OV_UNARY_OP_FLOAT_MAYBE);
            // The reply must be an actual float. Unlike a plain argument, where small int 3 is
            // accepted as 3.0, a conversion that replies with small int 3 is rejected.
            if (arg == OV_OBJ_NULL || !ov_obj_is_float(arg)) {
                return false;
            }
        }
    }
    return false;
}

ov_float_t ov_obj_get_float(ov_obj_t arg) {
    ov_float_t val;
    if (!ov_obj_get_float_maybe(arg, &val)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("can't convert %s to float"), ov_obj_get_type_str(arg));
    }
    return val;
}

// The complex type lives in its own module; weak so that this links without it.
extern const ov_obj_type_t ov_type_complex __attribute__((weak));
void ov_obj_complex_get(ov_obj_t self_in, ov_float_t *real, ov_float_t *imag) __attribute__((weak));

// Anything that converts to float is accepted first and gets a zero imaginary part, so 2.5 becomes
// 2.5 and 0. The complex type is considered only after that fails.
bool ov_obj_get_complex_maybe(ov_obj_t arg, ov_float_t *real, ov_float_t *imag) {
    if (ov_obj_get_float_maybe(arg, real)) {
        *imag = 0;
        return true;
    }
    // Weak symbols that were not linked have a null address, so both must be tested before either
    // is used.
    if (&ov_type_complex == NULL || ov_obj_complex_get == NULL) {
        return false;
    }
    if (!ov_obj_is_type(arg, &ov_type_complex)) {
        arg = ask_unary(arg, OV_UNARY_OP_COMPLEX_MAYBE);
        if (!ov_obj_is_type(arg, &ov_type_complex)) {
            return false;
        }
    }
    ov_obj_complex_get(arg, real, imag);
    return true;
}

void ov_obj_get_complex(ov_obj_t arg, ov_float_t *real, ov_float_t *imag) {
    if (!ov_obj_get_complex_maybe(arg, real, imag)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("can't convert %s to complex"), ov_obj_get_type_str(arg));
    }
}

// ---- Sequences -----------------------------------------------------------------------------------

static bool is_tuple_like(ov_obj_t o) {
    if (!ov_obj_is_obj(o) || o == OV_OBJ_NULL) {
        return false;
    }
    // Reading the type is valid only for a non-null object pointer, which the test above has
    // established.
    const ov_obj_type_t *type = ((const ov_obj_base_t *)o)->type;
    // Tuples are recognised by their iterator function, not by their type pointer, so other types
    // that reuse it are accepted too. Such types must keep the ov_obj_tuple_t layout, because
    // ov_obj_get_array casts to it. The flag is tested first because it tells whether the iter
    // slot holds a plain getiter function.
    return (type->flags & OV_TYPE_FLAG_ITER_MASK) == OV_TYPE_FLAG_ITER_IS_GETITER
           && OV_OBJ_TYPE_GET_SLOT_OR_NULL(type, iter) == (const void *)ov_obj_tuple_getiter;
}

// The items pointer refers to the object's own storage, not to a copy: writes through it change
// the object, and it must not be used once the object has replaced that storage.
void ov_obj_get_array(ov_obj_t o, size_t *len, ov_obj_t **items) {
    if (is_tuple_like(o)) {
        ov_obj_tuple_t *t = (ov_obj_tuple_t *)o;
        *len = t->len;
        *items = t->items;
    } else if (ov_obj_is_type(o, &ov_type_list)) {
        ov_obj_list_t *l = (ov_obj_list_t *)o;
        *len = l->len;
        *items = l->items;
    } else {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("object '%s' isn't a tuple or list"), ov_obj_get_type_str(o));
    }
}

void ov_obj_get_array_fixed_n(ov_obj_t o, size_t len, ov_obj_t **items) {
    size_t seq_len;
    ov_obj_get_array(o, &seq_len, items);
    if (seq_len != len) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("requested length %d but object has length %d"), (int)len,
            (int)seq_len);
    }
}

// Turns a Python index into an offset. With len 5, -2 becomes 3 in both modes. As a slice bound 9
// is clamped to 5 and -7 to 0, while as an item index both raise IndexError. A slice bound may
// equal len; an item index may not.
size_t ov_get_index(const ov_obj_type_t *type, size_t len, ov_obj_t index, bool is_slice) {
    ov_int_t i;
    if (ov_obj_is_small_int(index)) {
        i = OV_OBJ_SMALL_INT_VALUE(index);
    } else if (!ov_obj_get_int_maybe(index, &i)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q indices must be integers, not %s"), (qstr)type->name,
            ov_obj_get_type_str(index));
    }
    // The length is added only once, so an index below -len stays negative and is caught by the
    // range handling that follows.
    if (i < 0) {
        i += (ov_int_t)len;
    }
    if (is_slice) {
        if (i < 0) {
            i = 0;
        } else if ((size_t)i > len) {
            i = (ov_int_t)len;
        }
    } else if (i < 0 || (size_t)i >= len) {
        ov_raise_msg_varg(&ov_type_IndexError, OV_ERROR_TEXT("%q out of range"), (qstr)OV_QSTR_index);
    }
    return (size_t)i;
}

// Returns OV_OBJ_NULL when the type gives no length, leaving the caller to decide: ov_obj_is_true
// takes that as true, ov_obj_len raises.
ov_obj_t ov_obj_len_maybe(ov_obj_t o_in) {
    if (ov_obj_is_type(o_in, &ov_type_bytes)) {
        return OV_OBJ_NEW_SMALL_INT(((const ov_obj_str_t *)o_in)->len);
    }
    return ask_unary(o_in, OV_UNARY_OP_LEN);
}

ov_obj_t ov_obj_len(ov_obj_t o_in) {
    ov_obj_t len = ov_obj_len_maybe(o_in);
    if (len == OV_OBJ_NULL) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("object of type '%s' has no len()"), ov_obj_get_type_str(o_in));
    }
    return len;
}

// One entry point serves three operations, chosen by value: OV_OBJ_NULL deletes, OV_OBJ_SENTINEL
// loads, and anything else is stored. A slot that returns OV_OBJ_NULL has declined the operation,
// and the same test on value then picks the error message.
ov_obj_t ov_obj_subscr(ov_obj_t base, ov_obj_t index, ov_obj_t value) {
    const ov_obj_type_t *type = ov_obj_get_type(base);
    if (OV_OBJ_TYPE_HAS_SLOT(type, subscr)) {
        ov_obj_t ret = OV_OBJ_TYPE_GET_SLOT(type, subscr)(base, index, value);
        if (ret != OV_OBJ_NULL) {
            return ret;
        }
    }
    if (value == OV_OBJ_NULL) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("'%s' object doesn't support item deletion"), ov_obj_get_type_str(base));
    } else if (value == OV_OBJ_SENTINEL) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("'%s' object isn't subscriptable"), ov_obj_get_type_str(base));
    } else {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("'%s' object doesn't support item assignment"),
            ov_obj_get_type_str(base));
    }
}

ov_obj_t ov_identity(ov_obj_t self) {
    return self;
}

// ---- Identity and buffers ------------------------------------------------------------------------

ov_obj_t ov_obj_id(ov_obj_t o_in) {
    // The identity is the object word itself: the address for a heap object, the encoded bits for
    // an immediate.
    ov_int_t id = (ov_int_t)o_in;
    if (!ov_obj_is_obj(o_in)) {
        return ov_obj_new_int(id);
    } else if (id >= 0) {
        return OV_SMALL_INT_FITS(id) ? OV_OBJ_NEW_SMALL_INT(id) : ov_obj_new_int(id);
    } else {
        // An address with the top bit set would read as negative, so it is converted as unsigned.
        // With 32-bit words, 0xc0000010 gives 3221225488.
        return ov_obj_new_int_from_uint((ov_uint_t)id);
    }
}

bool ov_get_buffer(ov_obj_t obj, ov_buffer_info_t *bufinfo, ov_uint_t flags) {
    const ov_obj_type_t *type = ov_obj_get_type(obj);
    if (OV_OBJ_TYPE_HAS_SLOT(type, buffer)) {
        // The slot reports success with 0. It is passed only the access bits, since raising on
        // failure is handled here.
        if (OV_OBJ_TYPE_GET_SLOT(type, buffer)(obj, bufinfo, flags & OV_BUFFER_RW) == 0) {
            return true;
        }
    }
    if (flags & OV_BUFFER_RAISE_IF_UNSUPPORTED) {
        ov_raise_TypeError(OV_ERROR_TEXT("object with buffer protocol required"));
    }
    return false;
}

// The result can be ignored because the added flag turns every unsupported case into a TypeError.
void ov_get_buffer_raise(ov_obj_t obj, ov_buffer_info_t *bufinfo, ov_uint_t flags) {
    ov_get_buffer(obj, bufinfo, flags | OV_BUFFER_RAISE_IF_UNSUPPORTED);
}

// ---- Protocols -----------------------------------------------------------------------------------

const void *ov_proto_get(uint16_t name, ov_obj_t obj) {
    const ov_obj_type_t *type = ov_obj_get_type(obj);
    if (!OV_OBJ_TYPE_HAS_SLOT(type, protocol)) {
        return NULL;
    }
    const void *proto = OV_OBJ_TYPE_GET_SLOT(type, protocol);
    // The type has a single protocol slot, so the name stored in the table tells which protocol it
    // implements. Every protocol table must therefore begin with ov_protocol_base_t.
    if (proto == NULL || ((const ov_protocol_base_t *)proto)->name != name) {
        return NULL;
    }
    return proto;
}

const void *ov_proto_get_or_throw(uint16_t name, ov_obj_t obj) {
    const void *proto = ov_proto_get(name, obj);
    if (proto == NULL) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("'%q' object does not support '%q'"), (qstr)ov_obj_get_type_qstr(obj),
            (qstr)name);
    }
    return proto;
}

// ---- Generic sequence iterator -------------------------------------------------------------------

typedef struct _ov_obj_generic_it_t {
    // Must stay the first member: the iterator is handed out as an object word and its type is
    // read from the start.
    ov_obj_polymorph_iter_t base;
    ov_obj_t obj;
    // Index of the next item to fetch.
    size_t cur;
} ov_obj_generic_it_t;
static_assert(sizeof(ov_obj_generic_it_t) <= sizeof(ov_obj_iter_buf_t), "fits the caller's iteration buffer");

// The length is asked for again at every step, so a sequence that grows or shrinks during the loop
// is followed. With three items, cur runs 0, 1, 2 and the fourth call stops. Both slots are called
// without a check, so the type must provide subscr and a unary_op that answers the length query
// with a small int.
static ov_obj_t generic_subscript_it_iternext(ov_obj_t self_in) {
    ov_obj_generic_it_t *self = (ov_obj_generic_it_t *)self_in;
    const ov_obj_type_t *type = ov_obj_get_type(self->obj);
    ov_obj_t len = OV_OBJ_TYPE_GET_SLOT(type, unary_op)(OV_UNARY_OP_LEN, self->obj);
    if ((ov_int_t)self->cur >= OV_OBJ_SMALL_INT_VALUE(len)) {
        return OV_OBJ_STOP_ITERATION;
    }
    ov_obj_t item = OV_OBJ_TYPE_GET_SLOT(type, subscr)(self->obj, OV_OBJ_NEW_SMALL_INT(self->cur), OV_OBJ_SENTINEL);
    // Advanced only after the fetch, so if the subscript raises, the position has not moved.
    self->cur += 1;
    return item;
}

// With a caller's buffer the iterator is built in place, avoids an allocation and is valid only as
// long as that buffer. A null buffer makes it a heap object instead.
ov_obj_t ov_obj_generic_subscript_getiter(ov_obj_t obj, ov_obj_iter_buf_t *iter_buf) {
    ov_obj_generic_it_t *o = (ov_obj_generic_it_t *)iter_buf;
    if (o == NULL) {
        o = (ov_obj_generic_it_t *)m_new_obj(ov_obj_iter_buf_t);
    }
    o->base.base.type = &ov_type_polymorph_iter;
    o->base.iternext = generic_subscript_it_iternext;
    o->obj = obj;
    o->cur = 0;
    return OV_OBJ_FROM_PTR(o);
}
