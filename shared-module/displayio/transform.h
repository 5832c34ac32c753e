// The absolute transform from a layer's own pixels to display pixels: one per group, handed
// down to its members, and one per display for its rotation.
#pragma once

#include <stdbool.h>
#include <stdint.h>

typedef struct {
    uint16_t x;  // display position of the layer origin; arithmetic is modulo 2^16
    uint16_t y;
    // Display step per layer pixel along the display's x and y axes: +/- the accumulated
    // scale. 16 bits wide so that every group scale up to 32767 keeps its sign and size.
    int16_t dx;
    int16_t dy;
    uint16_t scale;  // accumulated integer scale
    uint16_t width;  // not used by the scene graph
    uint16_t height;
    // The display's rotation, copied down the tree unchanged.
    bool mirror_x;
    bool mirror_y;
    bool transpose_xy;
} displayio_buffer_transform_t;

// Origin 0, 0, steps of 1, scale 1, no mirroring or transposition: what a layer outside any
// group is drawn with.
extern const displayio_buffer_transform_t displayio_null_transform;
