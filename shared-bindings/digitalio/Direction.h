// digitalio.Direction members.
#pragma once

#include "py/obj.h"

// Numbers the two pin directions that enums.cpp exposes to Python.
typedef enum {
    DIRECTION_INPUT = 0,
    DIRECTION_OUTPUT = 1,
} digitalio_direction_t;

extern const ov_obj_type_t digitalio_direction_type;
