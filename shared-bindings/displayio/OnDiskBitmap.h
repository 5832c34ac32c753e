// displayio.OnDiskBitmap: the type and its operations.
#pragma once

#include "shared-module/displayio/OnDiskBitmap.h"

extern const ov_obj_type_t displayio_ondiskbitmap_type;

// Parses the BMP headers of file (an open binary file) and builds the pixel shader.
void common_hal_displayio_ondiskbitmap_construct(displayio_ondiskbitmap_t *self, ov_obj_t file);
// The raw value for the pixel shader; 0 outside the image or when the file cannot be read.
uint32_t common_hal_displayio_ondiskbitmap_get_pixel(displayio_ondiskbitmap_t *self, int16_t x, int16_t y);
uint16_t common_hal_displayio_ondiskbitmap_get_width(displayio_ondiskbitmap_t *self);
uint16_t common_hal_displayio_ondiskbitmap_get_height(displayio_ondiskbitmap_t *self);
ov_obj_t common_hal_displayio_ondiskbitmap_get_pixel_shader(displayio_ondiskbitmap_t *self);
