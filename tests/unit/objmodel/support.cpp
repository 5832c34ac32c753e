// Test support for the object model (see support.h). The stand-ins cover only what the core
// reaches in these tests: str and int printing, hashing and equality through the type slots,
// iteration over tuples, and finalisers found in a native type's locals dictionary.
#include "support.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

// Gives the object-model tests a small runtime: heap and state set-up, output capture, string
// objects, and simple versions of the operators and types the core calls. CoreTest prepares the
// state before each test and takes it down afterwards, while operators pass through the type slots
// defined near the end. A conservative collector can take stale stack words for live pointers, so
// scrub_stack overwrites 16 KiB of dead stack around set-up. Its volatile array keeps the writes
// from being dropped, and staying out of line gives it a frame of its own below the caller's, over
// those dead slots.
OV_NOINLINE void scrub_stack() {
    volatile char junk[16384];
    for (size_t i = 0; i < sizeof(junk); i++) {
        junk[i] = 0;
    }
}

// pthread_attr_getstack reports the lowest address and the size, so the top, where a
// downward-growing stack begins, is their sum. The attribute object has to be destroyed after use.
static void *stack_top_of_thread() {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    void *addr;
    size_t size;
    pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    return (char *)addr + size;
}

void CoreTest::SetUp() {
    // Earlier tests leave pointers into a heap at this same address in dead stack slots.
    scrub_stack();
    // Wiping comes before the other set-up steps, because the stack bounds, heap, string pools and
    // interrupt exception are recorded in state that this call would erase.
    memset(&ov_state_ctx, 0, sizeof(ov_state_ctx));
    ov_stack_set_top(stack_top_of_thread());
    ov_stack_set_limit(256 * 1024);
    heap_ = malloc(heap_bytes_);
    gc_init(heap_, (char *)heap_ + heap_bytes_);
    qstr_init();
    // This exception is embedded in the VM state and not allocated, so it must be initialised
    // again after each wipe.
    ov_obj_exception_initialize0(&OV_STATE_VM(ov_kbd_exception), &ov_type_KeyboardInterrupt);
    // Setting up left the pool's own addresses in dead stack slots too.
    scrub_stack();
}

void CoreTest::TearDown() {
    // Turns allocation failures off first, in case a test stopped before doing so itself. The heap
    // memory is freed last, once gc_deinit has finished with it.
    gc_fail_after(0);
    gc_deinit();
    free(heap_);
}

// Output arrives in pieces, each with its length, so they are appended in order and zero bytes
// inside a piece are kept.
static void capture_strn(void *data, const char *str, size_t len) {
    ((std::string *)data)->append(str, len);
}

// The printer holds the address of this object's own text, so a copied Capture would go on writing
// into the original.
Capture::Capture() : print{&text, capture_strn} {}

std::string print_to_string(ov_obj_t o, ov_print_kind_t kind) {
    Capture c;
    ov_obj_print_helper(&c.print, o, kind);
    return c.text;
}

// Builds a str on the collected heap, never an interned one, so tests can set it against an
// interned name with the same text. The hash comes from the function that hashes interned names;
// equal texts therefore hash alike, which a map needs to find one by the other.
ov_obj_t test_str(const char *text) {
    size_t len = strlen(text);
    ov_obj_str_t *s = (ov_obj_str_t *)ov_obj_malloc_helper(sizeof(ov_obj_str_t), &ov_type_str);
    char *data = (char *)m_malloc(len + 1);
    // The extra byte copies the terminator, though len doesn't count it.
    memcpy(data, text, len + 1);
    s->len = len;
    s->data = (const byte *)data;
    s->hash = qstr_compute_hash(s->data, len);
    return OV_OBJ_FROM_PTR(s);
}


// No stack scan happens between start and end, so an object held only by a local variable isn't
// kept alive by it.
void collect_roots_only() {
    gc_collect_start();
    gc_collect_end();
}

size_t heap_used_bytes() {
    gc_info_t info;
    gc_info(&info);
    return info.used;
}

// ---- Stand-ins for the console and the runtime ------------------------------------------------

