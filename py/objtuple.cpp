// tuple: an immutable item array stored inline; the empty tuple is one shared constant.
#include "py/obj.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objslice.h"
#include "py/ovprint.h"
#include "py/runtime.h"

const ov_obj_tuple_t ov_const_empty_tuple_obj = {{&ov_type_tuple}, 0};

// With items null the slots are left for the caller to fill before the tuple is used. With n 0 the
// result is the shared constant, so a caller that fills slots must then write none.
ov_obj_t ov_obj_new_tuple(size_t n, const ov_obj_t *items) {
    if (n == 0) {
        return ov_const_empty_tuple;
    }
    ov_obj_tuple_t *o = ov_obj_malloc_var(ov_obj_tuple_t, items, ov_obj_t, n, &ov_type_tuple);
    o->len = n;
    if (items != NULL) {
        memcpy(o->items, items, n * sizeof(ov_obj_t));
    }
    return OV_OBJ_FROM_PTR(o);
}

void ov_obj_tuple_get(ov_obj_t self_in, size_t *len, ov_obj_t **items) {
    // Gives a pointer into the tuple, not a copy, and casts without a check: an instance of a
    // tuple subclass has to be resolved to its native tuple first.
    ov_obj_tuple_t *self = (ov_obj_tuple_t *)self_in;
    *len = self->len;
    *items = &self->items[0];
}

void ov_obj_tuple_del(ov_obj_t self_in) {
    // The shared empty tuple is a static constant, not a heap block, so it must not reach m_free.
    if (self_in != ov_const_empty_tuple) {
        m_free((void *)self_in);
    }
}

// Tuples and native tuple types (named tuples) share the tuple's get-iterator.
static bool is_tuple_like(ov_obj_t o) {
    // Values that are not object pointers, such as small integers, have no header, so this test
    // must come before the type is read.
    if (!ov_obj_is_obj(o) || o == OV_OBJ_NULL) {
        return false;
    }
    // The iter slot is the mark of a tuple-like type: giving a type ov_obj_tuple_getiter makes the
    // functions here read its objects as ov_obj_tuple_t, so its layout must begin like one.
    return OV_OBJ_TYPE_GET_SLOT_OR_NULL(((ov_obj_base_t *)o)->type, iter) == (const void *)ov_obj_tuple_getiter;
}

// The class machinery finds the native base object of a user-class instance (weak: the
// object model's own tests link tuples without classes).
ov_obj_t ov_obj_cast_to_native_base(ov_obj_t self_in, ov_obj_t native_type) __attribute__((weak));

// The tuple record behind an operand: a tuple-like object itself, or the native tuple of an
// instance of a tuple subclass; null for anything else.
static ov_obj_tuple_t *tuple_operand(ov_obj_t o) {
    if (is_tuple_like(o)) {
        return (ov_obj_tuple_t *)o;
    }
    // The weak function's address is null in a program without the class machinery, so it is
    // tested before the call.
    if (!ov_obj_is_obj(o) || o == OV_OBJ_NULL || ov_obj_cast_to_native_base == NULL) {
        return NULL;
    }
    ov_obj_t native = ov_obj_cast_to_native_base(o, OV_OBJ_FROM_PTR(&ov_type_tuple));
    // The sub-object is tested too: until the instance's native base is initialised it is a
    // placeholder function, which must not be read as a tuple.
    return native != OV_OBJ_NULL && is_tuple_like(native) ? (ov_obj_tuple_t *)native : NULL;
}

void ov_obj_tuple_print(const ov_print_t *print, ov_obj_t o_in, ov_print_kind_t kind) {
    ov_obj_tuple_t *o = tuple_operand(o_in);
    if (o == NULL) {
        return;
    }
    bool json = kind == PRINT_JSON;
    ov_print_str(print, json ? "[" : "(");
    for (size_t i = 0; i < o->len; i++) {
        if (i > 0) {
            ov_print_str(print, ov_print_item_separator(print, json ? PRINT_JSON : PRINT_REPR));
        }
        // Items print as repr even when the tuple prints as str, so ("a",) keeps its quotes; JSON
        // output passes its own kind down.
        ov_obj_print_helper(print, o->items[i], json ? PRINT_JSON : PRINT_REPR);
    }
    if (json) {
        ov_print_str(print, "]");
    } else {
        ov_print_str(print, o->len == 1 ? ",)" : ")");
    }
}

