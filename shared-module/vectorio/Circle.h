// Circle shapes: a radius around the shape's position.
#pragma once

#include "shared-module/vectorio/VectorShape.h"

typedef struct {
    ov_obj_base_t base;
    uint16_t radius;
    uint16_t color_index;  // the given index + 1
    vectorio_event_t on_dirty;
    ov_obj_t draw_protocol_instance;  // the vector shape
} vectorio_circle_t;
