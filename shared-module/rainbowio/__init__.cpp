// The colour wheel: red to green to blue and back over 256 positions, in three straight
// ramps.
#include <math.h>

#include "shared-bindings/rainbowio/__init__.h"

// 3 * pos truncated and capped at 255; pos is in [0, 85] here. A position that is not a
// number counts as the wheel's start.
static int32_t ramp(ov_float_t pos) {
    ov_float_t v = 3.0f * pos;
    if (!(v >= 0.0f)) {
        return 0;
    }
    return v >= 255.0f ? 255 : (int32_t)v;
}

int32_t colorwheel(ov_float_t pos) {
    if (!isfinite(pos)) {
        pos = 0.0f;
    }
    pos = pos - 256.0f * floorf(pos / 256.0f);
    int32_t r, g, b;
    if (pos < 85.0f) {
        g = ramp(pos);
        r = 255 - g;
        b = 0;
    } else if (pos < 170.0f) {
        b = ramp(pos - 85.0f);
        g = 255 - b;
        r = 0;
    } else {
        r = ramp(pos - 170.0f);
        b = 255 - r;
        g = 0;
    }
    return r << 16 | g << 8 | b;
}
