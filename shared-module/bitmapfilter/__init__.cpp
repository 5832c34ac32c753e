// bitmapfilter's pixel arithmetic. Bitmap values are RGB565 colours with their two bytes
// exchanged; every filter unpacks to 5/6/5-bit channels, works in fixed point and packs back.
#include <stdint.h>
#include <string.h>

#include "py/runtime.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/bitmapfilter/__init__.h"
#include "supervisor/port_heap.h"

// The swap is its own inverse, so the same call serves for loading and storing a pixel: 0x1234
// becomes 0x3412 and back. Bits above the low 16 are dropped.
static inline uint16_t swap16(uint32_t v) {
    return (uint16_t)(((v & 0xFF) << 8) | ((v >> 8) & 0xFF));
}

static inline uint16_t *row_of(displayio_bitmap_t *b, int y) {
    return (uint16_t *)(b->data + (size_t)y * b->stride);
}

static inline int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Limits to 0..hi while the value is still 64 bits wide, so a large sum saturates instead of
// wrapping when narrowed to int.
static inline int clamp64(int64_t v, int hi) {
    return v < 0 ? 0 : v > hi ? hi : (int)v;
}

// A nonzero mask pixel protects the bitmap's pixel at the same position; a null mask protects
// nothing.
static inline bool masked(displayio_bitmap_t *mask, int x, int y) {
    return mask != nullptr && common_hal_displayio_bitmap_get_pixel(mask, x, y) != 0;
}

static inline int r5_of(uint16_t v) {
    return v >> 11;
}
static inline int g6_of(uint16_t v) {
    return (v >> 5) & 0x3F;
}
static inline int b5_of(uint16_t v) {
    return v & 0x1F;
}
// The channels are not masked here, so callers must limit them first: a g6 of 64 would become 1 <<
// 11, the lowest bit of red.
static inline uint16_t pack565(int r5, int g6, int b5) {
    return (uint16_t)((r5 << 11) | (g6 << 5) | b5);
}

// Brightness 0-255 of an RGB565 colour, from its channels widened to 8 bits.
static inline int brightness(uint16_t v) {
    int r5 = r5_of(v), g6 = g6_of(v), b5 = b5_of(v);
    int r8 = (r5 << 3) | (r5 >> 2), g8 = (g6 << 2) | (g6 >> 4), b8 = (b5 << 3) | (b5 >> 2);
    // The weights add up to 128, hence the shift by 7. White gives 128 * 255 >> 7 = 255, pure red
    // 38 * 255 >> 7 = 75.
    return (38 * r8 + 75 * g8 + 15 * b8) >> 7;
}

// Replaces every unmasked pixel's colour v (RGB565, bytes in order) by f(v).
template <typename F>
static void map_unmasked(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask, F f) {
    // Works in place, which is possible because f sees nothing but the pixel it replaces. A filter
    // that reads neighbours needs the delayed rows of morph instead.
    for (int y = 0; y < bitmap->height; y++) {
        uint16_t *row = row_of(bitmap, y);
        for (int x = 0; x < bitmap->width; x++) {
            if (!masked(mask, x, y)) {
                row[x] = swap16(f(swap16(row[x])));
            }
        }
    }
}

// ---- morph ----------------------------------------------------------------------------------

// Scratch rows, kept between calls so that repeated filtering does not allocate each time.
static uint32_t *scratch;
static size_t scratch_size;

// Returns a block of at least `bytes` bytes that grows on demand and is never shrunk, except that
// a request for 0 frees it. The old contents are not carried over when it grows.
static uint16_t *get_scratch(size_t bytes) {
    if (bytes == 0) {
        if (scratch != nullptr) {
            port_free(scratch);
        }
        scratch = nullptr;
        scratch_size = 0;
        return nullptr;
    }
    if (bytes > scratch_size) {
        if (scratch != nullptr) {
            port_free(scratch);
            // Cleared before the new allocation, so that if that fails the statics describe an
            // empty store and not the freed block.
            scratch = nullptr;
            scratch_size = 0;
        }
        scratch = (uint32_t *)port_malloc(bytes, false);
        if (scratch == nullptr) {
            m_malloc_fail(bytes);
        }
        scratch_size = bytes;
    }
    return (uint16_t *)scratch;
}

