// The arguments and properties that every kind of display (bus, e-paper, framebuffer) takes
// the same way, over the display core they share.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/display_core.h"

// show(group): removed in favour of root_group; always AttributeError.
OV_DECLARE_CONST_FUN_OBJ_2(displayio_display_show_obj);

// A constructor's rotation: a multiple of 90 (else ValueError), as degrees 0 to 270.
uint16_t displayio_display_rotation_arg(ov_int_t rotation);
ov_obj_t displayio_display_get_rotation(displayio_display_core_t *core);
// The rotation property takes any integer (the core reduces it keeping its sign).
void displayio_display_set_rotation(displayio_display_core_t *core, ov_obj_t value);

ov_obj_t displayio_display_get_root_group(displayio_display_core_t *core);
// None or a Group; false when the group is shown elsewhere or in a group.
bool displayio_display_set_root_group(displayio_display_core_t *core, ov_obj_t group_in);
// The same, with ValueError "Group already used" for a group in use.
void displayio_display_set_root_group_or_raise(displayio_display_core_t *core, ov_obj_t group_in);

// Negative brightness means "not adjustable": RuntimeError.
ov_obj_t displayio_display_brightness_obj(ov_float_t brightness);
ov_float_t displayio_display_brightness_arg(ov_obj_t value);
// RuntimeError "Brightness not adjustable" when setting it failed.
void displayio_display_check_brightness_set(bool ok);

// refresh(*, target_frames_per_second=None, minimum_frames_per_second=0) after self, as
// milliseconds a frame (DISPLAYIO_NO_FRAME_LIMIT for no target or no minimum).
void displayio_display_refresh_args(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args,
    uint32_t *target_ms_per_frame, uint32_t *maximum_ms_per_real_frame);

// fill_row(y, buffer) after self: renders logical row y of a 16-bit display into buffer and
// returns it; `bytearray_only` refuses every other buffer type.
ov_obj_t displayio_display_fill_row(displayio_display_core_t *core, size_t n_args, const ov_obj_t *pos_args,
    ov_map_t *kw_args, bool bytearray_only);
