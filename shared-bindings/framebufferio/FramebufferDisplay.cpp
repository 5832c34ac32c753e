// framebufferio.FramebufferDisplay: argument checks, the record's slot outside the collected
// heap, properties, and the manual refresh with frame pacing.
#include "shared-bindings/framebufferio/FramebufferDisplay.h"

#include <string.h>

#include "py/runtime.h"
#include "shared-module/displayio/display_registry.h"
#include "shared-bindings/displayio/display_args.h"

// Connects the Python display object to the framebuffer hal calls and to the display helpers that
// work on a record's core. Construction checks the rotation, takes a slot from the display
// registry and has the hal layer set it up. After that, the methods and properties defined here
// reach the record through native, which checks the type of self. Refresh, auto refresh and
// brightness go to hal calls made for this type, while fill_row, rotation, root group and size
// work on the core. The table and type object at the end tie the functions to their Python names.
static ov_obj_t framebufferdisplay_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // These indexes must follow the order of allowed_args, since args is filled in that order.
    enum { ARG_framebuffer, ARG_rotation, ARG_auto_refresh };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_framebuffer, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_rotation, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_auto_refresh, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = true}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Done before a slot is requested, so a refused rotation raises without the registry being
    // asked for anything.
    uint16_t rotation = displayio_display_rotation_arg(args[ARG_rotation].u_int);
    // The call raises when it has no slot to give, so the result is used without a null check.
    // self points at a member inside the slot and is not an allocation of its own.
    framebufferio_framebufferdisplay_obj_t *self = &allocate_display_or_raise()->framebuffer_display;
    common_hal_framebufferio_framebufferdisplay_construct(self, args[ARG_framebuffer].u_obj,
        rotation, args[ARG_auto_refresh].u_bool);
    self->base.type = &framebufferio_framebufferdisplay_type;
    return OV_OBJ_FROM_PTR(self);
}

// Checks the type before the cast, because Python can take a method from the class and call it
// with some other object as self. The pointer returned is the live record, so a write through it
// changes the display itself.
static framebufferio_framebufferdisplay_obj_t *native(ov_obj_t self_in) {
    return (framebufferio_framebufferdisplay_obj_t *)OV_OBJ_TO_PTR(
        ov_arg_validate_type(self_in, &framebufferio_framebufferdisplay_type, OV_QSTR_self));
}

static ov_obj_t framebufferdisplay_refresh(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    // Both are outputs of the shared argument parser and hold nothing usable until it has
    // returned.
    uint32_t target_ms, maximum_ms;
    displayio_display_refresh_args(n_args, pos_args, kw_args, &target_ms, &maximum_ms);
    // The bool from the hal call is the method's return value, so a Python caller can act on the
    // outcome of the refresh.
    return ov_obj_new_bool(common_hal_framebufferio_framebufferdisplay_refresh(native(pos_args[0]), target_ms, maximum_ms));
}
static OV_DEFINE_CONST_FUN_OBJ_KW(framebufferdisplay_refresh_obj, 1, framebufferdisplay_refresh);

