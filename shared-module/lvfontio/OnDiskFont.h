// Fonts read on demand from a file in the LVGL binary font format, with a fixed number of
// glyph slots cached side by side in one bitmap.
#pragma once

#include "lib/fatfs/ff.h"
#include "py/obj.h"
#include "shared-module/displayio/Bitmap.h"

typedef struct {
    uint16_t font_size;
    uint16_t ascent;
    uint16_t default_advance_width;
    uint8_t index_to_loc_format;  // 1: 32-bit glyph offsets, else 16-bit
    uint8_t bits_per_pixel;
    uint8_t glyph_bbox_xy_bits;
    uint8_t glyph_bbox_wh_bits;
    uint8_t glyph_advance_bits;
    uint8_t glyph_header_bits;
    uint8_t glyph_header_bytes;
} lvfontio_header_t;

typedef struct {
    uint32_t range_start;
    uint32_t range_end;  // exclusive
    uint16_t glyph_offset;
    uint8_t format_type;
    uint16_t entries_count;
    uint32_t data_offset;  // absolute file offset
} lvfontio_cmap_range_t;

typedef struct {
    ov_obj_base_t base;
    displayio_bitmap_t bitmap;  // the glyph cache; first, so that a reference to it keeps the font
    const char *file_path;
    uint32_t *codepoints;  // per slot; 0xFFFFFFFF: never used
    uint16_t *reference_counts;
    uint16_t max_glyphs;
    bool use_gc_allocator;
    uint8_t half_width_px;
    FIL file;
    bool file_is_open;
    lvfontio_header_t header;
    lvfontio_cmap_range_t *cmap_ranges;
    uint16_t cmap_range_count;
    uint32_t loca_table_offset;
    uint32_t glyf_table_offset;
    uint32_t max_cid;
    ov_obj_t filesystem;  // the mounted filesystem the file is on, kept alive while it is open
} lvfontio_ondiskfont_t;

#define LVFONTIO_NO_SLOT (0xFFFF)
