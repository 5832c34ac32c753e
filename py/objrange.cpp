// The range type: a lazy arithmetic progression of machine integers.
#include "py/objexcept.h"
#include "py/objslice.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// Represents a range by its start, stop and step and works out values on demand. range_make_new
// rejects a zero step, and the length division and the iteration rely on that. Length, truth,
// indexing and slicing all start from range_len, which counts in 64 bits; results then go back to
// Python as integers or are checked to fit a new range. Iteration copies the three numbers into a
// separate iterator, so the range itself does not change.
typedef struct _ov_obj_range_t {
    ov_obj_base_t base;
    ov_int_t start;
    ov_int_t stop;
    ov_int_t step;
} ov_obj_range_t;

static ov_obj_t range_it_iternext(ov_obj_t o_in) {
    ov_obj_range_it_t *o = OV_OBJ_TO_PTR(o_in);
    if (o->step > 0 ? o->cur < o->stop : o->cur > o->stop) {
        ov_int_t v = o->cur;
        // A step past the machine word ends the iteration instead of wrapping around.
        if (__builtin_add_overflow(o->cur, o->step, &o->cur)) {
            // The builtin has already written the wrapped sum into cur. Setting cur equal to stop
            // makes the test above fail for either sign of step, while v still delivers the last
            // value.
            o->cur = o->stop;
        }
        return ov_obj_new_int(v);
    }
    return OV_OBJ_STOP_ITERATION;
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_range_it, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, range_it_iternext);

static ov_obj_t range_getiter(ov_obj_t o_in, ov_obj_iter_buf_t *iter_buf) {
    static_assert(sizeof(ov_obj_range_it_t) <= sizeof(ov_obj_iter_buf_t), "iterator fits the caller's buffer");
    ov_obj_range_t *r = OV_OBJ_TO_PTR(o_in);
    // The iterator takes its own copy of the numbers and keeps no reference to the range.
    ov_obj_range_it_t *o = (ov_obj_range_it_t *)ov_iter_storage(iter_buf);
    o->base.type = &ov_type_range_it;
    o->cur = r->start;
    o->stop = r->stop;
    o->step = r->step;
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t range_new(ov_int_t start, ov_int_t stop, ov_int_t step) {
    ov_obj_range_t *o = ov_obj_malloc(ov_obj_range_t, &ov_type_range);
    o->start = start;
    o->stop = stop;
    o->step = step;
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t range_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    ov_arg_check_num(n_args, n_kw, 1, 3, false);
    ov_int_t start = 0, stop, step = 1;
    // A single argument is the stop, not the start: range(3) runs from 0 to 2.
    if (n_args == 1) {
        stop = ov_obj_get_int(args[0]);
    } else {
        start = ov_obj_get_int(args[0]);
        stop = ov_obj_get_int(args[1]);
        if (n_args == 3) {
            step = ov_obj_get_int(args[2]);
            if (step == 0) {
                ov_raise_ValueError_varg(OV_ERROR_TEXT("%q step cannot be zero"), OV_QSTR_range);
            }
        }
    }
    return range_new(start, stop, step);
}

// Number of values, in 64 bits so that wide ranges cannot overflow.
static long long range_len(const ov_obj_range_t *r) {
    long long start = r->start, stop = r->stop, step = r->step;
    // Rounds the division up, away from zero. range(0, 10, 3) gives (10 + 2) / 3 = 4 values, and
    // range(10, 0, -3) gives (-10 - 2) / -3 = 4. An empty one such as range(5, 0) comes out as -5
    // and is clamped to 0.
    long long len = step > 0 ? (stop - start + step - 1) / step : (stop - start + step + 1) / step;
    return len < 0 ? 0 : len;
}

// A 64-bit value as a small int when it fits (ov_obj_new_int_from_ll always makes a big one).
static ov_obj_t int_from_ll(long long v) {
    if (v >= OV_SMALL_INT_MIN && v <= OV_SMALL_INT_MAX) {
        return OV_OBJ_NEW_SMALL_INT((ov_int_t)v);
    }
    return ov_obj_new_int_from_ll(v);
}

static void range_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_range_t *self = OV_OBJ_TO_PTR(self_in);
    ov_printf(print, "range(%d, %d", (int)self->start, (int)self->stop);
    if (self->step != 1) {
        ov_printf(print, ", %d", (int)self->step);
    }
    ov_print_str(print, ")");
}

static ov_obj_t range_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    ov_obj_range_t *self = OV_OBJ_TO_PTR(self_in);
    long long len = range_len(self);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(len > 0);
        case OV_UNARY_OP_LEN:
            return int_from_ll(len);
        default:
            return OV_OBJ_NULL;
    }
}

// A value of the progression that must fit a machine integer.
static ov_int_t checked_int(long long v) {
    // The test is made on the 64-bit value, before the cast could cut it.
    if (v < INT32_MIN || v > INT32_MAX) {
        ov_raise_msg(&ov_type_OverflowError, OV_ERROR_TEXT("small int overflow"));
    }
    return (ov_int_t)v;
}

static ov_obj_t range_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    if (value != OV_OBJ_SENTINEL) {
        return OV_OBJ_NULL;
    }
    ov_obj_range_t *self = OV_OBJ_TO_PTR(self_in);
    long long len = range_len(self);
    if (ov_obj_is_slice(index)) {
        ov_bound_slice_t b;
        // Slicing needs the length as a machine integer, so a range longer than INT32_MAX raises
        // here although its len() works.
        ov_obj_slice_indices(index, checked_int(len), &b);
        long long step = self->step;
        // Slice bounds are positions and are mapped to values. For range(0, 10, 2)[1:4] the result
        // is range(2, 8, 2), that is 2, 4, 6. step is a long long, so the products are formed in
        // 64 bits before the check.
        return range_new(checked_int(self->start + step * b.start), checked_int(self->start + step * b.stop),
            checked_int(step * b.step));
    }
    size_t i = ov_get_index(&ov_type_range, (size_t)len, index, false);
    // The cast keeps the product signed; an unsigned i would spoil a negative step. range(10, 0,
    // -3)[2] is 10 + 2 * -3 = 4.
    return int_from_ll(self->start + (long long)i * self->step);
}

static void range_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    if (dest[0] != OV_OBJ_NULL) {
        return;  // read-only
    }
    ov_obj_range_t *self = OV_OBJ_TO_PTR(self_in);
    // For other names dest stays null, which reports the attribute as missing.
    if (attr == OV_QSTR_start) {
        dest[0] = ov_obj_new_int(self->start);
    } else if (attr == OV_QSTR_stop) {
        dest[0] = ov_obj_new_int(self->stop);
    } else if (attr == OV_QSTR_step) {
        dest[0] = ov_obj_new_int(self->step);
    }
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_range, OV_QSTR_range, OV_TYPE_FLAG_NONE,
    make_new, range_make_new,
    print, range_print,
    unary_op, range_unary_op,
    subscr, range_subscr,
    iter, range_getiter,
    attr, range_attr);
