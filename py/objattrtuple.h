// Attribute tuples: tuples whose items are also attributes, for records returned by system
// functions (their field names live in a read-only table).
#ifndef OV_PY_OBJATTRTUPLE_H
#define OV_PY_OBJATTRTUPLE_H

#include "py/obj.h"

extern const ov_obj_type_t ov_type_attrtuple;

// A tuple of n items whose names are fields[0..n-1]; the table must outlive the tuple.
ov_obj_t ov_obj_new_attrtuple(const qstr_short_t *fields, size_t n, const ov_obj_t *items);

#endif
