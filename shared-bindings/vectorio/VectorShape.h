// The vector shape type (not visible to Python) and the properties every vectorio shape
// shares through it.
#pragma once

#include "shared-module/vectorio/VectorShape.h"

extern const ov_obj_type_t vectorio_vector_shape_type;

// Builds the vector shape of a new shape (the pixel shader is checked here).
ov_obj_t vectorio_vector_shape_make_new(const vectorio_ishape_t *ishape, ov_obj_t pixel_shader, int32_t x, int32_t y);
void common_hal_vectorio_vector_shape_construct(vectorio_vector_shape_t *self, const vectorio_ishape_t *ishape,
    ov_obj_t pixel_shader, int32_t x, int32_t y);
void common_hal_vectorio_vector_shape_set_dirty(ov_obj_t self);
bool common_hal_vectorio_vector_shape_contains(vectorio_vector_shape_t *self, ov_int_t x, ov_int_t y);
ov_int_t common_hal_vectorio_vector_shape_get_x(vectorio_vector_shape_t *self);
void common_hal_vectorio_vector_shape_set_x(vectorio_vector_shape_t *self, ov_int_t x);
ov_int_t common_hal_vectorio_vector_shape_get_y(vectorio_vector_shape_t *self);
void common_hal_vectorio_vector_shape_set_y(vectorio_vector_shape_t *self, ov_int_t y);
// Moves the shape in one step, so the refresh sees only its old and new place.
void common_hal_vectorio_vector_shape_set_location(vectorio_vector_shape_t *self, ov_int_t x, ov_int_t y);
bool common_hal_vectorio_vector_shape_get_hidden(vectorio_vector_shape_t *self);
void common_hal_vectorio_vector_shape_set_hidden(vectorio_vector_shape_t *self, bool hidden);
ov_obj_t common_hal_vectorio_vector_shape_get_pixel_shader(vectorio_vector_shape_t *self);
void common_hal_vectorio_vector_shape_set_pixel_shader(vectorio_vector_shape_t *self, ov_obj_t pixel_shader);

// The properties and methods shared by Circle, Rectangle and Polygon: their locals tables list
// these objects; each reaches the vector shape through the shape type's drawing protocol.
extern const ov_obj_property_t vectorio_vector_shape_x_obj;
extern const ov_obj_property_t vectorio_vector_shape_y_obj;
extern const ov_obj_property_t vectorio_vector_shape_location_obj;
extern const ov_obj_property_t vectorio_vector_shape_hidden_obj;
extern const ov_obj_property_t vectorio_vector_shape_pixel_shader_obj;
OV_DECLARE_CONST_FUN_OBJ_3(vectorio_vector_shape_contains_obj);

// TypeError "unsupported pixel_shader type" unless obj is a Palette or ColorConverter.
void vectorio_vector_shape_validate_pixel_shader(ov_obj_t obj);