void ov_hal_stdout_tx_strn_cooked(const char *str, size_t len) {
    fwrite(str, 1, len, stdout);
}

// Small ints are answered first, then the hash of interned strings, then the type's own slot. A
// slot returns OV_OBJ_NULL to decline, which leads on to the identity hash or to a TypeError.
static ov_obj_t dispatch_unary(ov_unary_op_t op, ov_obj_t arg) {
    if (ov_obj_is_small_int(arg)) {
        switch (op) {
            case OV_UNARY_OP_HASH:
                return arg;
            case OV_UNARY_OP_BOOL:
                return ov_obj_new_bool(arg != OV_OBJ_NEW_SMALL_INT(0));
            case OV_UNARY_OP_NEGATIVE:
                return OV_OBJ_NEW_SMALL_INT(-OV_OBJ_SMALL_INT_VALUE(arg));
            default:
                return OV_OBJ_NULL;
        }
    }
    // Has to come before the slot call: str_unary_op would read an interned word as a pointer to a
    // heap string.
    if (ov_obj_is_qstr(arg) && op == OV_UNARY_OP_HASH) {
        return OV_OBJ_NEW_SMALL_INT(qstr_hash(OV_OBJ_QSTR_VALUE(arg)));
    }
    const ov_obj_type_t *type = ov_obj_get_type(arg);
    if (OV_OBJ_TYPE_HAS_SLOT(type, unary_op)) {
        ov_obj_t r = OV_OBJ_TYPE_GET_SLOT(type, unary_op)(op, arg);
        if (r != OV_OBJ_NULL) {
            return r;
        }
    }
    if (op == OV_UNARY_OP_HASH && type != &ov_type_list) {  // lists are unhashable
        // The default hash is derived from the object word itself, so it follows identity.
        // Shifting by 2 drops the two lowest bits, which are the same for word-aligned pointers.
        return OV_OBJ_NEW_SMALL_INT((ov_uint_t)arg >> 2);
    }
    ov_raise_msg(&ov_type_TypeError, NULL);
}

ov_obj_t ov_unary_op(ov_unary_op_t op, ov_obj_t arg) {
    return dispatch_unary(op, arg);
}

// Just addition of two small ints and equality are supported; other operations raise TypeError.
// Equality is passed on to ov_obj_equal, so the core's own rules decide it.
ov_obj_t ov_binary_op(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs) {
    if (ov_obj_is_small_int(lhs) && ov_obj_is_small_int(rhs) && op == OV_BINARY_OP_ADD) {
        return OV_OBJ_NEW_SMALL_INT(OV_OBJ_SMALL_INT_VALUE(lhs) + OV_OBJ_SMALL_INT_VALUE(rhs));
    }
    if (op == OV_BINARY_OP_EQUAL) {
        return ov_obj_new_bool(ov_obj_equal(lhs, rhs));
    }
    ov_raise_msg(&ov_type_TypeError, NULL);
}

ov_obj_t ov_getiter(ov_obj_t obj, ov_obj_iter_buf_t *iter_buf) {
    const ov_obj_type_t *type = ov_obj_get_type(obj);
    // An iterator is its own iterator. It is recognised by type because ov_type_polymorph_iter is
    // defined without an iter slot for the call below.
    if (type == &ov_type_polymorph_iter) {
        return obj;
    }
    return ((ov_getiter_fun_t)OV_OBJ_TYPE_GET_SLOT(type, iter))(obj, iter_buf);
}

// The argument must be laid out as an ov_obj_polymorph_iter_t, since the function to call is read
// from the object itself.
ov_obj_t ov_iternext(ov_obj_t iter) {
    return ((ov_obj_polymorph_iter_t *)iter)->iternext(iter);
}

