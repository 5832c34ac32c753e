// audiobusio.I2SOut, the Python-facing layer.
#pragma once

#include "ports/zephyr-kl/common-hal/audiobusio/I2SOut.h"

extern const ov_obj_type_t audiobusio_i2sout_type;
