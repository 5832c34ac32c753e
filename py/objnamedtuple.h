// Named tuples: run-time tuple types whose items are also reachable by field name.
#ifndef OV_PY_OBJNAMEDTUPLE_H
#define OV_PY_OBJNAMEDTUPLE_H

#include "py/obj.h"

#define OV_NAMEDTUPLE_NUM_SLOTS (9)

typedef struct _ov_obj_namedtuple_type_t {
    ov_obj_empty_type_t base;
    const void *slots[OV_NAMEDTUPLE_NUM_SLOTS];
    size_t n_fields;
    qstr fields[];
} ov_obj_namedtuple_type_t;

typedef ov_obj_tuple_t ov_obj_namedtuple_t;

// Position of a field name, or (size_t)-1.
size_t ov_obj_namedtuple_find_field(const ov_obj_namedtuple_type_t *type, qstr name);
// A new named-tuple type with the given fields (qstrs).
ov_obj_t ov_obj_new_namedtuple_type(qstr name, size_t n_fields, const qstr *fields);

// collections.namedtuple(name, fields)
OV_DECLARE_CONST_FUN_OBJ_2(ov_namedtuple_obj);

// The `array` and `collections` modules (py/modcollections.cpp).
extern const ov_obj_module_t ov_module_array;
extern const ov_obj_module_t ov_module_collections;

#endif
