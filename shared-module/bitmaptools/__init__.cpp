// bitmaptools' algorithms: each writes through the bitmap's raw store (positions outside it are
// ignored) and marks the changed rectangle dirty once.
#include <math.h>
#include <string.h>

#include "py/misc.h"
#include "py/ovstate.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "shared-bindings/bitmaptools/__init__.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"

// A plain cast would wrap, turning 40000 into -25536; here it becomes 32767.
static int16_t clamp16(int64_t v) {
    return (int16_t)(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// Expects lo <= hi.
static int32_t clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Orders a pair of edges and limits both to 0..limit.
static void order_clamp(int32_t *lo, int32_t *hi, int32_t limit) {
    // Swapping comes before limiting, so the pair stays ordered: 12 and -3 with a limit of 10
    // become 0 and 10. A pair wholly outside collapses to an empty range.
    if (*lo > *hi) {
        int32_t t = *lo;
        *lo = *hi;
        *hi = t;
    }
    *lo = clamp(*lo, 0, limit);
    *hi = clamp(*hi, 0, limit);
}

// Marks [x1, x2) x [y1, y2) dirty (the bitmap clips it).
static void mark_dirty(displayio_bitmap_t *b, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    displayio_area_t a = {clamp16(x1), clamp16(y1), clamp16(x2), clamp16(y2), nullptr};
    displayio_bitmap_set_dirty_area(b, &a);
}

static void mark_all_dirty(displayio_bitmap_t *b) {
    mark_dirty(b, 0, 0, b->width, b->height);
}

// Draws by inverse mapping: it walks the destination pixels inside the mapped source's bounding
// box and computes which source pixel falls on each one. This leaves no holes when enlarging.
// Point (px, py) of the source lands on (ox, oy).
void common_hal_bitmaptools_rotozoom(displayio_bitmap_t *self, int16_t ox, int16_t oy, int16_t dest_clip0_x,
    int16_t dest_clip0_y, int16_t dest_clip1_x, int16_t dest_clip1_y, displayio_bitmap_t *source, int16_t px,
    int16_t py, int16_t source_clip0_x, int16_t source_clip0_y, int16_t source_clip1_x, int16_t source_clip1_y,
    float angle, float scale, int64_t skip_index) {
    int32_t dc0x = dest_clip0_x, dc1x = dest_clip1_x, dc0y = dest_clip0_y, dc1y = dest_clip1_y;
    int32_t sc0x = source_clip0_x, sc1x = source_clip1_x, sc0y = source_clip0_y, sc1y = source_clip1_y;
    order_clamp(&dc0x, &dc1x, self->width);
    order_clamp(&dc0y, &dc1y, self->height);
    order_clamp(&sc0x, &sc1x, source->width);
    order_clamp(&sc0y, &sc1y, source->height);
    // Written as a negated comparison so that a NaN scale is refused too. The scale is a divisor
    // below.
    if (!(scale > 0.0f) || !isfinite(angle)) {
        return;  // nothing of the source is visible
    }
    float sin_a = sinf(angle), cos_a = cosf(angle);
    // Bounding box of the mapped source corners.
    const float corners[4][2] = {{0, 0}, {(float)source->width, 0}, {(float)source->width, (float)source->height},
        {0, (float)source->height}};
    float minx = INFINITY, maxx = -INFINITY, miny = INFINITY, maxy = -INFINITY;
    for (const auto &c : corners) {
        float sx = c[0] - px, sy = c[1] - py;
        float X = ox + scale * (cos_a * sx - sin_a * sy);
        float Y = oy + scale * (sin_a * sx + cos_a * sy);
        minx = fminf(minx, X);
        maxx = fmaxf(maxx, X);
        miny = fminf(miny, Y);
        maxy = fmaxf(maxy, Y);
    }
    // Intersect with the destination clip before converting, so the conversion cannot overflow.
    int32_t x0 = (int32_t)fmaxf(minx, (float)dc0x), x1 = (int32_t)fminf(maxx, (float)(dc1x - 1));
    int32_t y0 = (int32_t)fmaxf(miny, (float)dc0y), y1 = (int32_t)fminf(maxy, (float)(dc1y - 1));
    if (x0 > x1 || y0 > y1) {
        return;
    }
    mark_dirty(self, x0, y0, x1 + 1, y1 + 1);
    // Source movement for one step right (col) and one step down (row): the rotation reversed and
    // divided by the scale. With angle 0 and scale 2, du_col is 0.5, so one source pixel covers
    // two columns.
    float du_col = cos_a / scale, dv_col = -sin_a / scale;
    float du_row = sin_a / scale, dv_row = cos_a / scale;
    // The source position of the box's top left pixel, from which the loops go on by addition.
    float row_u = px + ((x0 - ox) * cos_a + (y0 - oy) * sin_a) / scale;
    float row_v = py + (-(x0 - ox) * sin_a + (y0 - oy) * cos_a) / scale;
    for (int32_t y = y0; y <= y1; y++) {
        float u = row_u, v = row_v;
        for (int32_t x = x0; x <= x1; x++) {
            // The clip's lower edges are at least 0, so u and v are not negative past this test,
            // and the casts below round down to the pixel they lie in.
            if (u >= sc0x && u < sc1x && v >= sc0y && v < sc1y) {
                uint32_t value = common_hal_displayio_bitmap_get_pixel(source, (int32_t)u, (int32_t)v);
                // Compared in 64 bits, so a negative skip_index matches no pixel, not even
                // 0xFFFFFFFF.
                if ((int64_t)value != skip_index) {
                    displayio_bitmap_write_pixel(self, x, y, value);
                }
            }
            u += du_col;
            v += dv_col;
        }
        row_u += du_row;
        row_v += dv_row;
    }
}

// The corners may come in either order. x2 and y2, once ordered, are exclusive.
void common_hal_bitmaptools_fill_region(displayio_bitmap_t *dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
    uint32_t value) {
    order_clamp(&x1, &x2, dest->width);
    order_clamp(&y1, &y2, dest->height);
    mark_dirty(dest, x1, y1, x2, y2);
    for (int32_t y = y1; y < y2; y++) {
        for (int32_t x = x1; x < x2; x++) {
            displayio_bitmap_write_pixel(dest, x, y, value);
        }
    }
}

// Flood fill over the four direct neighbours, breadth first, with a growing queue instead of
// recursion so that stack use does not depend on the area.
void common_hal_bitmaptools_boundary_fill(displayio_bitmap_t *dest, int32_t x, int32_t y, uint32_t fill_color_value,
    int64_t replaced_color_value) {
    // Without a given colour, the one under the starting point is replaced.
    uint32_t replaced = replaced_color_value == BITMAPTOOLS_NO_SKIP
        ? common_hal_displayio_bitmap_get_pixel(dest, x, y) : (uint32_t)replaced_color_value;
    // Needed for the loop to end: a filled pixel must stop matching `replaced`, or its neighbours
    // would queue it again and again.
    if (fill_color_value == replaced) {
        return;
    }
    // The changed rectangle is known only at the end, after the pixels were written, so the
    // read-only check is made up front.
    if (dest->read_only) {
        mark_all_dirty(dest);  // raises Read-only
    }
    // First-in first-out ring of packed points (x in the low half, y in the high half).
    size_t cap = 64, head = 0, count = 1;
    uint32_t *queue = (uint32_t *)m_malloc_without_collect(cap * sizeof(uint32_t));
    // Each coordinate has 16 bits, so positions must lie in 0..65535. The starting point is queued
    // without a check of its own.
    queue[0] = (uint32_t)x | (uint32_t)y << 16;
    int32_t minx = x, maxx = x, miny = y, maxy = y;
    while (count > 0) {
        uint32_t p = queue[head];
        head = (head + 1) % cap;
        count--;
        int32_t px = (int32_t)(p & 0xFFFF), py = (int32_t)(p >> 16);
        // Tested when a point is taken out, not when it is queued: several neighbours may queue
        // the same point, and the later copies no longer match.
        if (common_hal_displayio_bitmap_get_pixel(dest, px, py) == replaced) {
            displayio_bitmap_write_pixel(dest, px, py, fill_color_value);
            minx = px < minx ? px : minx;
            maxx = px > maxx ? px : maxx;
            miny = py < miny ? py : miny;
            maxy = py > maxy ? py : maxy;
            uint32_t next[4];
            size_t n = 0;
            if (py > 0) next[n++] = (uint32_t)px | (uint32_t)(py - 1) << 16;
            if (px > 0) next[n++] = (uint32_t)(px - 1) | (uint32_t)py << 16;
            if (px + 1 < dest->width) next[n++] = (uint32_t)(px + 1) | (uint32_t)py << 16;
            if (py + 1 < dest->height) next[n++] = (uint32_t)px | (uint32_t)(py + 1) << 16;
            // At most 4 points are added to a ring of at least 64, so doubling once is enough.
            if (count + n > cap) {
                size_t new_cap = cap * 2;
                uint32_t *grown = (uint32_t *)m_malloc_without_collect(m_size_of(sizeof(uint32_t), new_cap));
                for (size_t i = 0; i < count; i++) {
                    // Unrolls the ring so that the oldest point lands at index 0. A plain copy
                    // would break the order when the queue wraps round the end.
                    grown[i] = queue[(head + i) % cap];
                }
                m_free(queue);
                queue = grown;
                cap = new_cap;
                head = 0;
            }
            for (size_t i = 0; i < n; i++) {
                // count grows within the index expression: with head 62, cap 64 and 3 points
                // queued, the next goes to slot 65 % 64 = 1.
                queue[(head + count++) % cap] = next[i];
            }
        }
        // A large fill can take long, so background work runs after each point, and a pending
        // exception ends the fill early. Pixels filled until then keep their new colour.
        background_callback_run_all();
        if (OV_STATE_THREAD(ov_pending_exception) != OV_OBJ_NULL) {
            m_free(queue);
            return;  // the interpreter raises the interrupt; nothing is marked
        }
    }
    m_free(queue);
    mark_dirty(dest, minx, miny, maxx + 1, maxy + 1);
}

// Bresenham's line, without dirty marking.
static void draw_line(displayio_bitmap_t *dest, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value) {
    if (x0 == x1) {
        // The two limits differ so that a line wholly outside gives lo > hi and an empty loop.
        // With height 10, rows 20 to 30 become 10 and 9, and rows -8 to -3 become 0 and -1.
        int32_t lo = clamp(y0 < y1 ? y0 : y1, 0, dest->height), hi = clamp(y0 < y1 ? y1 : y0, -1, dest->height - 1);
        for (int32_t y = lo; y <= hi; y++) {
            displayio_bitmap_write_pixel(dest, x0, y, value);
        }
        return;
    }
    if (y0 == y1) {
        int32_t lo = clamp(x0 < x1 ? x0 : x1, 0, dest->width), hi = clamp(x0 < x1 ? x1 : x0, -1, dest->width - 1);
        for (int32_t x = lo; x <= hi; x++) {
            displayio_bitmap_write_pixel(dest, x, y0, value);
        }
        return;
    }
    // Taken in 64 bits, since the distance between two int32_t values may not fit in 32.
    int64_t dx = x1 > x0 ? (int64_t)x1 - x0 : (int64_t)x0 - x1;
    int64_t dy = y1 > y0 ? (int64_t)y1 - y0 : (int64_t)y0 - y1;
    // One pixel is set per step on the longer axis; stepping along the shorter one would leave
    // gaps.
    bool steep = dy > dx;
    // Walk the major axis from the end with the smaller coordinate on it.
    int64_t a0 = steep ? y0 : x0, b0 = steep ? x0 : y0, a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
    // This also makes a line cover the same pixels whichever end is given first.
    if (a0 > a1) {
        int64_t t = a0; a0 = a1; a1 = t;
        t = b0; b0 = b1; b1 = t;
    }
    int64_t major = a1 - a0, minor = b1 > b0 ? b1 - b0 : b0 - b1;
    int64_t step = b1 > b0 ? 1 : -1;
    // err starts at half the major length so that the steps fall evenly. From (0, 0) to (4, 2),
    // major is 4, minor is 2 and err starts at 2; it drops below 0 after columns 1 and 3, giving
    // rows 0, 0, 1, 1, 2.
    int64_t err = major / 2, b = b0;
    for (int64_t a = a0; a <= a1; a++) {
        if (steep) {
            displayio_bitmap_write_pixel(dest, (int32_t)b, (int32_t)a, value);
        } else {
            displayio_bitmap_write_pixel(dest, (int32_t)a, (int32_t)b, value);
        }
        err -= minor;
        if (err < 0) {
            b += step;
            err += major;
        }
    }
}

void common_hal_bitmaptools_draw_line(displayio_bitmap_t *dest, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
    uint32_t value) {
    // Both ends belong to the line while the dirty rectangle excludes its far edges, hence the +
    // 1, added in 64 bits.
    mark_dirty(dest, x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, (int64_t)(x0 < x1 ? x1 : x0) + 1,
        (int64_t)(y0 < y1 ? y1 : y0) + 1);
    draw_line(dest, x0, y0, x1, y1, value);
}

// point_size is the width of a signed element in bytes; values other than 1 and 2 are read as
// 32-bit.
static int32_t point_at(const void *points, int point_size, size_t i) {
    switch (point_size) {
        case 1:
            return ((const int8_t *)points)[i];
        case 2:
            return ((const int16_t *)points)[i];
        default:
            return ((const int32_t *)points)[i];
    }
}

// Goes over the points twice: first for their bounding box, so that one mark covers the whole
// outline, then to draw the edges.
void common_hal_bitmaptools_draw_polygon(displayio_bitmap_t *dest, const void *xs, const void *ys, size_t points_len,
    int point_size, uint32_t value, bool close) {
    if (points_len == 0) {
        return;
    }
    int32_t minx = INT32_MAX, maxx = INT32_MIN, miny = INT32_MAX, maxy = INT32_MIN;
    for (size_t i = 0; i < points_len; i++) {
        int32_t x = point_at(xs, point_size, i), y = point_at(ys, point_size, i);
        minx = x < minx ? x : minx;
        maxx = x > maxx ? x : maxx;
        miny = y < miny ? y : miny;
        maxy = y > maxy ? y : maxy;
    }
    mark_dirty(dest, minx, miny, (int64_t)maxx + 1, (int64_t)maxy + 1);
    for (size_t i = 0; i + 1 < points_len; i++) {
        draw_line(dest, point_at(xs, point_size, i), point_at(ys, point_size, i), point_at(xs, point_size, i + 1),
            point_at(ys, point_size, i + 1), value);
    }
    // Joins the last point to the first. A lone point has no edge to close.
    if (close && points_len > 1) {
        draw_line(dest, point_at(xs, point_size, points_len - 1), point_at(ys, point_size, points_len - 1),
            point_at(xs, point_size, 0), point_at(ys, point_size, 0), value);
    }
}

void common_hal_bitmaptools_draw_circle(displayio_bitmap_t *dest, int32_t x, int32_t y, int32_t radius,
    uint32_t value) {
    mark_dirty(dest, (int64_t)x - radius, (int64_t)y - radius, (int64_t)x + radius + 1, (int64_t)y + radius + 1);
    int32_t cx = clamp(x, 0, dest->width), cy = clamp(y, 0, dest->height);
    // d decides whether the next step also moves inward. Radius 3 starts with d = -3 and visits
    // (0, 3), (1, 3) and (2, 2) before r falls below i. A negative radius draws nothing.
    int64_t r = radius, i = 0, d = 3 - 2 * r;
    while (r >= i) {
        // One eighth of the circle is computed and mirrored into the other seven. Some points
        // coincide, as when i is 0, which is harmless because they get the same value.
        const int64_t pts[8][2] = {{cx + i, cy + r}, {cx - i, cy + r}, {cx + i, cy - r}, {cx - i, cy - r},
            {cx + r, cy + i}, {cx - r, cy + i}, {cx + r, cy - i}, {cx - r, cy - i}};
        for (const auto &p : pts) {
            // Checked in 64 bits before the casts, which could otherwise wrap a distant point back
            // into the bitmap.
            if (p[0] >= 0 && p[0] < dest->width && p[1] >= 0 && p[1] < dest->height) {
                displayio_bitmap_write_pixel(dest, (int32_t)p[0], (int32_t)p[1], value);
            }
        }
        if (d > 0) {
            d += 4 * (i - r) + 10;
            r--;
        } else {
            d += 4 * i + 6;
        }
        i++;
    }
}

// Copies the source rectangle [x1, x2) x [y1, y2) to (x, y), leaving out pixels by their source
// value or by the value already in the destination.
void common_hal_bitmaptools_blit(displayio_bitmap_t *dest, displayio_bitmap_t *source, int32_t x, int32_t y,
    int32_t x1, int32_t y1, int32_t x2, int32_t y2, int64_t skip_source_index, int64_t skip_dest_index) {
    if (dest->read_only) {
        mark_all_dirty(dest);  // raises Read-only
    }
    int32_t w = x2 - x1, h = y2 - y1;
    mark_dirty(dest, x, y, (int64_t)x + w, (int64_t)y + h);
    // Visit in reverse where the source lies before the destination, so that copying within
    // one bitmap reads each pixel before it is overwritten.
    bool x_reverse = x1 < x, y_reverse = y1 < y;
    for (int32_t j = 0; j < h; j++) {
        int32_t row = y_reverse ? h - 1 - j : j;
        int32_t dy = y + row;
        // Clipping skips positions instead of shrinking the rectangle, so source and destination
        // stay aligned when x or y is negative.
        if (dy < 0 || dy >= dest->height) {
            continue;
        }
        for (int32_t i = 0; i < w; i++) {
            int32_t col = x_reverse ? w - 1 - i : i;
            int32_t dx = x + col;
            if (dx < 0 || dx >= dest->width) {
                continue;
            }
            uint32_t value = common_hal_displayio_bitmap_get_pixel(source, x1 + col, y1 + row);
            if ((int64_t)value == skip_source_index) {
                continue;
            }
            // Each destination pixel is visited once, so this sees its value from before the blit.
            if (skip_dest_index != BITMAPTOOLS_NO_SKIP
                && (int64_t)common_hal_displayio_bitmap_get_pixel(dest, dx, dy) == skip_dest_index) {
                continue;
            }
            displayio_bitmap_write_pixel(dest, dx, dy, value);
        }
    }
}

void common_hal_bitmaptools_arrayblit(displayio_bitmap_t *self, const void *data, int element_size, int32_t x1,
    int32_t y1, int32_t x2, int32_t y2, int64_t skip_index) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. For 4 bits per value
    // the mask is 15.
    uint32_t mask = self->bits_per_value >= 32 ? 0xFFFFFFFFu : (1u << self->bits_per_value) - 1;
    size_t k = 0;
    for (int32_t y = y1; y < y2; y++) {
        // k advances for skipped elements too, so `data` must hold one element for each position
        // of the rectangle, row by row.
        for (int32_t x = x1; x < x2; x++, k++) {
            uint32_t v;
            if (element_size == 1) {
                v = ((const uint8_t *)data)[k];
            } else if (element_size == 2) {
                v = ((const uint16_t *)data)[k];
            } else {
                v = ((const uint32_t *)data)[k];
            }
            // The skip test sees the element before masking: in a 4-bit bitmap, 0x12 is stored as
            // 2 but is not skipped by a skip_index of 2.
            if ((int64_t)v != skip_index) {
                displayio_bitmap_write_pixel(self, x, y, v & mask);
            }
        }
    }
    mark_dirty(self, x1, y1, x2, y2);
}

// Returns 0 when all rows were read, the stream's error code when a read fails, and -1 when the
// stream ends early. Rows stored before a failure stay in the bitmap.
int common_hal_bitmaptools_readinto(displayio_bitmap_t *self, ov_obj_t file, int element_size, int bits_per_pixel,
    bool reverse_pixels_in_element, bool swap_bytes, bool reverse_rows) {
    // Marked before reading, so a read-only bitmap raises before the stream is consumed, and rows
    // stored ahead of a failure are covered as well.
    mark_all_dirty(self);
    const ov_stream_p_t *stream = ov_get_stream_raise(file, OV_STREAM_OP_READ);
    size_t width = self->width;
    // Rows in the stream are padded to whole elements: 33 pixels of 1 bit with 4-byte elements
    // take (33 + 31) / 32 = 2 elements, or 8 bytes.
    size_t elements = (bits_per_pixel * width + element_size * 8 - 1) / (element_size * 8);
    size_t row_bytes = elements * element_size;
    uint8_t *row = (uint8_t *)m_malloc_without_collect(row_bytes == 0 ? 1 : row_bytes);
    uint32_t mask = self->bits_per_value >= 32 ? 0xFFFFFFFFu : (1u << self->bits_per_value) - 1;
    for (int32_t y = 0; y < self->height; y++) {
        size_t done = 0;
        // A read may deliver fewer bytes than asked for, so it is repeated until the row is
        // complete.
        while (done < row_bytes) {
            int errcode = 0;
            ov_uint_t n = stream->read(file, row + done, row_bytes - done, &errcode);
            if (n == OV_STREAM_ERROR) {
                m_free(row);
                return errcode;
            }
            if (n == 0) {
                m_free(row);
                return -1;
            }
            done += n;
        }
        if (swap_bytes && element_size > 1) {
            // Reverses the bytes within each element, so 01 02 03 04 becomes 04 03 02 01. It must
            // happen before the pixels are taken apart below.
            for (size_t e = 0; e < row_bytes; e += element_size) {
                for (int i = 0; i < element_size / 2; i++) {
                    uint8_t t = row[e + i];
                    row[e + i] = row[e + element_size - 1 - i];
                    row[e + element_size - 1 - i] = t;
                }
            }
        }
        // For images stored bottom row first.
        int32_t dy = reverse_rows ? self->height - 1 - y : y;
        for (size_t x = 0; x < width; x++) {
            uint32_t v;
            switch (bits_per_pixel) {
                case 1: {
                    // With reverse_pixels_in_element the leftmost pixel is in the highest bits,
                    // otherwise in the lowest. Byte 0x80 then sets pixel 0 or pixel 7; the 2-bit
                    // and 4-bit cases follow the same rule.
                    uint32_t bit = reverse_pixels_in_element ? 7 - (x % 8) : x % 8;
                    v = (row[x / 8] >> bit) & 1;
                    break;
                }
                case 2: {
                    uint32_t shift = reverse_pixels_in_element ? 2 * (3 - x % 4) : 2 * (x % 4);
                    v = (row[x / 4] >> shift) & 3;
                    break;
                }
                case 4: {
                    // Byte 0xA5 gives the pixels 0xA, 0x5 when reversed and 0x5, 0xA when not.
                    bool high = (x % 2 == 0) == reverse_pixels_in_element;
                    v = high ? row[x / 2] >> 4 : row[x / 2] & 0xF;
                    break;
                }
                case 8:
                    v = row[x];
                    break;
                case 16:
                    // Put together from bytes, low byte first, so neither alignment nor the
                    // processor's byte order matters.
                    v = (uint32_t)row[2 * x] | (uint32_t)row[2 * x + 1] << 8;
                    break;
                case 24:
                    // Unlike the 16-bit and 32-bit cases, the first byte is the highest: 11 22 33
                    // gives 0x112233.
                    v = (uint32_t)row[3 * x] << 16 | (uint32_t)row[3 * x + 1] << 8 | row[3 * x + 2];
                    break;
                default:
                    v = (uint32_t)row[4 * x] | (uint32_t)row[4 * x + 1] << 8 | (uint32_t)row[4 * x + 2] << 16
                        | (uint32_t)row[4 * x + 3] << 24;
                    break;
            }
            // Bits that do not fit the bitmap's value size are cut off.
            displayio_bitmap_write_pixel(self, (int32_t)x, dy, v & mask);
        }
    }
    m_free(row);
    return 0;
}

void common_hal_bitmaptools_replace_color(displayio_bitmap_t *dest, uint32_t old_color, uint32_t new_color) {
    // Without a match the bitmap is not marked, so the call causes no redraw.
    bool changed = false;
    for (int32_t y = 0; y < dest->height; y++) {
        for (int32_t x = 0; x < dest->width; x++) {
            if (common_hal_displayio_bitmap_get_pixel(dest, x, y) == old_color) {
                displayio_bitmap_write_pixel(dest, x, y, new_color);
                changed = true;
            }
        }
    }
    // A display showing the bitmap must see the change.
    if (changed) {
        mark_all_dirty(dest);
    }
}
