// FramebufferDisplay: a display that renders the scene graph straight into memory owned by
// another object (through the framebuffer protocol) and has the owner push changed rows out.
#pragma once

#include "shared-module/displayio/display_core.h"
#include "shared-module/framebufferio/framebuffer_protocol.h"

typedef struct {
    ov_obj_base_t base;
    displayio_display_core_t core;
    ov_obj_t framebuffer;
    const framebuffer_p_t *framebuffer_protocol;
    ov_buffer_info_t bufinfo;
    uint64_t last_refresh_call;
    uint16_t native_frames_per_second;
    uint16_t native_ms_per_frame;
    uint16_t first_pixel_offset;
    uint16_t row_stride;
    bool auto_refresh;
    bool first_manual_refresh;
} framebufferio_framebufferdisplay_obj_t;

extern const ov_obj_type_t framebufferio_framebufferdisplay_type;

void common_hal_framebufferio_framebufferdisplay_construct(framebufferio_framebufferdisplay_obj_t *self,
    ov_obj_t framebuffer, uint16_t rotation, bool auto_refresh);
bool common_hal_framebufferio_framebufferdisplay_refresh(framebufferio_framebufferdisplay_obj_t *self,
    uint32_t target_ms_per_frame, uint32_t maximum_ms_per_real_frame);
bool common_hal_framebufferio_framebufferdisplay_get_auto_refresh(framebufferio_framebufferdisplay_obj_t *self);
void common_hal_framebufferio_framebufferdisplay_set_auto_refresh(framebufferio_framebufferdisplay_obj_t *self, bool auto_refresh);
// Negative when the owner offers no brightness.
ov_float_t common_hal_framebufferio_framebufferdisplay_get_brightness(framebufferio_framebufferdisplay_obj_t *self);
bool common_hal_framebufferio_framebufferdisplay_set_brightness(framebufferio_framebufferdisplay_obj_t *self, ov_float_t brightness);

void framebufferio_framebufferdisplay_background(framebufferio_framebufferdisplay_obj_t *self);
// End of a run: auto refresh on and the supervisor's terminal shown again.
void framebufferio_framebufferdisplay_reset(framebufferio_framebufferdisplay_obj_t *self);
void release_framebufferdisplay(framebufferio_framebufferdisplay_obj_t *self);
void framebufferio_framebufferdisplay_collect_ptrs(framebufferio_framebufferdisplay_obj_t *self);
