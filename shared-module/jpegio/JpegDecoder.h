// JpegDecoder objects: a JPEG source (file, stream or buffer) decoded into a bitmap.
#pragma once

#include "lib/jpeg/jpeg.h"
#include "py/obj.h"
#include "shared-module/displayio/Bitmap.h"

// The decoder's working memory: enough for baseline files with the usual tables.
#define JPEGIO_WORKSPACE_SIZE (3500)

typedef struct {
    int16_t x1, y1, x2, y2;
} bitmaptools_rect_t;

typedef struct {
    ov_obj_base_t base;
    JDEC decoder;
    uint8_t workspace[JPEGIO_WORKSPACE_SIZE];
    ov_obj_t data_obj;  // null when no image is open
    ov_buffer_info_t bufinfo;  // what is left of a buffer source
    displayio_bitmap_t *dest;
    uint16_t x, y;
    bitmaptools_rect_t lim;
    uint32_t skip_source_index, skip_dest_index;
    bool skip_source_index_none, skip_dest_index_none;
} jpegio_jpegdecoder_obj_t;
