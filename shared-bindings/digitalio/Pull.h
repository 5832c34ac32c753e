// digitalio.Pull members (None stands for no pull).
#pragma once

#include "py/obj.h"

typedef enum {
    PULL_NONE = 0,
    PULL_UP = 1,
    PULL_DOWN = 2,
} digitalio_pull_t;

extern const ov_obj_type_t digitalio_pull_type;
// The pull of a Pull member or None (TypeError naming `arg_name` otherwise).
digitalio_pull_t validate_pull(ov_obj_t obj, qstr arg_name);
