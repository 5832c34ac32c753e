// The busio module, and checks that every hardware binding shares.
#pragma once

#include "py/obj.h"

// ValueError "Object has been deinitialized and can no longer be used. Create a new object."
OV_NORETURN void kl_raise_deinited_error(void);

// A buffer argument's bytes between element bounds `start` and `end` (in elements of its
// typecode, normalised as slices are); the selected byte count goes to `*len`.
uint8_t *busio_buffer_slice(ov_obj_t buffer, ov_int_t start, ov_int_t end, ov_uint_t flags, size_t *len);

extern const ov_obj_module_t ov_module_busio;
