// bitmapfilter: in-place filters on 16-bit bitmaps of byte-swapped RGB565 colours (convolution,
// colour matrix, solarizing, per-channel lookup, false colour, two-source blending).
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/Bitmap.h"
#include "shared-module/displayio/Palette.h"

extern const ov_obj_module_t ov_module_bitmapfilter;

// Per-channel tables of lookup(): one entry per 5- or 6-bit channel value.
typedef struct {
    int8_t r[32];
    int8_t g[64];
    int8_t b[32];
} bitmapfilter_lookup_table_t;

// Bytes of a blend table: [i * 64 + j] combines the 6-bit values i and j.
#define BITMAPFILTER_BLEND_TABLE_SIZE (4096)

// The kernel is (2k + 1) x (2k + 1) weights, row by row. m and add are 16.16 fixed point
// (add scaled to 6-bit channels). Raises MemoryError, leaving the bitmap alone, when the
// scratch rows cannot be had.
void common_hal_bitmapfilter_morph(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask, const int32_t *weights,
    int k, int32_t m, int32_t add, bool threshold, int offset, bool invert);
// Rows R, G, B of (factor of r5, of g6, of b5, offset), in 16.16 fixed point.
void common_hal_bitmapfilter_mix(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask, const int32_t matrix[12]);
void common_hal_bitmapfilter_solarize(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask, int32_t threshold);
void common_hal_bitmapfilter_false_color(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask,
    const uint16_t colors[256]);
void common_hal_bitmapfilter_lookup(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask,
    const bitmapfilter_lookup_table_t *table);
// dest may be src1 or src2.
void common_hal_bitmapfilter_blend(displayio_bitmap_t *dest, displayio_bitmap_t *src1, displayio_bitmap_t *src2,
    displayio_bitmap_t *mask, const uint8_t *table);
