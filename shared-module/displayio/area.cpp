// Rectangle arithmetic shared by the whole display stack.
#include "shared-module/displayio/area.h"

// Computes with half-open int16 rectangles: copying, shifting, intersecting, joining, measuring,
// and mapping them into a mirrored or transposed frame. The functions keep no state and work only
// on the rectangles passed in. None of them touches the next link, so edges can be rewritten while
// a rectangle sits in a refresh list. Those that combine rectangles gather their results in locals
// where an output may also be an input.
void displayio_area_copy(const displayio_area_t *src, displayio_area_t *dst) {
    dst->x1 = src->x1;
    dst->y1 = src->y1;
    dst->x2 = src->x2;
    dst->y2 = src->y2;
}

void displayio_area_shift(displayio_area_t *area, int16_t dx, int16_t dy) {
    area->x1 = (int16_t)(area->x1 + dx);
    area->y1 = (int16_t)(area->y1 + dy);
    area->x2 = (int16_t)(area->x2 + dx);
    area->y2 = (int16_t)(area->y2 + dy);
}

bool displayio_area_compute_overlap(const displayio_area_t *a, const displayio_area_t *b, displayio_area_t *overlap) {
    // Read every input edge before writing: overlap may be a or b.
    int16_t ay1 = a->y1, ay2 = a->y2, by1 = b->y1, by2 = b->y2;
    int16_t x1 = a->x1 > b->x1 ? a->x1 : b->x1;
    int16_t x2 = a->x2 < b->x2 ? a->x2 : b->x2;
    overlap->x1 = x1;
    overlap->x2 = x2;
    // Touching rectangles share no pixel: x ranges 0..10 and 10..20 give x1 = x2 = 10, hence no
    // overlap.
    if (x1 >= x2) {
        return false;
    }
    overlap->y1 = ay1 > by1 ? ay1 : by1;
    overlap->y2 = ay2 < by2 ? ay2 : by2;
    return overlap->y1 < overlap->y2;
}

bool displayio_area_empty(const displayio_area_t *a) {
    return a->x1 == a->x2 || a->y1 == a->y2;
}

void displayio_area_canon(displayio_area_t *a) {
    if (a->x1 > a->x2) {
        int16_t t = a->x1;
        a->x1 = a->x2;
        a->x2 = t;
    }
    if (a->y1 > a->y2) {
        int16_t t = a->y1;
        a->y1 = a->y2;
        a->y2 = t;
    }
}

// An empty input is skipped rather than merged, as its position would stretch the result:
// (0,0,0,0) merged with (50,50,60,60) would give (0,0,60,60).
void displayio_area_union(const displayio_area_t *a, const displayio_area_t *b, displayio_area_t *u) {
    if (displayio_area_empty(a)) {
        displayio_area_copy(b, u);
        return;
    }
    if (displayio_area_empty(b)) {
        displayio_area_copy(a, u);
        return;
    }
    // All four edges are worked out before the first write, so u may be a or b.
    int16_t x1 = a->x1 < b->x1 ? a->x1 : b->x1;
    int16_t y1 = a->y1 < b->y1 ? a->y1 : b->y1;
    int16_t x2 = a->x2 > b->x2 ? a->x2 : b->x2;
    int16_t y2 = a->y2 > b->y2 ? a->y2 : b->y2;
    u->x1 = x1;
    u->y1 = y1;
    u->x2 = x2;
    u->y2 = y2;
}

uint16_t displayio_area_width(const displayio_area_t *a) {
    return (uint16_t)(a->x2 - a->x1);
}

uint16_t displayio_area_height(const displayio_area_t *a) {
    return (uint16_t)(a->y2 - a->y1);
}

uint32_t displayio_area_size(const displayio_area_t *a) {
    // Widened before multiplying, as 320 * 240 = 76800 no longer fits 16 bits.
    return (uint32_t)displayio_area_width(a) * displayio_area_height(a);
}

bool displayio_area_equal(const displayio_area_t *a, const displayio_area_t *b) {
    return a->x1 == b->x1 && a->y1 == b->y1 && a->x2 == b->x2 && a->y2 == b->y2;
}

void displayio_area_transform_within(bool mirror_x, bool mirror_y, bool transpose_xy,
    const displayio_area_t *area, const displayio_area_t *whole, displayio_area_t *transformed) {
    int16_t x1 = area->x1, y1 = area->y1, x2 = area->x2, y2 = area->y2;
    // Mirroring swaps the roles of the edges: inside a whole of 0..100, 10..30 becomes 70..90,
    // still with x1 below x2.
    if (mirror_x) {
        int16_t nx1 = (int16_t)(whole->x1 + whole->x2 - x2);
        x2 = (int16_t)(whole->x1 + whole->x2 - x1);
        x1 = nx1;
    }
    if (mirror_y) {
        int16_t ny1 = (int16_t)(whole->y1 + whole->y2 - y2);
        y2 = (int16_t)(whole->y1 + whole->y2 - y1);
        y1 = ny1;
    }
    // Runs after the mirrors, which therefore use the untransposed axes. Offsets from whole's
    // corner trade places: with the corner at (10,20), x 12..15 becomes y 22..25.
    if (transpose_xy) {
        int16_t ty1 = (int16_t)(x1 + whole->y1 - whole->x1);
        int16_t ty2 = (int16_t)(x2 + whole->y1 - whole->x1);
        int16_t tx1 = (int16_t)(y1 + whole->x1 - whole->y1);
        int16_t tx2 = (int16_t)(y2 + whole->x1 - whole->y1);
        x1 = tx1;
        x2 = tx2;
        y1 = ty1;
        y2 = ty2;
    }
    transformed->x1 = x1;
    transformed->y1 = y1;
    transformed->x2 = x2;
    transformed->y2 = y2;
}
