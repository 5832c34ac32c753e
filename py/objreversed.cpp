// reversed(seq): __reversed__ when the object has one, else indexing from the end.
#include "py/runtime.h"

// Implements reversed(): an object's own __reversed__ supplies the result if it has one, otherwise
// an iterator remembers the sequence and its length and indexes it backwards. The length is read
// once, at construction.
typedef struct _ov_obj_reversed_t {
    ov_obj_base_t base;
    ov_obj_t seq;
    ov_uint_t cur_index;  // items still to deliver
} ov_obj_reversed_t;

static ov_obj_t reversed_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_arg_check_num(n_args, n_kw, 1, 1, false);
    ov_obj_t dest[2];
    ov_load_method_maybe(args[0], OV_QSTR___reversed__, dest);
    if (dest[0] != OV_OBJ_NULL) {
        return ov_call_method_n_kw(0, 0, dest);
    }
    ov_obj_reversed_t *o = ov_obj_malloc(ov_obj_reversed_t, type);
    o->seq = args[0];
    o->cur_index = ov_obj_get_int(ov_obj_len(args[0]));
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t reversed_iternext(ov_obj_t self_in) {
    ov_obj_reversed_t *self = OV_OBJ_TO_PTR(self_in);
    if (self->cur_index == 0) {
        return OV_OBJ_STOP_ITERATION;
    }
    // Decrementing before the access turns the count into an index: length 3 delivers items 2, 1,
    // 0, and a count of 0 means finished.
    self->cur_index--;
    return ov_obj_subscr(self->seq, ov_obj_new_int_from_uint(self->cur_index), OV_OBJ_SENTINEL);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_reversed, OV_QSTR_reversed, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    make_new, reversed_make_new,
    iter, reversed_iternext);
