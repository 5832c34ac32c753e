// displayio.Group: construction, the properties, and the sequence operations over the layers.
#include "py/objslice.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Group.h"

// Exposes a stack of layers to Python as an object with position, scale and visibility properties
// and list-like operations. Each handler unwraps self through native_group, so an instance of a
// Python subclass works like a plain Group, then checks or normalises its arguments and calls a
// common_hal function, which receives indices already in range. Sorting differs, as it works
// directly on the members list. native_group can also be called from other sources, and raises
// ValueError rather than returning null when the object holds no native group.
displayio_group_t *native_group(ov_obj_t group_obj) {
    ov_obj_t native = ov_obj_cast_to_native_base(group_obj, OV_OBJ_FROM_PTR(&displayio_group_type));
    if (!ov_obj_is_type(native, &displayio_group_type)) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Must be a %q subclass."), OV_QSTR_Group);
    }
    return (displayio_group_t *)OV_OBJ_TO_PTR(native);
}

// The constructor and the x and y setters share this check, so all of them accept -32768 and 32767
// and refuse 32768 with an error naming the property.
static ov_int_t checked_coordinate(ov_int_t value, qstr name) {
    return ov_arg_validate_int_range(value, INT16_MIN, INT16_MAX, name);
}

// Takes keyword arguments only. All of them are parsed and checked before the group is allocated,
// so a bad value leaves no half-built group behind.
static ov_obj_t group_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // These values index args, which is filled in the order of allowed_args, so both lists must
    // keep the same order.
    enum { ARG_scale, ARG_x, ARG_y };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_scale, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 1}},
        {OV_QSTR_x, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_y, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_int_t scale = ov_arg_validate_int_range(args[ARG_scale].u_int, 1, 32767, OV_QSTR_scale);
    ov_int_t x = checked_coordinate(args[ARG_x].u_int, OV_QSTR_x);
    ov_int_t y = checked_coordinate(args[ARG_y].u_int, OV_QSTR_y);
    // The object gets displayio_group_type itself and not the type passed in, which is what the
    // exact type test in native_group looks for.
    displayio_group_t *self = ov_obj_malloc(displayio_group_t, &displayio_group_type);
    common_hal_displayio_group_construct(self, (uint32_t)scale, x, y);
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t group_obj_get_hidden(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_displayio_group_get_hidden(native_group(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(group_get_hidden_obj, group_obj_get_hidden);
static ov_obj_t group_obj_set_hidden(ov_obj_t self_in, ov_obj_t value) {
    // Any Python value is accepted and reduced to its truth value, so 0 and None both count as
    // False.
    common_hal_displayio_group_set_hidden(native_group(self_in), ov_obj_is_true(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(group_set_hidden_obj, group_obj_set_hidden);
static OV_PROPERTY_GETSET(group_hidden_obj, (ov_rom_obj_t)&group_get_hidden_obj, (ov_rom_obj_t)&group_set_hidden_obj);

static ov_obj_t group_obj_get_scale(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_group_get_scale(native_group(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(group_get_scale_obj, group_obj_get_scale);
static ov_obj_t group_obj_set_scale(ov_obj_t self_in, ov_obj_t value) {
    displayio_group_t *self = native_group(self_in);
    // Values below 1 stop here, so the range check that follows can fail only at the top, for
    // example with 32768.
    ov_int_t scale = ov_arg_validate_int_min(ov_obj_get_int(value), 1, OV_QSTR_scale);
    // The transform keeps the scale in 16 bits.
    scale = ov_arg_validate_int_range(scale, 1, 32767, OV_QSTR_scale);
    common_hal_displayio_group_set_scale(self, (uint32_t)scale);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(group_set_scale_obj, group_obj_set_scale);
static OV_PROPERTY_GETSET(group_scale_obj, (ov_rom_obj_t)&group_get_scale_obj, (ov_rom_obj_t)&group_set_scale_obj);

static ov_obj_t group_obj_get_x(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_group_get_x(native_group(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(group_get_x_obj, group_obj_get_x);
static ov_obj_t group_obj_set_x(ov_obj_t self_in, ov_obj_t value) {
    displayio_group_t *self = native_group(self_in);
    common_hal_displayio_group_set_x(self, checked_coordinate(ov_obj_get_int(value), OV_QSTR_x));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(group_set_x_obj, group_obj_set_x);
static OV_PROPERTY_GETSET(group_x_obj, (ov_rom_obj_t)&group_get_x_obj, (ov_rom_obj_t)&group_set_x_obj);

static ov_obj_t group_obj_get_y(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_group_get_y(native_group(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(group_get_y_obj, group_obj_get_y);
static ov_obj_t group_obj_set_y(ov_obj_t self_in, ov_obj_t value) {
    displayio_group_t *self = native_group(self_in);
    common_hal_displayio_group_set_y(self, checked_coordinate(ov_obj_get_int(value), OV_QSTR_y));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(group_set_y_obj, group_obj_set_y);
static OV_PROPERTY_GETSET(group_y_obj, (ov_rom_obj_t)&group_get_y_obj, (ov_rom_obj_t)&group_set_y_obj);

static ov_obj_t group_append(ov_obj_t self_in, ov_obj_t layer) {
    common_hal_displayio_group_append(native_group(self_in), layer);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(group_append_obj, group_append);

static ov_obj_t group_insert(ov_obj_t self_in, ov_obj_t index_obj, ov_obj_t layer) {
    displayio_group_t *self = native_group(self_in);
    // As list.insert: negative from the end, clamped to the ends.
    ov_int_t len = (ov_int_t)common_hal_displayio_group_get_len(self);
    ov_int_t index = ov_obj_get_int(index_obj);
    // With three layers, -1 becomes 2 and inserts before the last layer, -10 becomes -7 and is
    // raised to 0, and 9 is lowered to 3, which appends. The length has to be added before
    // clamping, or each negative index would end up at 0.
    if (index < 0) {
        index += len;
    }
    if (index < 0) {
        index = 0;
    }
    if (index > len) {
        index = len;
    }
    common_hal_displayio_group_insert(self, (size_t)index, layer);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(group_insert_obj, group_insert);

static ov_obj_t group_index(ov_obj_t self_in, ov_obj_t layer) {
    ov_int_t index = common_hal_displayio_group_index(native_group(self_in), layer);
    // Absence is reported as -1, which Python would take for a valid index of the last layer, so
    // it is turned into an exception here.
    if (index < 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("object not in sequence"));
    }
    return OV_OBJ_NEW_SMALL_INT(index);
}
static OV_DEFINE_CONST_FUN_OBJ_2(group_index_obj, group_index);

static ov_obj_t group_pop(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_i };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_i, OV_ARG_INT, {.u_int = -1}},
    };
    displayio_group_t *self = native_group(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // pos_args[0] is the group itself, so the parser gets the remaining arguments and a count that
    // is one lower.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    size_t len = common_hal_displayio_group_get_len(self);
    // Tested before the index is resolved, because no index is valid in an empty group and the
    // caller should get the message about popping from an empty one.
    if (len == 0) {
        ov_raise_IndexError_varg(OV_ERROR_TEXT("pop from empty %q"), OV_QSTR_Group);
    }
    // With three layers the default of -1 resolves to 2, the last one, while 3 or -4 raises
    // IndexError.
    size_t index = ov_get_index(&displayio_group_type, len, OV_OBJ_NEW_SMALL_INT(args[ARG_i].u_int), false);
    return common_hal_displayio_group_pop(self, index);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(group_pop_obj, 1, group_pop);

static ov_obj_t group_remove(ov_obj_t self_in, ov_obj_t layer) {
    common_hal_displayio_group_remove(native_group(self_in), layer);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(group_remove_obj, group_remove);

// Reorders the layers with the list sort (key and reverse passed through); nothing is redrawn.
static ov_obj_t group_sort(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    displayio_group_t *self = native_group(pos_args[0]);
    // pos_args is const and starts with the Group, so the arguments are copied and the members
    // list takes the first place. The method requires self, so n_args is at least 1 and the array
    // is not empty.
    ov_obj_t args[n_args];
    args[0] = OV_OBJ_FROM_PTR(self->members);
    for (size_t i = 1; i < n_args; i++) {
        args[i] = pos_args[i];
    }
    return ov_obj_list_sort(n_args, args, kw_args);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(group_sort_obj, 1, group_sort);

// Makes an empty group false in a condition. OV_OBJ_NULL tells the core that the operator is not
// supported.
static ov_obj_t group_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    displayio_group_t *self = native_group(self_in);
    size_t len = common_hal_displayio_group_get_len(self);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(len != 0);
        case OV_UNARY_OP_LEN:
            return OV_OBJ_NEW_SMALL_INT(len);
        default:
            return OV_OBJ_NULL;
    }
}

// Serves all three subscript forms: value is OV_OBJ_SENTINEL for a read, OV_OBJ_NULL for del, and
// the new layer for an assignment.
static ov_obj_t group_subscr(ov_obj_t self_in, ov_obj_t index_obj, ov_obj_t value) {
    displayio_group_t *self = native_group(self_in);
    if (ov_obj_is_slice(index_obj)) {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("Slices not supported"));
    }
    // Negative indices count from the end, but unlike in insert nothing is clamped: an index out
    // of range raises IndexError.
    size_t index = ov_get_index(&displayio_group_type, common_hal_displayio_group_get_len(self), index_obj, false);
    if (value == OV_OBJ_SENTINEL) {
        return common_hal_displayio_group_get(self, index);
    }
    if (value == OV_OBJ_NULL) {
        common_hal_displayio_group_pop(self, index);
    } else {
        common_hal_displayio_group_set(self, index, value);
    }
    return ov_const_none;
}

static const ov_rom_map_elem_t group_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_hidden), OV_ROM_PTR(&group_hidden_obj)},
    {OV_ROM_QSTR(OV_QSTR_scale), OV_ROM_PTR(&group_scale_obj)},
    {OV_ROM_QSTR(OV_QSTR_x), OV_ROM_PTR(&group_x_obj)},
    {OV_ROM_QSTR(OV_QSTR_y), OV_ROM_PTR(&group_y_obj)},
    {OV_ROM_QSTR(OV_QSTR_append), OV_ROM_PTR(&group_append_obj)},
    {OV_ROM_QSTR(OV_QSTR_insert), OV_ROM_PTR(&group_insert_obj)},
    {OV_ROM_QSTR(OV_QSTR_index), OV_ROM_PTR(&group_index_obj)},
    {OV_ROM_QSTR(OV_QSTR_pop), OV_ROM_PTR(&group_pop_obj)},
    {OV_ROM_QSTR(OV_QSTR_remove), OV_ROM_PTR(&group_remove_obj)},
    {OV_ROM_QSTR(OV_QSTR_sort), OV_ROM_PTR(&group_sort_obj)},
};
static OV_DEFINE_CONST_DICT(group_locals_dict, group_locals_dict_table);

// The special accessors flag makes attribute access run the getters and setters in the table
// instead of handing out the property objects. Iteration goes through group_subscr with rising
// indices and ends at its IndexError, so that error has to stay.
OV_DEFINE_CONST_OBJ_TYPE(displayio_group_type, OV_QSTR_Group, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS | OV_TYPE_FLAG_ITER_IS_GETITER,
    make_new, group_make_new,
    unary_op, group_unary_op,
    subscr, group_subscr,
    iter, ov_obj_generic_subscript_getiter,
    locals_dict, &group_locals_dict);
