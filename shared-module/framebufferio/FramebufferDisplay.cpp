// FramebufferDisplay: reading the owner's layout through the framebuffer protocol, and the
// refresh that renders changed areas strip by strip, copies their rows into the owner's memory
// and hands the set of dirty rows to the owner.
#include "shared-module/framebufferio/FramebufferDisplay.h"

#include <string.h>

#include "py/gc.h"
#include "py/runtime.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/display.h"
#include "supervisor/shared/tick.h"

// Connects the display core to a framebuffer whose memory belongs to another object. Construction
// reads the owner's geometry and pixel layout through the protocol and keeps them, while the
// buffer's address and length are fetched again for each refresh. Manual refreshes pass through
// the core's pacing and background ones through its due check, and both end in refresh_display.
// That function walks the core's list of changed areas, has refresh_area fill one shared row
// bitmask, and passes the mask to the owner in a single swapbuffers call. Rows and columns here
// are those of the unrotated panel, so a quarter-turn rotation swaps the core's width and height
// back.
#define STACK_DIRTY_ROWS (1024)

static int proto_int(ov_obj_t fb, framebuffer_get_int_fun fn, int fallback) {
    return fn != nullptr ? fn(fb) : fallback;
}

static bool proto_bool(ov_obj_t fb, framebuffer_get_bool_fun fn, bool fallback) {
    return fn != nullptr ? fn(fb) : fallback;
}

// Rows of the panel itself, whatever the rotation.
static uint16_t panel_rows(const framebufferio_framebufferdisplay_obj_t *self) {
    return self->core.rotation % 180 != 0 ? self->core.width : self->core.height;
}

// Bytes of pixels in one panel row.
static uint32_t row_pixel_bytes(const framebufferio_framebufferdisplay_obj_t *self) {
    // At 90 or 270 degrees the core's height counts the panel's columns. The division rounds up so
    // that a partly used last byte counts: 122 columns at 1 bit give (122 + 7) / 8 = 16 bytes.
    uint16_t columns = self->core.rotation % 180 != 0 ? self->core.height : self->core.width;
    return ((uint32_t)columns * self->core.colorspace.depth + 7) / 8;
}

// Builds the core with the owner's unrotated size first and applies the rotation afterwards,
// because the stride and length sums below need the panel's own width and height. Auto refresh
// stays off until the last step, when the layout, the timing and the terminal group are in place.
void common_hal_framebufferio_framebufferdisplay_construct(framebufferio_framebufferdisplay_obj_t *self,
    ov_obj_t framebuffer, uint16_t rotation, bool auto_refresh) {
    self->auto_refresh = false;
    self->framebuffer = framebuffer;
    const framebuffer_p_t *proto = (const framebuffer_p_t *)ov_proto_get_or_throw(OV_QSTR_protocol_framebuffer, framebuffer);
    self->framebuffer_protocol = proto;

    int depth = proto_int(framebuffer, proto->get_color_depth, 16);
    int width = proto->get_width(framebuffer);
    int height = proto->get_height(framebuffer);
    displayio_display_core_construct(&self->core, (uint16_t)width, (uint16_t)height, 0, (uint16_t)depth,
        proto_bool(framebuffer, proto->get_grayscale, depth < 8),
        proto_bool(framebuffer, proto->get_pixels_in_byte_share_row, false),
        (uint8_t)proto_int(framebuffer, proto->get_bytes_per_cell, 2),
        proto_bool(framebuffer, proto->get_reverse_pixels_in_byte, false),
        proto_bool(framebuffer, proto->get_reverse_pixels_in_word, false));

    self->first_pixel_offset = (uint16_t)proto_int(framebuffer, proto->get_first_pixel_offset, 0);
    int stride = proto_int(framebuffer, proto->get_row_stride, 0);
    // A stride of 0, or no stride entry, means rows lie back to back: 320 pixels at 16 bits give
    // 640 bytes.
    self->row_stride = (uint16_t)(stride != 0 ? stride : width * depth / 8);

    proto->get_bufinfo(framebuffer, &self->bufinfo);
    // The last row needs room for its pixels only, not for a full stride, so an owner may leave
    // out padding after it. With 320 x 240 at 16 bits, offset 0 and stride 640, this is 640 * 239
    // + 640 = 153600 bytes.
    size_t needed = self->first_pixel_offset + (size_t)self->row_stride * (height - 1) + (size_t)depth * width / 8;
    ov_arg_validate_length_min(self->bufinfo.len, needed, OV_QSTR_framebuffer);

    self->first_manual_refresh = !auto_refresh;
    int fps = proto_int(framebuffer, proto->get_native_frames_per_second, 60);
    // Zero or negative rates fall back to 60, which also keeps the next division from dividing by
    // zero; 60 frames per second become 16 ms in whole milliseconds.
    self->native_frames_per_second = (uint16_t)(fps > 0 ? fps : 60);
    self->native_ms_per_frame = (uint16_t)(1000 / self->native_frames_per_second);
    self->last_refresh_call = 0;
    if (rotation != 0) {
        displayio_display_core_change_rotation(&self->core, rotation);
    }
    displayio_display_core_show_terminal_group(&self->core);
    common_hal_framebufferio_framebufferdisplay_set_auto_refresh(self, auto_refresh);
}

