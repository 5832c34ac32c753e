// vectorio.Circle: the type and its operations.
#pragma once

#include "shared-module/vectorio/Circle.h"

extern const ov_obj_type_t vectorio_circle_type;

void common_hal_vectorio_circle_construct(vectorio_circle_t *self, uint16_t radius, uint16_t color_index);
// TypeError "can only have one parent" when a vector shape is already attached.
void common_hal_vectorio_circle_set_on_dirty(vectorio_circle_t *self, vectorio_event_t notification);
uint32_t common_hal_vectorio_circle_get_pixel(ov_obj_t self, int16_t x, int16_t y);
void common_hal_vectorio_circle_get_area(ov_obj_t self, displayio_area_t *out_area);
int16_t common_hal_vectorio_circle_get_radius(ov_obj_t self);
void common_hal_vectorio_circle_set_radius(ov_obj_t self, int16_t radius);
uint16_t common_hal_vectorio_circle_get_color_index(ov_obj_t self);
void common_hal_vectorio_circle_set_color_index(ov_obj_t self, uint16_t color_index);
