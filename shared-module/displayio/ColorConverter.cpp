// Colour conversion: decoding the input colour spaces, the native-pixel conversion every pixel
// shader ends in, and the ColorConverter shader with its one-entry cache.
#include "shared-bindings/displayio/ColorConverter.h"

// Turns an input colour into the pixel value a display takes, in two stages:
// displayio_colorconverter_convert_pixel decodes the input format to 0xRRGGBB, and
// displayio_convert_color optionally adds noise and then reduces the colour to the target depth.
// The compute helpers keep no state and each carry out one reduction; those for panels with few
// colours work from luma, chroma and hue. The converter object adds a transparent colour and
// remembers its last result, which it reuses while dithering is off and the input and colorspace
// stay the same.
static uint8_t red(uint32_t c) {
    return (uint8_t)(c >> 16);
}
static uint8_t green(uint32_t c) {
    return (uint8_t)(c >> 8);
}
static uint8_t blue(uint32_t c) {
    return (uint8_t)c;
}

// Keeps the top 5, 6 and 5 bits of the channels, so 0xFF8000 becomes 31 << 11 | 32 << 5 | 0 =
// 0xFC00.
uint16_t displayio_colorconverter_compute_rgb565(uint32_t c) {
    return (uint16_t)((red(c) >> 3) << 11 | (green(c) >> 2) << 5 | (blue(c) >> 3));
}

uint8_t displayio_colorconverter_compute_rgb332(uint32_t c) {
    return (uint8_t)((red(c) >> 5) << 5 | (green(c) >> 5) << 2 | (blue(c) >> 6));
}

uint8_t displayio_colorconverter_compute_rgbd(uint32_t c) {
    return (uint8_t)((red(c) >> 7) << 3 | (green(c) >> 7) << 2 | (blue(c) >> 7) << 1);
}

uint8_t displayio_colorconverter_compute_luma(uint32_t c) {
    // The weights add up to 255, so white gives exactly 255 and the result always fits the byte;
    // pure green gives 182.
    return (uint8_t)((19u * red(c) + 182u * green(c) + 54u * blue(c)) / 255u);
}

uint8_t displayio_colorconverter_compute_chroma(uint32_t c) {
    uint8_t r = red(c), g = green(c), b = blue(c);
    uint8_t max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    uint8_t min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    return (uint8_t)(max - min);
}

// Divides the colour circle into 240 steps, with red at 0, green at 80 and blue at 160. A grey
// returns 0 just as red does, so callers need the chroma to tell them apart.
uint8_t displayio_colorconverter_compute_hue(uint32_t c) {
    int32_t r = red(c), g = green(c), b = blue(c);
    int32_t max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    int32_t min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    int32_t chroma = max - min;
    if (chroma == 0) {
        return 0;
    }
    int32_t hue;
    if (max == r) {
        hue = ((g - b) * 40 / chroma) % 240;
    } else if (max == g) {
        hue = ((b - r) + 2 * chroma) * 40 / chroma;
    } else {
        hue = ((r - g) + 4 * chroma) * 40 / chroma;
    }
    // Reds that lean towards blue come out negative: 0xFF0080 gives -128 * 40 / 255 = -20, which
    // wraps to 220.
    if (hue < 0) {
        hue += 240;
    }
    return (uint8_t)hue;
}

// A window of +-10 around reference on the 0-239 scale, wrapping at its ends.
static bool hue_matches(uint8_t reference, uint8_t hue) {
    int16_t d = (int16_t)(reference - hue);
    return (d >= -10 && d <= 10) || d <= -220 || d >= 220;
}

// Colours with little chroma become 0 or 1, split at luma 128, and the rest are sorted by hue. The
// last range returns 3 like the first because reds lie on both sides of the wrap.
uint8_t displayio_colorconverter_compute_sixcolor(uint32_t c) {
    if (displayio_colorconverter_compute_chroma(c) < 64) {
        return displayio_colorconverter_compute_luma(c) >> 7;
    }
    uint8_t hue = displayio_colorconverter_compute_hue(c);
    if (hue < 10) {
        return 3;
    } else if (hue < 63) {
        return 2;
    } else if (hue < 127) {
        return 6;
    } else if (hue < 212) {
        return 5;
    }
    return 3;
}

