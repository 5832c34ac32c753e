// OnDiskGif objects: a GIF file on the filesystem played frame by frame into a bitmap.
#pragma once

#include "lib/gif/gif.h"
#include "py/obj.h"
#include "shared-module/displayio/Bitmap.h"
#include "shared-module/displayio/Palette.h"

typedef struct {
    ov_obj_base_t base;
    gif_t gif;
    displayio_bitmap_t *bitmap;
    displayio_palette_t *palette;  // null without use_palette
    ov_obj_t file;                 // null once deinitialised
    int32_t duration;              // milliseconds, like the delays
    int32_t frame_count;
    int32_t min_delay;
    int32_t max_delay;
    bool own_file;  // opened from a path: closed by deinit
} gifio_ondiskgif_t;
