// The usb_cdc module: which serial channels the next USB start-up makes.
#pragma once

#include "py/obj.h"

// Records the channels for the next USB start-up; false when that can no longer change.
bool common_hal_usb_cdc_enable(bool console, bool data);
bool common_hal_usb_cdc_disable(void);

extern const ov_obj_module_t ov_module_usb_cdc;
