// Enumeration members: read-only objects listed in their type's attribute table, printed as
// module.Type.MEMBER. Every module whose constants are enumeration members uses these.
//
//     static const kl_enum_obj_t run_mode_normal = KL_ENUM_MEMBER(ov_type_RunMode, 0, OV_QSTR_NORMAL);
//     static const ov_rom_map_elem_t run_mode_locals_table[] = {
//         {OV_ROM_QSTR(OV_QSTR_NORMAL), OV_ROM_PTR(&run_mode_normal)}, ...};
//     static OV_DEFINE_CONST_DICT(run_mode_locals, run_mode_locals_table);
//     KL_DEFINE_ENUM_TYPE(ov_type_RunMode, OV_QSTR_RunMode, OV_QSTR_microcontroller, &run_mode_locals);
#pragma once

#include "py/obj.h"

typedef struct _kl_enum_obj_t {
    ov_obj_base_t base;
    int16_t value;
    int16_t name; // qstr id of the member's name
} kl_enum_obj_t;

// What an enumeration type keeps in its protocol slot: the module it belongs to, for printing.
typedef struct _kl_enum_info_t {
    uint16_t module_name;
} kl_enum_info_t;

#define KL_ENUM_MEMBER(enum_type, val, name_qstr) {{&(enum_type)}, (int16_t)(val), (int16_t)(name_qstr)}

#define KL_DEFINE_ENUM_TYPE(type_name, type_qstr, module_qstr, locals)            \
    static const kl_enum_info_t type_name##_enum_info = {(uint16_t)(module_qstr)}; \
    OV_DEFINE_CONST_OBJ_TYPE(type_name, type_qstr, OV_TYPE_FLAG_NONE,             \
        print, kl_enum_print,                                                     \
        protocol, &type_name##_enum_info,                                         \
        locals_dict, locals)

void kl_enum_print(const ov_print_t *print, ov_obj_t self, ov_print_kind_t kind);
// The first member of `type` (in attribute-table order) whose value is `value`, or None.
ov_obj_t kl_enum_find(const ov_obj_type_t *type, int value);
// The value of `obj`, which must be a member of `type` (TypeError naming `arg_name` otherwise).
int kl_enum_value(const ov_obj_type_t *type, ov_obj_t obj, qstr arg_name);
