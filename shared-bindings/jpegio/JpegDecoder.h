// jpegio.JpegDecoder: the type and its operations.
#pragma once

#include "shared-module/jpegio/JpegDecoder.h"

extern const ov_obj_type_t jpegio_jpegdecoder_type;

void common_hal_jpegio_jpegdecoder_construct(jpegio_jpegdecoder_obj_t *self);
// Opens a path, a binary stream or a readable buffer and reads the headers; (width, height).
ov_obj_t common_hal_jpegio_jpegdecoder_open(jpegio_jpegdecoder_obj_t *self, ov_obj_t data_source);
// Decodes the open image into bitmap; the image is closed afterwards, whatever happens.
void common_hal_jpegio_jpegdecoder_decode_into(jpegio_jpegdecoder_obj_t *self, displayio_bitmap_t *bitmap,
    int scale, int16_t x, int16_t y, const bitmaptools_rect_t *lim, int64_t skip_source_index,
    int64_t skip_dest_index);
