// The busio module, and checks that every hardware binding shares.
#pragma once

#include "py/obj.h"

// ValueError "Object has been deinitialized and can no longer be used. Create a new object."
OV_NORETURN void kl_raise_deinited_error(void);

// A buffer argument's bytes between element bounds `start` and `end` (in elements of its
// typecode, normalised as slices are); the selected byte count goes to `*len`.
uint8_t *busio_buffer_slice(ov_obj_t buffer, ov_int_t start, ov_int_t end, ov_uint_t flags, size_t *len);

// The argument entries (out_buffer, in_buffer, *, out_start, out_end, in_start, in_end) of the
// write-then-read methods, and the two slices they select (in that order from `args`).
#define BUSIO_OUT_IN_ARGS \
    {OV_QSTR_out_buffer, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}}, \
    {OV_QSTR_in_buffer, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}}, \
    {OV_QSTR_out_start, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}}, \
    {OV_QSTR_out_end, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = INTPTR_MAX}}, \
    {OV_QSTR_in_start, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}}, \
    {OV_QSTR_in_end, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = INTPTR_MAX}}
void busio_out_in_slices(const ov_arg_val_t *args, uint8_t **out, size_t *out_len, uint8_t **in, size_t *in_len);

extern const ov_obj_module_t ov_module_busio;
