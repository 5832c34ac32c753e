// The traceback module: an exception printed or formatted exactly as the interpreter reports
// an uncaught one, with an optional limit, another traceback, and the chain shown or hidden.
#include "py/builtin.h"
#include "py/objexcept.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/stream.h"

extern const ov_obj_module_t ov_module_traceback;

// print_exception(exc, /, value=None, tb=None, limit=None, file=None, chain=True);
// format_exception has the same arguments without `file`.
enum { ARG_exc, ARG_value, ARG_tb, ARG_limit, ARG_file, ARG_chain };
static constexpr ov_arg_t print_exception_args[] = {
    {OV_QSTR_exc, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    {OV_QSTR_value, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
    {OV_QSTR_tb, OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}}, // null: not given, unlike None
    {OV_QSTR_limit, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
    {OV_QSTR_file, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
    {OV_QSTR_chain, OV_ARG_BOOL, {.u_bool = true}},
};

// What printing changes on the exception for the length of the call, put back afterwards
// whether the printing returns or raises.
typedef struct {
    ov_obj_exception_t *native;
    ov_obj_traceback_t *traceback;
    ov_obj_t cause;
    ov_obj_t context;
} traceback_saved_t;

static void traceback_restore(const traceback_saved_t *saved) {
    saved->native->traceback = saved->traceback;
    saved->native->cause = saved->cause;
    saved->native->context = saved->context;
}

// `args` in the order of the enumeration above (the `file` entry is not read).
static void traceback_print(const ov_print_t *print, const ov_arg_val_t *args) {
    ov_obj_t exc = args[ARG_value].u_obj != ov_const_none ? args[ARG_value].u_obj : args[ARG_exc].u_obj;
    if (!ov_obj_is_exception_instance(exc)) {
        ov_raise_TypeError(OV_ERROR_TEXT("invalid exception"));
    }
    // None prints every entry, as 0 does for the printer; but only a limit given as 0 means
    // "no entries" for a traceback passed in, so that print_exception(type, value, tb) shows tb.
    bool limit_given = args[ARG_limit].u_obj != ov_const_none;
    ov_int_t limit = limit_given ? ov_obj_get_int(args[ARG_limit].u_obj) : 0;

    ov_obj_exception_t *native = ov_obj_exception_get_native(exc);
    ov_obj_traceback_t *tb = native->traceback;
    ov_obj_t tb_in = args[ARG_tb].u_obj;
    if (tb_in != OV_OBJ_NULL) {
        if (tb_in == ov_const_none || (limit_given && limit == 0)) {
            tb = (ov_obj_traceback_t *)&ov_const_empty_traceback_obj;
        } else {
            ov_arg_validate_type(tb_in, &ov_type_traceback, OV_QSTR_tb);
            tb = (ov_obj_traceback_t *)OV_OBJ_TO_PTR(tb_in);
        }
    }

    traceback_saved_t saved = {native, native->traceback, native->cause, native->context};
    native->traceback = tb;
    if (!args[ARG_chain].u_bool) {
        native->cause = OV_OBJ_NULL;
        native->context = OV_OBJ_NULL;
    }
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_obj_print_exception_with_limit(print, exc, limit);
        nlr_pop();
        traceback_restore(&saved);
    } else {
        traceback_restore(&saved);
        nlr_jump(nlr.ret_val);
    }
}

static ov_obj_t traceback_format_exception(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    static constexpr ov_arg_t allowed_args[] = {
        print_exception_args[ARG_exc], print_exception_args[ARG_value], print_exception_args[ARG_tb],
        print_exception_args[ARG_limit], print_exception_args[ARG_chain],
    };
    ov_arg_val_t parsed[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, parsed);
    // Laid out as print_exception's, with no file.
    ov_arg_val_t args[] = {parsed[0], parsed[1], parsed[2], parsed[3], {.u_obj = ov_const_none}, parsed[4]};
    vstr_t vstr;
    ov_print_t print;
    vstr_init_print(&vstr, 64, &print);
    traceback_print(&print, args);
    ov_obj_t text = ov_obj_new_str_from_vstr(&vstr);
    return ov_obj_new_list(1, &text);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(traceback_format_exception_obj, 0, traceback_format_exception);

// Writes to a stream object; an error while writing stops the printing with OSError.
static void traceback_stream_write(void *data, const char *str, size_t len) {
    int err = 0;
    ov_stream_write_exactly((ov_obj_t)data, str, len, &err);
    if (err != 0) {
        ov_raise_OSError(err);
    }
}

static ov_obj_t traceback_print_exception(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    ov_arg_val_t args[OV_ARRAY_SIZE(print_exception_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(print_exception_args), print_exception_args, args);
    ov_print_t print = ov_sys_stderr_print;
    ov_obj_t file = args[ARG_file].u_obj;
    if (file != ov_const_none) {
        ov_get_stream_raise(file, OV_STREAM_OP_WRITE);
        print.data = (void *)file;
        print.print_strn = traceback_stream_write;
    }
    traceback_print(&print, args);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(traceback_print_exception_obj, 0, traceback_print_exception);

static const ov_rom_map_elem_t traceback_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_traceback)},
    {OV_ROM_QSTR(OV_QSTR_format_exception), OV_ROM_PTR(&traceback_format_exception_obj)},
    {OV_ROM_QSTR(OV_QSTR_print_exception), OV_ROM_PTR(&traceback_print_exception_obj)},
};
static OV_DEFINE_CONST_DICT(traceback_module_globals, traceback_module_globals_table);

const ov_obj_module_t ov_module_traceback = {{&ov_type_module}, (ov_obj_dict_t *)&traceback_module_globals};
