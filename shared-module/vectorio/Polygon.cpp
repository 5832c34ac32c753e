// Polygons: the point list (checked and packed as int16 pairs) and the non-zero winding test.
#include "py/misc.h"
#include "py/runtime.h"
#include "shared-bindings/vectorio/Polygon.h"

// Checks points_list and packs it into a new array; the old one is kept until this succeeds.
static void store_points(vectorio_polygon_t *self, ov_obj_t points_list) {
    // Only a list is accepted here, and only tuples inside it.
    ov_arg_validate_type(points_list, &ov_type_list, OV_QSTR_points);
    size_t len;
    ov_obj_t *items;
    ov_obj_list_get(points_list, &len, &items);
    // Short lists raise TypeError here, so the range check below only ever rejects lists that are
    // too long.
    if (len < 3) {
        ov_raise_TypeError(OV_ERROR_TEXT("Polygon needs at least 3 points"));
    }
    // Two int16 values per point, and the count of values kept in 16 bits.
    ov_arg_validate_int_range((ov_int_t)len, 3, 0x7FFF, OV_QSTR_points);
    int16_t *points = (int16_t *)m_malloc_without_collect(m_size_of(2 * sizeof(int16_t), len));
    // Coordinates are packed in list order: (0, 0), (10, 0), (0, 5) becomes 0, 0, 10, 0, 0, 5.
    for (size_t i = 0; i < len; i++) {
        ov_obj_t point = ov_arg_validate_type(items[i], &ov_type_tuple, OV_QSTR_point);
        size_t n;
        ov_obj_t *xy;
        ov_obj_tuple_get(point, &n, &xy);
        ov_arg_validate_length(n, 2, OV_QSTR_point);
        ov_int_t x = ov_arg_validate_type_int(xy[0], OV_QSTR_x);
        ov_int_t y = ov_arg_validate_type_int(xy[1], OV_QSTR_y);
        points[2 * i] = (int16_t)ov_arg_validate_int_range(x, INT16_MIN, INT16_MAX, OV_QSTR_x);
        points[2 * i + 1] = (int16_t)ov_arg_validate_int_range(y, INT16_MIN, INT16_MAX, OV_QSTR_y);
    }
    // The points have all passed by now; a bad one raises earlier and leaves the polygon
    // unchanged. The pointer is null only on the first call, from the constructor.
    if (self->points_list != nullptr) {
        m_free(self->points_list);
    }
    self->points_list = points;
    // The largest accepted list, 32767 points, gives 65534, which still fits.
    self->len = (uint16_t)(2 * len);
}

void common_hal_vectorio_polygon_construct(vectorio_polygon_t *self, ov_obj_t points_list, uint16_t color_index) {
    // Must be cleared before store_points, which frees any pointer it finds here.
    self->points_list = nullptr;
    self->len = 0;
    store_points(self, points_list);
    self->color_index = (uint16_t)(color_index + 1);
    self->on_dirty.obj = OV_OBJ_NULL;
    self->on_dirty.event = nullptr;
    self->draw_protocol_instance = OV_OBJ_NULL;
}

void common_hal_vectorio_polygon_set_on_dirty(vectorio_polygon_t *self, vectorio_event_t notification) {
    if (self->on_dirty.obj != OV_OBJ_NULL) {
        ov_raise_TypeError(OV_ERROR_TEXT("can only have one parent"));
    }
    self->on_dirty = notification;
}

// Call this after the new data is stored, so that a listener reading the polygon sees the new
// outline.
static void changed(vectorio_polygon_t *self) {
    if (self->on_dirty.obj != OV_OBJ_NULL) {
        self->on_dirty.event(self->on_dirty.obj);
    }
}