// Finalisers: a native type's `__del__` in its locals dictionary, called with the object.
void ov_load_method_maybe(ov_obj_t obj, qstr attr, ov_obj_t *dest) {
    const ov_obj_type_t *type = ov_obj_get_type(obj);
    // When there is no dictionary or no entry, dest is left untouched, so the caller must preset
    // it to be able to tell that nothing was found.
    if (!OV_OBJ_TYPE_HAS_SLOT(type, locals_dict)) {
        return;
    }
    ov_map_elem_t *e = ov_map_lookup(&OV_OBJ_TYPE_GET_SLOT(type, locals_dict)->map, OV_OBJ_NEW_QSTR(attr),
        OV_MAP_LOOKUP);
    if (e != NULL) {
        // The function goes first and the object second, ready for a call with the object as its
        // argument.
        dest[0] = e->value;
        dest[1] = obj;
    }
}

// Calls a one-argument builtin and stops any exception here. nlr_push gives 0 when the handler is
// set and a non-zero value when a raise jumps back to it; the exception is then printed and
// OV_OBJ_NULL returned.
ov_obj_t ov_call_function_1_protected(ov_obj_t fun, ov_obj_t arg) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_obj_t r = ((ov_obj_fun_builtin_fixed_t *)fun)->fun._1(arg);
        // The handler must be removed before returning, or a later raise would jump into a frame
        // that no longer exists.
        nlr_pop();
        return r;
    }
    ov_obj_print_exception(&ov_plat_print, OV_OBJ_FROM_PTR(nlr.ret_val));
    return OV_OBJ_NULL;
}

// ---- Stand-in types --------------------------------------------------------------------------

static void str_print(const ov_print_t *print, ov_obj_t o, ov_print_kind_t kind) {
    size_t len;
    const char *data;
    // A str value is either an interned word or a heap object, and the two keep text and length in
    // different places.
    if (ov_obj_is_qstr(o)) {
        data = (const char *)qstr_data(OV_OBJ_QSTR_VALUE(o), &len);
    } else {
        data = (const char *)((ov_obj_str_t *)o)->data;
        len = ((ov_obj_str_t *)o)->len;
    }
    // Repr adds single quotes without escaping the text, and the other kinds, JSON included, print
    // it bare.
    if (kind == PRINT_REPR) {
        ov_print_str(print, "'");
        ov_print_strn(print, data, len, 0, ' ', 0);
        ov_print_str(print, "'");
    } else {
        ov_print_strn(print, data, len, 0, ' ', 0);
    }
}

// The cast to a heap string happens for hashing alone, which dispatch_unary has already answered
// for interned words. For other operations o isn't touched.
static ov_obj_t str_unary_op(ov_unary_op_t op, ov_obj_t o) {
    if (op == OV_UNARY_OP_HASH) {
        return OV_OBJ_NEW_SMALL_INT(((ov_obj_str_t *)o)->hash);
    }
    return OV_OBJ_NULL;
}

static void int_print(const ov_print_t *print, ov_obj_t o, ov_print_kind_t kind) {
    (void)kind;
    ov_printf(print, "%d", (int)OV_OBJ_SMALL_INT_VALUE(o));
}

static void float_print(const ov_print_t *print, ov_obj_t o, ov_print_kind_t kind) {
    (void)kind;
    ov_printf(print, "%g", (double)ov_obj_float_get(o));
}

// The left operand must be a float word. The right one may be whatever ov_obj_get_float_maybe can
// convert, and if it can't, OV_OBJ_NULL declines the comparison. The C comparison makes NaN
// unequal to itself.
static ov_obj_t float_binary_op(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs) {
    ov_float_t a = ov_obj_float_get(lhs), b;
    if (op == OV_BINARY_OP_EQUAL && ov_obj_get_float_maybe(rhs, &b)) {
        return ov_obj_new_bool(a == b);
    }
    return OV_OBJ_NULL;
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_str, OV_QSTR_str, OV_TYPE_FLAG_PRINT_JSON, print, str_print, unary_op, str_unary_op);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_bytes, OV_QSTR_bytes, OV_TYPE_FLAG_NONE);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_int, OV_QSTR_int, OV_TYPE_FLAG_PRINT_JSON, print, int_print);
// The first flag stops identical words from counting as equal, which NaN needs. The second lets a
// float be compared with another type, so that 1 equals 1.0.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_float, OV_QSTR_float,
    OV_TYPE_FLAG_EQ_NOT_REFLEXIVE | OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE | OV_TYPE_FLAG_PRINT_JSON,
    print, float_print, binary_op, float_binary_op);
