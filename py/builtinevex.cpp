// compile, eval and exec: source compiled on the spot, or a code object made by compile,
// run with the given (or the current) dictionaries.
#include "py/builtin.h"
#include "py/lexer.h"
#include "py/objfun.h"
#include "py/runtime.h"

// Gives compile, eval and exec a common route through the lexer and compiler. compile wraps a
// module function in a code object for later use, while eval and exec accept either such an object
// or source text, settle which dictionaries apply and run it. They differ only in the parse kind,
// which a ready code object ignores, and in exec discarding the result.
typedef struct _ov_obj_code_t {
    ov_obj_base_t base;
    ov_obj_t module_fun;
} ov_obj_code_t;

OV_DEFINE_CONST_OBJ_TYPE(ov_type_code, OV_QSTR_code, OV_TYPE_FLAG_NONE);

// The text of a str or of any readable buffer.
static const char *source_text(ov_obj_t src, size_t *len) {
    if (ov_obj_is_str(src)) {
        return ov_obj_str_get_data(src, len);
    }
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(src, &bufinfo, OV_BUFFER_READ);
    *len = bufinfo.len;
    return (const char *)bufinfo.buf;
}

static ov_obj_t builtin_compile(ov_obj_t src, ov_obj_t filename, ov_obj_t mode_in) {
    qstr mode = ov_obj_str_get_qstr(mode_in);
    ov_parse_input_kind_t kind;
    if (mode == OV_QSTR_exec) {
        kind = OV_PARSE_FILE_INPUT;
    } else if (mode == OV_QSTR_eval) {
        kind = OV_PARSE_EVAL_INPUT;
    } else if (mode == OV_QSTR_single) {
        kind = OV_PARSE_SINGLE_INPUT;
    } else {
        ov_raise_ValueError(OV_ERROR_TEXT("bad compile mode"));
    }
    size_t len;
    const char *text = source_text(src, &len);
    ov_lexer_t *lex = ov_lexer_new_from_str_len(ov_obj_str_get_qstr(filename), text, len, 0);
    ov_obj_code_t *code = ov_obj_malloc(ov_obj_code_t, &ov_type_code);
    // With null dictionaries the call hands back the module function, which eval_exec_helper later
    // calls without arguments.
    code->module_fun = ov_parse_compile_execute(lex, kind, NULL, NULL);
    return OV_OBJ_FROM_PTR(code);
}
OV_DEFINE_CONST_FUN_OBJ_3(ov_builtin_compile_obj, builtin_compile);

static ov_obj_t eval_exec_helper(size_t n_args, const ov_obj_t *args, ov_parse_input_kind_t kind) {
    ov_obj_dict_t *globals = ov_globals_get();
    ov_obj_dict_t *locals = ov_locals_get();
    // None counts as not given, so the current dictionaries stay in force.
    if (n_args >= 2 && args[1] != ov_const_none) {
        if (!ov_obj_is_dict_or_ordereddict(args[1])) {
            ov_raise_TypeError(NULL);
        }
        globals = (ov_obj_dict_t *)OV_OBJ_TO_PTR(args[1]);
        // Globals given alone also serve as locals, so exec(src, d) stores its names in d. A third
        // argument replaces only the locals.
        locals = globals;
    }
    if (n_args >= 3 && args[2] != ov_const_none) {
        if (!ov_obj_is_dict_or_ordereddict(args[2])) {
            ov_raise_TypeError(NULL);
        }
        locals = (ov_obj_dict_t *)OV_OBJ_TO_PTR(args[2]);
    }

    if (ov_obj_is_type(args[0], &ov_type_code)) {
        ov_obj_t fun = ((ov_obj_code_t *)OV_OBJ_TO_PTR(args[0]))->module_fun;
        ov_globals_locals_save_t node;
        // Two changes are needed: the push switches the current dictionaries, and the write to the
        // context switches the globals held by the function itself. node lives in this stack
        // frame, so it must be popped before returning.
        ov_globals_locals_push(&node, globals, locals);
        // The compiled module function runs in the given globals.
        ov_obj_fun_bc_t *fun_bc = OV_OBJ_TO_PTR(fun);
        ((ov_module_context_t *)fun_bc->context)->module.globals = globals;
        // The context keeps these globals after the call, until another run of the same code
        // object replaces them.
        ov_obj_t ret = ov_call_function_0(fun);
        nlr_pop_jump_callback(true);
        return ret;
    }

    size_t len;
    const char *text = source_text(args[0], &len);
    // Source text needs no push here, since both dictionaries are handed on to
    // ov_parse_compile_execute.
    ov_lexer_t *lex = ov_lexer_new_from_str_len(OV_QSTR__lt_string_gt_, text, len, 0);
    return ov_parse_compile_execute(lex, kind, globals, locals);
}

static ov_obj_t builtin_eval(size_t n_args, const ov_obj_t *args) {
    return eval_exec_helper(n_args, args, OV_PARSE_EVAL_INPUT);
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_eval_obj, 1, 3, builtin_eval);

static ov_obj_t builtin_exec(size_t n_args, const ov_obj_t *args) {
    eval_exec_helper(n_args, args, OV_PARSE_FILE_INPUT);
    return ov_const_none;
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_exec_obj, 1, 3, builtin_exec);
