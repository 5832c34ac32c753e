// A display's native pixel format, and the records with which the scene graph hands one pixel
// to a pixel shader and gets the native pixel back.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// Filled by the display core, one per display; read by every pixel shader.
typedef struct _displayio_colorspace_t {
    uint8_t depth;           // bits per native pixel
    uint8_t bytes_per_cell;
    uint8_t tricolor_hue;    // 0-239 hue scale
    uint8_t fourcolor_hue;
    uint8_t grayscale_bit;   // right shift applied to the 8-bit luma (8 - depth)
    bool grayscale;
    bool tricolor;
    bool fourcolor;
    bool sixcolor;
    bool sevencolor;
    bool pixels_in_byte_share_row;
    bool reverse_pixels_in_byte;
    bool reverse_bytes_in_word;
    bool dither;
} _displayio_colorspace_t;

typedef struct {
    uint32_t pixel;  // a bitmap value, or the colour for a converter
    uint16_t x;
    uint16_t y;
    uint8_t tile;
    uint16_t tile_x;
    uint16_t tile_y;
} displayio_input_pixel_t;

typedef struct {
    uint32_t pixel;  // native pixel
    bool opaque;     // set by the caller; a shader clears it for a transparent result
} displayio_output_pixel_t;
