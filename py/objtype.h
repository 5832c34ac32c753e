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

// The attribute look-ups of instances of user classes: what a (class, name) pair answered
// last, in one place picked by a single hash. Either the slots of the instance's member table
// where the name was found last and the time before (instances of a class mostly hold their
// members in the same slots, but a class's first instance grew its table step by step and
// placed them differently: a hit is checked against the instance's own table, so a slot that
// holds anything else just misses), or what the class walk found, valid in the class-cache
// epoch that found it (every class store, delete and creation starts a new one; this also
// keeps a class made at a freed one's address from using an old answer).
typedef struct _ov_attr_cache_entry_t {
    const ov_obj_type_t *type;
    ov_obj_t key;     // the name, as a map key
    ov_obj_t member;  // the classes' answer, or null for an instance member
    union {
        uint16_t epoch;        // of the classes' answer
        uint16_t slot_before;  // of the instance member
    };
    uint16_t slot;  // of the instance member
} ov_attr_cache_entry_t;
#define OV_ATTR_CACHE_BITS (8)
extern ov_attr_cache_entry_t ov_attr_cache[1 << OV_ATTR_CACHE_BITS];
extern uint16_t ov_class_cache_epoch;

static inline ov_attr_cache_entry_t *ov_attr_cache_entry(const ov_obj_type_t *type, ov_obj_t key) {
    uint32_t h = ((uint32_t)(uintptr_t)type * 0x9e3779b1u) ^ ((uint32_t)key * 0x85ebca77u);
    return &ov_attr_cache[h >> (32 - OV_ATTR_CACHE_BITS)];
}

// The instance of a user class whose attributes are plain (no property, descriptor,
// __setattr__ or __delattr__ in its classes) that obj is, or null. Only user classes have the
// instance flag, and all of them get ov_obj_instance_attr as their attr slot.
static inline ov_obj_instance_t *ov_obj_plain_instance(ov_obj_t obj) {
    if (!ov_obj_is_obj(obj) || obj == OV_OBJ_NULL) {
        return nullptr;
    }
    ov_obj_instance_t *self = (ov_obj_instance_t *)OV_OBJ_TO_PTR(obj);
    unsigned flags = self->base.type->flags & (OV_TYPE_FLAG_INSTANCE_TYPE | OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS);
    return flags == OV_TYPE_FLAG_INSTANCE_TYPE ? self : nullptr;
}

// The member of the instance that a cache entry of its class and the name expects, or null.
static inline ov_map_elem_t *ov_attr_cache_member(const ov_attr_cache_entry_t *e, ov_obj_instance_t *self) {
    if (e->member != OV_OBJ_NULL || e->slot >= self->members.alloc) {
        return nullptr;
    }
    ov_map_elem_t *elem = &self->members.table[e->slot];
    return elem->key == e->key ? elem : nullptr;
}

// The look-up below when the cache entry e did not answer; it keeps what it finds in it.
bool ov_obj_instance_load_method_refill(ov_obj_instance_t *self, qstr attr, ov_obj_t *dest, ov_attr_cache_entry_t *e);

// LOAD_METHOD's answer (dest[0] the member, dest[1] self or null) for an instance of a user
// class, when its members or an earlier walk of its classes answer it; false when the
// generic lookup must (and will, giving the same answer).
static inline bool ov_obj_instance_load_method_fast(ov_obj_t obj, qstr attr, ov_obj_t *dest) {
    ov_obj_instance_t *self = ov_obj_plain_instance(obj);
    if (self == nullptr) {
        return false;
    }
    const ov_obj_type_t *type = self->base.type;
    ov_obj_t key = OV_OBJ_NEW_QSTR(attr);
    ov_attr_cache_entry_t *e = ov_attr_cache_entry(type, key);
    if (e->type == type && e->key == key) {
        ov_map_elem_t *elem = ov_attr_cache_member(e, self);
        if (elem != nullptr) {
            dest[0] = elem->value;
            dest[1] = OV_OBJ_NULL;
            return true;
        }
        // A bytecode function of the classes binds to the instance; other members are
        // converted by the refill.
        ov_obj_t member = e->member;
        if (e->epoch == ov_class_cache_epoch && ov_obj_is_type(member, &ov_type_fun_bc)
            && !ov_obj_instance_may_hold(attr)) {
            dest[0] = member;
            dest[1] = obj;
            return true;
        }
    }
    return ov_obj_instance_load_method_refill(self, attr, dest, e);
}

// Stores value in an attribute of a plain instance of a user class; false (nothing done) for
// anything else, which the generic store handles.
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