// Renders one area strip by strip and copies each row into the framebuffer.
static void refresh_area(framebufferio_framebufferdisplay_obj_t *self, const displayio_area_t *area, uint8_t *dirty_rows) {
    displayio_area_t clipped;
    if (!displayio_display_core_clip_area(&self->core, area, &clipped)) {
        return;
    }
    const _displayio_colorspace_t *cs = &self->core.colorspace;
    uint32_t depth = cs->depth;
    // Pixels that share a byte along a row can only be copied as whole bytes, so the area grows
    // outwards to byte borders. At 1 bit per pixel, columns 13 to 21 become 8 to 24, which makes
    // the offset exactly 1 byte and the width exactly 2.
    if (depth < 8 && cs->pixels_in_byte_share_row) {
        uint32_t ppb = 8 / depth;
        clipped.x1 = (int16_t)(clipped.x1 / (int)ppb * (int)ppb);
        clipped.x2 = (int16_t)((clipped.x2 + (int)ppb - 1) / (int)ppb * (int)ppb);
    }
    displayio_strip_plan_t plan;
    displayio_display_core_plan_strips(&self->core, &clipped, false, &plan);
    displayio_strip_buffers_t buffers;
    if (!displayio_strip_buffers_init(&buffers, &plan)) {
        return;
    }

    // Byte-widened areas may reach past the panel's last pixel byte: the copy stops at the row's
    // end so that bytes the owner keeps between rows (addresses, trailers) are never touched.
    uint32_t row_limit = row_pixel_bytes(self);
    uint8_t *fb = (uint8_t *)self->bufinfo.buf;
    int32_t x_offset = (int32_t)clipped.x1 * (int32_t)depth / 8;
    uint32_t row_bytes = displayio_area_width(&clipped) * depth / 8;
    if (x_offset < 0) {
        x_offset = 0;
    }
    uint32_t copy_bytes = (uint32_t)x_offset >= row_limit ? 0 : row_bytes;
    if ((uint32_t)x_offset + copy_bytes > row_limit) {
        copy_bytes = row_limit - (uint32_t)x_offset;
    }
    uint16_t rows = panel_rows(self);

    displayio_area_t strip;
    for (uint32_t j = 0; displayio_display_core_start_strip(&plan, &clipped, j, &buffers, &strip); j++) {
        displayio_display_core_fill_area(&self->core, &strip, buffers.mask, buffers.buffer);
        const uint8_t *src = (const uint8_t *)buffers.buffer;
        // The source pointer moves on in the loop header, so rows skipped by continue still use up
        // their rendered bytes. It steps by row_bytes, not copy_bytes, because the strip keeps its
        // full width even when the copy is trimmed.
        for (int16_t y = strip.y1; y < strip.y2; y++, src += row_bytes) {
            if (y < 0 || y >= rows) {
                continue;
            }
            // At 16 bits with offset 0 and stride 640, row 10 and column 20 land at 6400 + 40 =
            // 6440.
            size_t at = self->first_pixel_offset + (size_t)self->row_stride * y + (size_t)x_offset;
            // The length is tested per row against the buffer fetched for this refresh, which may
            // differ from the one checked at construction.
            if (copy_bytes > 0 && at + copy_bytes <= self->bufinfo.len) {
                memcpy(fb + at, src, copy_bytes);
            }
            // One bit per panel row, lowest bit first: row 10 sets bit 2 of byte 1. Areas that
            // overlap simply set the same bit again.
            dirty_rows[y / 8] |= (uint8_t)(1u << (y & 7));
        }
        // Queued background work gets a turn between strips, so a large area does not hold it up
        // until the whole refresh ends.
        background_callback_run_all();
    }
    displayio_strip_buffers_release(&buffers);
}

