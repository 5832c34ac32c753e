// The vector shape behind every vectorio shape: position, pixel shader, screen areas and the
// drawing operations a group calls through the drawing protocol.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/area.h"
#include "shared-module/displayio/colorspace.h"
#include "shared-module/displayio/draw_protocol.h"
#include "shared-module/displayio/transform.h"

// The shape's own geometry, in shape coordinates (origin at the shape's position).
typedef void (*vectorio_ishape_get_area_fun)(ov_obj_t shape, displayio_area_t *out_area);
// Colour index + 1 of the shape pixel at (x, y); 0 outside the shape.
typedef uint32_t (*vectorio_ishape_get_pixel_fun)(ov_obj_t shape, int16_t x, int16_t y);

typedef struct {
    ov_obj_t shape;
    vectorio_ishape_get_area_fun get_area;
    vectorio_ishape_get_pixel_fun get_pixel;
} vectorio_ishape_t;

// How a shape tells its vector shape that it changed.
typedef void (*vectorio_event_fun)(ov_obj_t obj);
typedef struct {
    ov_obj_t obj;  // the vector shape, or null while none is attached
    vectorio_event_fun event;
} vectorio_event_t;

typedef struct {
    ov_obj_base_t base;
    vectorio_ishape_t ishape;
    ov_obj_t pixel_shader;  // a Palette or ColorConverter
    int16_t x;
    int16_t y;
    const displayio_buffer_transform_t *absolute_transform;  // the group's, or the null transform
    displayio_area_t ephemeral_dirty_area;  // vacated since the last refresh
    displayio_area_t current_area;          // on screen now
    bool current_area_dirty;
    bool hidden;
    bool in_group;
} vectorio_vector_shape_t;

extern const displayio_draw_protocol_impl_t vectorio_vector_shape_draw_protocol_impl;

bool vectorio_vector_shape_fill_area(ov_obj_t self, const _displayio_colorspace_t *colorspace,
    const displayio_area_t *area, uint32_t *mask, uint32_t *buffer);
bool vectorio_vector_shape_get_dirty_area(ov_obj_t self, displayio_area_t *out_area);
void vectorio_vector_shape_update_transform(ov_obj_t self, const displayio_buffer_transform_t *group_transform);
void vectorio_vector_shape_finish_refresh(ov_obj_t self);
displayio_area_t *vectorio_vector_shape_get_refresh_areas(ov_obj_t self, displayio_area_t *tail);
bool vectorio_vector_shape_set_in_group(ov_obj_t self, bool in_group);