ov_obj_t ov_obj_tuple_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type_in;
    if (n_kw != 0) {
        ov_raise_TypeError(OV_ERROR_TEXT("function doesn't take keyword arguments"));
    }
    if (n_args > 1) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("function expected at most %d arguments, got %d"), 1, (int)n_args);
    }
    if (n_args == 0) {
        return ov_const_empty_tuple;
    }
    // A plain tuple is immutable and can be returned itself. A subclass instance fails this exact
    // type test and is copied through iteration.
    if (ov_obj_is_type(args[0], &ov_type_tuple)) {
        return args[0];
    }
    // Collect into a buffer that starts at 4 slots and doubles.
    size_t alloc = 4;
    size_t len = 0;
    ov_obj_t *items = m_new(ov_obj_t, alloc);
    ov_obj_t iterable = ov_getiter(args[0], NULL);
    ov_obj_t item;
    while ((item = ov_iternext(iterable)) != OV_OBJ_STOP_ITERATION) {
        // The fifth item grows the buffer from 4 to 8 slots. alloc changes only after m_renew,
        // which needs the old size.
        if (len >= alloc) {
            items = m_renew(ov_obj_t, items, alloc, alloc * 2);
            alloc *= 2;
        }
        items[len++] = item;
    }
    ov_obj_t tuple = ov_obj_new_tuple(len, items);
    m_del(ov_obj_t, items, alloc);
    return tuple;
}

ov_int_t ov_obj_tuple_hash(ov_obj_t self_in) {
    ov_obj_tuple_t *self = (ov_obj_tuple_t *)self_in;
    // The seed is the same for every tuple: the identity word of the empty tuple.
    ov_int_t hash = (ov_int_t)(uintptr_t)&ov_const_empty_tuple_obj;
    // A plain sum ignores order, so (1, 2) and (2, 1) hash alike; equality then tells them apart.
    for (size_t i = 0; i < self->len; i++) {
        hash += OV_OBJ_SMALL_INT_VALUE(ov_unary_op(OV_UNARY_OP_HASH, self->items[i]));
    }
    return hash;
}

ov_obj_t ov_obj_tuple_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    ov_obj_tuple_t *self = tuple_operand(self_in);
    if (self == NULL) {
        return OV_OBJ_NULL;
    }
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(self->len != 0);
        case OV_UNARY_OP_HASH:
            return OV_OBJ_NEW_SMALL_INT(ov_obj_tuple_hash(OV_OBJ_FROM_PTR(self)));
        case OV_UNARY_OP_LEN:
            return OV_OBJ_NEW_SMALL_INT(self->len);
        default:
            return OV_OBJ_NULL;
    }
}

ov_obj_t ov_obj_tuple_binary_op(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs) {
    ov_obj_tuple_t *o = tuple_operand(lhs);
    if (o == NULL) {
        return OV_OBJ_NULL;
    }
    switch (op) {
        case OV_BINARY_OP_ADD:
        case OV_BINARY_OP_INPLACE_ADD: {
            ov_obj_tuple_t *p = tuple_operand(rhs);
            if (p == NULL) {
                return OV_OBJ_NULL;
            }
            size_t n = o->len + p->len;
            // For += too, a new tuple is built and the operands stay unchanged. Two empty operands
            // give the shared constant, and both copies then write nothing.
            ov_obj_tuple_t *s = (ov_obj_tuple_t *)ov_obj_new_tuple(n, NULL);
            memcpy(s->items, o->items, o->len * sizeof(ov_obj_t));
            memcpy(s->items + o->len, p->items, p->len * sizeof(ov_obj_t));
            return OV_OBJ_FROM_PTR(s);
        }
        case OV_BINARY_OP_MULTIPLY:
        case OV_BINARY_OP_INPLACE_MULTIPLY: {
            ov_int_t n;
            if (!ov_obj_get_int_maybe(rhs, &n)) {
                return OV_OBJ_NULL;
            }
            // Handles zero and negative counts before n is cast to size_t, where -1 would become
            // huge.
            if (n <= 0 || o->len == 0) {
                return ov_const_empty_tuple;
            }
            size_t bytes = ov_seq_multiply_len(sizeof(ov_obj_t), o->len, n);
            // The multiplied length is in bytes and is divided back into slots: (a, b) * 3 repeats
            // 2 items 3 times, so 6 slots.
            ov_obj_tuple_t *s = (ov_obj_tuple_t *)ov_obj_new_tuple(bytes / sizeof(ov_obj_t), NULL);
            ov_seq_multiply(o->items, sizeof(ov_obj_t), o->len, (size_t)n, s->items);
            return OV_OBJ_FROM_PTR(s);
        }
        case OV_BINARY_OP_EQUAL:
        case OV_BINARY_OP_LESS:
        case OV_BINARY_OP_LESS_EQUAL:
        case OV_BINARY_OP_MORE:
        case OV_BINARY_OP_MORE_EQUAL: {
            ov_obj_tuple_t *p = tuple_operand(rhs);
            if (p == NULL) {
                return OV_OBJ_NULL;
            }
            return ov_obj_new_bool(ov_seq_cmp_objs(op, o->items, o->len, p->items, p->len));
        }
        case OV_BINARY_OP_CONTAINS:
            for (size_t i = 0; i < o->len; i++) {
                if (ov_obj_equal(o->items[i], rhs)) {
                    return ov_const_true;
                }
            }
            return ov_const_false;
        default:
            return OV_OBJ_NULL;
    }
}

