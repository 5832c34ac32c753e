// The slice type: start/stop/step objects, resolution against a length, indices().
#include "py/objslice.h"

#include "py/objexcept.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// Slices are built from unresolved start, stop and step objects, which are kept exactly as given
// until a length is known. Resolving against a length turns them into machine integers in a bound
// slice, with None and out-of-range bounds replaced by limits that depend on the sign of the step.
// The Python-level constructor fills missing arguments with None, and the indices method wraps the
// same resolution into a tuple.
ov_obj_t ov_obj_new_slice(ov_obj_t start, ov_obj_t stop, ov_obj_t step) {
    ov_obj_slice_t *o = ov_obj_malloc(ov_obj_slice_t, &ov_type_slice);
    o->start = start;
    o->stop = stop;
    o->step = step;
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t slice_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    if (type != &ov_type_slice) {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("Cannot subclass slice"));
    }
    ov_arg_check_num(n_args, n_kw, 1, 3, false);
    // A single argument is the stop, so slice(5) is stored as None, 5, None.
    if (n_args == 1) {
        return ov_obj_new_slice(ov_const_none, args[0], ov_const_none);
    }
    return ov_obj_new_slice(args[0], args[1], n_args == 3 ? args[2] : ov_const_none);
}

static void slice_print(const ov_print_t *print, ov_obj_t o_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_slice_t *o = OV_OBJ_TO_PTR(o_in);
    ov_print_str(print, "slice(");
    ov_obj_print_helper(print, o->start, PRINT_REPR);
    ov_print_str(print, ", ");
    ov_obj_print_helper(print, o->stop, PRINT_REPR);
    ov_print_str(print, ", ");
    ov_obj_print_helper(print, o->step, PRINT_REPR);
    ov_print_str(print, ")");
}

// A bound as a machine integer, clamped to [lo, hi] after adding len to a negative value.
static ov_int_t resolve_bound(ov_obj_t v, ov_int_t length, ov_int_t lo, ov_int_t hi) {
    ov_int_t i;
    if (!ov_obj_get_int_maybe(v, &i)) {
        ov_raise_TypeError(OV_ERROR_TEXT("slice indices must be integers or None"));
    }
    if (i < 0) {
        i += length;
    }
    // With length 5 and limits 0 and 5, -2 becomes 3, while -9 becomes -4 and is raised to 0.
    return i < lo ? lo : (i > hi ? hi : i);
}

void ov_obj_slice_indices(ov_obj_t self_in, ov_int_t length, ov_bound_slice_t *result) {
    ov_obj_slice_t *self = OV_OBJ_TO_PTR(self_in);
    ov_int_t step = 1;
    if (self->step != ov_const_none) {
        step = ov_obj_get_int(self->step);
        if (step == 0) {
            ov_raise_ValueError_varg(OV_ERROR_TEXT("%q step cannot be zero"), OV_QSTR_slice);
        }
    }
    ov_int_t start, stop;
    if (step > 0) {
        start = self->start == ov_const_none ? 0 : resolve_bound(self->start, length, 0, length);
        stop = self->stop == ov_const_none ? length : resolve_bound(self->stop, length, 0, length);
    } else {
        // Going backwards, -1 is the stop just before item 0 and length - 1 the highest start. For
        // length 5 and step -1, two None bounds give 4 and -1; for length 0 both are -1.
        start = self->start == ov_const_none ? length - 1 : resolve_bound(self->start, length, -1, length - 1);
        stop = self->stop == ov_const_none ? -1 : resolve_bound(self->stop, length, -1, length - 1);
    }
    result->start = start;
    result->stop = stop;
    result->step = step;
}

static ov_obj_t slice_indices(ov_obj_t self_in, ov_obj_t length_obj) {
    ov_int_t length = ov_obj_get_int(length_obj);
    // The sign is checked in this Python entry; ov_obj_slice_indices takes its length as given.
    if (length < 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("length should not be negative"));
    }
    ov_bound_slice_t b;
    ov_obj_slice_indices(self_in, length, &b);
    ov_obj_t items[3] = {ov_obj_new_int(b.start), ov_obj_new_int(b.stop), ov_obj_new_int(b.step)};
    return ov_obj_new_tuple(3, items);
}
static OV_DEFINE_CONST_FUN_OBJ_2(slice_indices_obj, slice_indices);

static void slice_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    if (dest[0] != OV_OBJ_NULL) {
        return;  // read-only
    }
    ov_obj_slice_t *self = OV_OBJ_TO_PTR(self_in);
    if (attr == OV_QSTR_start) {
        dest[0] = self->start;
    } else if (attr == OV_QSTR_stop) {
        dest[0] = self->stop;
    } else if (attr == OV_QSTR_step) {
        dest[0] = self->step;
    } else if (attr == OV_QSTR_indices) {
        // The function and its self go out as a pair, which makes a bound method; the plain fields
        // set dest[0] alone.
        dest[0] = OV_OBJ_FROM_PTR(&slice_indices_obj);
        dest[1] = self_in;
    }
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_slice, OV_QSTR_slice, OV_TYPE_FLAG_NONE,
    make_new, slice_make_new,
    print, slice_print,
    attr, slice_attr);
