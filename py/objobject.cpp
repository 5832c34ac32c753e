// object: the root class, with the bare constructor and the methods every class inherits.
#include "py/obj.h"
#include "py/objexcept.h"
#include "py/objtype.h"

// Provides the object type: a constructor for bare objects and the default __init__, __new__,
// __setattr__ and __delattr__. The last two work on the member map of a user-class instance, which
// user_members finds after checking both the object and the name. __new__ hands over to
// ov_obj_new_instance, a weak symbol that may be absent from the build. Stores also mark the
// member name in the table shared with the class machinery.
static ov_obj_t object_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)args;
    if (n_kw != 0) {
        ov_raise_TypeError(OV_ERROR_TEXT("function doesn't take keyword arguments"));
    }
    if (n_args != 0) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("function takes %d positional arguments but %d were given"), 0,
            (int)n_args);
    }
    // The object is just its type header, without a member map, so user_members has to refuse a
    // plain object().
    return OV_OBJ_FROM_PTR(ov_obj_malloc(ov_obj_base_t, type));
}

ov_obj_t ov_obj_object_new(void) {
    return OV_OBJ_FROM_PTR(ov_obj_malloc(ov_obj_base_t, &ov_type_object));
}

static ov_obj_t object___init__(ov_obj_t self) {
    (void)self;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(object___init___obj, object___init__);

// Instances of user classes are made by the class machinery.
ov_obj_t ov_obj_new_instance(const ov_obj_type_t *cls, const ov_obj_type_t **native_base) __attribute__((weak));

// The type test comes first because flags may be read only once the object is known to be a type
// record.
static bool is_user_type(ov_obj_t o) {
    return ov_obj_is_type(o, &ov_type_type) && (((const ov_obj_type_t *)o)->flags & OV_TYPE_FLAG_INSTANCE_TYPE);
}

static ov_obj_t object___new__(ov_obj_t cls) {
    // A weak function that is not linked in has a null address, so this is tested before the call.
    // Built-in classes, object itself among them, fail the first test.
    if (!is_user_type(cls) || ov_obj_new_instance == NULL) {
        ov_raise_TypeError(OV_ERROR_TEXT("__new__ arg must be a user-type"));
    }
    const ov_obj_type_t *native_base;
    return ov_obj_new_instance((const ov_obj_type_t *)cls, &native_base);
}
static OV_DEFINE_CONST_FUN_OBJ_1(object___new___fun_obj, object___new__);
// Wrapped as a static method so that the class arrives as the explicit argument and no instance is
// bound in its place.
static const ov_rom_obj_static_class_method_t object___new___obj = {
    {&ov_type_staticmethod}, OV_ROM_PTR(&object___new___fun_obj)};

// Set by every store that adds an instance member (see py/objtype.h); here with the root class
// because both the class machinery and object.__setattr__ mark names in it.
uint32_t ov_instance_member_names[32];

// The member map of a user-class instance, bypassing the class's own attribute hooks.
static ov_map_t *user_members(ov_obj_t self_in, ov_obj_t name, ov_obj_t *key) {
    // Immediate values and null are ruled out before the type is examined. The cast at the end is
    // valid only for objects that pass all three tests.
    if (!ov_obj_is_obj(self_in) || self_in == OV_OBJ_NULL || !is_user_type(OV_OBJ_FROM_PTR(ov_obj_get_type(self_in)))) {
        ov_raise_TypeError(OV_ERROR_TEXT("arg must be user-type"));
    }
    if (!ov_obj_is_str(name)) {
        ov_raise_TypeError(NULL);
    }
    *key = OV_OBJ_NEW_QSTR(ov_obj_str_get_qstr(name));
    return &((ov_obj_instance_t *)self_in)->members;
}

static ov_obj_t object___setattr__(ov_obj_t self_in, ov_obj_t attr, ov_obj_t value) {
    ov_obj_t key;
    ov_map_t *members = user_members(self_in, attr, &key);
    // The name is marked before the map changes, and on overwriting stores too, so no member set
    // here exists unmarked.
    ov_obj_instance_note_member(OV_OBJ_QSTR_VALUE(key));
    ov_map_lookup(members, key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = value;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(object___setattr___obj, object___setattr__);

static ov_obj_t object___delattr__(ov_obj_t self_in, ov_obj_t attr) {
    ov_obj_t key;
    ov_map_t *members = user_members(self_in, attr, &key);
    // The lookup removes the entry and reports null when there was none, so one probe does both
    // the deletion and the check.
    if (ov_map_lookup(members, key, OV_MAP_LOOKUP_REMOVE_IF_FOUND) == NULL) {
        ov_raise_msg(&ov_type_AttributeError, OV_ERROR_TEXT("no such attribute"));
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(object___delattr___obj, object___delattr__);

static const ov_rom_map_elem_t object_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR___init__), OV_ROM_PTR(&object___init___obj)},
    {OV_ROM_QSTR(OV_QSTR___new__), OV_ROM_PTR(&object___new___obj)},
    {OV_ROM_QSTR(OV_QSTR___setattr__), OV_ROM_PTR(&object___setattr___obj)},
    {OV_ROM_QSTR(OV_QSTR___delattr__), OV_ROM_PTR(&object___delattr___obj)},
};
static OV_DEFINE_CONST_DICT(object_locals_dict, object_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_object, OV_QSTR_object, OV_TYPE_FLAG_NONE,
    make_new, object_make_new,
    locals_dict, &object_locals_dict);

OV_DEFINE_CONST_FUN_OBJ_1(ov_identity_obj, ov_identity);
