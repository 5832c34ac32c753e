// What every kind of display shares: logical size, rotation, native colour space, the root
// group and the bookkeeping of a refresh.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "shared-bindings/digitalio/DigitalInOut.h"
#include "shared-module/displayio/Group.h"
#include "shared-module/displayio/area.h"
#include "shared-module/displayio/colorspace.h"
#include "shared-module/displayio/transform.h"

typedef struct {
    displayio_group_t *current_group;  // root group, or null
    uint64_t last_refresh;             // ms since boot at the end of the last refresh
    displayio_buffer_transform_t transform;  // root-group coordinates to panel coordinates
    displayio_area_t area;                   // the whole panel, in panel coordinates
    uint16_t width;   // logical, as seen after rotation
    uint16_t height;
    uint16_t rotation;
    _displayio_colorspace_t colorspace;
    bool full_refresh;
    bool refresh_in_progress;
} displayio_display_core_t;

void displayio_display_core_construct(displayio_display_core_t *self, uint16_t width, uint16_t height,
    uint16_t rotation, uint16_t color_depth, bool grayscale, bool pixels_in_byte_share_row,
    uint8_t bytes_per_cell, bool reverse_pixels_in_byte, bool reverse_bytes_in_word);
void displayio_display_core_set_rotation(displayio_display_core_t *self, int rotation);
// A display's rotation property: swaps the logical size between the two families, restarts
// the supervisor terminal at the new size and hands the root group the new transform.
void displayio_display_core_change_rotation(displayio_display_core_t *self, int rotation);
// False when the group is already shown or in a group.
bool displayio_display_core_set_root_group(displayio_display_core_t *self, displayio_group_t *root_group);
bool displayio_display_core_start_refresh(displayio_display_core_t *self);
void displayio_display_core_finish_refresh(displayio_display_core_t *self);
// The part of area on the panel, widened at depths below 8 to whole bytes; false when none.
bool displayio_display_core_clip_area(displayio_display_core_t *self, const displayio_area_t *area,
    displayio_area_t *clipped);
bool displayio_display_core_fill_area(displayio_display_core_t *self, displayio_area_t *area,
    uint32_t *mask, uint32_t *buffer);
// The areas to send this refresh: the whole panel after a root change, else what changed.
const displayio_area_t *displayio_display_core_get_refresh_areas(displayio_display_core_t *self);
void release_display_core(displayio_display_core_t *self);
void displayio_display_core_collect_ptrs(displayio_display_core_t *self);
uint16_t displayio_display_core_get_width(displayio_display_core_t *self);
uint16_t displayio_display_core_get_height(displayio_display_core_t *self);

// Renders logical row y (0 to width) into buffer; only what the caller cleared is blank.
void displayio_display_core_fill_row(displayio_display_core_t *self, uint16_t y, uint32_t *buffer, uint32_t *mask);
// Makes the supervisor's terminal group the root unless it is in a group or shown elsewhere.
void displayio_display_core_show_terminal_group(displayio_display_core_t *self);
// End of a run: the terminal back at the top left, restarted for the logical size, and shown.
void displayio_display_core_restart_terminal(displayio_display_core_t *self);

// Frees a pin the display drives itself (backlight, busy input): the in/out is deinitialised,
// its pin reset for the next user, and the record marked absent (type None).
void displayio_display_core_release_pin(digitalio_digitalinout_obj_t *io);

// "No pacing" and "no minimum" for a manual refresh.
#define DISPLAYIO_NO_FRAME_LIMIT (0xFFFFFFFFu)

// Auto refresh keeps the supervisor tick on; the first manual refresh after it goes off (or
// after construction with it off) is never paced.
void displayio_display_core_set_auto_refresh(bool *auto_refresh, bool *first_manual_refresh, bool value);
// Whether an auto-refreshing display is due: more than one frame since the last refresh ended.
bool displayio_display_core_frame_due(const displayio_display_core_t *self, bool auto_refresh, uint16_t ms_per_frame);
// Frame pacing of a manual refresh, only with auto refresh off, after the first manual refresh
// and with a target: raises "Below minimum frame rate" when the last real frame is older than
// the maximum, returns false when this call comes too late (the frame is dropped), else waits
// out the rest of the frame running background work. Every call is recorded in
// *last_refresh_call; true (draw now) ends the first manual refresh.
bool displayio_display_core_pace_frame(displayio_display_core_t *self, bool auto_refresh, bool *first_manual_refresh,
    uint64_t *last_refresh_call, uint32_t target_ms_per_frame, uint32_t maximum_ms_per_real_frame);

// Pixels of one strip: 128 words (512 bytes) on the stack, and a mask with a bit a pixel.
#define DISPLAYIO_STRIP_BUFFER_WORDS (128)

// How a clipped area is cut into horizontal strips that fit the strip buffer.
typedef struct {
    uint32_t rows;          // rows per strip
    uint32_t count;         // strips
    uint32_t buffer_words;  // words of pixels a strip needs
    uint32_t mask_words;
} displayio_strip_plan_t;

// With `pages` (SH1107 addressing) strips are 8-row pages. Otherwise the area is one strip
// when it fits the buffer, else as many whole rows as fit (at least one), rounded down to
// whole bytes when pixels of a byte share a column.
void displayio_display_core_plan_strips(const displayio_display_core_t *self, const displayio_area_t *clipped,
    bool pages, displayio_strip_plan_t *plan);

// The buffers of one area's strips: on the stack, or from the port when one strip needs more
// (a single row of a very wide panel).
typedef struct {
    uint32_t *buffer;
    uint32_t *mask;
    uint32_t stack_buffer[DISPLAYIO_STRIP_BUFFER_WORDS];
    uint32_t stack_mask[DISPLAYIO_STRIP_BUFFER_WORDS + 1];
} displayio_strip_buffers_t;

// False when the port had no memory for a large strip.
bool displayio_strip_buffers_init(displayio_strip_buffers_t *self, const displayio_strip_plan_t *plan);
void displayio_strip_buffers_release(displayio_strip_buffers_t *self);

// Strip j of the plan, with the buffers cleared for it; false past the area's last row.
bool displayio_display_core_start_strip(const displayio_strip_plan_t *plan, const displayio_area_t *clipped,
    uint32_t j, displayio_strip_buffers_t *buffers, displayio_area_t *strip);
