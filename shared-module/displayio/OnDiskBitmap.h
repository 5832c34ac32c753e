// OnDiskBitmap objects: a pixel source that reads each value out of an open BMP file.
#pragma once

#include "py/obj.h"

typedef struct {
    ov_obj_base_t base;
    uint16_t width;
    uint16_t height;
    uint32_t data_offset;  // file offset of the pixel array
    uint32_t stride;       // bytes per stored row
    uint32_t r_bitmask;
    uint32_t g_bitmask;
    uint32_t b_bitmask;
    ov_obj_t file;
    ov_obj_t pixel_shader;  // a Palette or a ColorConverter
    bool bitfield_compressed;
    bool top_down;          // rows stored from the top (negative height in the header)
    uint8_t bits_per_pixel;
} displayio_ondiskbitmap_t;
