// vectorio.Rectangle: the type and its operations.
#pragma once

#include "shared-module/vectorio/Rectangle.h"

// Declares the Rectangle type object and the operations its Python binding calls. A record goes
// through construct first and then set_on_dirty, once its vector shape exists. get_area and
// get_pixel take a plain ov_obj_t because the binding stores them as function pointers in a
// vectorio_ishape_t.
extern const ov_obj_type_t vectorio_rectangle_type;

void common_hal_vectorio_rectangle_construct(vectorio_rectangle_t *self, uint16_t width, uint16_t height,
    uint16_t color_index);
void common_hal_vectorio_rectangle_set_on_dirty(vectorio_rectangle_t *self, vectorio_event_t notification);
uint32_t common_hal_vectorio_rectangle_get_pixel(ov_obj_t self, int16_t x, int16_t y);
void common_hal_vectorio_rectangle_get_area(ov_obj_t self, displayio_area_t *out_area);
uint16_t common_hal_vectorio_rectangle_get_width(ov_obj_t self);
void common_hal_vectorio_rectangle_set_width(ov_obj_t self, uint16_t width);
uint16_t common_hal_vectorio_rectangle_get_height(ov_obj_t self);
void common_hal_vectorio_rectangle_set_height(ov_obj_t self, uint16_t height);
uint16_t common_hal_vectorio_rectangle_get_color_index(ov_obj_t self);
void common_hal_vectorio_rectangle_set_color_index(ov_obj_t self, uint16_t color_index);