// Follows the same scheme as the six-colour version with its own index numbers and one more band:
// 0xFF8000 has hue 20 and gives 6.
uint8_t displayio_colorconverter_compute_sevencolor(uint32_t c) {
    if (displayio_colorconverter_compute_chroma(c) < 64) {
        return displayio_colorconverter_compute_luma(c) >> 7;
    }
    uint8_t hue = displayio_colorconverter_compute_hue(c);
    if (hue < 10) {
        return 4;
    } else if (hue <= 30) {
        return 6;
    } else if (hue < 63) {
        return 5;
    } else if (hue < 127) {
        return 2;
    } else if (hue < 212) {
        return 3;
    }
    return 4;
}

void displayio_colorconverter_compute_tricolor(const _displayio_colorspace_t *colorspace, uint8_t pixel_chroma,
    uint8_t pixel_hue, uint32_t *color) {
    // A match writes 1 in the colour pass and 0 in the grayscale pass. Without a match the colour
    // pass writes 0, while the grayscale pass keeps the luma value that the caller left in color.
    if (pixel_chroma > 16 && hue_matches(colorspace->tricolor_hue, pixel_hue)) {
        *color = colorspace->grayscale ? 0 : 1;
    } else if (!colorspace->grayscale) {
        *color = 0;
    }
}

void displayio_colorconverter_compute_fourcolor(const _displayio_colorspace_t *colorspace, uint8_t pixel_chroma,
    uint8_t pixel_hue, uint32_t *color) {
    *color >>= 1;
    // At depth 2 the halving above turns luma values 0 to 3 into 0 or 1, which leaves 2 and 3 for
    // the two hues. If both hues match, the second test wins.
    if (pixel_chroma > 16) {
        if (hue_matches(colorspace->tricolor_hue, pixel_hue)) {
            *color = 2;
        }
        if (hue_matches(colorspace->fourcolor_hue, pixel_hue)) {
            *color = 3;
        }
    }
}

uint32_t displayio_colorconverter_dither_noise_1(uint32_t n) {
    n ^= n >> 13;
    // Relies on unsigned wrap-around and keeps 31 bits, which are then scaled to 0 to 255. An
    // input of 0 leaves 1376312589, about 0.641 of the range, and returns 163.
    uint32_t m = (n * (n * n * 60493u + 19990303u) + 1376312589u) & 0x7FFFFFFFu;
    float f = (float)m;
    f *= 1.0f / 2147483648.0f;
    f *= 255.0f;
    return (uint32_t)f;
}

uint32_t displayio_colorconverter_dither_noise_2(uint32_t x, uint32_t y) {
    // Folds the position into one seed, so a position gets the same noise on each redraw.
    return displayio_colorconverter_dither_noise_1(x + y * 0xFFFFu);
}

uint32_t displayio_colorconverter_convert_pixel(displayio_colorspace_t colorspace, uint32_t pixel) {
    uint32_t v = pixel & 0xFFFF;
    switch (colorspace) {
        case DISPLAYIO_COLORSPACE_RGB565_SWAPPED:
        case DISPLAYIO_COLORSPACE_RGB555_SWAPPED:
        case DISPLAYIO_COLORSPACE_BGR565_SWAPPED:
        case DISPLAYIO_COLORSPACE_BGR555_SWAPPED:
            v = ((v & 0xFF) << 8) | (v >> 8);
            break;
        default:
            break;
    }
    uint32_t r, g, b;
    switch (colorspace) {
        case DISPLAYIO_COLORSPACE_RGB565:
        case DISPLAYIO_COLORSPACE_RGB565_SWAPPED:
        case DISPLAYIO_COLORSPACE_BGR565:
        case DISPLAYIO_COLORSPACE_BGR565_SWAPPED:
            // The low bits stay zero, so 0xFFFF decodes to 0xF8FCF8 and not to full white; packing
            // that as RGB565 again restores the same bits.
            r = (v >> 11) << 3;
            g = ((v >> 5) & 0x3F) << 2;
            b = (v & 0x1F) << 3;
            break;
        case DISPLAYIO_COLORSPACE_RGB555:
        case DISPLAYIO_COLORSPACE_RGB555_SWAPPED:
        case DISPLAYIO_COLORSPACE_BGR555:
        case DISPLAYIO_COLORSPACE_BGR555_SWAPPED:
            r = (v >> 10) & 0x1F;
            g = (v >> 5) & 0x1F;
            b = v & 0x1F;
            // Copies the top bits into the empty low ones, so 31 becomes 248 | 7 = 255.
            r = (r << 3) | (r >> 2);
            g = (g << 3) | (g >> 2);
            b = (b << 3) | (b >> 2);
            break;
        case DISPLAYIO_COLORSPACE_L8:
            return (pixel & 0xFF) * 0x010101u;
        default:
            return pixel;
    }
    // Depends on the enum order: the BGR members follow the RGB ones, and L8, which comes last,
    // has already returned. A new RGB member placed after DISPLAYIO_COLORSPACE_BGR565 would have
    // its red and blue swapped.
    if (colorspace >= DISPLAYIO_COLORSPACE_BGR565) {
        uint32_t t = r;
        r = b;
        b = t;
    }
    return r << 16 | g << 8 | b;
}

