// synthio.Math(operation, a, b=0, c=1): a block combining three inputs.
#include "py/runtime.h"
#include "shared-bindings/synthio/Math.h"
#include "shared-bindings/synthio/__init__.h"

// Lets Python build a block that combines three inputs under a chosen operation. Construction goes
// through math_make_new, which finds the operation among the raw arguments, and then
// synthio_math_new, which parses a, b and c and fills the object. Properties later replace the
// operation or a single input in place. The result is not worked out in these functions: value
// returns what is stored in the block, and the tick function in this table is what the type
// publishes for updating it.
static const synthio_block_proto_t math_proto = {OV_QSTR_synthio_block, common_hal_synthio_math_tick};

static const qstr math_properties[] = {OV_QSTR_operation, OV_QSTR_a, OV_QSTR_b, OV_QSTR_c};
// Indexed together with self->inputs, so each input is assigned under its own name.
static const qstr input_names[3] = {OV_QSTR_a, OV_QSTR_b, OV_QSTR_c};

// Takes the operation apart from the other arguments, so n_args, n_kw and all_args must describe
// a, b and c alone. There is no type parameter; the object is always created as synthio_math_type.
ov_obj_t synthio_math_new(ov_obj_t op_in, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_a, ARG_b, ARG_c };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_a, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_b, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_INT(0)}},
        {OV_QSTR_c, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_INT(1)}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Converted before the allocation, so a value that is not a valid operation raises before any
    // object exists.
    int operation = kl_enum_value(&synthio_math_operation_type, op_in, OV_QSTR_operation);
    synthio_math_obj_t *self = ov_obj_malloc(synthio_math_obj_t, &synthio_math_type);
    self->operation = (synthio_math_operation_t)operation;
    // Relies on args, inputs and input_names sharing the order a, b, c. For inputs 2 and 3 with c
    // omitted, the slots receive 2, 3 and the default 1.
    for (int i = 0; i < 3; i++) {
        synthio_block_assign_slot(args[i].u_obj, &self->inputs[i], input_names[i]);
    }
    // Computed at the next tick; until then the value reads 0.0.
    self->base.last_tick = synthio_global_tick;
    self->base.value = 0.0f;
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t math_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // operation may come by position or by keyword.
    if (n_args > 0) {
        // Drops the operation from the front and passes on the rest. For Math(op, 2, 3), n_args
        // goes from 3 to 2 and all_args + 1 points at the 2, which becomes a.
        return synthio_math_new(all_args[0], n_args - 1, n_kw, all_args + 1);
    }
    // With no positional arguments, all_args holds just keyword pairs: the name at 2 * i and its
    // value at 2 * i + 1.
    for (size_t i = 0; i < n_kw; i++) {
        if (all_args[2 * i] == OV_OBJ_NEW_QSTR(OV_QSTR_operation)) {
            ov_obj_t op = all_args[2 * i + 1];
            ov_obj_t rest[6];
            size_t m = 0;
            for (size_t k = 0; k < n_kw && m < 6; k++) {
                if (k != i) {
                    rest[2 * m] = all_args[2 * k];
                    rest[2 * m + 1] = all_args[2 * k + 1];
                    m++;
                }
            }
            return synthio_math_new(op, 0, m, rest);
        }
    }
    // Reached when there is no positional argument and no keyword called operation, which includes
    // a call with no arguments at all.
    ov_raise_TypeError_varg(OV_ERROR_TEXT("'%q' argument required"), OV_QSTR_operation);
}

static void math_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    synthio_print_properties(print, self_in, math_properties, OV_ARRAY_SIZE(math_properties));
}

static synthio_math_obj_t *math_of(ov_obj_t self_in) {
    return (synthio_math_obj_t *)OV_OBJ_TO_PTR(self_in);
}

// Builds the accessors for one input. The index must agree with input_names, or a property would
// read and write a different input from the one the constructor filled under that name.
#define MATH_INPUT_PROPERTY(name, index, qname)                                                    \
    static ov_obj_t math_get_##name(ov_obj_t self_in) {                                            \
        return synthio_block_slot_obj(&math_of(self_in)->inputs[index]);                           \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_1(math_get_##name##_obj, math_get_##name);                      \
    static ov_obj_t math_set_##name(ov_obj_t self_in, ov_obj_t value) {                            \
        synthio_block_assign_slot(value, &math_of(self_in)->inputs[index], qname);                 \
        return ov_const_none;                                                                      \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_2(math_set_##name##_obj, math_set_##name);                      \
    static OV_PROPERTY_GETSET(math_##name##_obj, (ov_rom_obj_t)&math_get_##name##_obj,            \
        (ov_rom_obj_t)&math_set_##name##_obj)

MATH_INPUT_PROPERTY(a, 0, OV_QSTR_a);
MATH_INPUT_PROPERTY(b, 1, OV_QSTR_b);
MATH_INPUT_PROPERTY(c, 2, OV_QSTR_c);

static ov_obj_t math_get_operation(ov_obj_t self_in) {
    // The struct stores a plain enum number, so it is mapped back to the Python member here; the
    // setter does the reverse.
    return kl_enum_find(&synthio_math_operation_type, math_of(self_in)->operation);
}
static OV_DEFINE_CONST_FUN_OBJ_1(math_get_operation_obj, math_get_operation);
static ov_obj_t math_set_operation(ov_obj_t self_in, ov_obj_t value) {
    // The conversion finishes before the store, so an exception leaves the old operation in place.
    // The stored value is not recomputed here.
    math_of(self_in)->operation =
        (synthio_math_operation_t)kl_enum_value(&synthio_math_operation_type, value, OV_QSTR_operation);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(math_set_operation_obj, math_set_operation);
static OV_PROPERTY_GETSET(math_operation_obj, (ov_rom_obj_t)&math_get_operation_obj,
    (ov_rom_obj_t)&math_set_operation_obj);

static ov_obj_t math_get_value(ov_obj_t self_in) {
    return ov_obj_new_float(math_of(self_in)->base.value);
}
static OV_DEFINE_CONST_FUN_OBJ_1(math_get_value_obj, math_get_value);
static OV_PROPERTY_GETTER(math_value_obj, (ov_rom_obj_t)&math_get_value_obj);

static const ov_rom_map_elem_t math_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_operation), OV_ROM_PTR(&math_operation_obj)},
    {OV_ROM_QSTR(OV_QSTR_a), OV_ROM_PTR(&math_a_obj)},
    {OV_ROM_QSTR(OV_QSTR_b), OV_ROM_PTR(&math_b_obj)},
    {OV_ROM_QSTR(OV_QSTR_c), OV_ROM_PTR(&math_c_obj)},
    {OV_ROM_QSTR(OV_QSTR_value), OV_ROM_PTR(&math_value_obj)},
};
static OV_DEFINE_CONST_DICT(math_locals_dict, math_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(synthio_math_type, OV_QSTR_Math, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, math_make_new,
    print, math_print,
    protocol, &math_proto,
    locals_dict, &math_locals_dict);