// `weights` holds (2k + 1) * (2k + 1) values, row by row from the top left. The weighted sum of
// each channel is scaled by `m` and shifted by `add`, both with 16 fraction bits.
void common_hal_bitmapfilter_morph(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask, const int32_t *weights,
    int k, int32_t m, int32_t add, bool threshold, int offset, bool invert) {
    int w = bitmap->width, h = bitmap->height;
    // k + 1 rows of ceil(w / 2) words: a result row waits there until no later row reads the
    // input row it replaces.
    // A single weight reads nothing but the pixel itself, which can then be changed in place.
    size_t row_words = ((size_t)w + 1) / 2;
    // Computed in 64 bits so that a huge k cannot wrap the size. With w = 5 and k = 1 a row takes
    // 3 words, and two rows take 24 bytes.
    uint64_t bytes = k == 0 ? 0 : (uint64_t)(k + 1) * row_words * sizeof(uint32_t);
    if (bytes > SIZE_MAX / 2) {
        m_malloc_fail(SIZE_MAX / 2);
    }
    uint16_t *rows = get_scratch((size_t)bytes);
    if (w == 0) {
        return;
    }
    size_t row_values = row_words * 2;
    int64_t m64 = m, add64 = add;
    for (int y = 0; y < h; y++) {
        uint16_t *src = row_of(bitmap, y);
        // Output rows rotate through k + 1 slots. Row y + 1 reuses the slot of row y - k, which
        // was copied back at the end of row y.
        uint16_t *out = k == 0 ? src : rows + (size_t)(y % (k + 1)) * row_values;
        for (int x = 0; x < w; x++) {
            uint16_t here = src[x];
            if (masked(mask, x, y)) {
                // Masked pixels are copied too, because the whole slot later overwrites the bitmap
                // row.
                out[x] = here;
                continue;
            }
            int32_t sr = 0, sg = 0, sb = 0;
            const int32_t *wp = weights;
            for (int dy = -k; dy <= k; dy++) {
                const uint16_t *r = row_of(bitmap, clamp(y + dy, 0, h - 1));
                for (int dx = -k; dx <= k; dx++, wp++) {
                    // Positions beyond an edge are clamped to it, so border pixels are repeated
                    // and the weights keep their full sum there.
                    uint16_t v = swap16(r[clamp(x + dx, 0, w - 1)]);
                    sr += *wp * r5_of(v);
                    sg += *wp * g6_of(v);
                    sb += *wp * b5_of(v);
                }
            }
            int rr = (int)clamp64((add64 + m64 * sr) >> 16, 31);
            // Green has 6 bits, twice the range of red and blue, so `add` counts double. The shift
            // rounds down: nine weights of 1 over red 20 with m = 7281 give 1310580 >> 16 = 19,
            // and an `add` of 32768 lifts that to 20.
            int gg = (int)clamp64((2 * add64 + m64 * sg) >> 16, 63);
            int bb = (int)clamp64((add64 + m64 * sb) >> 16, 31);
            uint16_t v = pack565(rr, gg, bb);
            if (threshold) {
                // The original pixel is compared with its filtered surroundings less `offset`.
                // With a filtered brightness of 100 and an offset of 10, an original of 91 turns
                // white and one of 90 black; `invert` exchanges the two.
                bool brighter = brightness(v) - offset < brightness(swap16(here));
                v = brighter != invert ? 0xFFFF : 0;
            }
            out[x] = swap16(v);
        }
        // Row y - k was last read by row y, so its result may now replace it.
        if (y >= k && k > 0) {
            int done = y - k;
            memcpy(row_of(bitmap, done), rows + (size_t)(done % (k + 1)) * row_values, (size_t)w * 2);
        }
    }
    // The last k rows have no later row to trigger their copy. With h = 5 and k = 2 the loop above
    // stored rows 0 to 2, leaving 3 and 4; a bitmap with h <= k is copied entirely here.
    for (int done = h - k < 0 ? 0 : h - k; k > 0 && done < h; done++) {
        memcpy(row_of(bitmap, done), rows + (size_t)(done % (k + 1)) * row_values, (size_t)w * 2);
    }
}

// ---- mix ------------------------------------------------------------------------------------

void common_hal_bitmapfilter_mix(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask, const int32_t matrix[12]) {
    // The matrix is three rows of four: factors for red, green and blue, then a constant, with
    // 65536 standing for 1. Channels keep their own widths, so carrying full red (31) to nearly
    // full green (62) takes a factor of 131072.
    map_unmasked(bitmap, mask, [matrix](uint16_t v) {
        int64_t r5 = r5_of(v), g6 = g6_of(v), b5 = b5_of(v);
        const int32_t *f = matrix;
        int rr = clamp64((f[0] * r5 + f[1] * g6 + f[2] * b5 + f[3]) >> 16, 31);
        int gg = clamp64((f[4] * r5 + f[5] * g6 + f[6] * b5 + f[7]) >> 16, 63);
        int bb = clamp64((f[8] * r5 + f[9] * g6 + f[10] * b5 + f[11]) >> 16, 31);
        return pack565(rr, gg, bb);
    });
}

