// User classes and their instances: class creation, the depth-first attribute walk, special
// methods, super, property, staticmethod, classmethod and the subclass tests.
#ifndef OV_PY_OBJTYPE_H
#define OV_PY_OBJTYPE_H

#include "py/obj.h"

typedef struct _ov_obj_super_t {
    ov_obj_base_t base;
    ov_obj_t type;  // the class to start above
    ov_obj_t obj;   // the instance or class to bind
} ov_obj_super_t;

// A class object made at run time (`class` statements and type(name, bases, dict)).
ov_obj_t ov_obj_new_type(qstr name, ov_obj_t bases_tuple, ov_obj_t locals_dict);

static inline bool ov_obj_is_instance_type(const ov_obj_type_t *type) {
    return (type->flags & OV_TYPE_FLAG_INSTANCE_TYPE) != 0;
}

// Names that some instance has held as its own attribute, hashed into 1024 bits. Only ever
// set (a set bit costs a member scan, never a wrong answer): a method look-up for a name
// whose bit is clear knows without scanning that the instance does not hold it. Every store
// that adds a member goes through ov_obj_instance_note_member.
extern uint32_t ov_instance_member_names[32];
static inline void ov_obj_instance_note_member(qstr attr) {
    ov_instance_member_names[(attr >> 5) & 31] |= (uint32_t)1 << (attr & 31);
}
static inline bool ov_obj_instance_may_hold(qstr attr) {
    return (ov_instance_member_names[(attr >> 5) & 31] >> (attr & 31)) & 1;
}

// The slot of an instance's own attribute, or null. Members are names (interned strings):
// in a small table of names only, the one slot whose word is the name's is found by a scan,
// which is shorter than hashing and probing (a miss would walk the full table anyway).
static inline ov_map_elem_t *ov_obj_instance_member(ov_obj_instance_t *self, qstr attr) {
    ov_map_t *map = &self->members;
    ov_obj_t key = OV_OBJ_NEW_QSTR(attr);
    if (map->all_keys_are_qstrs && map->alloc <= 16) {
        ov_map_elem_t *table = map->table;
        for (size_t i = 0, n = map->alloc; i < n; i++) {
            if (table[i].key == key) {
                return &table[i];
            }
        }
        return nullptr;
    }
    return ov_map_lookup(map, key, OV_MAP_LOOKUP);
}

// LOAD_METHOD's answer (dest[0] the member, dest[1] self or null) for an instance of a user
// class, when its members or an earlier walk of its classes answer it; false when the
// generic lookup must (and will, giving the same answer).
bool ov_obj_instance_load_method_fast(ov_obj_t obj, qstr attr, ov_obj_t *dest);

// Stores value in an attribute that a plain instance of a user class already holds; false
// (nothing done) for anything else, which the generic store handles.
bool ov_obj_instance_store_member_fast(ov_obj_t obj, qstr attr, ov_obj_t value);

ov_obj_t ov_obj_instance_make_new(const ov_obj_type_t *self, size_t n_args, size_t n_kw, const ov_obj_t *args);
void ov_obj_instance_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest);
ov_obj_t ov_obj_instance_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf);
void ov_obj_assert_native_inited(ov_obj_t native_object);
// The native object of `type` itself, or the one inside a Python subclass's instance (raising
// while the subclass's __init__ has not made it yet): what native methods work on.
void *ov_obj_native_of(ov_obj_t obj, const ov_obj_type_t *type);

ov_obj_t ov_obj_is_subclass(ov_obj_t object, ov_obj_t classinfo);  // a bool object
ov_obj_t ov_builtin_isinstance(ov_obj_t object, ov_obj_t classinfo);
ov_obj_t ov_builtin_issubclass(ov_obj_t object, ov_obj_t classinfo);
OV_DECLARE_CONST_FUN_OBJ_2(ov_builtin_isinstance_obj);
OV_DECLARE_CONST_FUN_OBJ_2(ov_builtin_issubclass_obj);

#endif
