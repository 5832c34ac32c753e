// time.struct_time: a tuple of nine calendar fields that are also attributes.
#include "py/ovprint.h"
#include "py/runtime.h"
#include "shared-bindings/time/__init__.h"

// Builds struct_time on the ordinary tuple: nine items in a tuple object whose type pointer is
// replaced, so comparison, indexing and iteration reuse the tuple's functions. Construction,
// printing and attribute access are written here, and the last two rely on this table being in the
// same order as the items.
static const qstr struct_time_fields[9] = {
    OV_QSTR_tm_year, OV_QSTR_tm_mon, OV_QSTR_tm_mday, OV_QSTR_tm_hour, OV_QSTR_tm_min,
    OV_QSTR_tm_sec, OV_QSTR_tm_wday, OV_QSTR_tm_yday, OV_QSTR_tm_isdst,
};

ov_obj_t struct_time_from_items(const ov_obj_t *items) {
    ov_obj_tuple_t *t = (ov_obj_tuple_t *)ov_obj_new_tuple(9, items);
    t->base.type = &time_struct_time_type;
    return OV_OBJ_FROM_PTR(t);
}

static ov_obj_t struct_time_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    ov_arg_check_num(n_args, n_kw, 1, 1, false);
    size_t len;
    ov_obj_t *items;
    ov_obj_get_array(args[0], &len, &items);
    // Must come before struct_time_from_items, which builds from nine items whatever the length of
    // the argument.
    ov_arg_validate_length(len, 9, OV_QSTR_value);
    return struct_time_from_items(items);
}

static void struct_time_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    const ov_obj_tuple_t *t = (const ov_obj_tuple_t *)self_in;
    // Printed with its module, as Python's own struct_time is.
    ov_printf(print, "%q.%q(", (qstr)OV_QSTR_time, (qstr)OV_QSTR_struct_time);
    for (size_t i = 0; i < 9; i++) {
        ov_printf(print, i == 0 ? "%q=" : ", %q=", struct_time_fields[i]);
        ov_obj_print_helper(print, t->items[i], PRINT_REPR);
    }
    ov_print_str(print, ")");
}

static void struct_time_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    // A lookup arrives with dest[0] null; anything else is a store or a delete, refused because
    // the fields are read-only.
    if (dest[0] != OV_OBJ_NULL) {
        ov_raise_AttributeError(OV_ERROR_TEXT("can't set attribute"));
    }
    for (size_t i = 0; i < 9; i++) {
        // The position in the table is the position in the tuple: tm_mon is found at 1 and yields
        // items[1].
        if (struct_time_fields[i] == attr) {
            dest[0] = ((const ov_obj_tuple_t *)self_in)->items[i];
            return;
        }
    }
    // count() and index() are the tuple's own.
    ov_map_t *tuple_locals = &OV_OBJ_TYPE_GET_SLOT(&ov_type_tuple, locals_dict)->map;
    ov_map_elem_t *elem = ov_map_lookup(tuple_locals, OV_OBJ_NEW_QSTR(attr), OV_MAP_LOOKUP);
    // On a miss dest stays null, which the runtime reports as a missing attribute.
    if (elem != nullptr) {
        ov_convert_member_lookup(self_in, &time_struct_time_type, elem->value, dest);
    }
}

// The equality flag lets == against another type, such as a plain tuple, reach the tuple's
// binary_op.
OV_DEFINE_CONST_OBJ_TYPE(time_struct_time_type, OV_QSTR_struct_time, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE,
    make_new, struct_time_make_new,
    print, struct_time_print,
    unary_op, ov_obj_tuple_unary_op,
    binary_op, ov_obj_tuple_binary_op,
    attr, struct_time_attr,
    subscr, ov_obj_tuple_subscr,
    iter, ov_obj_tuple_getiter,
    parent, &ov_type_tuple);
