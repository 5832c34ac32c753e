// synthio.Math: a block of three inputs combined by one arithmetic operation.
#pragma once

#include "shared-module/synthio/__init__.h"

// A fixed underlying type: any stored number is a value of it (unknown ones compute 0).
typedef enum : int {
    OP_SUM,
    OP_ADD_SUB,
    OP_PRODUCT,
    OP_MUL_DIV,
    OP_SCALE_OFFSET,
    OP_OFFSET_SCALE,
    OP_LERP,
    OP_CONSTRAINED_LERP,
    OP_DIV_ADD,
    OP_ADD_DIV,
    OP_MID,
    OP_MIN,
    OP_MAX,
    OP_ABS,
} synthio_math_operation_t;

typedef struct {
    synthio_block_base_t base;
    synthio_block_slot_t inputs[3];
    synthio_math_operation_t operation;
} synthio_math_obj_t;

extern const ov_obj_type_t synthio_math_type;

ov_float_t common_hal_synthio_math_tick(ov_obj_t self);
ov_float_t synthio_math_apply(synthio_math_operation_t op, ov_float_t a, ov_float_t b, ov_float_t c);