// Runs one whole refresh without any pacing; callers decide beforehand whether a frame is due. The
// null test comes before start_refresh, so leaving early for want of a buffer does not leave a
// started refresh open. Once started, every path reaches finish_refresh, and with no changed areas
// the owner is not asked to swap.
static void refresh_display(framebufferio_framebufferdisplay_obj_t *self) {
    const framebuffer_p_t *proto = self->framebuffer_protocol;
    proto->get_bufinfo(self->framebuffer, &self->bufinfo);
    if (self->bufinfo.buf == nullptr || !displayio_display_core_start_refresh(&self->core)) {
        return;
    }
    const displayio_area_t *area = displayio_display_core_get_refresh_areas(&self->core);
    if (area != nullptr) {
        uint16_t rows = panel_rows(self);
        size_t dirty_len = (rows + 7u) / 8u;
        uint8_t stack_dirty[STACK_DIRTY_ROWS / 8];
        // Masks for up to 1024 rows fit the 128 bytes on the stack; 1030 rows need 129 bytes and
        // come from the port heap.
        uint8_t *dirty = dirty_len <= sizeof(stack_dirty) ? stack_dirty : (uint8_t *)port_malloc(dirty_len, false);
        if (dirty != nullptr) {
            memset(dirty, 0, dirty_len);
            // The owner may hand out another buffer each time (double buffering).
            proto->get_bufinfo(self->framebuffer, &self->bufinfo);
            for (; area != nullptr; area = area->next) {
                refresh_area(self, area, dirty);
            }
            // Called after the last area, so the mask covers them all. The mask is valid only
            // during this call: it lives on the stack or is freed right after.
            proto->swapbuffers(self->framebuffer, dirty);
            if (dirty != stack_dirty) {
                port_free(dirty);
            }
        }
    }
    displayio_display_core_finish_refresh(&self->core);
}

// Returns false when the pacing turns the frame down. True means that the frame was let through,
// not that pixels changed, since refresh_display may find nothing to draw.
bool common_hal_framebufferio_framebufferdisplay_refresh(framebufferio_framebufferdisplay_obj_t *self,
    uint32_t target_ms_per_frame, uint32_t maximum_ms_per_real_frame) {
    if (!displayio_display_core_pace_frame(&self->core, self->auto_refresh, &self->first_manual_refresh,
        &self->last_refresh_call, target_ms_per_frame, maximum_ms_per_real_frame)) {
        return false;
    }
    refresh_display(self);
    return true;
}

bool common_hal_framebufferio_framebufferdisplay_get_auto_refresh(framebufferio_framebufferdisplay_obj_t *self) {
    return self->auto_refresh;
}

void common_hal_framebufferio_framebufferdisplay_set_auto_refresh(framebufferio_framebufferdisplay_obj_t *self, bool auto_refresh) {
    displayio_display_core_set_auto_refresh(&self->auto_refresh, &self->first_manual_refresh, auto_refresh);
}

ov_float_t common_hal_framebufferio_framebufferdisplay_get_brightness(framebufferio_framebufferdisplay_obj_t *self) {
    const framebuffer_p_t *proto = self->framebuffer_protocol;
    return proto->get_brightness != nullptr ? proto->get_brightness(self->framebuffer) : -1.0f;
}

// Returns false when the owner has no such entry, otherwise the owner's own answer.
bool common_hal_framebufferio_framebufferdisplay_set_brightness(framebufferio_framebufferdisplay_obj_t *self, ov_float_t brightness) {
    const framebuffer_p_t *proto = self->framebuffer_protocol;
    return proto->set_brightness != nullptr && proto->set_brightness(self->framebuffer, brightness);
}

void framebufferio_framebufferdisplay_background(framebufferio_framebufferdisplay_obj_t *self) {
    if (displayio_display_core_frame_due(&self->core, self->auto_refresh, self->native_ms_per_frame)) {
        refresh_display(self);
    }
}

void framebufferio_framebufferdisplay_reset(framebufferio_framebufferdisplay_obj_t *self) {
    common_hal_framebufferio_framebufferdisplay_set_auto_refresh(self, true);
    displayio_display_core_restart_terminal(&self->core);
    // Has the next refresh treat the whole display as changed, not just the areas touched since
    // the last one.
    self->core.full_refresh = true;
}

// Auto refresh goes off first, then the core is released, and the owner's deinit comes after the
// last use of its buffer. The type becomes None at the end, once nothing more is needed from the
// object.
void release_framebufferdisplay(framebufferio_framebufferdisplay_obj_t *self) {
    common_hal_framebufferio_framebufferdisplay_set_auto_refresh(self, false);
    release_display_core(&self->core);
    if (self->framebuffer_protocol != nullptr) {
        self->framebuffer_protocol->deinit(self->framebuffer);
    }
    self->base.type = &ov_type_NoneType;
}

// Reports the owner to the garbage collector along with the core's references; without this the
// owner could be collected while the display still draws into its memory.
void framebufferio_framebufferdisplay_collect_ptrs(framebufferio_framebufferdisplay_obj_t *self) {
    gc_collect_ptr(OV_OBJ_TO_PTR(self->framebuffer));
    displayio_display_core_collect_ptrs(&self->core);
}
