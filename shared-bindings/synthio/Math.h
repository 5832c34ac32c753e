// synthio.Math, the Python-facing layer.
#pragma once

#include "shared-module/synthio/Math.h"

// Math(operation, a, b=0, c=1); `operation` may come first in args or be given as op_in.
ov_obj_t synthio_math_new(ov_obj_t op_in, size_t n_args, size_t n_kw, const ov_obj_t *args);
