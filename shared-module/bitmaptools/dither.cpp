// bitmaptools.dither: error diffusion of an L8 or RGB565-family bitmap to black and white, over a
// ring of three luminance rows processed in serpentine order.
#include <string.h>

#include "py/misc.h"
#include "shared-bindings/bitmaptools/__init__.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"

// A neighbour that receives part of the error. dx is given for a left-to-right row and is negated
// on the way back, while dy selects the row in the ring and so must stay within 0 to 2.
typedef struct {
    int8_t dx, dy;
    uint8_t weight;  // 1/256
} dither_offset_t;

// lookahead is the padding needed on each side of a row and must cover the largest dx. The share
// of the next pixel is kept apart from offsets, and entries past count are filler.
typedef struct {
    uint8_t lookahead;
    uint8_t next_pixel_weight;
    uint8_t count;
    dither_offset_t offsets[4];
} dither_table_t;

static constexpr dither_table_t atkinson = {2, 32, 4, {{2, 0, 32}, {-1, 1, 32}, {0, 1, 32}, {0, 2, 32}}};
// The weights 112, 48, 80 and 16 add up to 256, so the whole error is handed on apart from
// rounding.
static constexpr dither_table_t floyd_stenberg = {1, 112, 3, {{-1, 1, 48}, {0, 1, 80}, {1, 1, 16}, {0, 0, 0}}};

static int16_t luminance(uint32_t p, int colorspace) {
    if (colorspace == DISPLAYIO_COLORSPACE_L8) {
        return (int16_t)(p & 0xFF);
    }
    if (colorspace == DISPLAYIO_COLORSPACE_RGB565_SWAPPED || colorspace == DISPLAYIO_COLORSPACE_BGR565_SWAPPED) {
        p = ((p & 0xFF) << 8) | ((p >> 8) & 0xFF);
    }
    uint32_t g = (p >> 3) & 0xFC, hi = (p >> 8) & 0xF8, lo = (p << 3) & 0xFF;
    bool bgr = colorspace == DISPLAYIO_COLORSPACE_BGR565 || colorspace == DISPLAYIO_COLORSPACE_BGR565_SWAPPED;
    uint32_t r = bgr ? lo : hi, b = bgr ? hi : lo;
    // The weights add up to 261, which makes up for the low bits missing from the widened
    // channels: white is 252, 248 and 248, giving 65344 >> 8 = 255.
    return (int16_t)((g * 154 + r * 78 + b * 29) >> 8);
}

void common_hal_bitmaptools_dither(displayio_bitmap_t *dest, displayio_bitmap_t *source, int colorspace,
    bitmaptools_dither_algorithm_t algorithm) {
    const dither_table_t *table = algorithm == DITHER_ALGORITHM_FLOYD_STENBERG ? &floyd_stenberg : &atkinson;
    int32_t width = source->width, height = source->height, pad = table->lookahead;
    size_t row_len = (size_t)width + 2 * pad;
    int16_t *rows = (int16_t *)m_malloc_without_collect(m_size_of(3 * sizeof(int16_t), row_len));
    int16_t *ring[3] = {rows, rows + row_len, rows + 2 * row_len};
    auto convert = [&](int16_t *row, int32_t y) {
        // Clearing the whole row also empties the padding, where error pushed past the edges lands
        // unread. Rows below the image stay zero and merely absorb error.
        memset(row, 0, row_len * sizeof(int16_t));
        if (y < height) {
            for (int32_t x = 0; x < width; x++) {
                row[x + pad] = luminance(common_hal_displayio_bitmap_get_pixel(source, x, y), colorspace);
            }
        }
    };
    for (int32_t i = 0; i < 3; i++) {
        convert(ring[i], i);
    }
    // The carry is not reset between rows. As the direction alternates, what is left at the end of
    // a row goes to the pixel directly below.
    int32_t carry = 0;
    for (int32_t y = 0; y < height; y++) {
        bool forward = (y % 2) == 0;
        int16_t *row = ring[0];
        for (int32_t i = 0; i < width; i++) {
            int32_t x = forward ? i : width - 1 - i;
            int32_t e = carry + row[x + pad];
            int32_t out = e > 127;
            // The error is measured against 0 or 255: 100 becomes black with error 100, 200
            // becomes white with error -55.
            int32_t a = e - 255 * out;
            for (int k = 0; k < table->count; k++) {
                const dither_offset_t &o = table->offsets[k];
                int32_t tx = x + (forward ? o.dx : -o.dx) + pad;
                int16_t *target = ring[o.dy];
                target[tx] = (int16_t)(target[tx] + (a * o.weight) / 256);
            }
            carry = (a * table->next_pixel_weight) / 256;
            if (dest->bits_per_value == 16) {
                displayio_bitmap_write_pixel(dest, x, y, out ? 0xFFFF : 0);
            } else {
                displayio_bitmap_write_pixel(dest, x, y, (uint32_t)out);
            }
        }
        // The finished row is reused for y + 3. No error has been aimed at that row yet, since
        // offsets reach two rows down at most, so loading it now loses nothing.
        int16_t *done = ring[0];
        ring[0] = ring[1];
        ring[1] = ring[2];
        ring[2] = done;
        convert(ring[2], y + 3);
    }
    // The block is freed through rows, because the ring pointers have been rotated and ring[0] may
    // point into its middle.
    m_free(rows);
    displayio_area_t whole = {0, 0, (int16_t)dest->width, (int16_t)dest->height, nullptr};
    displayio_bitmap_set_dirty_area(dest, &whole);
}
