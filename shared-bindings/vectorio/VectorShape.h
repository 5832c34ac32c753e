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
extern const ov_obj_property_t vectorio_shape_color_index_obj;
OV_DECLARE_CONST_FUN_OBJ_3(vectorio_vector_shape_contains_obj);

// The entries every shape type's locals table starts with.
#define VECTORIO_SHAPE_LOCALS                                                                   \
    {OV_ROM_QSTR(OV_QSTR_color_index), OV_ROM_PTR(&vectorio_shape_color_index_obj)},            \
    {OV_ROM_QSTR(OV_QSTR_contains), OV_ROM_PTR(&vectorio_vector_shape_contains_obj)},           \
    {OV_ROM_QSTR(OV_QSTR_x), OV_ROM_PTR(&vectorio_vector_shape_x_obj)},                         \
    {OV_ROM_QSTR(OV_QSTR_y), OV_ROM_PTR(&vectorio_vector_shape_y_obj)},                         \
    {OV_ROM_QSTR(OV_QSTR_hidden), OV_ROM_PTR(&vectorio_vector_shape_hidden_obj)},               \
    {OV_ROM_QSTR(OV_QSTR_location), OV_ROM_PTR(&vectorio_vector_shape_location_obj)},           \
    {OV_ROM_QSTR(OV_QSTR_pixel_shader), OV_ROM_PTR(&vectorio_vector_shape_pixel_shader_obj)}

// The drawing protocol of every shape type (their protocol slot).
extern const displayio_draw_protocol_t vectorio_shape_draw_protocol;

// Checks the position and colour index that every shape constructor takes.
void vectorio_shape_check_placement(ov_int_t x, ov_int_t y, ov_int_t color_index);

// TypeError "unsupported pixel_shader type" unless obj is a Palette or ColorConverter.
void vectorio_vector_shape_validate_pixel_shader(ov_obj_t obj);
