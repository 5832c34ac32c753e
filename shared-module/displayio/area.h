// Rectangles with half-open bounds: how every display object records what changed, and how the
// refresh loop chains the changed regions into a list.
#pragma once

#include <stdbool.h>
#include <stdint.h>

typedef struct _displayio_area_t displayio_area_t;
struct _displayio_area_t {
    int16_t x1;
    int16_t y1;
    int16_t x2;  // exclusive
    int16_t y2;  // exclusive
    const displayio_area_t *next;  // null ends a refresh list
};

// Copies the four edges; dst->next is left alone.
void displayio_area_copy(const displayio_area_t *src, displayio_area_t *dst);
void displayio_area_shift(displayio_area_t *area, int16_t dx, int16_t dy);
// False when a and b do not overlap; overlap may then be partly written.
bool displayio_area_compute_overlap(const displayio_area_t *a, const displayio_area_t *b, displayio_area_t *overlap);
bool displayio_area_empty(const displayio_area_t *a);
void displayio_area_canon(displayio_area_t *a);
void displayio_area_union(const displayio_area_t *a, const displayio_area_t *b, displayio_area_t *u);
uint16_t displayio_area_width(const displayio_area_t *a);
uint16_t displayio_area_height(const displayio_area_t *a);
uint32_t displayio_area_size(const displayio_area_t *a);
bool displayio_area_equal(const displayio_area_t *a, const displayio_area_t *b);
// Mirrors and/or transposes area inside whole, as a display's rotation needs.
void displayio_area_transform_within(bool mirror_x, bool mirror_y, bool transpose_xy,
    const displayio_area_t *area, const displayio_area_t *whole, displayio_area_t *transformed);
