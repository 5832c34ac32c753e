// filter(function, iterable): the items for which function (or, with None, the item) is true.
#include "py/runtime.h"

// A lazy iterator: construction stores the test and an iterator over the source, and each step
// pulls source items until one passes.
typedef struct _ov_obj_filter_t {
    ov_obj_base_t base;
    ov_obj_t fun;
    ov_obj_t iter;
} ov_obj_filter_t;

static ov_obj_t filter_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    // Exactly two arguments and no keywords, so args[0] and args[1] below exist.
    ov_arg_check_num(n_args, n_kw, 2, 2, false);
    ov_obj_filter_t *o = ov_obj_malloc(ov_obj_filter_t, type);
    o->fun = args[0];
    o->iter = ov_getiter(args[1], NULL);
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t filter_iternext(ov_obj_t self_in) {
    ov_obj_filter_t *self = OV_OBJ_TO_PTR(self_in);
    ov_obj_t next;
    while ((next = ov_iternext(self->iter)) != OV_OBJ_STOP_ITERATION) {
        ov_obj_t val = self->fun != ov_const_none ? ov_call_function_n_kw(self->fun, 1, 0, &next) : next;
        if (ov_obj_is_true(val)) {
            // Returns the item, not the test's result: with x - 1 over 1, 2 the results are 0 and
            // 1, so 1 is skipped and 2 comes out.
            return next;
        }
    }
    return OV_OBJ_STOP_ITERATION;
}

// Under this flag the iter slot holds the step function itself.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_filter, OV_QSTR_filter, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    make_new, filter_make_new,
    iter, filter_iternext);
