// Rectangles: inside when within width x height of the shape's origin.
#include "py/runtime.h"
#include "shared-bindings/vectorio/Rectangle.h"

// Stores a rectangle's size and colour, tests pixels measured from its top left corner, and
// reports its bounds. One listener may be attached after construction, and every setter stores its
// value before calling changed, so the listener sees the new state.
void common_hal_vectorio_rectangle_construct(vectorio_rectangle_t *self, uint16_t width, uint16_t height,
    uint16_t color_index) {
    self->width = width;
    self->height = height;
    // Kept one higher than given, because get_pixel returns 0 for a pixel outside; index 3 is
    // stored as 4.
    self->color_index = (uint16_t)(color_index + 1);
    self->on_dirty.obj = OV_OBJ_NULL;
    self->on_dirty.event = nullptr;
    self->draw_protocol_instance = OV_OBJ_NULL;
}

void common_hal_vectorio_rectangle_set_on_dirty(vectorio_rectangle_t *self, vectorio_event_t notification) {
    // Only one listener fits, so attaching another raises instead of dropping the first.
    if (self->on_dirty.obj != OV_OBJ_NULL) {
        ov_raise_TypeError(OV_ERROR_TEXT("can only have one parent"));
    }
    self->on_dirty = notification;
}

static void changed(vectorio_rectangle_t *self) {
    // A rectangle without a listener can be changed freely; nothing is notified.
    if (self->on_dirty.obj != OV_OBJ_NULL) {
        self->on_dirty.event(self->on_dirty.obj);
    }
}

uint32_t common_hal_vectorio_rectangle_get_pixel(ov_obj_t obj, int16_t x, int16_t y) {
    vectorio_rectangle_t *self = (vectorio_rectangle_t *)OV_OBJ_TO_PTR(obj);
    // The far edges are excluded: width 4 covers x from 0 to 3, and a width or height of 0
    // contains no pixel.
    if (x < 0 || y < 0 || x >= self->width || y >= self->height) {
        return 0;
    }
    return self->color_index;
}

void common_hal_vectorio_rectangle_get_area(ov_obj_t obj, displayio_area_t *out_area) {
    vectorio_rectangle_t *self = (vectorio_rectangle_t *)OV_OBJ_TO_PTR(obj);
    // The bounds match get_pixel exactly, with x2 and y2 exclusive.
    out_area->x1 = 0;
    out_area->y1 = 0;
    out_area->x2 = (int16_t)self->width;
    out_area->y2 = (int16_t)self->height;
}

uint16_t common_hal_vectorio_rectangle_get_width(ov_obj_t obj) {
    return ((vectorio_rectangle_t *)OV_OBJ_TO_PTR(obj))->width;
}

void common_hal_vectorio_rectangle_set_width(ov_obj_t obj, uint16_t width) {
    vectorio_rectangle_t *self = (vectorio_rectangle_t *)OV_OBJ_TO_PTR(obj);
    self->width = width;
    changed(self);
}

uint16_t common_hal_vectorio_rectangle_get_height(ov_obj_t obj) {
    return ((vectorio_rectangle_t *)OV_OBJ_TO_PTR(obj))->height;
}

void common_hal_vectorio_rectangle_set_height(ov_obj_t obj, uint16_t height) {
    vectorio_rectangle_t *self = (vectorio_rectangle_t *)OV_OBJ_TO_PTR(obj);
    self->height = height;
    changed(self);
}

uint16_t common_hal_vectorio_rectangle_get_color_index(ov_obj_t obj) {
    // Undoes the shift by one, returning the index as it was given.
    return (uint16_t)(((vectorio_rectangle_t *)OV_OBJ_TO_PTR(obj))->color_index - 1);
}

void common_hal_vectorio_rectangle_set_color_index(ov_obj_t obj, uint16_t color_index) {
    vectorio_rectangle_t *self = (vectorio_rectangle_t *)OV_OBJ_TO_PTR(obj);
    self->color_index = (uint16_t)(color_index + 1);
    changed(self);
}
