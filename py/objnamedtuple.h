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

// The slots of every named-tuple type.
ov_obj_t ov_obj_namedtuple_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args);
void ov_obj_namedtuple_print(const ov_print_t *print, ov_obj_t o_in, ov_print_kind_t kind);
// The fields under another name: instances of Python subclasses print as their own class.
void ov_obj_namedtuple_print_as(const ov_print_t *print, ov_obj_t o_in, qstr name);
void ov_obj_namedtuple_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest);

// A named-tuple type defined as a constant (the record types of modules): the same layout
// with a fixed number of fields, and no dictionary of its own.
template <size_t N>
struct ov_obj_namedtuple_const_type_t {
    ov_obj_empty_type_t base;
    const void *slots[OV_NAMEDTUPLE_NUM_SLOTS];
    size_t n_fields;
    qstr fields[N];
};
#define OV_DEFINE_CONST_NAMEDTUPLE_TYPE(_name, _qname, _n_fields, ...)                                        \
    const ov_obj_namedtuple_const_type_t<_n_fields> _name = {                                                  \
        {{&ov_type_type}, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE, (uint16_t)(_qname), 1, 2, 0, 3, 4, 5, 6, 7, 0, 0, 8, 0}, \
        {(const void *)ov_obj_namedtuple_make_new, (const void *)ov_obj_namedtuple_print,                     \
            (const void *)ov_obj_tuple_unary_op, (const void *)ov_obj_tuple_binary_op,                        \
            (const void *)ov_obj_namedtuple_attr, (const void *)ov_obj_tuple_subscr,                          \
            (const void *)ov_obj_tuple_getiter, (const void *)&ov_type_tuple},                                \
        _n_fields, {__VA_ARGS__}}

// collections.namedtuple(name, fields)
OV_DECLARE_CONST_FUN_OBJ_2(ov_namedtuple_obj);

// The `array` and `collections` modules (py/modcollections.cpp).
extern const ov_obj_module_t ov_module_array;
extern const ov_obj_module_t ov_module_collections;

#endif
