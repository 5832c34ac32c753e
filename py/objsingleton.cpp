// Ellipsis and NotImplemented: objects in read-only storage that print as their name.
#include "py/obj.h"
#include "py/ovprint.h"

static void singleton_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    const ov_obj_singleton_t *self = (const ov_obj_singleton_t *)self_in;
    ov_printf(print, "%q", self->name);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_singleton, OV_QSTR_, OV_TYPE_FLAG_NONE, print, singleton_print);

const ov_obj_singleton_t ov_const_ellipsis_obj = {{&ov_type_singleton}, OV_QSTR_Ellipsis};
const ov_obj_singleton_t ov_const_notimplemented_obj = {{&ov_type_singleton}, OV_QSTR_NotImplemented};
