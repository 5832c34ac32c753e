// Bitmap objects: a two-dimensional array of small unsigned values in word-aligned rows, with
// the region changed since the last refresh.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/area.h"

typedef struct {
    ov_obj_base_t base;
    uint16_t width;
    uint16_t height;
    uint32_t *data;  // null once deinitialised
    uint16_t stride;  // row length in 32-bit words
    uint8_t bits_per_value;
    uint8_t x_shift;  // log2 of values per byte below 8 bits
    size_t x_mask;
    displayio_area_t dirty_area;
    uint16_t bitmask;
    bool read_only;
    bool data_alloc;  // data belongs to the bitmap
} displayio_bitmap_t;

// Stores value at (x, y) without marking anything dirty; outside the bitmap nothing happens.
void displayio_bitmap_write_pixel(displayio_bitmap_t *self, int32_t x, int32_t y, uint32_t value);
// Widens the dirty area by area (clipped to the bitmap).
void displayio_bitmap_set_dirty_area(displayio_bitmap_t *self, const displayio_area_t *area);
// Puts the dirty area in front of tail when there is one.
displayio_area_t *displayio_bitmap_get_refresh_areas(displayio_bitmap_t *self, displayio_area_t *tail);
void displayio_bitmap_finish_refresh(displayio_bitmap_t *self);
