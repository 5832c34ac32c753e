// Group objects: an ordered list of layers with a position and an integer scale, and the tree
// walks of the refresh loop (transforms, refresh areas, rendering, finishing).
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/area.h"
#include "shared-module/displayio/colorspace.h"
#include "shared-module/displayio/transform.h"

typedef struct {
    ov_obj_base_t base;
    ov_obj_list_t *members;  // layers, bottom first
    displayio_buffer_transform_t absolute_transform;  // passed to the members
    displayio_area_t dirty_area;  // union of the last drawn areas of layers removed since
    int16_t x;                    // position in the parent
    int16_t y;
    uint16_t scale;               // at least 1
    bool item_removed : 1;
    bool in_group : 1;            // in a group, or a display's root
    bool hidden : 1;
    bool hidden_by_parent : 1;
    bool readonly : 1;            // the supervisor's own terminal group: every change refused
} displayio_group_t;

// A null parent transform takes the group out of its parent (or off its display).
void displayio_group_update_transform(displayio_group_t *self, const displayio_buffer_transform_t *parent_transform);
void displayio_group_set_hidden_by_parent(displayio_group_t *self, bool hidden);
// Union of everything the group's layers last drew, and of what removed layers left behind.
bool displayio_group_get_previous_area(displayio_group_t *self, displayio_area_t *area);
// Renders area top layer first; true when the layers covered it opaquely.
bool displayio_group_fill_area(displayio_group_t *self, const _displayio_colorspace_t *colorspace,
    const displayio_area_t *area, uint32_t *mask, uint32_t *buffer);
displayio_area_t *displayio_group_get_refresh_areas(displayio_group_t *self, displayio_area_t *tail);
void displayio_group_finish_refresh(displayio_group_t *self);

// The supervisor's terminal group refuses changes.
void displayio_group_set_readonly(displayio_group_t *self, bool readonly);
