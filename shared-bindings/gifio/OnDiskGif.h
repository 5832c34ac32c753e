// gifio.OnDiskGif: the type and its operations.
#pragma once

#include "shared-module/gifio/OnDiskGif.h"

extern const ov_obj_type_t gifio_ondiskgif_type;

// file: an open binary file. Raises ValueError for a file the decoder refuses.
void common_hal_gifio_ondiskgif_construct(gifio_ondiskgif_t *self, ov_obj_t file, bool use_palette, bool own_file);
void common_hal_gifio_ondiskgif_deinit(gifio_ondiskgif_t *self);
bool common_hal_gifio_ondiskgif_deinited(gifio_ondiskgif_t *self);
// Decodes the next frame into the bitmap; its delay in milliseconds.
int32_t common_hal_gifio_ondiskgif_next_frame(gifio_ondiskgif_t *self);
