// zip(*iterables): tuples of one item from each iterable, until the shortest ends.
#include "py/runtime.h"

// Obtains one iterator per argument at construction, then on each step advances them left to
// right, filling a fresh tuple until one of them ends.
typedef struct _ov_obj_zip_t {
    ov_obj_base_t base;
    size_t n_iters;
    ov_obj_t iters[];
} ov_obj_zip_t;

static ov_obj_t zip_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_arg_check_num(n_args, n_kw, 0, OV_OBJ_FUN_ARGS_MAX, false);
    ov_obj_zip_t *o = ov_obj_malloc_var(ov_obj_zip_t, iters, ov_obj_t, n_args, type);
    o->n_iters = n_args;
    for (size_t i = 0; i < n_args; i++) {
        o->iters[i] = ov_getiter(args[i], NULL);
    }
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t zip_iternext(ov_obj_t self_in) {
    ov_obj_zip_t *self = OV_OBJ_TO_PTR(self_in);
    // With no iterators the loop below would never meet an end, so zip() would yield empty tuples
    // forever.
    if (self->n_iters == 0) {
        return OV_OBJ_STOP_ITERATION;
    }
    ov_obj_t tuple = ov_obj_new_tuple(self->n_iters, NULL);
    ov_obj_tuple_t *t = OV_OBJ_TO_PTR(tuple);
    for (size_t i = 0; i < self->n_iters; i++) {
        ov_obj_t next = ov_iternext(self->iters[i]);
        // Items already taken from earlier iterators are lost: with lengths 3 and 2, the third
        // step still consumes the first one's last item.
        if (next == OV_OBJ_STOP_ITERATION) {
            ov_obj_tuple_del(tuple);
            return OV_OBJ_STOP_ITERATION;
        }
        t->items[i] = next;
    }
    return tuple;
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_zip, OV_QSTR_zip, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    make_new, zip_make_new,
    iter, zip_iternext);
