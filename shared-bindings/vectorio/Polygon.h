// vectorio.Polygon: the type and its operations.
#pragma once

#include "shared-module/vectorio/Polygon.h"

extern const ov_obj_type_t vectorio_polygon_type;

// points_list: a list of at least three (x, y) tuples (validated here).
void common_hal_vectorio_polygon_construct(vectorio_polygon_t *self, ov_obj_t points_list, uint16_t color_index);
void common_hal_vectorio_polygon_set_on_dirty(vectorio_polygon_t *self, vectorio_event_t notification);
uint32_t common_hal_vectorio_polygon_get_pixel(ov_obj_t self, int16_t x, int16_t y);
void common_hal_vectorio_polygon_get_area(ov_obj_t self, displayio_area_t *out_area);
ov_obj_t common_hal_vectorio_polygon_get_points(vectorio_polygon_t *self);
void common_hal_vectorio_polygon_set_points(vectorio_polygon_t *self, ov_obj_t points_list);
uint16_t common_hal_vectorio_polygon_get_color_index(ov_obj_t self);
void common_hal_vectorio_polygon_set_color_index(ov_obj_t self, uint16_t color_index);
