// epaperdisplay.EPaperDisplay: argument checks and the construction record, the display slot,
// refresh with its "too soon" error, and the properties.
#include "shared-bindings/epaperdisplay/EPaperDisplay.h"

#include <string.h>

#include "py/runtime.h"
#include "shared-module/displayio/display_registry.h"
#include "shared-bindings/displayio/display_args.h"
#include "shared-bindings/microcontroller/Pin.h"

// Exposes the e-paper display to Python. The constructor parses its arguments, checks and copies
// them into one record, then takes a display slot and passes the record to the native construct
// function. Methods and properties first turn self into the native display through one
// type-checking helper. Refresh, busy state and timing then go to the e-paper layer, while
// rotation, root group and size go to the display core embedded in the object. The constant table
// at the end ties the Python names to these functions and properties.
static uint16_t command_or_none(ov_obj_t obj, qstr name) {
    if (obj == ov_const_none) {
        // None and the sentinel number mean the same thing to the native code; the range check
        // below also lets the sentinel through as its upper limit.
        return DISPLAY_NO_COMMAND;
    }
    return (uint16_t)ov_arg_validate_int_range(ov_obj_get_int(obj), 0, DISPLAY_NO_COMMAND, name);
}

// Returns a pointer into the Python object's own buffer, not a copy, so that object must stay
// alive and unresized while the pointer is in use. The length check comes before the narrowing
// cast, because 65536 would otherwise wrap to 0.
static const uint8_t *read_sequence(ov_obj_t obj, uint16_t *len) {
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(obj, &bufinfo, OV_BUFFER_READ);
    *len = (uint16_t)ov_arg_validate_length_range(bufinfo.len, 0, 0xFFFF, OV_QSTR_buffer);
    return (const uint8_t *)bufinfo.buf;
}

