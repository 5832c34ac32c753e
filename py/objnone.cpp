// NoneType: the one immediate None.
#include "py/obj.h"
#include "py/ovprint.h"

// Prints None as null in JSON output and as None elsewhere; the type record adds no other
// operation.
static void none_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)self_in;
    ov_print_str(print, kind == PRINT_JSON ? "null" : "None");
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_NoneType, OV_QSTR_NoneType, OV_TYPE_FLAG_PRINT_JSON, print, none_print);
