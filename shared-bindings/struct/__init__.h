// The struct module: packed binary records described by format strings. The binding layer
// handles arguments and buffers; shared-module/struct works on raw pointers.
#pragma once

#include "py/obj.h"

extern const ov_obj_module_t ov_module_struct;

// Size in bytes of the record fmt_in describes.
size_t shared_modules_struct_calcsize(ov_obj_t fmt_in);
// Writes the record of the n_args values at p; the record must end by end_p.
void shared_modules_struct_pack_into(ov_obj_t fmt_in, byte *p, byte *end_p, size_t n_args, const ov_obj_t *args);
// The values of the record at p as a new tuple; with exact_size the record must end at end_p,
// else by end_p.
ov_obj_t shared_modules_struct_unpack_from(ov_obj_t fmt_in, byte *p, byte *end_p, bool exact_size);
