// synthio.LFO(waveform=None, *, rate=1, scale=1, offset=0, phase_offset=0, once=0, interpolate=1).
#include "py/runtime.h"
#include "shared-bindings/synthio/LFO.h"
#include "shared-bindings/synthio/__init__.h"

// Lets Python create an LFO block, adjust its inputs and read its latest output and phase. The
// constructor turns each argument into a slot, a flag or a parsed waveform on one object, then
// evaluates that object once. The property setters write the same slots and flags, while the value
// and phase getters just read stored numbers, so a new setting reaches value only through a later
// evaluation. The tick function for that sits in this table, which the type object publishes as
// its protocol.
static const synthio_block_proto_t lfo_proto = {OV_QSTR_synthio_block, common_hal_synthio_lfo_tick};

// Names handed to lfo_print. They are the constructor's arguments in the same order; value and
// phase, which are results and not settings, are left out.
static const qstr lfo_properties[] = {
    OV_QSTR_waveform, OV_QSTR_rate, OV_QSTR_scale, OV_QSTR_offset, OV_QSTR_phase_offset, OV_QSTR_once,
    OV_QSTR_interpolate,
};

static ov_obj_t lfo_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // The order must match allowed_args, since the parser fills args[] by position in that table.
    enum { ARG_waveform, ARG_rate, ARG_scale, ARG_offset, ARG_phase_offset, ARG_once, ARG_interpolate };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_waveform, OV_ARG_OBJ, {.u_rom_obj = ov_const_none}},
        {OV_QSTR_rate, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(1)}},
        {OV_QSTR_scale, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(1)}},
        {OV_QSTR_offset, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(0)}},
        {OV_QSTR_phase_offset, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(0)}},
        {OV_QSTR_once, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(0)}},
        {OV_QSTR_interpolate, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(1)}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    synthio_lfo_obj_t *self = ov_obj_malloc(synthio_lfo_obj_t, type);
    // Parsing goes straight into the new object, which Python cannot reach yet, so an exception
    // here leaves no visible LFO half set up.
    synthio_waveform_parse(args[ARG_waveform].u_obj, &self->waveform_bufinfo, OV_QSTR_waveform);
    // Kept beside the parsed form because the waveform getter returns this original object.
    self->waveform_obj = args[ARG_waveform].u_obj;
    synthio_block_assign_slot(args[ARG_rate].u_obj, &self->rate, OV_QSTR_rate);
    synthio_block_assign_slot(args[ARG_scale].u_obj, &self->scale, OV_QSTR_scale);
    synthio_block_assign_slot(args[ARG_offset].u_obj, &self->offset, OV_QSTR_offset);
    synthio_block_assign_slot(args[ARG_phase_offset].u_obj, &self->phase_offset, OV_QSTR_phase_offset);
    // Both flags keep only the truth of the object given, so the integer defaults 0 and 1 become
    // False for once and True for interpolate.
    self->once = ov_obj_is_true(args[ARG_once].u_obj);
    self->interpolate = ov_obj_is_true(args[ARG_interpolate].u_obj);
    self->accum = 0.0f;
    // Must stay last: it is given the whole object, so the waveform, slots, flags and accum all
    // need their values first.
    synthio_lfo_evaluate_now(self);
    return OV_OBJ_FROM_PTR(self);
}

static void lfo_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    synthio_print_properties(print, self_in, lfo_properties, OV_ARRAY_SIZE(lfo_properties));
}

static synthio_lfo_obj_t *lfo_of(ov_obj_t self_in) {
    return (synthio_lfo_obj_t *)OV_OBJ_TO_PTR(self_in);
}

