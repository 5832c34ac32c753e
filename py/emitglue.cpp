// Raw-code records and the step from a raw code to a callable function object.
#include "py/emitglue.h"

#include "py/bc.h"
#include "py/misc.h"
#include "py/objfun.h"

ov_raw_code_t *ov_emit_glue_new_raw_code(void) {
    ov_raw_code_t *rc = m_new0(ov_raw_code_t, 1);
    rc->kind = OV_CODE_RESERVED;
    return rc;
}

void ov_emit_glue_assign_bytecode(ov_raw_code_t *rc, const uint8_t *code, size_t code_len,
    ov_raw_code_t **children, size_t n_children, uint16_t scope_flags) {
    rc->kind = OV_CODE_BYTECODE;
    rc->is_generator = (scope_flags & OV_SCOPE_FLAG_GENERATOR) != 0;
    rc->is_async = (scope_flags & OV_SCOPE_FLAG_ASYNC) != 0;
    rc->fun_data = code;
    rc->fun_data_len = (uint32_t)code_len;
    rc->children = children;
    rc->n_children = (uint16_t)n_children;
}

ov_obj_t ov_make_function_from_proto_fun(const ov_raw_code_t *rc, const ov_module_context_t *context,
    const ov_obj_t *def_args) {
    ov_obj_t fun = ov_obj_new_fun_bc(def_args, rc->fun_data, context, rc->children);
    // Generator and coroutine functions are the same object with a wrapping type, whose
    // call makes the generator instead of running the body.
    if (rc->is_async) {
        ((ov_obj_base_t *)OV_OBJ_TO_PTR(fun))->type = &ov_type_coro_wrap;
    } else if (rc->is_generator) {
        ((ov_obj_base_t *)OV_OBJ_TO_PTR(fun))->type = &ov_type_gen_wrap;
    }
    return fun;
}

ov_obj_t ov_make_closure_from_proto_fun(const ov_raw_code_t *rc, const ov_module_context_t *context,
    size_t n_closed_over, const ov_obj_t *args) {
    ov_obj_t fun;
    if (n_closed_over & 0x100) {
        // The two default objects come first, then the cells.
        fun = ov_make_function_from_proto_fun(rc, context, args);
        args += 2;
    } else {
        fun = ov_make_function_from_proto_fun(rc, context, nullptr);
    }
    return ov_obj_new_closure(fun, n_closed_over & 0xff, args);
}

const char *ov_raw_code_verify(const ov_raw_code_t *rc, size_t n_qstr, size_t n_obj) {
    if (rc->kind != OV_CODE_BYTECODE) {
        return "no code";
    }
    size_t scratch_len = (rc->fun_data_len + 7) / 8;
    uint8_t *scratch = (uint8_t *)m_malloc_without_collect(OV_MAX(scratch_len, (size_t)1));
    const char *fault = ov_bc_verify(rc->fun_data, rc->fun_data_len, rc->n_children, n_qstr, n_obj, scratch);
    m_free(scratch);
    for (size_t i = 0; fault == nullptr && i < rc->n_children; ++i) {
        fault = ov_raw_code_verify(rc->children[i], n_qstr, n_obj);
    }
    return fault;
}
