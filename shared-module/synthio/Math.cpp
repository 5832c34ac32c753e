// synthio.Math below the Python layer: the operations on three inputs.
#include "shared-module/synthio/Math.h"

// The dividing operations give 0 for a zero divisor, so no infinity from that division reaches the
// blocks that read this one.
ov_float_t synthio_math_apply(synthio_math_operation_t op, ov_float_t a, ov_float_t b, ov_float_t c) {
    switch (op) {
        case OP_SUM:
            return a + b + c;
        case OP_ADD_SUB:
            return a + b - c;
        case OP_PRODUCT:
            return a * b * c;
        case OP_MUL_DIV:
            return c == 0.0f ? 0.0f : a * b / c;
        case OP_SCALE_OFFSET:
            return a * b + c;
        case OP_OFFSET_SCALE:
            return (a + b) * c;
        case OP_CONSTRAINED_LERP:
            // Limits the weight to 0..1 and then shares the plain formula. With a = 10, b = 20 and
            // c = 1.5 this gives 20, while OP_LERP gives 25.
            c = c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
            [[fallthrough]];
        case OP_LERP:
            return (1.0f - c) * a + c * b;
        case OP_DIV_ADD:
            return b == 0.0f ? 0.0f : a / b + c;
        case OP_ADD_DIV:
            return c == 0.0f ? 0.0f : (a + b) / c;
        case OP_MID: {
            // The median comes from ordering a and b, then holding c between them: inputs 5, 1, 3
            // give 3.
            ov_float_t lo = a < b ? a : b;
            ov_float_t hi = a < b ? b : a;
            return c < lo ? lo : c > hi ? hi : c;
        }
        case OP_MIN: {
            ov_float_t m = a < b ? a : b;
            return c < m ? c : m;
        }
        case OP_MAX: {
            ov_float_t m = a > b ? a : b;
            return c > m ? c : m;
        }
        case OP_ABS:
            return a < 0.0f ? -a : a;
    }
    return 0.0f;
}

ov_float_t common_hal_synthio_math_tick(ov_obj_t self_in) {
    synthio_math_obj_t *self = (synthio_math_obj_t *)OV_OBJ_TO_PTR(self_in);
    ov_float_t a = synthio_block_slot_get(&self->inputs[0]);
    // Returns before the other two inputs are read, so blocks placed there are not evaluated
    // through this one.
    if (self->operation == OP_ABS) {
        return synthio_math_apply(OP_ABS, a, 0.0f, 0.0f);
    }
    ov_float_t b = synthio_block_slot_get(&self->inputs[1]);
    ov_float_t c = synthio_block_slot_get(&self->inputs[2]);
    return synthio_math_apply(self->operation, a, b, c);
}
