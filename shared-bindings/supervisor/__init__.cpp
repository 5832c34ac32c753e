// The supervisor module: argument checking and the module table; the work is in
// shared-module/supervisor and in the supervisor itself.
#include "shared-bindings/supervisor/__init__.h"

#include "py/runtime.h"
#include "shared-bindings/util/setting_args.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/run_cycle.h"

// The display terminal comes with the display modules; a build without them has none to reset.
void supervisor_stop_terminal(void) __attribute__((weak));
// Weak like the stop function, so a build without a terminal still links; reset_terminal tests
// both addresses before it uses either.
void supervisor_start_terminal(uint16_t width_px, uint16_t height_px) __attribute__((weak));

// Hands over the reason together with the request; it is the value that
// RunReason.SUPERVISOR_RELOAD stands for.
static ov_obj_t reload(void) {
    reload_initiate(RUN_REASON_SUPERVISOR_RELOAD);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_0(supervisor_reload_obj, reload);

// A str (interned or not) or None; TypeError naming `arg_name` otherwise.
static const char *str_or_null(ov_obj_t obj, qstr arg_name) {
    if (obj == ov_const_none) {
        return nullptr;
    }
    // None has been dealt with above, so the validator is reached only by objects that are neither
    // None nor a str, and serves for its error alone.
    if (!ov_obj_is_str(obj)) {
        ov_arg_validate_type_or_none(obj, &ov_type_str, arg_name);  // raises the TypeError
    }
    // The text belongs to the str object and is not a copy for the caller, so it must be used
    // while that object is alive.
    return ov_obj_str_get_str(obj);
}

// Turns five keyword flags into one byte of option bits and passes them on with the two paths.
// Both paths are checked before the final call, so a TypeError leaves the earlier request in
// place.
static ov_obj_t set_next_code_file(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_filename, ARG_working_directory, ARG_reload_on_success, ARG_reload_on_error, ARG_sticky_on_success,
        ARG_sticky_on_error, ARG_sticky_on_reload };
    // Only filename may be given by position; set_next_code_file("a.py", "/lib") is refused.
    // filename is required but may be None, which str_or_null turns into a null pointer.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_filename, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_working_directory, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_reload_on_success, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_reload_on_error, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_sticky_on_success, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_sticky_on_error, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_sticky_on_reload, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    const char *filename = str_or_null(args[ARG_filename].u_obj, OV_QSTR_filename);
    const char *working_directory = str_or_null(args[ARG_working_directory].u_obj, OV_QSTR_working_directory);
    // Starts at 0 in each call, so a flag left out is off and nothing carries over from an earlier
    // call. With reload_on_success and sticky_on_reload true, just those two bits are set.
    uint8_t options = 0;
    if (args[ARG_reload_on_success].u_bool) {
        options |= SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_SUCCESS;
    }
    if (args[ARG_reload_on_error].u_bool) {
        options |= SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_ERROR;
    }
    if (args[ARG_sticky_on_success].u_bool) {
        options |= SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_SUCCESS;
    }
    if (args[ARG_sticky_on_error].u_bool) {
        options |= SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_ERROR;
    }
    if (args[ARG_sticky_on_reload].u_bool) {
        options |= SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_RELOAD;
    }
    common_hal_supervisor_set_next_code_file(filename, working_directory, options);
    return ov_const_none;
}
// The minimum of 1 counts positional arguments, so filename has to come by position even when it
// is None.
static OV_DEFINE_CONST_FUN_OBJ_KW(supervisor_set_next_code_file_obj, 1, set_next_code_file);

// Because the value wraps at 2**29, programs must take differences modulo 2**29: from 536870910 to
// 3 is 5 ms, where a plain subtraction gives a large negative number.
static ov_obj_t ticks_ms(void) {
    return common_hal_supervisor_ticks_ms();
}
static OV_DEFINE_CONST_FUN_OBJ_0(supervisor_ticks_ms_obj, ticks_ms);

