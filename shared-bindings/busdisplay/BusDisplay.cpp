// busdisplay.BusDisplay: argument checking for the display on a command/data bus, its
// properties and its manual refresh with frame pacing.
#include "shared-bindings/busdisplay/BusDisplay.h"

#include <string.h>

#include "py/runtime.h"
#include "shared-bindings/displayio/display_args.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "shared-module/displayio/display_registry.h"

// Exposes a display on a command/data bus to Python as the BusDisplay type. The constructor checks
// its arguments, then claims a display slot and builds the object inside it. Methods and property
// accessors first pass self through native(), then call either the display's own common_hal
// functions or the displayio helpers, which work on the core member. Brightness uses one
// conversion helper in both the constructor and the setter, so both treat a value alike. The
// locals table at the end joins the wrappers to their Python names.
static ov_obj_t busdisplay_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // The parser's results are indexed with these names, so their order must match the rows of
    // allowed_args. A row added in one place only would shift every argument after it.
    enum {
        ARG_display_bus, ARG_init_sequence, ARG_width, ARG_height, ARG_colstart, ARG_rowstart,
        ARG_rotation, ARG_color_depth, ARG_grayscale, ARG_pixels_in_byte_share_row, ARG_bytes_per_cell,
        ARG_reverse_pixels_in_byte, ARG_reverse_bytes_in_word, ARG_set_column_command, ARG_set_row_command,
        ARG_write_ram_command, ARG_backlight_pin, ARG_brightness_command, ARG_brightness,
        ARG_single_byte_bounds, ARG_data_as_commands, ARG_auto_refresh, ARG_native_frames_per_second,
        ARG_backlight_on_high, ARG_SH1107_addressing, ARG_backlight_pwm_frequency,
    };
    // Only the bus, the init sequence, the width and the height are required. Everything from
    // width on is keyword-only, so later rows can be added without changing what a positional call
    // means.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_display_bus, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_init_sequence, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_width, OV_ARG_INT | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_int = 0}},
        {OV_QSTR_height, OV_ARG_INT | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_int = 0}},
        {OV_QSTR_colstart, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_rowstart, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_rotation, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_color_depth, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 16}},
        {OV_QSTR_grayscale, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
        {OV_QSTR_pixels_in_byte_share_row, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = true}},
        {OV_QSTR_bytes_per_cell, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 1}},
        {OV_QSTR_reverse_pixels_in_byte, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
        {OV_QSTR_reverse_bytes_in_word, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = true}},
        {OV_QSTR_set_column_command, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0x2A}},
        {OV_QSTR_set_row_command, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0x2B}},
        {OV_QSTR_write_ram_command, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0x2C}},
        {OV_QSTR_backlight_pin, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = ov_const_none}},
        {OV_QSTR_brightness_command, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = NO_BRIGHTNESS_COMMAND}},
        {OV_QSTR_brightness, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = OV_OBJ_NEW_SMALL_INT(1)}},
        {OV_QSTR_single_byte_bounds, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
        {OV_QSTR_data_as_commands, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
        {OV_QSTR_auto_refresh, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = true}},
        {OV_QSTR_native_frames_per_second, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 60}},
        {OV_QSTR_backlight_on_high, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = true}},
        {OV_QSTR_SH1107_addressing, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
        {OV_QSTR_backlight_pwm_frequency, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 50000}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);

    ov_buffer_info_t bufinfo;
    // Accepts any object with a readable buffer, such as bytes or a bytearray, and raises for
    // others. The address and length found here go to the construct call below.
    ov_get_buffer_raise(args[ARG_init_sequence].u_obj, &bufinfo, OV_BUFFER_READ);
    // Either a pin that is not in use or None; a pin that is already claimed is refused here,
    // before a display slot is taken.
    const mcu_pin_obj_t *backlight_pin = validate_obj_is_free_pin_or_none(args[ARG_backlight_pin].u_obj, OV_QSTR_backlight_pin);
    // Brightness is parsed as an object and not as an integer, so that fractions such as 0.5 can
    // be given; the default is the integer 1.
    ov_float_t brightness = displayio_display_brightness_arg(args[ARG_brightness].u_obj);
    uint16_t rotation = displayio_display_rotation_arg(args[ARG_rotation].u_int);
    ov_int_t color_depth = ov_arg_validate_int_range(args[ARG_color_depth].u_int, 1, 32, OV_QSTR_color_depth);
    // color_depth defaults to 16, so SH1107_addressing=True on its own raises; the caller has to
    // pass color_depth=1 with it.
    if (args[ARG_SH1107_addressing].u_bool && color_depth != 1) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be 1 when %q is True"), OV_QSTR_color_depth, OV_QSTR_SH1107_addressing);
    }
    // 32767 is the largest value of an int16_t, so both sizes fit signed 16-bit arithmetic and the
    // uint16_t casts below lose nothing. A width of 0 or 32768 raises.
    ov_int_t width = ov_arg_validate_int_range(args[ARG_width].u_int, 1, 32767, OV_QSTR_width);
    ov_int_t height = ov_arg_validate_int_range(args[ARG_height].u_int, 1, 32767, OV_QSTR_height);
    // Zero is refused, and at the upper limit of 1000 a frame still lasts a whole millisecond
    // (1000 / 1000).
    ov_int_t fps = ov_arg_validate_int_range(args[ARG_native_frames_per_second].u_int, 1, 1000, OV_QSTR_native_frames_per_second);
    // 255 is the most that the uint8_t cast below can carry; 256 would wrap to 0.
    ov_int_t bytes_per_cell = ov_arg_validate_int_range(args[ARG_bytes_per_cell].u_int, 1, 255, OV_QSTR_bytes_per_cell);

    // Claimed only after the checks above, so a bad argument raises without using up a display
    // slot. New checks that can raise belong before this line.
    primary_display_t *slot = allocate_display_or_raise();
    busdisplay_busdisplay_obj_t *self = &slot->display;
    // The object lives inside the slot and does not come from ov_obj_malloc, which takes the type
    // as an argument elsewhere, so the type has to be set by hand. Without it native() would
    // reject the object.
    self->base.type = &busdisplay_busdisplay_type;
    common_hal_busdisplay_busdisplay_construct(self, args[ARG_display_bus].u_obj, (uint16_t)width, (uint16_t)height,
        (int16_t)args[ARG_colstart].u_int, (int16_t)args[ARG_rowstart].u_int, rotation,
        (uint16_t)color_depth, args[ARG_grayscale].u_bool, args[ARG_pixels_in_byte_share_row].u_bool,
        (uint8_t)bytes_per_cell, args[ARG_reverse_pixels_in_byte].u_bool, args[ARG_reverse_bytes_in_word].u_bool,
        (uint8_t)args[ARG_set_column_command].u_int, (uint8_t)args[ARG_set_row_command].u_int,
        (uint8_t)args[ARG_write_ram_command].u_int, (const uint8_t *)bufinfo.buf, (uint32_t)bufinfo.len,
        backlight_pin, (uint16_t)args[ARG_brightness_command].u_int, brightness,
        args[ARG_single_byte_bounds].u_bool, args[ARG_data_as_commands].u_bool, args[ARG_auto_refresh].u_bool,
        (uint16_t)fps, args[ARG_backlight_on_high].u_bool, args[ARG_SH1107_addressing].u_bool);
    return OV_OBJ_FROM_PTR(self);
}