// ---- solarize -------------------------------------------------------------------------------

// Bits 7-14 of a sum, as a signed byte.
static inline int signed_byte_of(int sum) {
    return (int8_t)(uint8_t)(sum >> 7);
}

// Pixels brighter than `threshold` have their brightness mirrored about it while their colour
// difference is kept; the others stay as they are.
void common_hal_bitmapfilter_solarize(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask, int32_t threshold) {
    map_unmasked(bitmap, mask, [threshold](uint16_t v) {
        int Y = brightness(v);
        if (Y <= threshold) {
            return v;
        }
        int r5 = r5_of(v), g6 = g6_of(v), b5 = b5_of(v);
        int r8 = (r5 << 3) | (r5 >> 2), g8 = (g6 << 2) | (g6 >> 4), b8 = (b5 << 3) | (b5 >> 2);
        // In both sums the negative weights balance the 64, so a grey pixel gives 0 and stays
        // nearly neutral. The extremes, +-64 * 255, shift down to 127 and -128 and just fit the
        // signed byte.
        int U = signed_byte_of(64 * b8 - 21 * r8 - 43 * g8);
        int V = signed_byte_of(64 * r8 - 10 * b8 - 54 * g8);
        // With a threshold of 100, brightness 150 becomes 50, and 220 would become -20 and is
        // limited to 0.
        int64_t Yn = clamp64((int64_t)2 * threshold - Y, 255);
        int rr = clamp64(Yn + ((91881 * V) >> 16), 255);
        int gg = clamp64(Yn - ((22554 * U + 46802 * V) >> 16), 255);
        int bb = clamp64(Yn + ((116130 * U) >> 16), 255);
        // Packs 8-bit channels by dropping their low 3, 2 and 3 bits.
        return (uint16_t)(((rr & 0xF8) << 8) | ((gg & 0xFC) << 3) | (bb >> 3));
    });
}

// ---- false_color and lookup -----------------------------------------------------------------

void common_hal_bitmapfilter_false_color(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask,
    const uint16_t colors[256]) {
    // The table is indexed by brightness 0 to 255 and holds colours with their bytes in order,
    // since map_unmasked swaps the result.
    map_unmasked(bitmap, mask, [colors](uint16_t v) { return colors[brightness(v)]; });
}

void common_hal_bitmapfilter_lookup(displayio_bitmap_t *bitmap, displayio_bitmap_t *mask,
    const bitmapfilter_lookup_table_t *table) {
    // The tables are limited to their channel's range when built.
    map_unmasked(bitmap, mask, [table](uint16_t v) {
        return pack565(table->r[r5_of(v)], table->g[g6_of(v)], table->b[b5_of(v)]);
    });
}

// ---- blend ----------------------------------------------------------------------------------

// A 5-bit channel widened to 6 bits by repeating its lowest bit.
static inline int widen5(int c) {
    return (c << 1) | (c & 1);
}

// `table` is 64 by 64: the src1 channel picks the row and the src2 channel the column. `dest` sets
// the size of the walk, so both sources must cover it.
void common_hal_bitmapfilter_blend(displayio_bitmap_t *dest, displayio_bitmap_t *src1, displayio_bitmap_t *src2,
    displayio_bitmap_t *mask, const uint8_t *table) {
    for (int y = 0; y < dest->height; y++) {
        uint16_t *out = row_of(dest, y);
        const uint16_t *in1 = row_of(src1, y), *in2 = row_of(src2, y);
        for (int x = 0; x < dest->width; x++) {
            if (masked(mask, x, y)) {
                // A masked pixel takes the colour of src1, not what `dest` held before.
                out[x] = in1[x];
                continue;
            }
            uint16_t p = swap16(in1[x]), q = swap16(in2[x]);
            // Red and blue share the 6-bit table: they are widened for the lookup, and the result
            // is halved again. Red 31 against 0 reads entry 63 * 64 + 0 = 4032.
            int rr = table[widen5(r5_of(p)) * 64 + widen5(r5_of(q))] >> 1;
            int gg = table[g6_of(p) * 64 + g6_of(q)];
            int bb = table[widen5(b5_of(p)) * 64 + widen5(b5_of(q))] >> 1;
            // A table from a buffer may hold more than 6 bits: limited to the channel.
            out[x] = swap16(pack565(rr > 31 ? 31 : rr, gg > 63 ? 63 : gg, bb > 31 ? 31 : bb));
        }
    }
}
