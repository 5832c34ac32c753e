// map(function, iterable, ...): function applied to one item of each iterable at a time.
#include "py/runtime.h"

// Builds a lazy iterator that holds a function and one iterator per iterable, and calls the
// function on one item from each at every step.
typedef struct _ov_obj_map_t {
    ov_obj_base_t base;
    size_t n_iters;
    ov_obj_t fun;
    ov_obj_t iters[];
} ov_obj_map_t;

static ov_obj_t map_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_arg_check_num(n_args, n_kw, 2, OV_OBJ_FUN_ARGS_MAX, false);
    ov_obj_map_t *o = ov_obj_malloc_var(ov_obj_map_t, iters, ov_obj_t, n_args - 1, type);
    o->n_iters = n_args - 1;
    o->fun = args[0];
    for (size_t i = 0; i < n_args - 1; i++) {
        // No buffer is passed, because these iterators are kept in the object beyond this call.
        o->iters[i] = ov_getiter(args[i + 1], NULL);
    }
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t map_iternext(ov_obj_t self_in) {
    ov_obj_map_t *self = OV_OBJ_TO_PTR(self_in);
    ov_obj_t *items = m_new(ov_obj_t, self->n_iters);
    for (size_t i = 0; i < self->n_iters; i++) {
        ov_obj_t next = ov_iternext(self->iters[i]);
        // The shortest iterable ends the map. Items already taken in this step are dropped: with
        // [1, 2] and [10], the 2 is consumed before the end is noticed.
        if (next == OV_OBJ_STOP_ITERATION) {
            m_del(ov_obj_t, items, self->n_iters);
            return OV_OBJ_STOP_ITERATION;
        }
        items[i] = next;
    }
    return ov_call_function_n_kw(self->fun, self->n_iters, 0, items);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_map, OV_QSTR_map, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    make_new, map_make_new,
    iter, map_iternext);
