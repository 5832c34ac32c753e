// What every kind of display shares: logical size, rotation, native colour space, the root
// group and the bookkeeping of a refresh.
#pragma once

#include <stdbool.h>
#include <stdint.h>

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