// Builds a new list on each call, so editing the result does not alter the polygon; changes go
// through set_points.
ov_obj_t common_hal_vectorio_polygon_get_points(vectorio_polygon_t *self) {
    size_t n = self->len / 2;
    ov_obj_t list = ov_obj_new_list(n, nullptr);
    size_t len;
    ov_obj_t *items;
    ov_obj_list_get(list, &len, &items);
    for (size_t i = 0; i < n; i++) {
        ov_obj_t xy[2] = {OV_OBJ_NEW_SMALL_INT(self->points_list[2 * i]), OV_OBJ_NEW_SMALL_INT(self->points_list[2 * i + 1])};
        items[i] = ov_obj_new_tuple(2, xy);
    }
    return list;
}

void common_hal_vectorio_polygon_set_points(vectorio_polygon_t *self, ov_obj_t points_list) {
    store_points(self, points_list);
    changed(self);
}

// The largest coordinates serve as exclusive bounds without adding 1, because get_pixel leaves out
// pixels on the right and bottom extremes: a square from 0 to 10 covers pixels 0 to 9.
void common_hal_vectorio_polygon_get_area(ov_obj_t obj, displayio_area_t *out_area) {
    vectorio_polygon_t *self = (vectorio_polygon_t *)OV_OBJ_TO_PTR(obj);
    // With no points the bounds stay crossed, which is an empty area.
    out_area->x1 = INT16_MAX;
    out_area->y1 = INT16_MAX;
    out_area->x2 = INT16_MIN;
    out_area->y2 = INT16_MIN;
    for (uint16_t i = 0; i + 1 < self->len; i += 2) {
        int16_t x = self->points_list[i];
        int16_t y = self->points_list[i + 1];
        if (x < out_area->x1) {
            out_area->x1 = x;
        }
        if (x > out_area->x2) {
            out_area->x2 = x;
        }
        if (y < out_area->y1) {
            out_area->y1 = y;
        }
        if (y > out_area->y2) {
            out_area->y2 = y;
        }
    }
}

uint32_t common_hal_vectorio_polygon_get_pixel(ov_obj_t obj, int16_t x, int16_t y) {
    vectorio_polygon_t *self = (vectorio_polygon_t *)OV_OBJ_TO_PTR(obj);
    if (self->len < 6) {
        return 0;
    }
    // Winding number: edges crossing the point's row upwards with the point on their left count
    // +1, downwards with the point on their right -1. Products of 17-bit differences need 64 bits.
    int winding = 0;
    const int16_t *p = self->points_list;
    // Starting from the last point makes the first pass test the closing edge, so the list need
    // not repeat its first point.
    int32_t x1 = p[self->len - 2];
    int32_t y1 = p[self->len - 1];
    for (uint16_t i = 0; i < self->len; i += 2) {
        int32_t x2 = p[i];
        int32_t y2 = p[i + 1];
        int64_t d = (int64_t)(x2 - x1) * (y - y1);
        int64_t e = (int64_t)(y2 - y1) * (x - x1);
        // The row test includes one end of an edge and excludes the other, so a vertex shared by
        // two edges is not counted twice and horizontal edges never count. For the square (0, 0),
        // (10, 0), (10, 10), (0, 10), point (5, 5) gets +1 from the edge at x = 10 alone, while
        // (-3, 5) also gets -1 from the edge at x = 0 and ends at 0.
        if (y1 <= y) {
            if (y < y2 && d > e) {
                winding++;
            }
        } else if (y2 <= y && d < e) {
            winding--;
        }
        x1 = x2;
        y1 = y2;
    }
    // Either drawing direction fills, and so does a region wound twice; the stored colour is
    // already one above the index, leaving 0 for outside.
    return winding != 0 ? self->color_index : 0;
}

uint16_t common_hal_vectorio_polygon_get_color_index(ov_obj_t obj) {
    return (uint16_t)(((vectorio_polygon_t *)OV_OBJ_TO_PTR(obj))->color_index - 1);
}

void common_hal_vectorio_polygon_set_color_index(ov_obj_t obj, uint16_t color_index) {
    vectorio_polygon_t *self = (vectorio_polygon_t *)OV_OBJ_TO_PTR(obj);
    self->color_index = (uint16_t)(color_index + 1);
    changed(self);
}
