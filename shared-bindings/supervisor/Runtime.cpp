// supervisor.runtime: the run cycle's state as properties of one object.
#include "py/runtime.h"
#include "shared-bindings/supervisor/__init__.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/status.h"
#include "supervisor/shared/usb.h"

// The primary display comes with the display modules; without them there is none.
ov_obj_t common_hal_displayio_get_primary_display(void) __attribute__((weak));
// Weak like the getter: without a definition its address is null, which runtime_set_display tests
// before it calls.
void common_hal_displayio_set_primary_display(ov_obj_t display) __attribute__((weak));

// Shows the pattern of the read-only properties here: a getter, a function object around it and a
// property object without a setter. The getter ignores self, which holds no state, and asks the
// supervisor afresh on each read, so a program can poll the property.
static ov_obj_t runtime_get_usb_connected(ov_obj_t self) {
    (void)self;
    return ov_obj_new_bool(usb_connected());
}
static OV_DEFINE_CONST_FUN_OBJ_1(runtime_get_usb_connected_obj, runtime_get_usb_connected);
static OV_PROPERTY_GETTER(runtime_usb_connected_obj, (ov_rom_obj_t)&runtime_get_usb_connected_obj);

// Asks the serial code itself; the answer is not derived from usb_connected.
static ov_obj_t runtime_get_serial_connected(ov_obj_t self) {
    (void)self;
    return ov_obj_new_bool(serial_connected());
}
static OV_DEFINE_CONST_FUN_OBJ_1(runtime_get_serial_connected_obj, runtime_get_serial_connected);
static OV_PROPERTY_GETTER(runtime_serial_connected_obj, (ov_rom_obj_t)&runtime_get_serial_connected_obj);

// Gives a count and not a flag, but it also works as a test, since 0 is falsy in Python.
static ov_obj_t runtime_get_serial_bytes_available(ov_obj_t self) {
    (void)self;
    return ov_obj_new_int_from_uint(serial_bytes_available());
}
static OV_DEFINE_CONST_FUN_OBJ_1(runtime_get_serial_bytes_available_obj, runtime_get_serial_bytes_available);
static OV_PROPERTY_GETTER(runtime_serial_bytes_available_obj, (ov_rom_obj_t)&runtime_get_serial_bytes_available_obj);

// Maps the stored C value to its enum member, so programs compare with
// supervisor.RunReason.STARTUP and the like instead of with numbers.
static ov_obj_t runtime_get_run_reason(ov_obj_t self) {
    (void)self;
    return supervisor_run_reason_member(supervisor_get_run_reason());
}
static OV_DEFINE_CONST_FUN_OBJ_1(runtime_get_run_reason_obj, runtime_get_run_reason);
static OV_PROPERTY_GETTER(runtime_run_reason_obj, (ov_rom_obj_t)&runtime_get_run_reason_obj);

static ov_obj_t runtime_get_safe_mode_reason(ov_obj_t self) {
    (void)self;
    // The name is in the table, so reading it ends in NotImplementedError, with no message, and
    // not in AttributeError.
    ov_raise_msg(&ov_type_NotImplementedError, nullptr);
}
static OV_DEFINE_CONST_FUN_OBJ_1(runtime_get_safe_mode_reason_obj, runtime_get_safe_mode_reason);
static OV_PROPERTY_GETTER(runtime_safe_mode_reason_obj, (ov_rom_obj_t)&runtime_get_safe_mode_reason_obj);

static ov_obj_t runtime_get_autoreload(ov_obj_t self) {
    (void)self;
    return ov_obj_new_bool(autoreload_is_enabled());
}
static OV_DEFINE_CONST_FUN_OBJ_1(runtime_get_autoreload_obj, runtime_get_autoreload);

