// Circles: inside when within the radius, by a quick diamond test and then the exact one.
#include "py/runtime.h"
#include "shared-bindings/vectorio/Circle.h"

// Stores a circle's radius and colour, tests pixels given relative to its centre, and reports the
// bounds that a vector shape places on screen. A single listener can be attached after
// construction; the setters for radius and colour store the new value first and then notify it
// through changed.
void common_hal_vectorio_circle_construct(vectorio_circle_t *self, uint16_t radius, uint16_t color_index) {
    self->radius = radius;
    // Shifted by one so that 0 from get_pixel can mean outside: index 0 is stored as 1.
    self->color_index = (uint16_t)(color_index + 1);
    self->on_dirty.obj = OV_OBJ_NULL;
    self->on_dirty.event = nullptr;
    self->draw_protocol_instance = OV_OBJ_NULL;
}

void common_hal_vectorio_circle_set_on_dirty(vectorio_circle_t *self, vectorio_event_t notification) {
    // A second listener would silently replace the first, which would then miss later changes.
    if (self->on_dirty.obj != OV_OBJ_NULL) {
        ov_raise_TypeError(OV_ERROR_TEXT("can only have one parent"));
    }
    self->on_dirty = notification;
}

static void changed(vectorio_circle_t *self) {
    if (self->on_dirty.obj != OV_OBJ_NULL) {
        self->on_dirty.event(self->on_dirty.obj);
    }
}

uint32_t common_hal_vectorio_circle_get_pixel(ov_obj_t obj, int16_t x, int16_t y) {
    vectorio_circle_t *self = (vectorio_circle_t *)OV_OBJ_TO_PTR(obj);
    int32_t radius = self->radius;
    // The negation happens in int, so even -32768 gives a valid 32768.
    int32_t ax = x < 0 ? -x : x;
    int32_t ay = y < 0 ? -y : y;
    // Points in this diamond are inside the circle, so no squares are needed. With radius 5, (2,
    // 3) passes here, (4, 3) needs the exact test (25 >= 25), and (4, 4) fails it (32 > 25).
    if (ax + ay <= radius) {
        return self->color_index;
    }
    if (ax <= radius && ay <= radius && radius * radius >= ax * ax + ay * ay) {
        return self->color_index;
    }
    return 0;
}

void common_hal_vectorio_circle_get_area(ov_obj_t obj, displayio_area_t *out_area) {
    vectorio_circle_t *self = (vectorio_circle_t *)OV_OBJ_TO_PTR(obj);
    int16_t r = (int16_t)self->radius;
    // The upper bounds are exclusive: radius 5 gives -6 to 6, which includes the pixel at 5.
    out_area->x1 = (int16_t)(-r - 1);
    out_area->y1 = (int16_t)(-r - 1);
    out_area->x2 = (int16_t)(r + 1);
    out_area->y2 = (int16_t)(r + 1);
}

int16_t common_hal_vectorio_circle_get_radius(ov_obj_t obj) {
    return (int16_t)((vectorio_circle_t *)OV_OBJ_TO_PTR(obj))->radius;
}

void common_hal_vectorio_circle_set_radius(ov_obj_t obj, int16_t radius) {
    vectorio_circle_t *self = (vectorio_circle_t *)OV_OBJ_TO_PTR(obj);
    // A negative radius counts by its size, so -5 becomes 5.
    self->radius = (uint16_t)(radius < 0 ? -radius : radius);
    changed(self);
}

uint16_t common_hal_vectorio_circle_get_color_index(ov_obj_t obj) {
    return (uint16_t)(((vectorio_circle_t *)OV_OBJ_TO_PTR(obj))->color_index - 1);
}

void common_hal_vectorio_circle_set_color_index(ov_obj_t obj, uint16_t color_index) {
    vectorio_circle_t *self = (vectorio_circle_t *)OV_OBJ_TO_PTR(obj);
    self->color_index = (uint16_t)(color_index + 1);
    changed(self);
}