// Argument checks come first and the slot allocation near the end, so a rejected argument raises
// without having taken a display slot.
static ov_obj_t epaperdisplay_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // These indexes must stay in the same order as the rows of allowed_args, because the parser
    // fills args by row. A new argument has to be inserted at the same place in both lists.
    enum {
        ARG_display_bus, ARG_start_sequence, ARG_stop_sequence, ARG_width, ARG_height, ARG_ram_width,
        ARG_ram_height, ARG_colstart, ARG_rowstart, ARG_rotation, ARG_set_column_window_command,
        ARG_set_row_window_command, ARG_set_current_column_command, ARG_set_current_row_command,
        ARG_write_black_ram_command, ARG_black_bits_inverted, ARG_write_color_ram_command,
        ARG_color_bits_inverted, ARG_highlight_color, ARG_highlight_color2, ARG_refresh_display_command,
        ARG_refresh_time, ARG_busy_pin, ARG_busy_state, ARG_seconds_per_frame, ARG_always_toggle_chip_select,
        ARG_grayscale, ARG_advanced_color_epaper, ARG_spectra6, ARG_two_byte_sequence_length,
        ARG_start_up_time, ARG_address_little_endian,
    };
    // The first three rows may be given by position; the rest carry the keyword-only flag. Rows
    // marked as required never use the default written beside them.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_display_bus, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_start_sequence, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_stop_sequence, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_width, OV_ARG_KW_ONLY | OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_height, OV_ARG_KW_ONLY | OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_ram_width, OV_ARG_KW_ONLY | OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_ram_height, OV_ARG_KW_ONLY | OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_colstart, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_rowstart, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_rotation, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_set_column_window_command, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = DISPLAY_NO_COMMAND}},
        {OV_QSTR_set_row_window_command, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = DISPLAY_NO_COMMAND}},
        {OV_QSTR_set_current_column_command, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = DISPLAY_NO_COMMAND}},
        {OV_QSTR_set_current_row_command, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = DISPLAY_NO_COMMAND}},
        {OV_QSTR_write_black_ram_command, OV_ARG_KW_ONLY | OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_black_bits_inverted, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_write_color_ram_command, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = ov_const_none}},
        {OV_QSTR_color_bits_inverted, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_highlight_color, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_highlight_color2, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_refresh_display_command, OV_ARG_KW_ONLY | OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_refresh_time, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NEW_SMALL_INT(40)}},
        {OV_QSTR_busy_pin, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = ov_const_none}},
        {OV_QSTR_busy_state, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = true}},
        {OV_QSTR_seconds_per_frame, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NEW_SMALL_INT(180)}},
        {OV_QSTR_always_toggle_chip_select, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_grayscale, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_advanced_color_epaper, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_spectra6, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_two_byte_sequence_length, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_start_up_time, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NEW_SMALL_INT(0)}},
        {OV_QSTR_address_little_endian, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);

    epaperdisplay_construct_args_t a;
    // Clears the record so that a field not assigned below reads as zero, false or null instead of
    // stack contents.
    memset(&a, 0, sizeof(a));
    a.bus = args[ARG_display_bus].u_obj;
    // Each call also fills in the matching length field through its second argument. The pointers
    // still refer to the caller's objects, which the argument array keeps referenced during
    // construction.
    a.start_sequence = read_sequence(args[ARG_start_sequence].u_obj, &a.start_sequence_len);
    a.stop_sequence = read_sequence(args[ARG_stop_sequence].u_obj, &a.stop_sequence_len);
    a.rotation = displayio_display_rotation_arg(args[ARG_rotation].u_int);
    a.busy_pin = validate_obj_is_free_pin_or_none(args[ARG_busy_pin].u_obj, OV_QSTR_busy_pin);
    // The visible size is limited to the largest signed 16-bit value, 32767, while the RAM size
    // below may use the full unsigned range up to 65535. None of the four may be zero.
    a.width = (uint16_t)ov_arg_validate_int_range(args[ARG_width].u_int, 1, 32767, OV_QSTR_width);
    a.height = (uint16_t)ov_arg_validate_int_range(args[ARG_height].u_int, 1, 32767, OV_QSTR_height);
    a.ram_width = (uint16_t)ov_arg_validate_int_range(args[ARG_ram_width].u_int, 1, 0xFFFF, OV_QSTR_ram_width);
    a.ram_height = (uint16_t)ov_arg_validate_int_range(args[ARG_ram_height].u_int, 1, 0xFFFF, OV_QSTR_ram_height);
    a.colstart = (int16_t)args[ARG_colstart].u_int;
    a.rowstart = (int16_t)args[ARG_rowstart].u_int;
    // The upper limit is the sentinel itself, so the default of these four optional commands
    // passes the check and reaches the native code as "no command".
    a.set_column_window_command = (uint16_t)ov_arg_validate_int_range(args[ARG_set_column_window_command].u_int, 0, DISPLAY_NO_COMMAND, OV_QSTR_set_column_window_command);
    a.set_row_window_command = (uint16_t)ov_arg_validate_int_range(args[ARG_set_row_window_command].u_int, 0, DISPLAY_NO_COMMAND, OV_QSTR_set_row_window_command);
    a.set_current_column_command = (uint16_t)ov_arg_validate_int_range(args[ARG_set_current_column_command].u_int, 0, DISPLAY_NO_COMMAND, OV_QSTR_set_current_column_command);
    a.set_current_row_command = (uint16_t)ov_arg_validate_int_range(args[ARG_set_current_row_command].u_int, 0, DISPLAY_NO_COMMAND, OV_QSTR_set_current_row_command);
    // This command has no "none" form: the argument is required and must fit in one byte.
    a.write_black_ram_command = (uint16_t)ov_arg_validate_int_range(args[ARG_write_black_ram_command].u_int, 0, 255, OV_QSTR_write_black_ram_command);
    a.black_bits_inverted = args[ARG_black_bits_inverted].u_bool;
    // Optional, unlike the black RAM command: leaving it out gives None, which becomes the
    // sentinel.
    a.write_color_ram_command = command_or_none(args[ARG_write_color_ram_command].u_obj, OV_QSTR_write_color_ram_command);
    a.color_bits_inverted = args[ARG_color_bits_inverted].u_bool;
    // Both highlight colours are limited to 24 bits.
    a.highlight_color = (uint32_t)ov_arg_validate_int_range(args[ARG_highlight_color].u_int, 0, 0xFFFFFF, OV_QSTR_highlight_color);
    a.highlight_color2 = (uint32_t)ov_arg_validate_int_range(args[ARG_highlight_color2].u_int, 0, 0xFFFFFF, OV_QSTR_highlight_color2);
    // Must be set before the refresh sequence is built below, since the length of the one-command
    // form depends on it.
    a.two_byte_sequence_length = args[ARG_two_byte_sequence_length].u_bool;

    // One command byte becomes the sequence command, no data, no delay.
    uint8_t one_command[3];
    ov_obj_t refresh = args[ARG_refresh_display_command].u_obj;
    // An integer is shorthand for a sequence of one command; anything else has to provide a
    // readable buffer holding the complete sequence.
    if (ov_obj_is_int(refresh)) {
        one_command[0] = (uint8_t)ov_arg_validate_int_range(ov_obj_get_int(refresh), 0, 255, OV_QSTR_refresh_display_command);
        one_command[1] = 0;
        one_command[2] = 0;
        // The record points at a local array. It is declared outside this block so that it still
        // exists when construct reads the record, but the pointer is dead once this function
        // returns.
        a.refresh_sequence = one_command;
        // The zero data length takes one byte or two. Command 0x20 becomes 20 00 in the short form
        // and 20 00 00 in the two-byte form.
        a.refresh_sequence_len = a.two_byte_sequence_length ? 3 : 2;
    } else {
        ov_buffer_info_t bufinfo;
        // The variant that returns false is used here so that the error can name the argument.
        if (!ov_get_buffer(refresh, &bufinfo, OV_BUFFER_READ)) {
            ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_refresh_display_command);
        }
        a.refresh_sequence = (const uint8_t *)bufinfo.buf;
        // The length is checked before narrowing to 16 bits, as in read_sequence, but an error
        // here names this argument instead of a generic buffer.
        a.refresh_sequence_len = (uint16_t)ov_arg_validate_length_range(bufinfo.len, 0, 0xFFFF, OV_QSTR_refresh_display_command);
    }
    a.refresh_time = ov_arg_validate_obj_float_range(args[ARG_refresh_time].u_obj, 0, 65, OV_QSTR_refresh_time);
    a.busy_state = args[ARG_busy_state].u_bool;
    // The limit of 4000000 seconds equals 4000000000 ms, which still fits the unsigned 32-bit
    // milliseconds used for the time to refresh.
    a.seconds_per_frame = ov_arg_validate_obj_float_range(args[ARG_seconds_per_frame].u_obj, 0, 4000000, OV_QSTR_seconds_per_frame);
    a.always_toggle_chip_select = args[ARG_always_toggle_chip_select].u_bool;
    a.grayscale = args[ARG_grayscale].u_bool;
    a.acep = args[ARG_advanced_color_epaper].u_bool;
    a.spectra6 = args[ARG_spectra6].u_bool;
    a.start_up_time = ov_arg_validate_obj_float_range(args[ARG_start_up_time].u_obj, 0, 65, OV_QSTR_start_up_time);
    a.address_little_endian = args[ARG_address_little_endian].u_bool;

    // The display object is a member of a registry slot, not a separate allocation made here. From
    // this point the slot is in use.
    epaperdisplay_epaperdisplay_obj_t *self = &allocate_display_or_raise()->epaper_display;
    common_hal_epaperdisplay_epaperdisplay_construct(self, &a);
    // Set only after construct has returned. If construct raises, this line is skipped and this
    // function has not marked the slot as an EPaperDisplay.
    self->base.type = &epaperdisplay_epaperdisplay_type;
    return OV_OBJ_FROM_PTR(self);
}

