// The rainbowio module: positions on a colour circle as RGB values for LED effects.
#pragma once

#include <stdint.h>

#include "py/obj.h"

extern const ov_obj_module_t ov_module_rainbowio;

// 0xRRGGBB for a position; the circle repeats every 256.
int32_t colorwheel(ov_float_t pos);