// With no print function and no unary slot, this type serves the tests as an object that prints as
// its bracketed type name and can't be hashed.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_list, OV_QSTR_list, OV_TYPE_FLAG_NONE);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_dict, OV_QSTR_dict, OV_TYPE_FLAG_NONE);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_slice, OV_QSTR_slice, OV_TYPE_FLAG_NONE);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_type, OV_QSTR_type, OV_TYPE_FLAG_NONE);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_staticmethod, OV_QSTR_staticmethod, OV_TYPE_FLAG_NONE);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_polymorph_iter, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_builtin_0, OV_QSTR_function, OV_TYPE_FLAG_BINDS_SELF | OV_TYPE_FLAG_BUILTIN_FUN);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_builtin_1, OV_QSTR_function, OV_TYPE_FLAG_BINDS_SELF | OV_TYPE_FLAG_BUILTIN_FUN);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_builtin_2, OV_QSTR_function, OV_TYPE_FLAG_BINDS_SELF | OV_TYPE_FLAG_BUILTIN_FUN);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_builtin_3, OV_QSTR_function, OV_TYPE_FLAG_BINDS_SELF | OV_TYPE_FLAG_BUILTIN_FUN);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_builtin_var, OV_QSTR_function, OV_TYPE_FLAG_BINDS_SELF | OV_TYPE_FLAG_BUILTIN_FUN);

// Small-int only stand-ins for the int helpers.
ov_obj_t ov_obj_new_int(ov_int_t value) {
    return OV_OBJ_NEW_SMALL_INT(value);
}
ov_obj_t ov_obj_new_int_from_uint(ov_uint_t value) {
    return OV_OBJ_NEW_SMALL_INT(value);
}
ov_int_t ov_obj_int_get_checked(ov_obj_t) {
    return 0;
}
ov_int_t ov_obj_int_get_truncated(ov_obj_t) {
    return 0;
}
ov_float_t ov_obj_int_as_float_impl(ov_obj_t) {
    return 0;
}
int ov_obj_int_sign(ov_obj_t) {
    return 0;
}
ov_obj_t ov_obj_new_str(const char *data, size_t) {
    return test_str(data);
}
qstr ov_obj_str_get_qstr(ov_obj_t o) {
    // An interned word gives its id directly. A heap string is interned here, which may allocate
    // and raises for texts over 255 bytes.
    return ov_obj_is_qstr(o) ? OV_OBJ_QSTR_VALUE(o) : qstr_from_strn((const char *)((ov_obj_str_t *)o)->data, ((ov_obj_str_t *)o)->len);
}
ov_obj_t ov_obj_instance_call(ov_obj_t, size_t, size_t, const ov_obj_t *) {
    return ov_const_none;
}
bool ov_obj_instance_is_callable(ov_obj_t) {
    return false;
}
int ov_format_float(float f, char *buf, size_t buf_size, char, int, char) {
    // Format letter, precision and sign arguments are ignored; %g prints up to six significant
    // digits. The return value is the full length, even when the buffer was too small to hold it.
    return snprintf(buf, buf_size, "%g", (double)f);
}
bool ov_seq_get_fast_slice_indexes(size_t, ov_obj_t, ov_bound_slice_t *) {
    return false;
}
bool ov_seq_cmp_objs(ov_binary_op_t, const ov_obj_t *, size_t, const ov_obj_t *, size_t) {
    return false;
}
ov_obj_t ov_seq_index_obj(const ov_obj_t *, size_t, size_t, const ov_obj_t *) {
    return OV_OBJ_NULL;
}
ov_obj_t ov_seq_count_obj(const ov_obj_t *, size_t, ov_obj_t) {
    return OV_OBJ_NULL;
}
size_t ov_seq_multiply_len(size_t item_sz, size_t len, ov_int_t times) {
    // The result is in bytes and not in items: 3 items of 4 bytes repeated twice give 24.
    return item_sz * len * (size_t)times;
}
void ov_seq_multiply(const void *, size_t, size_t, size_t, void *) {
}
