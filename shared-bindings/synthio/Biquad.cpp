// synthio.Biquad(mode, frequency, Q=0.7071, A=None): a filter for notes and the filter effect.
#include <math.h>

#include "py/runtime.h"
#include "shared-bindings/synthio/Biquad.h"
#include "shared-bindings/synthio/__init__.h"

// Lets Python create a filter and adjust it later. The constructor converts the mode, fills in a
// missing Q and leaves the other arguments as objects for the common_hal construct function.
// Afterwards the mode can only be read, while frequency, Q and A are block slots that one macro
// exposes for reading and assigning through shared synthio helpers. The list here names the
// properties to print.
static const qstr biquad_properties[] = {OV_QSTR_mode, OV_QSTR_frequency, OV_QSTR_Q, OV_QSTR_A};

static ov_obj_t biquad_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_mode, ARG_frequency, ARG_Q, ARG_A };
    // The null default of Q marks an argument left out, to be replaced below; the None of A is
    // passed on as it is.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_mode, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_frequency, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_Q, OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_A, OV_ARG_OBJ, {.u_rom_obj = ov_const_none}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Converted to its C value before the object is allocated; biquad_get_mode does the reverse
    // lookup.
    int mode = kl_enum_value(&synthio_filter_mode_type, args[ARG_mode].u_obj, OV_QSTR_mode);
    ov_obj_t Q = args[ARG_Q].u_obj;
    if (Q == OV_OBJ_NULL) {
        // This is 1/sqrt(2), about 0.7071, the Q of a second-order Butterworth filter, which has
        // no peak at the cutoff. An explicit None is not replaced, since only null counts as left
        // out.
        Q = ov_obj_new_float((ov_float_t)M_SQRT1_2);
    }
    synthio_biquad_t *self = ov_obj_malloc(synthio_biquad_t, type);
    common_hal_synthio_biquad_construct(self, (synthio_filter_mode)mode, args[ARG_frequency].u_obj, Q,
        args[ARG_A].u_obj);
    return OV_OBJ_FROM_PTR(self);
}

static void biquad_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    // The helper gets names and no values, so each name in the list should also be an attribute in
    // the locals table.
    synthio_print_properties(print, self_in, biquad_properties, OV_ARRAY_SIZE(biquad_properties));
}

// Makes no type check, so callers must pass a Biquad; the accessors here are reached through the
// type's own table.
static synthio_biquad_t *biquad_of(ov_obj_t self_in) {
    return (synthio_biquad_t *)OV_OBJ_TO_PTR(self_in);
}

static ov_obj_t biquad_get_mode(ov_obj_t self_in) {
    return kl_enum_find(&synthio_filter_mode_type, biquad_of(self_in)->mode);
}
static OV_DEFINE_CONST_FUN_OBJ_1(biquad_get_mode_obj, biquad_get_mode);
// Has no setter, so Python code that wants another mode has to create a new Biquad.
static OV_PROPERTY_GETTER(biquad_mode_obj, (ov_rom_obj_t)&biquad_get_mode_obj);

// Makes the getter, the setter, their function objects and the property for one slot. name builds
// the C identifiers, field is the struct member, and qname goes to the assigning helper, which
// takes the new value and the slot's address.
#define BIQUAD_BLOCK_PROPERTY(name, field, qname)                                                  \
    static ov_obj_t biquad_get_##name(ov_obj_t self_in) {                                          \
        return synthio_block_slot_obj(&biquad_of(self_in)->field);                                 \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_1(biquad_get_##name##_obj, biquad_get_##name);                  \
    static ov_obj_t biquad_set_##name(ov_obj_t self_in, ov_obj_t value) {                          \
        synthio_block_assign_slot(value, &biquad_of(self_in)->field, qname);                       \
        return ov_const_none;                                                                      \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_2(biquad_set_##name##_obj, biquad_set_##name);                  \
    static OV_PROPERTY_GETSET(biquad_##name##_obj, (ov_rom_obj_t)&biquad_get_##name##_obj,        \
        (ov_rom_obj_t)&biquad_set_##name##_obj)

// Python's frequency is the struct member f0. This line yields biquad_frequency_obj, the name the
// table below refers to.
BIQUAD_BLOCK_PROPERTY(frequency, f0, OV_QSTR_frequency);
BIQUAD_BLOCK_PROPERTY(Q, Q, OV_QSTR_Q);
BIQUAD_BLOCK_PROPERTY(A, A, OV_QSTR_A);

static const ov_rom_map_elem_t biquad_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_mode), OV_ROM_PTR(&biquad_mode_obj)},
    {OV_ROM_QSTR(OV_QSTR_frequency), OV_ROM_PTR(&biquad_frequency_obj)},
    {OV_ROM_QSTR(OV_QSTR_Q), OV_ROM_PTR(&biquad_Q_obj)},
    {OV_ROM_QSTR(OV_QSTR_A), OV_ROM_PTR(&biquad_A_obj)},
};
static OV_DEFINE_CONST_DICT(biquad_locals_dict, biquad_locals_dict_table);

// The flag is needed for the property objects in the locals; unlike a plain holder of state, this
// type has a make_new, so programs can create instances.
OV_DEFINE_CONST_OBJ_TYPE(synthio_biquad_type_obj, OV_QSTR_Biquad, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, biquad_make_new,
    print, biquad_print,
    locals_dict, &biquad_locals_dict);
