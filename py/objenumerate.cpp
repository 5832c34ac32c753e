// enumerate(iterable, start=0): pairs of a running count and the items.
#include "py/runtime.h"

typedef struct _ov_obj_enumerate_t {
    // The count is kept as an object, not a machine integer, so the pairs can carry it as it is
    // and it can grow without limit.
    ov_obj_base_t base;
    ov_obj_t iter;
    ov_obj_t cur;  // an int object: the count goes on past the small-integer range
} ov_obj_enumerate_t;

static ov_obj_t enumerate_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_iterable, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_start, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_INT(0)}},
    };
    ov_arg_val_t vals[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, args, OV_ARRAY_SIZE(allowed_args), allowed_args, vals);
    ov_obj_enumerate_t *o = ov_obj_malloc(ov_obj_enumerate_t, type);
    // The iterator is taken before the start value is checked, so a wrong iterable raises first
    // when both arguments are bad.
    o->iter = ov_getiter(vals[0].u_obj, NULL);
    if (!ov_obj_is_int(vals[1].u_obj)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("can't convert %s to int"), ov_obj_get_type_str(vals[1].u_obj));
    }
    o->cur = vals[1].u_obj;
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t enumerate_iternext(ov_obj_t self_in) {
    ov_obj_enumerate_t *self = OV_OBJ_TO_PTR(self_in);
    // Exhaustion is passed on before any tuple is built, and the count stays as it was.
    ov_obj_t next = ov_iternext(self->iter);
    if (next == OV_OBJ_STOP_ITERATION) {
        return OV_OBJ_STOP_ITERATION;
    }
    // The tuple takes the count before it moves on: with start=5 the first pair holds 5 and the
    // object then holds 6.
    ov_obj_t items[2] = {self->cur, next};
    ov_obj_t tuple = ov_obj_new_tuple(2, items);
    // The count leaves the small-integer range as a big integer rather than wrapping.
    if (ov_obj_is_small_int(self->cur) && OV_OBJ_SMALL_INT_VALUE(self->cur) < OV_SMALL_INT_MAX) {
        self->cur = OV_OBJ_NEW_SMALL_INT(OV_OBJ_SMALL_INT_VALUE(self->cur) + 1);
    } else {
        self->cur = ov_binary_op(OV_BINARY_OP_ADD, self->cur, OV_OBJ_NEW_SMALL_INT(1));
    }
    return tuple;
}

// With this flag the iter slot holds the function that yields the next pair, which is why
// enumerate_iternext stands there.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_enumerate, OV_QSTR_enumerate, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    make_new, enumerate_make_new,
    iter, enumerate_iternext);
