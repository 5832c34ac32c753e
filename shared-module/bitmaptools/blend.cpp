// bitmaptools.alphablend: two L8 or RGB565-family bitmaps mixed by integer factors (in 1/256),
// optionally through a mask that scales the second source per pixel.
#include "shared-bindings/bitmaptools/__init__.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"

// One channel of two sources: the blended value, or -1 when the factors cancel out.
static int32_t mix(int64_t a, int64_t b, int64_t f1, int64_t f2, bitmaptools_blendmode_t mode) {
    int64_t n;
    if (mode == BITMAPTOOLS_BLENDMODE_SCREEN) {
        // Each product carries a factor of 256, so the cross term is divided by 65536 to come back
        // near that scale. With both inputs 255 and both factors 256, n is 65280 + 65280 - 65025 =
        // 65535, which ends as 255.
        n = f2 * b + f1 * a - (f1 * a * f2 * b) / 65536;
    } else {
        // The first source shows through what the second leaves over. For a = 200, b = 100, f1 =
        // 256 and f2 = 128, n is 12800 + 25600 = 38400, d is 256 and the result 150.
        n = f2 * b + (f1 * a * (256 - f2)) / 256;
    }
    // The divisor depends on the factors alone, not on a or b, so with the same factors the
    // channels of a pixel either all give -1 or all give a value.
    int64_t d = f1 + f2 - (f1 * f2) / 256;
    if (d <= 0) {
        return -1;
    }
    int64_t v = n / d;
    return (int32_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

static uint32_t swap16(uint32_t p) {
    return ((p & 0xFF) << 8) | ((p >> 8) & 0xFF);
}

// Scales a channel in its own bit width and holds it within the field, so a factor above 1 cannot
// spill into the neighbouring channel: 31 at 128 gives 15.
static uint32_t scale_field(uint32_t field, int64_t f, uint32_t max) {
    int64_t v = (int64_t)field * f / 256;
    return (uint32_t)(v < 0 ? 0 : v > max ? max : v);
}

void common_hal_bitmaptools_alphablend(displayio_bitmap_t *dest, displayio_bitmap_t *source1,
    displayio_bitmap_t *source2, int colorspace, float factor1, float factor2, bitmaptools_blendmode_t blendmode,
    int64_t skip_source1_index, int64_t skip_source2_index, displayio_bitmap_t *mask) {
    displayio_area_t whole = {0, 0, (int16_t)dest->width, (int16_t)dest->height, nullptr};
    displayio_bitmap_set_dirty_area(dest, &whole);
    int64_t f1 = (int64_t)(factor1 * 256), f2_base = (int64_t)(factor2 * 256);
    // Only byte order matters here. RGB and BGR need no separate case, because red and blue are
    // both five bits wide and get the same arithmetic.
    bool swapped = colorspace == DISPLAYIO_COLORSPACE_RGB565_SWAPPED || colorspace == DISPLAYIO_COLORSPACE_BGR565_SWAPPED;
    for (int32_t y = 0; y < dest->height; y++) {
        for (int32_t x = 0; x < dest->width; x++) {
            uint32_t p1 = common_hal_displayio_bitmap_get_pixel(source1, x, y);
            uint32_t p2 = common_hal_displayio_bitmap_get_pixel(source2, x, y);
            // The skip indexes are compared with the stored pixel, before any byte swap. A
            // negative index matches no pixel, since the unsigned value is widened to 64 bits.
            bool use1 = (int64_t)p1 != skip_source1_index, use2 = (int64_t)p2 != skip_source2_index;
            int64_t f2 = f2_base;
            if (mask != nullptr) {
                uint32_t m = common_hal_displayio_bitmap_get_pixel(mask, x, y);
                if (m == 0) {
                    use2 = false;
                } else {
                    // Adding 127 rounds to the nearest step for factors that are not negative. A
                    // mask of 255 leaves the factor unchanged, and 128 turns 256 into 129.
                    f2 = (f2_base * m + 127) / 255;
                }
            }
            if (!use1 && !use2) {
                continue;
            }
            uint32_t out;
            if (colorspace == DISPLAYIO_COLORSPACE_L8) {
                int32_t v;
                if (use1 && use2) {
                    v = mix(p1, p2, f1, f2, blendmode);
                    if (v < 0) {
                        v = 0;
                    }
                } else {
                    // A source on its own is scaled by its factor, without the division by d that
                    // mix does: 200 at 128 becomes 100.
                    int64_t s = use1 ? (int64_t)p1 * f1 / 256 : (int64_t)p2 * f2 / 256;
                    v = (int32_t)(s < 0 ? 0 : s > 255 ? 255 : s);
                }
                out = (uint32_t)v;
            } else {
                if (swapped) {
                    p1 = swap16(p1);
                    p2 = swap16(p2);
                }
                if (use1 && use2) {
                    int32_t r = mix((p1 >> 8) & 0xF8, (p2 >> 8) & 0xF8, f1, f2, blendmode);
                    int32_t g = mix((p1 >> 3) & 0xFC, (p2 >> 3) & 0xFC, f1, f2, blendmode);
                    int32_t b = mix((p1 << 3) & 0xFF, (p2 << 3) & 0xFF, f1, f2, blendmode);
                    if (r < 0) {
                        continue;  // the factors cancel out: the pixel stays as it is
                    }
                    // The channels come back as 8-bit values, so the low bits are dropped to fit
                    // 5, 6 and 5 bits.
                    out = (((uint32_t)g >> 2) << 5 & 0x7FF) | ((uint32_t)b & 0xFF) >> 3 | ((uint32_t)r >> 3) << 11;
                } else {
                    uint32_t p = use1 ? p1 : p2;
                    int64_t f = use1 ? f1 : f2;
                    out = scale_field((p >> 11) & 0x1F, f, 0x1F) << 11 | scale_field((p >> 5) & 0x3F, f, 0x3F) << 5
                        | scale_field(p & 0x1F, f, 0x1F);
                }
                if (swapped) {
                    out = swap16(out);
                }
            }
            displayio_bitmap_write_pixel(dest, x, y, out);
        }
    }
}
