// displayio.ColorConverter and the displayio.Colorspace enumeration.
#pragma once

#include "shared-module/displayio/ColorConverter.h"

// Declares the native side of colour conversion, so that C++ code can convert a pixel value
// without going through Python. The converter is set up with the space its input colours are in,
// and the target space is given anew with each conversion.
extern const ov_obj_type_t displayio_colorconverter_type;
extern const ov_obj_type_t displayio_colorspace_type;

void common_hal_displayio_colorconverter_construct(displayio_colorconverter_t *self, bool dither,
    displayio_colorspace_t input_colorspace);
// The result comes back through output_color, which has to point at writable storage; the function
// itself returns nothing.
void common_hal_displayio_colorconverter_convert(displayio_colorconverter_t *self,
    const _displayio_colorspace_t *colorspace, uint32_t input_color, uint32_t *output_color);
void common_hal_displayio_colorconverter_set_dither(displayio_colorconverter_t *self, bool dither);
bool common_hal_displayio_colorconverter_get_dither(displayio_colorconverter_t *self);
// False when another colour is already transparent.
bool common_hal_displayio_colorconverter_make_transparent(displayio_colorconverter_t *self, uint32_t color);
void common_hal_displayio_colorconverter_make_opaque(displayio_colorconverter_t *self, uint32_t color);