static uint8_t add_capped(uint8_t channel, uint32_t noise) {
    uint32_t sum = channel + noise;
    return (uint8_t)(sum > 255 ? 255 : sum);
}

void displayio_convert_color(const _displayio_colorspace_t *colorspace, bool dither,
    const displayio_input_pixel_t *input_pixel, displayio_output_pixel_t *output_color) {
    uint32_t pixel = input_pixel->pixel & 0xFFFFFF;
    uint8_t depth = colorspace->depth;
    if (dither) {
        uint32_t rand_r = displayio_colorconverter_dither_noise_2(input_pixel->tile_x, input_pixel->tile_y);
        uint32_t rand_g = displayio_colorconverter_dither_noise_2(input_pixel->tile_x + 33u, input_pixel->tile_y);
        uint32_t rand_b = displayio_colorconverter_dither_noise_2(input_pixel->tile_x, input_pixel->tile_y + 33u);
        uint32_t mr, mg, mb;
        // The masks limit the noise to the bits that the reduction drops: 3, 2 and 3 bits for
        // RGB565, or 0xFF >> 1 = 127 at depth 1.
        if (depth == 16) {
            mr = 7;
            mg = 3;
            mb = 7;
        } else {
            // Nothing is added at depths of 8 and more.
            mr = mg = mb = depth < 8 ? (0xFFu >> depth) : 0;
        }
        pixel = (uint32_t)add_capped(red(pixel), rand_r & mr) << 16
            | (uint32_t)add_capped(green(pixel), rand_g & mg) << 8
            | add_capped(blue(pixel), rand_b & mb);
    }

    // Depth 16 is settled first, so the tricolor, fourcolor and grayscale flags have no effect
    // there.
    if (depth == 16) {
        uint16_t packed = displayio_colorconverter_compute_rgb565(pixel);
        if (colorspace->reverse_bytes_in_word) {
            packed = (uint16_t)((packed << 8) | (packed >> 8));
        }
        output_color->pixel = packed;
        return;
    }
    if (colorspace->tricolor || colorspace->fourcolor) {
        uint8_t luma = displayio_colorconverter_compute_luma(pixel);
        uint8_t chroma = displayio_colorconverter_compute_chroma(pixel);
        uint8_t hue = displayio_colorconverter_compute_hue(pixel);
        output_color->pixel = depth < 8 ? (uint32_t)(luma >> (8 - depth)) : luma;
        if (colorspace->tricolor) {
            displayio_colorconverter_compute_tricolor(colorspace, chroma, hue, &output_color->pixel);
        } else {
            displayio_colorconverter_compute_fourcolor(colorspace, chroma, hue, &output_color->pixel);
        }
        return;
    }
    if (colorspace->grayscale && depth <= 8) {
        uint8_t luma = displayio_colorconverter_compute_luma(pixel);
        // Chooses which luma bits survive: luma 200 with grayscale_bit 6 at depth 2 gives 200 >> 6
        // = 3. A shift of 8 leaves 0.
        uint8_t shift = colorspace->grayscale_bit < 8 ? colorspace->grayscale_bit : 8;
        output_color->pixel = (uint32_t)(luma >> shift) & ((1u << depth) - 1);
        return;
    }
    switch (depth) {
        case 24:
        case 32:
            output_color->pixel = pixel;
            return;
        case 8:
            output_color->pixel = displayio_colorconverter_compute_rgb332(pixel);
            return;
        case 4:
            if (colorspace->sixcolor) {
                output_color->pixel = displayio_colorconverter_compute_sixcolor(pixel);
            } else if (colorspace->sevencolor) {
                output_color->pixel = displayio_colorconverter_compute_sevencolor(pixel);
            } else {
                output_color->pixel = displayio_colorconverter_compute_rgbd(pixel);
            }
            return;
        default:
            output_color->opaque = false;
            return;
    }
}

