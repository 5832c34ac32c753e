// Enumeration members: printing, and the two lookups by value and by member.
#include "shared-bindings/util/enum.h"

#include "py/objdict.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// Prints enumeration members and looks them up, with the type supplying the data: its protocol
// slot leads to the module name, and its locals dictionary is what kl_enum_find searches.
// kl_enum_value goes back from a member to its number.
void kl_enum_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    const kl_enum_obj_t *self = (const kl_enum_obj_t *)OV_OBJ_TO_PTR(self_in);
    const ov_obj_type_t *type = self->base.type;
    const kl_enum_info_t *info = (const kl_enum_info_t *)OV_OBJ_TYPE_GET_SLOT(type, protocol);
    ov_printf(print, "%q.%q.%q", (qstr)info->module_name, (qstr)type->name, (qstr)self->name);
}

ov_obj_t kl_enum_find(const ov_obj_type_t *type, int value) {
    const ov_map_t *map = &OV_OBJ_TYPE_GET_SLOT(type, locals_dict)->map;
    for (size_t i = 0; i < map->used; i++) {
        ov_obj_t member = map->table[i].value;
        // The type test must come first, as other entries are not kl_enum_obj_t. If values repeat,
        // the first match wins.
        if (ov_obj_is_type(member, type) && ((const kl_enum_obj_t *)OV_OBJ_TO_PTR(member))->value == value) {
            return member;
        }
    }
    return ov_const_none;
}

int kl_enum_value(const ov_obj_type_t *type, ov_obj_t obj, qstr arg_name) {
    ov_arg_validate_type(obj, type, arg_name);
    return ((const kl_enum_obj_t *)OV_OBJ_TO_PTR(obj))->value;
}
