// Closures (a bytecode function with its captured cells) and the cells themselves.
#include "py/objfun.h"
#include "py/runtime.h"

static ov_obj_t closure_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_closure_t *self = OV_OBJ_TO_PTR(self_in);
    size_t n_closed = self->n_closed;
    // The cells go in front of the arguments: straight into the frame of a plain function.
    if (ov_obj_is_type(self->fun, &ov_type_fun_bc)) {
        return ov_obj_fun_bc_call_prefixed(self->fun, n_closed, self->closed, n_args, n_kw, args);
    }
    // Others (generator functions) take one combined array, on the Python stack for the call.
    size_t n_given = n_args + 2 * n_kw;
    ov_obj_t *buf = (ov_obj_t *)ov_pystack_alloc((n_closed + n_given) * sizeof(ov_obj_t));
    memcpy(buf, self->closed, n_closed * sizeof(ov_obj_t));
    if (n_given != 0) {  // a call without arguments may pass no array at all
        memcpy(buf + n_closed, args, n_given * sizeof(ov_obj_t));
    }
    ov_obj_t result = ov_call_function_n_kw(self->fun, n_closed + n_args, n_kw, buf);
    ov_pystack_free(buf);
    return result;
}

static void closure_print(const ov_print_t *print, ov_obj_t o, ov_print_kind_t kind) {
    const ov_obj_closure_t *self = OV_OBJ_TO_PTR(o);
    ov_obj_print_helper(print, self->fun, kind);
}

static void closure_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    const ov_obj_closure_t *self = OV_OBJ_TO_PTR(self_in);
    ov_obj_fun_bc_attr(self->fun, attr, dest);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_closure, OV_QSTR_closure, OV_TYPE_FLAG_BINDS_SELF,
    attr, closure_attr,
    call, closure_call,
    print, closure_print);

ov_obj_t ov_obj_new_closure(ov_obj_t fun, size_t n_closed_over, const ov_obj_t *closed) {
    ov_obj_closure_t *o = ov_obj_malloc_var(ov_obj_closure_t, closed, ov_obj_t, n_closed_over, &ov_type_closure);
    o->fun = fun;
    o->n_closed = n_closed_over;
    memcpy(o->closed, closed, n_closed_over * sizeof(ov_obj_t));
    return OV_OBJ_FROM_PTR(o);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_cell, OV_QSTR_, OV_TYPE_FLAG_NONE);

ov_obj_t ov_obj_new_cell(ov_obj_t obj) {
    ov_obj_cell_t *o = ov_obj_malloc(ov_obj_cell_t, &ov_type_cell);
    o->obj = obj;
    return OV_OBJ_FROM_PTR(o);
}
