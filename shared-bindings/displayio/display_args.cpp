// Argument checks and property values that the display types share.
#include "shared-bindings/displayio/display_args.h"

#include <string.h>

#include "py/runtime.h"
#include "shared-bindings/displayio/Group.h"

// Turns Python arguments into checked native values for the display types and turns the core's
// state back into Python objects. The rotation and root group helpers act on the display core
// passed to them, while the brightness and refresh helpers only convert or check values and leave
// applying them to the caller. Failures surface as Python exceptions, except that one root group
// setter reports a group in use through its return value. Rendering a row goes through temporary
// word-aligned buffers.
static ov_obj_t display_show(ov_obj_t self_in, ov_obj_t group) {
    (void)self_in;
    (void)group;
    ov_raise_AttributeError(OV_ERROR_TEXT(".show(x) removed. Use .root_group = x"));
}
OV_DEFINE_CONST_FUN_OBJ_2(displayio_display_show_obj, display_show);

uint16_t displayio_display_rotation_arg(ov_int_t rotation) {
    if (rotation % 90 != 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("Display rotation must be in 90 degree increments"));
    }
    // C++ remainders keep the sign, so 360 is added before the second reduction: -90 becomes 270,
    // and 450 becomes 90.
    return (uint16_t)(((rotation % 360) + 360) % 360);
}

ov_obj_t displayio_display_get_rotation(displayio_display_core_t *core) {
    // The cast reads the stored value as signed 16 bits, so the bit pattern 65446 comes out as
    // -90.
    return OV_OBJ_NEW_SMALL_INT((int16_t)core->rotation);
}

void displayio_display_set_rotation(displayio_display_core_t *core, ov_obj_t value) {
    // Reduced before the cast to int, so a large value loses whole turns rather than high bits;
    // -450 arrives as -90.
    displayio_display_core_change_rotation(core, (int)(ov_obj_get_int(value) % 360));
}

ov_obj_t displayio_display_get_root_group(displayio_display_core_t *core) {
    return core->current_group == nullptr ? ov_const_none : OV_OBJ_FROM_PTR(core->current_group);
}

// None reaches the core as a null group. Any other object must pass the type check first, so a
// wrong type raises before the core is touched.
bool displayio_display_set_root_group(displayio_display_core_t *core, ov_obj_t group_in) {
    displayio_group_t *group = nullptr;
    if (group_in != ov_const_none) {
        group = (displayio_group_t *)OV_OBJ_TO_PTR(ov_arg_validate_type(group_in, &displayio_group_type, OV_QSTR_root_group));
    }
    return displayio_display_core_set_root_group(core, group);
}

void displayio_display_set_root_group_or_raise(displayio_display_core_t *core, ov_obj_t group_in) {
    if (!displayio_display_set_root_group(core, group_in)) {
        ov_raise_ValueError(OV_ERROR_TEXT("Group already used"));
    }
}

OV_NORETURN static void not_adjustable(void) {
    ov_raise_RuntimeError(OV_ERROR_TEXT("Brightness not adjustable"));
}

ov_obj_t displayio_display_brightness_obj(ov_float_t brightness) {
    if (brightness < 0) {
        not_adjustable();
    }
    return ov_obj_new_float(brightness);
}

ov_float_t displayio_display_brightness_arg(ov_obj_t value) {
    return ov_arg_validate_obj_float_range(value, 0, 1, OV_QSTR_brightness);
}

void displayio_display_check_brightness_set(bool ok) {
    if (!ok) {
        not_adjustable();
    }
}

// Whole-number division sets the frame times: 60 frames a second gives 16 ms, and any rate above
// 1000 gives 0. A target below 1 is rejected, whereas a minimum of 0 or less means no limit.
void displayio_display_refresh_args(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args,
    uint32_t *target_ms_per_frame, uint32_t *maximum_ms_per_real_frame) {
    enum { ARG_target_frames_per_second, ARG_minimum_frames_per_second };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_target_frames_per_second, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = ov_const_none}},
        {OV_QSTR_minimum_frames_per_second, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    *target_ms_per_frame = DISPLAYIO_NO_FRAME_LIMIT;
    if (args[ARG_target_frames_per_second].u_obj != ov_const_none) {
        ov_int_t fps = ov_arg_validate_int_min(ov_obj_get_int(args[ARG_target_frames_per_second].u_obj), 1,
            OV_QSTR_target_frames_per_second);
        *target_ms_per_frame = (uint32_t)(1000 / fps);
    }
    *maximum_ms_per_real_frame = DISPLAYIO_NO_FRAME_LIMIT;
    ov_int_t minimum_fps = args[ARG_minimum_frames_per_second].u_int;
    if (minimum_fps > 0) {
        *maximum_ms_per_real_frame = (uint32_t)(1000 / minimum_fps);
    }
}

ov_obj_t displayio_display_fill_row(displayio_display_core_t *core, size_t n_args, const ov_obj_t *pos_args,
    ov_map_t *kw_args, bool bytearray_only) {
    enum { ARG_y, ARG_buffer };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_y, OV_ARG_INT | OV_ARG_REQUIRED, {.u_int = -1}},
        {OV_QSTR_buffer, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Rows count from 0, so a core height of 128 accepts 0 to 127.
    ov_int_t y = ov_arg_validate_int_range(args[ARG_y].u_int, 0, core->height - 1, OV_QSTR_y);
    ov_obj_t buffer = args[ARG_buffer].u_obj;
    if (bytearray_only && !ov_obj_is_type(buffer, &ov_type_bytearray)) {
        ov_raise_ValueError(OV_ERROR_TEXT("Buffer is not a bytearray."));
    }
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(buffer, &bufinfo, OV_BUFFER_WRITE);
    if (core->colorspace.depth != 16) {
        ov_raise_ValueError(OV_ERROR_TEXT("Display must have a 16 bit colorspace."));
    }
    // Two 16-bit pixels share a word and an odd width rounds up: 5 pixels need 3 words, so the
    // buffer must hold 12 bytes, not 10. This is why the depth is checked first.
    size_t words = (core->width + 1u) / 2u;
    if (bufinfo.len < words * 4u) {
        ov_raise_ValueError(OV_ERROR_TEXT("Buffer too small"));
    }
    // The renderer works in whole words; a buffer of any alignment gets an aligned copy.
    size_t mask_bytes = (core->width / 32u + 1u) * 4u;
    uint32_t *pixels = (uint32_t *)m_malloc(words * 4u);
    uint32_t *mask = (uint32_t *)m_malloc(mask_bytes);
    // The copy starts from the caller's bytes, so whatever the renderer leaves alone, such as the
    // spare half word of an odd width, goes back unchanged.
    memcpy(pixels, bufinfo.buf, words * 4u);
    memset(mask, 0, mask_bytes);
    displayio_display_core_fill_row(core, (uint16_t)y, pixels, mask);
    memcpy(bufinfo.buf, pixels, words * 4u);
    m_free(pixels);
    m_free(mask);
    return buffer;
}
