// The drawing protocol: how a group reaches layers that are neither tile grids nor groups (the
// vector shapes). The protocol record sits in the layer type's protocol slot under the name
// protocol_draw; every group walk asks for it before trying the TileGrid and Group casts.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/area.h"
#include "shared-module/displayio/colorspace.h"
#include "shared-module/displayio/transform.h"

typedef ov_obj_t (*draw_get_protocol_self_fun)(ov_obj_t protocol_container);
// True when the layer alone covered the whole area opaquely.
typedef bool (*draw_fill_area_fun)(ov_obj_t self, const _displayio_colorspace_t *colorspace,
    const displayio_area_t *area, uint32_t *mask, uint32_t *buffer);
typedef bool (*draw_get_dirty_area_fun)(ov_obj_t self, displayio_area_t *out_area);
// A null transform means the layer left its group.
typedef void (*draw_update_transform_fun)(ov_obj_t self, const displayio_buffer_transform_t *group_transform);
typedef void (*draw_finish_refresh_fun)(ov_obj_t self);
typedef displayio_area_t *(*draw_get_refresh_areas_fun)(ov_obj_t self, displayio_area_t *tail);
typedef void (*draw_set_dirty_fun)(ov_obj_t self);
// Returns the previous in-group state.
typedef bool (*draw_set_in_group_fun)(ov_obj_t self, bool in_group);

typedef struct {
    draw_fill_area_fun draw_fill_area;
    draw_get_dirty_area_fun draw_get_dirty_area;
    draw_update_transform_fun draw_update_transform;
    draw_finish_refresh_fun draw_finish_refresh;
    draw_get_refresh_areas_fun draw_get_refresh_areas;
    draw_set_dirty_fun draw_set_dirty;
    draw_set_in_group_fun draw_set_in_group;
} displayio_draw_protocol_impl_t;

typedef struct {
    ov_protocol_base_t base;  // OV_QSTR_protocol_draw
    draw_get_protocol_self_fun draw_get_protocol_self;
    const displayio_draw_protocol_impl_t *draw_protocol_impl;
} displayio_draw_protocol_t;

// The drawing operations of layer and, in draw_self, the object they take; null when the
// layer's type has no drawing protocol.
const displayio_draw_protocol_impl_t *displayio_draw_protocol_get(ov_obj_t layer, ov_obj_t *draw_self);

// Stores one native pixel at position offset (row-major, row length = area width) of a
// rendering buffer; sub-byte pixels are ORed into a zeroed buffer, packed along rows or down
// columns as the colour space says. Depths without a packing rule store nothing. With column
// packing the area's height must be a whole number of bytes' worth of rows.
void displayio_store_native_pixel(const _displayio_colorspace_t *colorspace, const displayio_area_t *area,
    uint32_t *buffer, int32_t offset, uint32_t pixel);