// Each method and property that works on a display passes self through here, so an object of
// another type is refused before its memory is read as a display.
static epaperdisplay_epaperdisplay_obj_t *native(ov_obj_t self_in) {
    return (epaperdisplay_epaperdisplay_obj_t *)OV_OBJ_TO_PTR(
        ov_arg_validate_type(self_in, &epaperdisplay_epaperdisplay_type, OV_QSTR_self));
}

// The native refresh reports a refused request by returning false, which becomes an exception
// here. A script can read time_to_refresh beforehand to learn how long to wait.
static ov_obj_t epaperdisplay_refresh(ov_obj_t self_in) {
    if (!common_hal_epaperdisplay_epaperdisplay_refresh(native(self_in))) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Refresh too soon"));
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(epaperdisplay_refresh_obj, epaperdisplay_refresh);

// Both arguments are checked before the display is changed, so a bad value leaves the old mode in
// place. Omitting seconds_per_frame does not keep the current interval: the default of 180 is
// passed on.
static ov_obj_t epaperdisplay_update_refresh_mode(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_start_sequence, ARG_seconds_per_frame };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_start_sequence, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_seconds_per_frame, OV_ARG_OBJ, {.u_obj = OV_OBJ_NEW_SMALL_INT(180)}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // Skips self, which is pos_args[0] and has no row in allowed_args.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    epaperdisplay_epaperdisplay_obj_t *self = native(pos_args[0]);
    uint16_t len;
    const uint8_t *seq = read_sequence(args[ARG_start_sequence].u_obj, &len);
    ov_float_t spf = ov_arg_validate_obj_float_range(args[ARG_seconds_per_frame].u_obj, 0, 4000000, OV_QSTR_seconds_per_frame);
    // seq still points into the caller's buffer object here, with len giving its size in bytes.
    epaperdisplay_epaperdisplay_change_refresh_mode_parameters(self, seq, len, spf);
    return ov_const_none;
}
// The 1 is the minimum number of positional arguments, which covers self. It guarantees that
// pos_args[0] exists and that n_args - 1 cannot wrap below zero.
static OV_DEFINE_CONST_FUN_OBJ_KW(epaperdisplay_update_refresh_mode_obj, 1, epaperdisplay_update_refresh_mode);