void common_hal_displayio_colorconverter_construct(displayio_colorconverter_t *self, bool dither,
    displayio_colorspace_t input_colorspace) {
    self->dither = dither;
    self->input_colorspace = (uint8_t)input_colorspace;
    self->output_colorspace = _displayio_colorspace_t{};
    self->output_colorspace.depth = 16;
    self->transparent_color = DISPLAYIO_NO_TRANSPARENT_COLOR;
    // Null matches no real colorspace record, so the first conversion misses the cache, whose
    // other fields are not set yet.
    self->cached_colorspace = nullptr;
}

void displayio_colorconverter_convert(displayio_colorconverter_t *self, const _displayio_colorspace_t *colorspace,
    const displayio_input_pixel_t *input_pixel, displayio_output_pixel_t *output_color) {
    uint32_t pixel = input_pixel->pixel;
    // The raw input is compared, so the transparent colour must be given in the input colour
    // space. The test comes before the cache lookup because the cache holds the pixel value but
    // not the opacity.
    if (pixel == self->transparent_color) {
        output_color->opaque = false;
    }
    // A display flips grayscale between the two passes of a tri-colour panel over the same
    // record, so the cache is keyed on those fields too.
    if (!self->dither && self->cached_colorspace == colorspace && self->cached_input_pixel == pixel
        && self->cached_colorspace_grayscale == colorspace->grayscale
        && self->cached_colorspace_grayscale_bit == colorspace->grayscale_bit) {
        output_color->pixel = self->cached_output_color;
        return;
    }
    displayio_input_pixel_t decoded = *input_pixel;
    decoded.pixel = displayio_colorconverter_convert_pixel((displayio_colorspace_t)self->input_colorspace, pixel);
    displayio_convert_color(colorspace, self->dither, &decoded, output_color);
    // Dithered results also depend on the position, so they are not stored. The input colour space
    // is not part of the key; code that changes it after construction would have to clear
    // cached_colorspace.
    if (!self->dither) {
        self->cached_colorspace = colorspace;
        self->cached_colorspace_grayscale = colorspace->grayscale;
        self->cached_colorspace_grayscale_bit = colorspace->grayscale_bit;
        self->cached_input_pixel = pixel;
        self->cached_output_color = output_color->pixel;
    }
}

bool displayio_colorconverter_needs_refresh(displayio_colorconverter_t *self) {
    (void)self;
    return false;
}

void displayio_colorconverter_finish_refresh(displayio_colorconverter_t *self) {
    (void)self;
}

void common_hal_displayio_colorconverter_convert(displayio_colorconverter_t *self,
    const _displayio_colorspace_t *colorspace, uint32_t input_color, uint32_t *output_color) {
    // The position stays at zero, so dithering adds the same noise on each call. The opacity is
    // dropped, and a transparent colour still returns its converted value.
    displayio_input_pixel_t input_pixel = {};
    input_pixel.pixel = input_color;
    displayio_output_pixel_t output = {0, true};
    displayio_colorconverter_convert(self, colorspace, &input_pixel, &output);
    *output_color = output.pixel;
}

void common_hal_displayio_colorconverter_set_dither(displayio_colorconverter_t *self, bool dither) {
    // The cache needs no clearing, since it holds undithered results and is skipped while dither
    // is on.
    self->dither = dither;
}

bool common_hal_displayio_colorconverter_get_dither(displayio_colorconverter_t *self) {
    return self->dither;
}

// False when another colour is already transparent.
bool common_hal_displayio_colorconverter_make_transparent(displayio_colorconverter_t *self, uint32_t color) {
    // Refuses even the colour that is already set; it has to be made opaque first.
    if (self->transparent_color != DISPLAYIO_NO_TRANSPARENT_COLOR) {
        return false;
    }
    self->transparent_color = color;
    return true;
}

void common_hal_displayio_colorconverter_make_opaque(displayio_colorconverter_t *self, uint32_t color) {
    (void)color;
    self->transparent_color = DISPLAYIO_NO_TRANSPARENT_COLOR;
}
