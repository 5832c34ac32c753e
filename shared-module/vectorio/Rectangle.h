// Rectangle shapes: width x height pixels from the shape's position.
#pragma once

#include "shared-module/vectorio/VectorShape.h"

typedef struct {
    ov_obj_base_t base;
    uint16_t width;
    uint16_t height;
    uint16_t color_index;  // the given index + 1
    vectorio_event_t on_dirty;
    ov_obj_t draw_protocol_instance;
} vectorio_rectangle_t;