// Checks the type before the cast, because a method fetched from the class can be called with any
// object: BusDisplay.refresh(5) raises here and the 5 is not read as a display.
static busdisplay_busdisplay_obj_t *native(ov_obj_t self_in) {
    return (busdisplay_busdisplay_obj_t *)OV_OBJ_TO_PTR(ov_arg_validate_type(self_in, &busdisplay_busdisplay_type, OV_QSTR_self));
}

static ov_obj_t busdisplay_refresh(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    uint32_t target_ms, maximum_ms;
    // Parses the arguments and fills in both times, which are uninitialised until then, so it has
    // to run before the refresh call.
    displayio_display_refresh_args(n_args, pos_args, kw_args, &target_ms, &maximum_ms);
    // The outcome of the refresh goes back to Python as a bool, so a program can tell from it how
    // the call went.
    return ov_obj_new_bool(common_hal_busdisplay_busdisplay_refresh(native(pos_args[0]), target_ms, maximum_ms));
}
static OV_DEFINE_CONST_FUN_OBJ_KW(busdisplay_refresh_obj, 1, busdisplay_refresh);

// The argument parsing and the work are done by the displayio helper, which needs only the core
// and not the whole display object.
static ov_obj_t busdisplay_fill_row(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    return displayio_display_fill_row(&native(pos_args[0])->core, n_args, pos_args, kw_args, false);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(busdisplay_fill_row_obj, 1, busdisplay_fill_row);

static ov_obj_t busdisplay_get_auto_refresh(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_busdisplay_busdisplay_get_auto_refresh(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(busdisplay_get_auto_refresh_obj, busdisplay_get_auto_refresh);

static ov_obj_t busdisplay_set_auto_refresh(ov_obj_t self_in, ov_obj_t value) {
    // Takes any Python value by its truth, so 0, None and an empty list turn auto refresh off.
    common_hal_busdisplay_busdisplay_set_auto_refresh(native(self_in), ov_obj_is_true(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(busdisplay_set_auto_refresh_obj, busdisplay_set_auto_refresh);
// Joins getter and setter into one attribute, so display.auto_refresh = False runs the setter
// above. Brightness, rotation and root_group are built the same way.
static OV_PROPERTY_GETSET(busdisplay_auto_refresh_obj, (ov_rom_obj_t)&busdisplay_get_auto_refresh_obj,
    (ov_rom_obj_t)&busdisplay_set_auto_refresh_obj);

static ov_obj_t busdisplay_get_brightness(ov_obj_t self_in) {
    return displayio_display_brightness_obj(common_hal_busdisplay_busdisplay_get_brightness(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(busdisplay_get_brightness_obj, busdisplay_get_brightness);

static ov_obj_t busdisplay_set_brightness(ov_obj_t self_in, ov_obj_t value) {
    // Self is checked first, then the value is converted, and only then is the display touched, so
    // a value that the conversion refuses leaves the brightness as it was.
    busdisplay_busdisplay_obj_t *self = native(self_in);
    // The setter's result is handed to the check and not dropped, since a display may be unable to
    // change its brightness.
    displayio_display_check_brightness_set(
        common_hal_busdisplay_busdisplay_set_brightness(self, displayio_display_brightness_arg(value)));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(busdisplay_set_brightness_obj, busdisplay_set_brightness);
static OV_PROPERTY_GETSET(busdisplay_brightness_obj, (ov_rom_obj_t)&busdisplay_get_brightness_obj,
    (ov_rom_obj_t)&busdisplay_set_brightness_obj);

static ov_obj_t busdisplay_get_rotation(ov_obj_t self_in) {
    return displayio_display_get_rotation(&native(self_in)->core);
}
static OV_DEFINE_CONST_FUN_OBJ_1(busdisplay_get_rotation_obj, busdisplay_get_rotation);

// Hands the Python value over unconverted, so the checking is left to the helper. The constructor
// instead parses an integer and passes it through displayio_display_rotation_arg.
static ov_obj_t busdisplay_set_rotation(ov_obj_t self_in, ov_obj_t value) {
    displayio_display_set_rotation(&native(self_in)->core, value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(busdisplay_set_rotation_obj, busdisplay_set_rotation);
static OV_PROPERTY_GETSET(busdisplay_rotation_obj, (ov_rom_obj_t)&busdisplay_get_rotation_obj,
    (ov_rom_obj_t)&busdisplay_set_rotation_obj);

static ov_obj_t busdisplay_get_root_group(ov_obj_t self_in) {
    return displayio_display_get_root_group(&native(self_in)->core);
}
static OV_DEFINE_CONST_FUN_OBJ_1(busdisplay_get_root_group_obj, busdisplay_get_root_group);

// The group is passed on as a plain object; the helper raises if it cannot be used, and None is
// returned only on success.
static ov_obj_t busdisplay_set_root_group(ov_obj_t self_in, ov_obj_t group_in) {
    displayio_display_set_root_group_or_raise(&native(self_in)->core, group_in);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(busdisplay_set_root_group_obj, busdisplay_set_root_group);
static OV_PROPERTY_GETSET(busdisplay_root_group_obj, (ov_rom_obj_t)&busdisplay_get_root_group_obj,
    (ov_rom_obj_t)&busdisplay_set_root_group_obj);

static ov_obj_t busdisplay_get_width(ov_obj_t self_in) {
    // The constructor holds both sizes to 32767 at most, so they fit a small integer and need no
    // heap object.
    return OV_OBJ_NEW_SMALL_INT(common_hal_busdisplay_busdisplay_get_width(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(busdisplay_get_width_obj, busdisplay_get_width);
// Only a getter is given, so width is read-only from Python, as are height and bus below.
static OV_PROPERTY_GETTER(busdisplay_width_obj, (ov_rom_obj_t)&busdisplay_get_width_obj);

static ov_obj_t busdisplay_get_height(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_busdisplay_busdisplay_get_height(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(busdisplay_get_height_obj, busdisplay_get_height);
static OV_PROPERTY_GETTER(busdisplay_height_obj, (ov_rom_obj_t)&busdisplay_get_height_obj);

static ov_obj_t busdisplay_get_bus(ov_obj_t self_in) {
    // Already a Python object, so it is returned without wrapping.
    return common_hal_busdisplay_busdisplay_get_bus(native(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(busdisplay_get_bus_obj, busdisplay_get_bus);
static OV_PROPERTY_GETTER(busdisplay_bus_obj, (ov_rom_obj_t)&busdisplay_get_bus_obj);

// show is the one entry taken straight from displayio; the others are defined in this file.
// Methods and properties share the table, and the kind of object stored decides whether a name is
// called or read.
static const ov_rom_map_elem_t busdisplay_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_show), OV_ROM_PTR(&displayio_display_show_obj)},
    {OV_ROM_QSTR(OV_QSTR_refresh), OV_ROM_PTR(&busdisplay_refresh_obj)},
    {OV_ROM_QSTR(OV_QSTR_fill_row), OV_ROM_PTR(&busdisplay_fill_row_obj)},
    {OV_ROM_QSTR(OV_QSTR_auto_refresh), OV_ROM_PTR(&busdisplay_auto_refresh_obj)},
    {OV_ROM_QSTR(OV_QSTR_brightness), OV_ROM_PTR(&busdisplay_brightness_obj)},
    {OV_ROM_QSTR(OV_QSTR_rotation), OV_ROM_PTR(&busdisplay_rotation_obj)},
    {OV_ROM_QSTR(OV_QSTR_root_group), OV_ROM_PTR(&busdisplay_root_group_obj)},
    {OV_ROM_QSTR(OV_QSTR_width), OV_ROM_PTR(&busdisplay_width_obj)},
    {OV_ROM_QSTR(OV_QSTR_height), OV_ROM_PTR(&busdisplay_height_obj)},
    {OV_ROM_QSTR(OV_QSTR_bus), OV_ROM_PTR(&busdisplay_bus_obj)},
};
static OV_DEFINE_CONST_DICT(busdisplay_locals_dict, busdisplay_locals_dict_table);

// The table holds property objects, and the special-accessors flag goes with them. I2CDevice and
// SPIDevice have plain methods only and set no flag.
OV_DEFINE_CONST_OBJ_TYPE(busdisplay_busdisplay_type, OV_QSTR_BusDisplay, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, busdisplay_make_new,
    locals_dict, &busdisplay_locals_dict);