static ov_obj_t get_previous_traceback(void) {
    return common_hal_supervisor_get_previous_traceback();
}
static OV_DEFINE_CONST_FUN_OBJ_0(supervisor_get_previous_traceback_obj, get_previous_traceback);

static ov_obj_t get_setting(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    ov_obj_t default_value;
    // The helper returns the key and writes default_value through the pointer, so it has to run
    // before the lookup.
    const char *key = kl_parse_setting_args(n_args, pos_args, kw_args, &default_value);
    return common_hal_supervisor_get_setting(key, default_value);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(supervisor_get_setting_obj, 1, get_setting);

static ov_obj_t reset_terminal(ov_obj_t x_pixels, ov_obj_t y_pixels) {
    // Both sizes are checked before the terminal is touched, so a bad height cannot leave it
    // stopped. The upper bound is the largest uint16_t; without it, 65536 would become 0 in the
    // cast below.
    ov_int_t width = ov_arg_validate_int_range(ov_obj_get_int(x_pixels), 0, 0xffff, OV_QSTR_x_pixels);
    ov_int_t height = ov_arg_validate_int_range(ov_obj_get_int(y_pixels), 0, 0xffff, OV_QSTR_y_pixels);
    // Both functions must be linked in, since stopping without a restart would leave no terminal.
    // If either is absent, the call checks its arguments and does nothing more.
    if (supervisor_stop_terminal != nullptr && supervisor_start_terminal != nullptr) {
        supervisor_stop_terminal();
        supervisor_start_terminal((uint16_t)width, (uint16_t)height);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(supervisor_reset_terminal_obj, reset_terminal);

// Takes any arguments without parsing them, so a call fails with NotImplementedError whatever it
// passes, and never over a wrong argument name.
static ov_obj_t set_usb_identification(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    (void)n_args;
    (void)pos_args;
    (void)kw_args;
    ov_raise_msg(&ov_type_NotImplementedError, nullptr);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(supervisor_set_usb_identification_obj, 0, set_usb_identification);

// runtime and status_bar are ready-made instances, while RunReason is a type, so programs use the
// first two without creating anything.
static const ov_rom_map_elem_t supervisor_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_supervisor)},
    {OV_ROM_QSTR(OV_QSTR_runtime), OV_ROM_PTR(&common_hal_supervisor_runtime_obj)},
    {OV_ROM_QSTR(OV_QSTR_reload), OV_ROM_PTR(&supervisor_reload_obj)},
    {OV_ROM_QSTR(OV_QSTR_RunReason), OV_ROM_PTR(&supervisor_run_reason_type)},
    // This board shows programs no safe-mode reason.
    {OV_ROM_QSTR(OV_QSTR_SafeModeReason), OV_ROM_NONE},
    {OV_ROM_QSTR(OV_QSTR_set_next_code_file), OV_ROM_PTR(&supervisor_set_next_code_file_obj)},
    {OV_ROM_QSTR(OV_QSTR_ticks_ms), OV_ROM_PTR(&supervisor_ticks_ms_obj)},
    {OV_ROM_QSTR(OV_QSTR_get_previous_traceback), OV_ROM_PTR(&supervisor_get_previous_traceback_obj)},
    {OV_ROM_QSTR(OV_QSTR_get_setting), OV_ROM_PTR(&supervisor_get_setting_obj)},
    {OV_ROM_QSTR(OV_QSTR_reset_terminal), OV_ROM_PTR(&supervisor_reset_terminal_obj)},
    {OV_ROM_QSTR(OV_QSTR_set_usb_identification), OV_ROM_PTR(&supervisor_set_usb_identification_obj)},
    {OV_ROM_QSTR(OV_QSTR_status_bar), OV_ROM_PTR(&shared_module_supervisor_status_bar_obj)},
};
static OV_DEFINE_CONST_DICT(supervisor_module_globals, supervisor_module_globals_table);

// The cast drops const because the field takes a plain pointer; the dictionary is still constant
// data and must not be written through it.
const ov_obj_module_t ov_module_supervisor = {{&ov_type_module}, (ov_obj_dict_t *)&supervisor_module_globals};