static ov_obj_t epaperdisplay_get_time_to_refresh(ov_obj_t self_in) {
    uint32_t ms = common_hal_epaperdisplay_epaperdisplay_get_time_to_refresh(native(self_in));
    // Adds a margin of 100 ms to any wait that is not over, so a script sleeping for the reported
    // time wakes slightly late rather than slightly early: 1500 ms reads as 1.6 seconds. Zero
    // stays exactly 0.0, so it can be tested for "ready now".
    return ov_obj_new_float(ms == 0 ? 0.0f : (ov_float_t)(ms + 100) / 1000.0f);
}
static OV_DEFINE_CONST_FUN_OBJ_1(epaperdisplay_get_time_to_refresh_obj, epaperdisplay_get_time_to_refresh);
// Built with a getter only, so time_to_refresh has no setter; busy, width, height and bus are made
// the same way.
static OV_PROPERTY_GETTER(epaperdisplay_time_to_refresh_obj, (ov_rom_obj_t)&epaperdisplay_get_time_to_refresh_obj);

static ov_obj_t epaperdisplay_get_busy(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_epaperdisplay_epaperdisplay_get_busy(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(epaperdisplay_get_busy_obj, epaperdisplay_get_busy);
static OV_PROPERTY_GETTER(epaperdisplay_busy_obj, (ov_rom_obj_t)&epaperdisplay_get_busy_obj);

static ov_obj_t epaperdisplay_get_rotation(ov_obj_t self_in) {
    return displayio_display_get_rotation(&native(self_in)->core);
}
static OV_DEFINE_CONST_FUN_OBJ_1(epaperdisplay_get_rotation_obj, epaperdisplay_get_rotation);

static ov_obj_t epaperdisplay_set_rotation(ov_obj_t self_in, ov_obj_t value) {
    // This path uses the sign-keeping remainder, not the constructor's conversion to 0 to 270: 450
    // reaches the core as 90, but -90 stays -90.
    displayio_display_set_rotation(&native(self_in)->core, value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(epaperdisplay_set_rotation_obj, epaperdisplay_set_rotation);
static OV_PROPERTY_GETSET(epaperdisplay_rotation_obj, (ov_rom_obj_t)&epaperdisplay_get_rotation_obj,
    (ov_rom_obj_t)&epaperdisplay_set_rotation_obj);

// Gives None while the core has no current group.
static ov_obj_t epaperdisplay_get_root_group(ov_obj_t self_in) {
    return displayio_display_get_root_group(&native(self_in)->core);
}
static OV_DEFINE_CONST_FUN_OBJ_1(epaperdisplay_get_root_group_obj, epaperdisplay_get_root_group);

// The result of the helper is dropped on purpose of the rule below, so a group in use raises
// nothing. A value that is neither None nor a Group still raises from the type check. Reading
// root_group afterwards shows which group the core holds.
static ov_obj_t epaperdisplay_set_root_group(ov_obj_t self_in, ov_obj_t group_in) {
    // A group shown elsewhere leaves the display as it is.
    displayio_display_set_root_group(&native(self_in)->core, group_in);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(epaperdisplay_set_root_group_obj, epaperdisplay_set_root_group);
static OV_PROPERTY_GETSET(epaperdisplay_root_group_obj, (ov_rom_obj_t)&epaperdisplay_get_root_group_obj,
    (ov_rom_obj_t)&epaperdisplay_set_root_group_obj);

static ov_obj_t epaperdisplay_get_width(ov_obj_t self_in) {
    // Asks the core for its width on every read, so the value comes from the core's present state
    // rather than from the constructor argument.
    return OV_OBJ_NEW_SMALL_INT(displayio_display_core_get_width(&native(self_in)->core));
}
static OV_DEFINE_CONST_FUN_OBJ_1(epaperdisplay_get_width_obj, epaperdisplay_get_width);
static OV_PROPERTY_GETTER(epaperdisplay_width_obj, (ov_rom_obj_t)&epaperdisplay_get_width_obj);

static ov_obj_t epaperdisplay_get_height(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(displayio_display_core_get_height(&native(self_in)->core));
}
static OV_DEFINE_CONST_FUN_OBJ_1(epaperdisplay_get_height_obj, epaperdisplay_get_height);
static OV_PROPERTY_GETTER(epaperdisplay_height_obj, (ov_rom_obj_t)&epaperdisplay_get_height_obj);

static ov_obj_t epaperdisplay_get_bus(ov_obj_t self_in) {
    // The outer bus is a member of the display; the inner one is already a Python object and is
    // returned without wrapping.
    return native(self_in)->bus.bus;
}
static OV_DEFINE_CONST_FUN_OBJ_1(epaperdisplay_get_bus_obj, epaperdisplay_get_bus);
static OV_PROPERTY_GETTER(epaperdisplay_bus_obj, (ov_rom_obj_t)&epaperdisplay_get_bus_obj);

// Methods appear here as function objects and properties as property objects wrapping their
// getters and setters. The show entry is the shared stub that always raises, kept so that a call
// gets a message naming root_group.
static const ov_rom_map_elem_t epaperdisplay_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_show), OV_ROM_PTR(&displayio_display_show_obj)},
    {OV_ROM_QSTR(OV_QSTR_refresh), OV_ROM_PTR(&epaperdisplay_refresh_obj)},
    {OV_ROM_QSTR(OV_QSTR_update_refresh_mode), OV_ROM_PTR(&epaperdisplay_update_refresh_mode_obj)},
    {OV_ROM_QSTR(OV_QSTR_time_to_refresh), OV_ROM_PTR(&epaperdisplay_time_to_refresh_obj)},
    {OV_ROM_QSTR(OV_QSTR_busy), OV_ROM_PTR(&epaperdisplay_busy_obj)},
    {OV_ROM_QSTR(OV_QSTR_rotation), OV_ROM_PTR(&epaperdisplay_rotation_obj)},
    {OV_ROM_QSTR(OV_QSTR_root_group), OV_ROM_PTR(&epaperdisplay_root_group_obj)},
    {OV_ROM_QSTR(OV_QSTR_width), OV_ROM_PTR(&epaperdisplay_width_obj)},
    {OV_ROM_QSTR(OV_QSTR_height), OV_ROM_PTR(&epaperdisplay_height_obj)},
    {OV_ROM_QSTR(OV_QSTR_bus), OV_ROM_PTR(&epaperdisplay_bus_obj)},
};
static OV_DEFINE_CONST_DICT(epaperdisplay_locals_dict, epaperdisplay_locals_dict_table);

// The special accessors flag belongs with the property objects in the table above: attribute
// access has to run their getters and setters instead of handing back the property object itself.
OV_DEFINE_CONST_OBJ_TYPE(epaperdisplay_epaperdisplay_type, OV_QSTR_EPaperDisplay, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, epaperdisplay_make_new,
    locals_dict, &epaperdisplay_locals_dict);