static ov_obj_t runtime_set_autoreload(ov_obj_t self, ov_obj_t enabled) {
    (void)self;
    // Any object is accepted and judged by its truth value: 0, None and an empty list all switch
    // auto-reload off.
    if (ov_obj_is_true(enabled)) {
        autoreload_enable();
    } else {
        autoreload_disable();
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(runtime_set_autoreload_obj, runtime_set_autoreload);
// Pairs a one-argument function object for reading (self) with a two-argument one for writing
// (self and the value).
static OV_PROPERTY_GETSET(runtime_autoreload_obj, (ov_rom_obj_t)&runtime_get_autoreload_obj,
    (ov_rom_obj_t)&runtime_set_autoreload_obj);

// Reading gives a plain False and does not raise, so a program can test the property before
// relying on it.
static ov_obj_t runtime_get_ble_workflow(ov_obj_t self) {
    (void)self;
    return ov_const_false;
}
static OV_DEFINE_CONST_FUN_OBJ_1(runtime_get_ble_workflow_obj, runtime_get_ble_workflow);

static ov_obj_t runtime_set_ble_workflow(ov_obj_t self, ov_obj_t enabled) {
    (void)self;
    (void)enabled;
    // Raises whatever the value, so even assigning False, which is what the getter reports, is
    // refused.
    ov_raise_msg(&ov_type_NotImplementedError, nullptr);
}
static OV_DEFINE_CONST_FUN_OBJ_2(runtime_set_ble_workflow_obj, runtime_set_ble_workflow);
static OV_PROPERTY_GETSET(runtime_ble_workflow_obj, (ov_rom_obj_t)&runtime_get_ble_workflow_obj,
    (ov_rom_obj_t)&runtime_set_ble_workflow_obj);

static ov_obj_t runtime_get_rgb_status_brightness(ov_obj_t self) {
    (void)self;
    // The setter admits 0 to 255, which lies well within a small int, so the value needs no heap
    // object.
    return OV_OBJ_NEW_SMALL_INT(get_status_brightness());
}
static OV_DEFINE_CONST_FUN_OBJ_1(runtime_get_rgb_status_brightness_obj, runtime_get_rgb_status_brightness);

static ov_obj_t runtime_set_rgb_status_brightness(ov_obj_t self, ov_obj_t level) {
    (void)self;
    // The range check has to come before the cast to uint8_t, which would turn 256 into 0 and -1
    // into 255. A value out of range raises, and the brightness stays as it was.
    ov_int_t brightness = ov_arg_validate_int_range(ov_obj_get_int(level), 0, 255, OV_QSTR_brightness);
    set_status_brightness((uint8_t)brightness);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(runtime_set_rgb_status_brightness_obj, runtime_set_rgb_status_brightness);
static OV_PROPERTY_GETSET(runtime_rgb_status_brightness_obj, (ov_rom_obj_t)&runtime_get_rgb_status_brightness_obj,
    (ov_rom_obj_t)&runtime_set_rgb_status_brightness_obj);

static ov_obj_t runtime_get_display(ov_obj_t self) {
    (void)self;
    // Comparing the function's name with nullptr tests whether a definition was linked in. Without
    // this test, a build with no display modules would call through a null address.
    if (common_hal_displayio_get_primary_display == nullptr) {
        return ov_const_none;
    }
    return common_hal_displayio_get_primary_display();
}
static OV_DEFINE_CONST_FUN_OBJ_1(runtime_get_display_obj, runtime_get_display);

// With the display modules linked in, the value goes to their setter, and no type check is made
// here. Without them, assigning None does nothing and any other value raises TypeError, which
// matches the getter's constant None.
static ov_obj_t runtime_set_display(ov_obj_t self, ov_obj_t display) {
    (void)self;
    if (common_hal_displayio_set_primary_display != nullptr) {
        common_hal_displayio_set_primary_display(display);
    } else if (display != ov_const_none) {
        // No display can exist in this build, so only None names one.
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q or %q, not %q"), OV_QSTR_display,
            OV_QSTR_Display, OV_QSTR_None, (qstr)ov_obj_get_type_qstr(display));
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(runtime_set_display_obj, runtime_set_display);
static OV_PROPERTY_GETSET(runtime_display_obj, (ov_rom_obj_t)&runtime_get_display_obj, (ov_rom_obj_t)&runtime_set_display_obj);

static const ov_rom_map_elem_t runtime_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_usb_connected), OV_ROM_PTR(&runtime_usb_connected_obj)},
    {OV_ROM_QSTR(OV_QSTR_serial_connected), OV_ROM_PTR(&runtime_serial_connected_obj)},
    {OV_ROM_QSTR(OV_QSTR_serial_bytes_available), OV_ROM_PTR(&runtime_serial_bytes_available_obj)},
    {OV_ROM_QSTR(OV_QSTR_run_reason), OV_ROM_PTR(&runtime_run_reason_obj)},
    {OV_ROM_QSTR(OV_QSTR_safe_mode_reason), OV_ROM_PTR(&runtime_safe_mode_reason_obj)},
    {OV_ROM_QSTR(OV_QSTR_autoreload), OV_ROM_PTR(&runtime_autoreload_obj)},
    {OV_ROM_QSTR(OV_QSTR_ble_workflow), OV_ROM_PTR(&runtime_ble_workflow_obj)},
    {OV_ROM_QSTR(OV_QSTR_rgb_status_brightness), OV_ROM_PTR(&runtime_rgb_status_brightness_obj)},
    {OV_ROM_QSTR(OV_QSTR_display), OV_ROM_PTR(&runtime_display_obj)},
};
static OV_DEFINE_CONST_DICT(runtime_locals, runtime_locals_table);

// The flag marks a type whose locals hold property objects, which attribute access has to run and
// not hand out. No make_new is given, so programs cannot create a second Runtime.
OV_DEFINE_CONST_OBJ_TYPE(supervisor_runtime_type, OV_QSTR_Runtime, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    locals_dict, &runtime_locals);

// The instance is constant data with nothing but its type pointer, so it needs no allocation and
// no setup before the first program runs.
const super_runtime_obj_t common_hal_supervisor_runtime_obj = {{&supervisor_runtime_type}};
