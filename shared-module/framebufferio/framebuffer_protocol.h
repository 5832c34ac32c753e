// The framebuffer protocol: how a display that renders into memory asks the memory's owner for
// the buffer, its layout, and to push changed rows out to the panel.
#pragma once

#include <stdint.h>

#include "py/obj.h"

typedef void (*framebuffer_get_bufinfo_fun)(ov_obj_t self, ov_buffer_info_t *bufinfo);
typedef void (*framebuffer_swapbuffers_fun)(ov_obj_t self, uint8_t *dirty_row_bitmask);
typedef void (*framebuffer_deinit_fun)(ov_obj_t self);
typedef int (*framebuffer_get_int_fun)(ov_obj_t self);
typedef bool (*framebuffer_get_bool_fun)(ov_obj_t self);
typedef ov_float_t (*framebuffer_get_brightness_fun)(ov_obj_t self);
typedef bool (*framebuffer_set_brightness_fun)(ov_obj_t self, ov_float_t brightness);

// Entries after `get_height` may be null; the display then takes its defaults.
typedef struct _framebuffer_p_t {
    ov_protocol_base_t base; // OV_QSTR_protocol_framebuffer
    framebuffer_get_bufinfo_fun get_bufinfo;
    framebuffer_swapbuffers_fun swapbuffers;
    framebuffer_deinit_fun deinit;
    framebuffer_get_int_fun get_width;
    framebuffer_get_int_fun get_height;
    framebuffer_get_int_fun get_bytes_per_cell;
    framebuffer_get_int_fun get_color_depth;
    framebuffer_get_int_fun get_first_pixel_offset;
    framebuffer_get_bool_fun get_grayscale;
    framebuffer_get_int_fun get_native_frames_per_second;
    framebuffer_get_bool_fun get_pixels_in_byte_share_row;
    framebuffer_get_bool_fun get_reverse_pixels_in_byte;
    framebuffer_get_bool_fun get_reverse_pixels_in_word;
    framebuffer_get_int_fun get_row_stride;
    framebuffer_get_brightness_fun get_brightness;
    framebuffer_set_brightness_fun set_brightness;
} framebuffer_p_t;
