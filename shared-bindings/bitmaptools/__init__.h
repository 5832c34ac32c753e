// bitmaptools: native drawing, copying, blending and dithering on displayio bitmaps.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/Bitmap.h"

// Declares the native bitmap operations that fill, draw, copy, blend and dither displayio bitmaps.
// Each call takes the bitmap it works on first and receives further bitmaps as plain pointers.
// Only readinto reports a result; the others return void, so a caller gets no status from them.
// The two enums select the blend formula for alphablend and the algorithm for dither.
typedef enum { BITMAPTOOLS_BLENDMODE_NORMAL, BITMAPTOOLS_BLENDMODE_SCREEN } bitmaptools_blendmode_t;
typedef enum { DITHER_ALGORITHM_ATKINSON, DITHER_ALGORITHM_FLOYD_STENBERG } bitmaptools_dither_algorithm_t;

extern const ov_obj_type_t bitmaptools_blendmode_type;
extern const ov_obj_type_t bitmaptools_dither_algorithm_type;

// A skip value of BITMAPTOOLS_NO_SKIP skips nothing.
#define BITMAPTOOLS_NO_SKIP (-1)

// The skip index is a signed 64-bit value while pixel values are uint32_t, so BITMAPTOOLS_NO_SKIP
// (-1) can never equal a real pixel value, not even 0xFFFFFFFF.
void common_hal_bitmaptools_rotozoom(displayio_bitmap_t *self, int16_t ox, int16_t oy, int16_t dest_clip0_x,
    int16_t dest_clip0_y, int16_t dest_clip1_x, int16_t dest_clip1_y, displayio_bitmap_t *source, int16_t px,
    int16_t py, int16_t source_clip0_x, int16_t source_clip0_y, int16_t source_clip1_x, int16_t source_clip1_y,
    float angle, float scale, int64_t skip_index);
void common_hal_bitmaptools_fill_region(displayio_bitmap_t *dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
    uint32_t value);
void common_hal_bitmaptools_boundary_fill(displayio_bitmap_t *dest, int32_t x, int32_t y, uint32_t fill_color_value,
    int64_t replaced_color_value);
void common_hal_bitmaptools_draw_line(displayio_bitmap_t *dest, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
    uint32_t value);
// Both coordinate arrays are untyped and share one points_len and one point_size, so xs and ys
// must use the same element width and hold at least points_len entries each.
void common_hal_bitmaptools_draw_polygon(displayio_bitmap_t *dest, const void *xs, const void *ys, size_t points_len,
    int point_size, uint32_t value, bool close);
void common_hal_bitmaptools_draw_circle(displayio_bitmap_t *dest, int32_t x, int32_t y, int32_t radius,
    uint32_t value);
void common_hal_bitmaptools_blit(displayio_bitmap_t *dest, displayio_bitmap_t *source, int32_t x, int32_t y,
    int32_t x1, int32_t y1, int32_t x2, int32_t y2, int64_t skip_source_index, int64_t skip_dest_index);
// No length comes with data, so the caller must make sure that it covers the whole target region
// at element_size.
void common_hal_bitmaptools_arrayblit(displayio_bitmap_t *self, const void *data, int element_size, int32_t x1,
    int32_t y1, int32_t x2, int32_t y2, int64_t skip_index);
// 0, or the errno of a failed read (-1: the file ended early).
int common_hal_bitmaptools_readinto(displayio_bitmap_t *self, ov_obj_t file, int element_size, int bits_per_pixel,
    bool reverse_pixels_in_element, bool swap_bytes, bool reverse_rows);
void common_hal_bitmaptools_replace_color(displayio_bitmap_t *dest, uint32_t old_color, uint32_t new_color);
void common_hal_bitmaptools_alphablend(displayio_bitmap_t *dest, displayio_bitmap_t *source1,
    displayio_bitmap_t *source2, int colorspace, float factor1, float factor2, bitmaptools_blendmode_t blendmode,
    int64_t skip_source1_index, int64_t skip_source2_index, displayio_bitmap_t *mask);
void common_hal_bitmaptools_dither(displayio_bitmap_t *dest, displayio_bitmap_t *source, int colorspace,
    bitmaptools_dither_algorithm_t algorithm);
