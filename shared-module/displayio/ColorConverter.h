// ColorConverter objects and the conversion core: input colour spaces to 0xRRGGBB, and 0xRRGGBB
// to a display's native pixel (with optional dithering).
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/colorspace.h"

// Input colour spaces (displayio.Colorspace members).
typedef enum {
    DISPLAYIO_COLORSPACE_RGB888,
    DISPLAYIO_COLORSPACE_RGB565,
    DISPLAYIO_COLORSPACE_RGB555,
    DISPLAYIO_COLORSPACE_RGB565_SWAPPED,
    DISPLAYIO_COLORSPACE_RGB555_SWAPPED,
    DISPLAYIO_COLORSPACE_BGR565,
    DISPLAYIO_COLORSPACE_BGR555,
    DISPLAYIO_COLORSPACE_BGR565_SWAPPED,
    DISPLAYIO_COLORSPACE_BGR555_SWAPPED,
    DISPLAYIO_COLORSPACE_L8,
} displayio_colorspace_t;

// One above the largest 24-bit colour: no colour is transparent.
#define DISPLAYIO_NO_TRANSPARENT_COLOR (0x1000000u)

typedef struct {
    ov_obj_base_t base;
    bool dither;
    uint8_t input_colorspace;
    _displayio_colorspace_t output_colorspace;  // RGB565, used by the Python convert method
    uint32_t transparent_color;
    // One-entry cache of the last non-dithered conversion, keyed like a palette entry's.
    const _displayio_colorspace_t *cached_colorspace;
    uint8_t cached_colorspace_grayscale_bit;
    bool cached_colorspace_grayscale;
    uint32_t cached_input_pixel;
    uint32_t cached_output_color;
} displayio_colorconverter_t;

void displayio_colorconverter_convert(displayio_colorconverter_t *self, const _displayio_colorspace_t *colorspace,
    const displayio_input_pixel_t *input_pixel, displayio_output_pixel_t *output_color);
bool displayio_colorconverter_needs_refresh(displayio_colorconverter_t *self);
void displayio_colorconverter_finish_refresh(displayio_colorconverter_t *self);

// The conversion core.
void displayio_convert_color(const _displayio_colorspace_t *colorspace, bool dither,
    const displayio_input_pixel_t *input_pixel, displayio_output_pixel_t *output_color);
uint32_t displayio_colorconverter_convert_pixel(displayio_colorspace_t colorspace, uint32_t pixel);
uint16_t displayio_colorconverter_compute_rgb565(uint32_t color_rgb888);
uint8_t displayio_colorconverter_compute_rgb332(uint32_t color_rgb888);
uint8_t displayio_colorconverter_compute_rgbd(uint32_t color_rgb888);
uint8_t displayio_colorconverter_compute_luma(uint32_t color_rgb888);
uint8_t displayio_colorconverter_compute_chroma(uint32_t color_rgb888);
uint8_t displayio_colorconverter_compute_hue(uint32_t color_rgb888);
uint8_t displayio_colorconverter_compute_sixcolor(uint32_t color_rgb888);
uint8_t displayio_colorconverter_compute_sevencolor(uint32_t color_rgb888);
void displayio_colorconverter_compute_tricolor(const _displayio_colorspace_t *colorspace, uint8_t pixel_chroma,
    uint8_t pixel_hue, uint32_t *color);
void displayio_colorconverter_compute_fourcolor(const _displayio_colorspace_t *colorspace, uint8_t pixel_chroma,
    uint8_t pixel_hue, uint32_t *color);
uint32_t displayio_colorconverter_dither_noise_1(uint32_t n);
uint32_t displayio_colorconverter_dither_noise_2(uint32_t x, uint32_t y);
