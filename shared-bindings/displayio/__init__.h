// The displayio module, and what its classes share.
#pragma once

#include "py/obj.h"

extern const ov_obj_module_t ov_module_displayio;

// ValueError for an object used after deinit().
OV_NORETURN void displayio_raise_deinited_error(void);