ov_obj_t ov_obj_tuple_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    if (value != OV_OBJ_SENTINEL) {
        return OV_OBJ_NULL;  // no store or delete
    }
    ov_obj_tuple_t *self = tuple_operand(self_in);
    if (self == NULL) {
        return OV_OBJ_NULL;
    }
    if (ov_obj_is_slice(index)) {
        ov_bound_slice_t slice;
        if (!ov_seq_get_fast_slice_indexes(self->len, index, &slice)) {
            ov_raise_NotImplementedError(OV_ERROR_TEXT("only slices with step=1 (aka None) are supported"));
        }
        // Crossed bounds, as in t[3:1], would make the difference negative; they count as 0 items
        // and give the shared empty tuple. The result is a plain tuple for named tuples too.
        size_t n = slice.stop > slice.start ? (size_t)(slice.stop - slice.start) : 0;
        return ov_obj_new_tuple(n, self->items + slice.start);
    }
    size_t i = ov_get_index(self->base.type, self->len, index, false);
    return self->items[i];
}

// Iteration state, built in the caller's buffer when there is one.
typedef struct _ov_obj_tuple_it_t {
    // Stays the first member so that the object header and this record share one address;
    // tuple_it_iternext casts between them.
    ov_obj_polymorph_iter_t base;
    ov_obj_tuple_t *tuple;
    size_t cur;
} ov_obj_tuple_it_t;
static_assert(sizeof(ov_obj_tuple_it_t) <= sizeof(ov_obj_iter_buf_t), "fits the caller's iteration buffer");

static ov_obj_t tuple_it_iternext(ov_obj_t self_in) {
    ov_obj_tuple_it_t *self = (ov_obj_tuple_it_t *)self_in;
    if (self->cur < self->tuple->len) {
        return self->tuple->items[self->cur++];
    }
    return OV_OBJ_STOP_ITERATION;
}

ov_obj_t ov_obj_tuple_getiter(ov_obj_t o_in, ov_obj_iter_buf_t *iter_buf) {
    // Without a caller's buffer, a heap block of the same size is used. An iterator built in
    // iter_buf lives only as long as that buffer.
    ov_obj_tuple_it_t *o = iter_buf != NULL ? (ov_obj_tuple_it_t *)iter_buf : (ov_obj_tuple_it_t *)m_new_obj(ov_obj_iter_buf_t);
    o->base.base.type = &ov_type_polymorph_iter;
    o->base.iternext = tuple_it_iternext;
    // o_in is taken as the tuple record itself, without tuple_operand, so an instance must pass
    // its native tuple.
    o->tuple = (ov_obj_tuple_t *)o_in;
    o->cur = 0;
    return OV_OBJ_FROM_PTR(o);
}

// Methods take self as given: a tuple, or an instance of a subclass (its native tuple).
static ov_obj_tuple_t *tuple_self(ov_obj_t self_in) {
    ov_obj_tuple_t *self = tuple_operand(self_in);
    // count and index can be called with any self, as in tuple.count(5, 1); the check raises
    // TypeError rather than reading an unrelated object as a tuple.
    if (self == NULL) {
        ov_raise_TypeError(NULL);
    }
    return self;
}

static ov_obj_t tuple_count(ov_obj_t self_in, ov_obj_t value) {
    ov_obj_tuple_t *self = tuple_self(self_in);
    return ov_seq_count_obj(self->items, self->len, value);
}
static OV_DEFINE_CONST_FUN_OBJ_2(tuple_count_obj, tuple_count);

static ov_obj_t tuple_index(size_t n_args, const ov_obj_t *args) {
    ov_obj_tuple_t *self = tuple_self(args[0]);
    // args goes through whole: args[1] is the value sought, and up to two more limit the search.
    // The bounds 2 and 4 below include self.
    return ov_seq_index_obj(self->items, self->len, n_args, args);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(tuple_index_obj, 2, 4, tuple_index);

static const ov_rom_map_elem_t tuple_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_count), OV_ROM_PTR(&tuple_count_obj)},
    {OV_ROM_QSTR(OV_QSTR_index), OV_ROM_PTR(&tuple_index_obj)},
};
static OV_DEFINE_CONST_DICT(tuple_locals_dict, tuple_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_tuple, OV_QSTR_tuple, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE | OV_TYPE_FLAG_PRINT_JSON,
    make_new, ov_obj_tuple_make_new,
    print, ov_obj_tuple_print,
    unary_op, ov_obj_tuple_unary_op,
    binary_op, ov_obj_tuple_binary_op,
    subscr, ov_obj_tuple_subscr,
    iter, ov_obj_tuple_getiter,
    locals_dict, &tuple_locals_dict);