// Hands over the arguments whole, with self still at the front, because the shared helper does the
// parsing; the wrapper adds the checked core pointer.
static ov_obj_t framebufferdisplay_fill_row(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    return displayio_display_fill_row(&native(pos_args[0])->core, n_args, pos_args, kw_args, true);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(framebufferdisplay_fill_row_obj, 1, framebufferdisplay_fill_row);

static ov_obj_t framebufferdisplay_get_auto_refresh(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_framebufferio_framebufferdisplay_get_auto_refresh(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(framebufferdisplay_get_auto_refresh_obj, framebufferdisplay_get_auto_refresh);

// Takes the value by Python truth, not by type: 0, None and an empty list turn auto refresh off,
// while 1 or a non-empty string turns it on.
static ov_obj_t framebufferdisplay_set_auto_refresh(ov_obj_t self_in, ov_obj_t value) {
    common_hal_framebufferio_framebufferdisplay_set_auto_refresh(native(self_in), ov_obj_is_true(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(framebufferdisplay_set_auto_refresh_obj, framebufferdisplay_set_auto_refresh);
// The two functions form one attribute: reading it calls the getter, and assigning to it calls the
// setter with the new value.
static OV_PROPERTY_GETSET(framebufferdisplay_auto_refresh_obj, (ov_rom_obj_t)&framebufferdisplay_get_auto_refresh_obj,
    (ov_rom_obj_t)&framebufferdisplay_set_auto_refresh_obj);

// The shared helper turns the hal value into a Python object, the reverse of what the setter does
// with its argument.
static ov_obj_t framebufferdisplay_get_brightness(ov_obj_t self_in) {
    return displayio_display_brightness_obj(common_hal_framebufferio_framebufferdisplay_get_brightness(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(framebufferdisplay_get_brightness_obj, framebufferdisplay_get_brightness);

static ov_obj_t framebufferdisplay_set_brightness(ov_obj_t self_in, ov_obj_t value) {
    framebufferio_framebufferdisplay_obj_t *self = native(self_in);
    // Runs from the inside out: the Python value is converted, the hal call tries to apply it, and
    // its result goes to the check helper. Dropping the outer call would leave that result unseen.
    displayio_display_check_brightness_set(
        common_hal_framebufferio_framebufferdisplay_set_brightness(self, displayio_display_brightness_arg(value)));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(framebufferdisplay_set_brightness_obj, framebufferdisplay_set_brightness);
static OV_PROPERTY_GETSET(framebufferdisplay_brightness_obj, (ov_rom_obj_t)&framebufferdisplay_get_brightness_obj,
    (ov_rom_obj_t)&framebufferdisplay_set_brightness_obj);

static ov_obj_t framebufferdisplay_get_rotation(ov_obj_t self_in) {
    return displayio_display_get_rotation(&native(self_in)->core);
}
static OV_DEFINE_CONST_FUN_OBJ_1(framebufferdisplay_get_rotation_obj, framebufferdisplay_get_rotation);

// The helper receives the raw Python object and has to convert it itself, unlike the constructor's
// rotation, which the argument parser has already made an integer.
static ov_obj_t framebufferdisplay_set_rotation(ov_obj_t self_in, ov_obj_t value) {
    displayio_display_set_rotation(&native(self_in)->core, value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(framebufferdisplay_set_rotation_obj, framebufferdisplay_set_rotation);
static OV_PROPERTY_GETSET(framebufferdisplay_rotation_obj, (ov_rom_obj_t)&framebufferdisplay_get_rotation_obj,
    (ov_rom_obj_t)&framebufferdisplay_set_rotation_obj);

static ov_obj_t framebufferdisplay_get_root_group(ov_obj_t self_in) {
    return displayio_display_get_root_group(&native(self_in)->core);
}
static OV_DEFINE_CONST_FUN_OBJ_1(framebufferdisplay_get_root_group_obj, framebufferdisplay_get_root_group);

// The group is passed on unconverted; the helper raises if it cannot take it, so reaching the
// return means it was accepted.
static ov_obj_t framebufferdisplay_set_root_group(ov_obj_t self_in, ov_obj_t group_in) {
    displayio_display_set_root_group_or_raise(&native(self_in)->core, group_in);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(framebufferdisplay_set_root_group_obj, framebufferdisplay_set_root_group);
static OV_PROPERTY_GETSET(framebufferdisplay_root_group_obj, (ov_rom_obj_t)&framebufferdisplay_get_root_group_obj,
    (ov_rom_obj_t)&framebufferdisplay_set_root_group_obj);

// Asks the core on each read and keeps no copy here, so the result follows the core's current
// state. A small int is stored in the object word itself, so reading it allocates nothing.
static ov_obj_t framebufferdisplay_get_width(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(displayio_display_core_get_width(&native(self_in)->core));
}
static OV_DEFINE_CONST_FUN_OBJ_1(framebufferdisplay_get_width_obj, framebufferdisplay_get_width);
// With a getter alone the attribute is read-only, and assigning to it from Python raises
// AttributeError.
static OV_PROPERTY_GETTER(framebufferdisplay_width_obj, (ov_rom_obj_t)&framebufferdisplay_get_width_obj);

static ov_obj_t framebufferdisplay_get_height(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(displayio_display_core_get_height(&native(self_in)->core));
}
static OV_DEFINE_CONST_FUN_OBJ_1(framebufferdisplay_get_height_obj, framebufferdisplay_get_height);
static OV_PROPERTY_GETTER(framebufferdisplay_height_obj, (ov_rom_obj_t)&framebufferdisplay_get_height_obj);

// Returns the object held in the record, not a copy or a wrapper, so Python code works on the
// display's own framebuffer object.
static ov_obj_t framebufferdisplay_get_framebuffer(ov_obj_t self_in) {
    return native(self_in)->framebuffer;
}
static OV_DEFINE_CONST_FUN_OBJ_1(framebufferdisplay_get_framebuffer_obj, framebufferdisplay_get_framebuffer);
static OV_PROPERTY_GETTER(framebufferdisplay_framebuffer_obj, (ov_rom_obj_t)&framebufferdisplay_get_framebuffer_obj);

// Methods and properties share this table. show is the one entry whose function object is not
// defined above; it comes from the shared display code.
static const ov_rom_map_elem_t framebufferdisplay_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_show), OV_ROM_PTR(&displayio_display_show_obj)},
    {OV_ROM_QSTR(OV_QSTR_refresh), OV_ROM_PTR(&framebufferdisplay_refresh_obj)},
    {OV_ROM_QSTR(OV_QSTR_fill_row), OV_ROM_PTR(&framebufferdisplay_fill_row_obj)},
    {OV_ROM_QSTR(OV_QSTR_auto_refresh), OV_ROM_PTR(&framebufferdisplay_auto_refresh_obj)},
    {OV_ROM_QSTR(OV_QSTR_brightness), OV_ROM_PTR(&framebufferdisplay_brightness_obj)},
    {OV_ROM_QSTR(OV_QSTR_rotation), OV_ROM_PTR(&framebufferdisplay_rotation_obj)},
    {OV_ROM_QSTR(OV_QSTR_root_group), OV_ROM_PTR(&framebufferdisplay_root_group_obj)},
    {OV_ROM_QSTR(OV_QSTR_width), OV_ROM_PTR(&framebufferdisplay_width_obj)},
    {OV_ROM_QSTR(OV_QSTR_height), OV_ROM_PTR(&framebufferdisplay_height_obj)},
    {OV_ROM_QSTR(OV_QSTR_framebuffer), OV_ROM_PTR(&framebufferdisplay_framebuffer_obj)},
};
static OV_DEFINE_CONST_DICT(framebufferdisplay_locals_dict, framebufferdisplay_locals_dict_table);

// The flag is needed because the table holds property objects, whose getters and setters must run
// on attribute access.
OV_DEFINE_CONST_OBJ_TYPE(framebufferio_framebufferdisplay_type, OV_QSTR_FramebufferDisplay, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, framebufferdisplay_make_new,
    locals_dict, &framebufferdisplay_locals_dict);
