// gifio.GifWriter: the type and its operations.
#pragma once

#include "shared-module/gifio/GifWriter.h"

extern const ov_obj_type_t gifio_gifwriter_type;

// Writes the header, the colour table and (with loop) the looping extension at once.
void common_hal_gifio_gifwriter_construct(gifio_gifwriter_t *self, ov_obj_t file, int width, int height,
    displayio_colorspace_t colorspace, bool loop, bool dither, bool own_file);
// delay in hundredths of a second; data holds height rows of width pixels, row_bytes apart.
void common_hal_gifio_gifwriter_add_frame(gifio_gifwriter_t *self, const ov_buffer_info_t *data, size_t row_bytes,
    uint16_t delay);
void common_hal_gifio_gifwriter_deinit(gifio_gifwriter_t *self);
bool common_hal_gifio_gifwriter_deinited(gifio_gifwriter_t *self);
