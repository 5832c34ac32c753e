// GifWriter objects: an animated GIF written to a stream one frame at a time.
#pragma once

#include "py/obj.h"
#include "py/stream.h"
#include "shared-module/displayio/ColorConverter.h"

typedef struct {
    ov_obj_base_t base;
    ov_obj_t file;  // null once closed
    const ov_stream_p_t *file_proto;
    displayio_colorspace_t colorspace;
    int width, height;
    int error;      // the first stream errno seen, 0 when none
    uint8_t *data;  // output buffer (plain data, not scanned)
    size_t cur;     // bytes waiting in data
    size_t size;    // its capacity
    bool own_file;  // the writer opened the file itself
    bool byteswap;  // input pixels have their two bytes exchanged
    bool dither;
} gifio_gifwriter_t;