static ov_obj_t lfo_get_waveform(ov_obj_t self_in) {
    return lfo_of(self_in)->waveform_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_1(lfo_get_waveform_obj, lfo_get_waveform);
// With a getter alone, Python cannot swap the waveform after construction.
static OV_PROPERTY_GETTER(lfo_waveform_obj, (ov_rom_obj_t)&lfo_get_waveform_obj);

// Builds the getter, setter and property object for one block input. The name is pasted into the C
// identifiers and also used as the struct field, so it has to match a field of synthio_lfo_obj_t;
// qname is the name passed along when a value is assigned. The setter shares
// synthio_block_assign_slot with the constructor, so both accept the same values.
#define LFO_BLOCK_PROPERTY(name, qname)                                                            \
    static ov_obj_t lfo_get_##name(ov_obj_t self_in) {                                             \
        return synthio_block_slot_obj(&lfo_of(self_in)->name);                                     \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_1(lfo_get_##name##_obj, lfo_get_##name);                        \
    static ov_obj_t lfo_set_##name(ov_obj_t self_in, ov_obj_t value) {                             \
        synthio_block_assign_slot(value, &lfo_of(self_in)->name, qname);                           \
        return ov_const_none;                                                                      \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_2(lfo_set_##name##_obj, lfo_set_##name);                        \
    static OV_PROPERTY_GETSET(lfo_##name##_obj, (ov_rom_obj_t)&lfo_get_##name##_obj,              \
        (ov_rom_obj_t)&lfo_set_##name##_obj)

LFO_BLOCK_PROPERTY(rate, OV_QSTR_rate);
LFO_BLOCK_PROPERTY(scale, OV_QSTR_scale);
LFO_BLOCK_PROPERTY(offset, OV_QSTR_offset);
LFO_BLOCK_PROPERTY(phase_offset, OV_QSTR_phase_offset);

// The same pattern for a flag. Any object can be assigned and only its truth is stored: after once
// = 5 the property reads True, not 5.
#define LFO_BOOL_PROPERTY(name)                                                                    \
    static ov_obj_t lfo_get_##name(ov_obj_t self_in) {                                             \
        return ov_obj_new_bool(lfo_of(self_in)->name);                                             \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_1(lfo_get_##name##_obj, lfo_get_##name);                        \
    static ov_obj_t lfo_set_##name(ov_obj_t self_in, ov_obj_t value) {                             \
        lfo_of(self_in)->name = ov_obj_is_true(value);                                             \
        return ov_const_none;                                                                      \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_2(lfo_set_##name##_obj, lfo_set_##name);                        \
    static OV_PROPERTY_GETSET(lfo_##name##_obj, (ov_rom_obj_t)&lfo_get_##name##_obj,              \
        (ov_rom_obj_t)&lfo_set_##name##_obj)

LFO_BOOL_PROPERTY(once);
LFO_BOOL_PROPERTY(interpolate);

// Returns the stored result without evaluating anything, so reading it repeatedly does not advance
// the LFO.
static ov_obj_t lfo_get_value(ov_obj_t self_in) {
    return ov_obj_new_float(lfo_of(self_in)->base.value);
}
static OV_DEFINE_CONST_FUN_OBJ_1(lfo_get_value_obj, lfo_get_value);
static OV_PROPERTY_GETTER(lfo_value_obj, (ov_rom_obj_t)&lfo_get_value_obj);

// Gives the raw accumulator; phase_offset is not added in here.
static ov_obj_t lfo_get_phase(ov_obj_t self_in) {
    return ov_obj_new_float(lfo_of(self_in)->accum);
}
static OV_DEFINE_CONST_FUN_OBJ_1(lfo_get_phase_obj, lfo_get_phase);
static OV_PROPERTY_GETTER(lfo_phase_obj, (ov_rom_obj_t)&lfo_get_phase_obj);

// Rewinds only the accumulator. With accum at 0.75, phase reads 0.0 straight after the call, while
// value keeps its old number until the LFO is evaluated again.
static ov_obj_t lfo_retrigger(ov_obj_t self_in) {
    lfo_of(self_in)->accum = 0.0f;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(lfo_retrigger_obj, lfo_retrigger);

static const ov_rom_map_elem_t lfo_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_waveform), OV_ROM_PTR(&lfo_waveform_obj)},
    {OV_ROM_QSTR(OV_QSTR_rate), OV_ROM_PTR(&lfo_rate_obj)},
    {OV_ROM_QSTR(OV_QSTR_scale), OV_ROM_PTR(&lfo_scale_obj)},
    {OV_ROM_QSTR(OV_QSTR_offset), OV_ROM_PTR(&lfo_offset_obj)},
    {OV_ROM_QSTR(OV_QSTR_phase_offset), OV_ROM_PTR(&lfo_phase_offset_obj)},
    {OV_ROM_QSTR(OV_QSTR_once), OV_ROM_PTR(&lfo_once_obj)},
    {OV_ROM_QSTR(OV_QSTR_interpolate), OV_ROM_PTR(&lfo_interpolate_obj)},
    {OV_ROM_QSTR(OV_QSTR_value), OV_ROM_PTR(&lfo_value_obj)},
    {OV_ROM_QSTR(OV_QSTR_phase), OV_ROM_PTR(&lfo_phase_obj)},
    {OV_ROM_QSTR(OV_QSTR_retrigger), OV_ROM_PTR(&lfo_retrigger_obj)},
};
static OV_DEFINE_CONST_DICT(lfo_locals_dict, lfo_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(synthio_lfo_type, OV_QSTR_LFO, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, lfo_make_new,
    print, lfo_print,
    protocol, &lfo_proto,
    locals_dict, &lfo_locals_dict);
