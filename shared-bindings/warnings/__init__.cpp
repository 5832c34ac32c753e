// The warnings module: warn() prints, raises or stays silent according to the one action set
// by simplefilter(). There is no once-only filtering: by default every call prints.
#include <string.h>

#include "py/builtin.h"
#include "py/objtype.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "shared-bindings/warnings/__init__.h"

// Holds one module-wide action that simplefilter() sets, warn() reads and warnings_reset() puts
// back to the default. The action applies to every category alike, since simplefilter() takes
// nothing but the action name. warn() checks its arguments first and only then consults the
// action.
extern const ov_obj_module_t ov_module_warnings;

static warnings_action_t warnings_action; // WARNINGS_DEFAULT until a program changes it

void warnings_reset(void) {
    warnings_action = WARNINGS_DEFAULT;
}

static ov_obj_t warnings_simplefilter(ov_obj_t action_in) {
    static const struct {
        // Seven bytes hold the longest names, "ignore" and "always", with their terminating zero.
        char name[7];
        warnings_action_t action;
    } actions[] = {{"error", WARNINGS_ERROR}, {"ignore", WARNINGS_IGNORE}, {"always", WARNINGS_ALWAYS}};
    size_t len;
    const char *action = ov_obj_str_get_data(action_in, &len);
    for (size_t i = 0; i < OV_ARRAY_SIZE(actions); i++) {
        // Comparing lengths first rejects prefixes such as "err" and keeps memcmp within both
        // strings.
        if (len == strlen(actions[i].name) && memcmp(action, actions[i].name, len) == 0) {
            warnings_action = actions[i].action;
            return ov_const_none;
        }
    }
    // An unknown name raises ValueError without a message and leaves the current action unchanged.
    ov_raise_msg(&ov_type_ValueError, nullptr);
}
static OV_DEFINE_CONST_FUN_OBJ_1(warnings_simplefilter_obj, warnings_simplefilter);

static ov_obj_t warnings_warn(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_message, ARG_category };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_message, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_category, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_PTR(&ov_type_Warning)}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t message = args[ARG_message].u_obj;
    ov_obj_t category = args[ARG_category].u_obj;
    // The category must be a type before the subclass test can be applied to it. This runs under
    // every action, so a wrong category raises TypeError even when warnings are ignored.
    if (!ov_obj_is_type(category, &ov_type_type)
        || !ov_obj_is_subclass_fast(category, OV_OBJ_FROM_PTR(&ov_type_Warning))) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be a subclass of %q"), OV_QSTR_category, OV_QSTR_Warning);
    }
    switch (warnings_action) {
        case WARNINGS_ERROR:
            // The category is called with the message to make the exception instance. nlr_raise
            // does not return, so control never runs on into the next case.
            nlr_raise(ov_call_function_1(category, message));
        case WARNINGS_IGNORE:
            break;
        case WARNINGS_DEFAULT:
        case WARNINGS_ALWAYS: {
            const ov_obj_type_t *type = (const ov_obj_type_t *)OV_OBJ_TO_PTR(category);
            // With category RuntimeWarning and message "low battery", stderr gets the line
            // "RuntimeWarning: low battery"; PRINT_STR leaves out the quotes.
            ov_printf(&ov_sys_stderr_print, "%q: ", (qstr)type->name);
            ov_obj_print_helper(&ov_sys_stderr_print, message, PRINT_STR);
            ov_print_str(&ov_sys_stderr_print, "\n");
            break;
        }
    }
    return ov_const_none;
}
// The minimum of 0 positional arguments lets message be given by keyword; ov_arg_parse_all
// enforces that it is present.
static OV_DEFINE_CONST_FUN_OBJ_KW(warnings_warn_obj, 0, warnings_warn);

static const ov_rom_map_elem_t warnings_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_warnings)},
    {OV_ROM_QSTR(OV_QSTR_warn), OV_ROM_PTR(&warnings_warn_obj)},
    {OV_ROM_QSTR(OV_QSTR_simplefilter), OV_ROM_PTR(&warnings_simplefilter_obj)},
};
static OV_DEFINE_CONST_DICT(warnings_module_globals, warnings_module_globals_table);

const ov_obj_module_t ov_module_warnings = {{&ov_type_module}, (ov_obj_dict_t *)&warnings_module_globals};
