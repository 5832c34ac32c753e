// Polygon shapes: a closed outline of points, filled by the non-zero winding rule.
#pragma once

#include "shared-module/vectorio/VectorShape.h"

typedef struct {
    ov_obj_base_t base;
    int16_t *points_list;  // x0, y0, x1, y1, ...
    uint16_t len;          // int16 values: 2 x points
    uint16_t color_index;  // the given index + 1
    vectorio_event_t on_dirty;
    ov_obj_t draw_protocol_instance;
} vectorio_polygon_t;
