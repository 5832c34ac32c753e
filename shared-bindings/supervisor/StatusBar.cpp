// supervisor.status_bar: whether the status bar is shown on the console and on the display.
#include "py/runtime.h"
#include "shared-bindings/supervisor/__init__.h"
#include "supervisor/shared/status.h"

// Gives programs two separate switches for the status bar, one for the console and one for the
// display, as properties of a single constant object. Nothing is stored here: the getters ask the
// supervisor's status code, and the setters reduce the value to a bool and pass it on.
static ov_obj_t status_bar_get_console(ov_obj_t self) {
    (void)self;
    return ov_obj_new_bool(supervisor_status_bar_get_console());
}
static OV_DEFINE_CONST_FUN_OBJ_1(status_bar_get_console_obj, status_bar_get_console);

static ov_obj_t status_bar_set_console(ov_obj_t self, ov_obj_t enabled) {
    (void)self;
    // The truth value decides, so 1 and "on" both show the bar and None hides it.
    supervisor_status_bar_set_console(ov_obj_is_true(enabled));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(status_bar_set_console_obj, status_bar_set_console);
static OV_PROPERTY_GETSET(status_bar_console_obj, (ov_rom_obj_t)&status_bar_get_console_obj,
    (ov_rom_obj_t)&status_bar_set_console_obj);

static ov_obj_t status_bar_get_display(ov_obj_t self) {
    (void)self;
    return ov_obj_new_bool(supervisor_status_bar_get_display());
}
static OV_DEFINE_CONST_FUN_OBJ_1(status_bar_get_display_obj, status_bar_get_display);

static ov_obj_t status_bar_set_display(ov_obj_t self, ov_obj_t enabled) {
    (void)self;
    // Only the display's switch is passed on; the console's has its own call.
    supervisor_status_bar_set_display(ov_obj_is_true(enabled));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(status_bar_set_display_obj, status_bar_set_display);
static OV_PROPERTY_GETSET(status_bar_display_obj, (ov_rom_obj_t)&status_bar_get_display_obj,
    (ov_rom_obj_t)&status_bar_set_display_obj);

static const ov_rom_map_elem_t status_bar_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_console), OV_ROM_PTR(&status_bar_console_obj)},
    {OV_ROM_QSTR(OV_QSTR_display), OV_ROM_PTR(&status_bar_display_obj)},
};
static OV_DEFINE_CONST_DICT(status_bar_locals, status_bar_locals_table);

// The flag is needed because the locals are property objects. Without a make_new, programs use the
// one instance below.
OV_DEFINE_CONST_OBJ_TYPE(supervisor_status_bar_type, OV_QSTR_StatusBar, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    locals_dict, &status_bar_locals);

const supervisor_status_bar_obj_t shared_module_supervisor_status_bar_obj = {{&supervisor_status_bar_type}};
