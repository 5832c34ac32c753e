// synthio.Note(frequency, *, panning=0, amplitude=1, bend=0, waveform=None, ...): every argument
// goes through its property's setter, in the constructor's order.
#include "py/runtime.h"
#include "shared-bindings/synthio/Biquad.h"
#include "shared-bindings/synthio/Note.h"
#include "shared-bindings/synthio/__init__.h"

// Gives Python a note object whose settings can be changed at any time through properties. This
// one list of names drives both construction and printing: the constructor stores its parsed
// arguments one by one under these names, so the property setters hold the only copy of the checks
// and conversions. Float settings and the envelope go through shared setter functions, block
// inputs go into slots, and waveforms are kept both as the Python object and in parsed form. The
// order here must match the constructor's argument table.
static const qstr note_properties[] = {
    OV_QSTR_frequency, OV_QSTR_panning, OV_QSTR_amplitude, OV_QSTR_bend, OV_QSTR_waveform,
    OV_QSTR_waveform_loop_start, OV_QSTR_waveform_loop_end, OV_QSTR_envelope, OV_QSTR_filter,
    OV_QSTR_ring_frequency, OV_QSTR_ring_bend, OV_QSTR_ring_waveform, OV_QSTR_ring_waveform_loop_start,
    OV_QSTR_ring_waveform_loop_end,
};

// Parses the arguments, then assigns them as Python attributes. An exception from any setter ends
// construction before the object is returned, so callers never receive a partly filled note.
static ov_obj_t note_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_frequency, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_panning, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(0)}},
        {OV_QSTR_amplitude, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(1)}},
        {OV_QSTR_bend, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(0)}},
        {OV_QSTR_waveform, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
        {OV_QSTR_waveform_loop_start, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(0)}},
        {OV_QSTR_waveform_loop_end, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(SYNTHIO_WAVEFORM_MAX_LENGTH)}},
        {OV_QSTR_envelope, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
        {OV_QSTR_filter, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
        {OV_QSTR_ring_frequency, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(0)}},
        {OV_QSTR_ring_bend, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(0)}},
        {OV_QSTR_ring_waveform, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
        {OV_QSTR_ring_waveform_loop_start, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_INT(0)}},
        {OV_QSTR_ring_waveform_loop_end, OV_ARG_OBJ | OV_ARG_KW_ONLY,
            {.u_rom_obj = OV_ROM_INT(SYNTHIO_WAVEFORM_MAX_LENGTH)}},
    };
    // Compares only the number of entries. Swapping two names in one table would still compile and
    // would store arguments under the wrong properties, so edit both tables together.
    static_assert(OV_ARRAY_SIZE(allowed_args) == OV_ARRAY_SIZE(note_properties), "one setter per argument");
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    synthio_note_obj_t *self = ov_obj_malloc(synthio_note_obj_t, type);
    // Every slot holds a valid word before the first setter runs.
    self->waveform_obj = self->envelope_obj = self->ring_waveform_obj = self->filter_obj = ov_const_none;
    // The attribute store works on object references, so the pointer is wrapped once here and the
    // same reference is returned at the end.
    ov_obj_t self_obj = OV_OBJ_FROM_PTR(self);
    // Entry i of args goes to name i. For Note(440, bend=0.5), i = 0 stores 440 as frequency and i
    // = 3 stores 0.5 as bend; the other rounds store the defaults, which therefore pass the same
    // checks as values from a caller.
    for (size_t i = 0; i < OV_ARRAY_SIZE(allowed_args); i++) {
        ov_store_attr(self_obj, note_properties[i], args[i].u_obj);
    }
    return self_obj;
}

// Prints every constructor setting, since it walks the same list that the constructor uses.
static void note_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    synthio_print_properties(print, self_in, note_properties, OV_ARRAY_SIZE(note_properties));
}

static synthio_note_obj_t *note_of(ov_obj_t self_in) {
    return (synthio_note_obj_t *)OV_OBJ_TO_PTR(self_in);
}

// A read/write float property.
#define NOTE_FLOAT_PROPERTY(name)                                                                  \
    static ov_obj_t note_get_##name(ov_obj_t self_in) {                                            \
        return ov_obj_new_float(note_of(self_in)->name);                                           \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_1(note_get_##name##_obj, note_get_##name);                      \
    static ov_obj_t note_set_##name(ov_obj_t self_in, ov_obj_t value) {                            \
        common_hal_synthio_note_set_##name(note_of(self_in), ov_obj_get_float(value));             \
        return ov_const_none;                                                                      \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_2(note_set_##name##_obj, note_set_##name);                      \
    static OV_PROPERTY_GETSET(note_##name##_obj, (ov_rom_obj_t)&note_get_##name##_obj,            \
        (ov_rom_obj_t)&note_set_##name##_obj)

// These two take plain numbers, not blocks. The getter reads the field, but the setter calls a
// function named after the property, so adding another one needs both a struct field and a
// matching common_hal_synthio_note_set_ function. The integer default of ring_frequency is
// converted to float on the way in.
NOTE_FLOAT_PROPERTY(frequency);
NOTE_FLOAT_PROPERTY(ring_frequency);

// A block-input property; `qname` names it in the type error.
#define NOTE_BLOCK_PROPERTY(name, qname)                                                           \
    static ov_obj_t note_get_##name(ov_obj_t self_in) {                                            \
        return synthio_block_slot_obj(&note_of(self_in)->name);                                    \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_1(note_get_##name##_obj, note_get_##name);                      \
    static ov_obj_t note_set_##name(ov_obj_t self_in, ov_obj_t value) {                            \
        synthio_block_assign_slot(value, &note_of(self_in)->name, qname);                          \
        return ov_const_none;                                                                      \
    }                                                                                              \
    static OV_DEFINE_CONST_FUN_OBJ_2(note_set_##name##_obj, note_set_##name);                      \
    static OV_PROPERTY_GETSET(note_##name##_obj, (ov_rom_obj_t)&note_get_##name##_obj,            \
        (ov_rom_obj_t)&note_set_##name##_obj)

// The first argument names both the struct field and the property, and the second must be the
// matching qstr, as the compiler cannot tell when the two disagree.
NOTE_BLOCK_PROPERTY(panning, OV_QSTR_panning);
NOTE_BLOCK_PROPERTY(amplitude, OV_QSTR_amplitude);
NOTE_BLOCK_PROPERTY(bend, OV_QSTR_bend);
NOTE_BLOCK_PROPERTY(ring_bend, OV_QSTR_ring_bend);
// Loop points are block slots as well, not fixed integers, so they are assigned in the same way as
// panning or bend. By default the start is 0 and the end is SYNTHIO_WAVEFORM_MAX_LENGTH.
NOTE_BLOCK_PROPERTY(waveform_loop_start, OV_QSTR_waveform_loop_start);
NOTE_BLOCK_PROPERTY(waveform_loop_end, OV_QSTR_waveform_loop_end);
NOTE_BLOCK_PROPERTY(ring_waveform_loop_start, OV_QSTR_ring_waveform_loop_start);
NOTE_BLOCK_PROPERTY(ring_waveform_loop_end, OV_QSTR_ring_waveform_loop_end);

// Returns the object that was assigned, not the parsed form, so None comes back as None.
static ov_obj_t note_get_waveform(ov_obj_t self_in) {
    return note_of(self_in)->waveform_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_1(note_get_waveform_obj, note_get_waveform);
static ov_obj_t note_set_waveform(ov_obj_t self_in, ov_obj_t value) {
    synthio_note_obj_t *self = note_of(self_in);
    // Parsing fills a local first. If the new value is rejected with an exception, the note keeps
    // its previous waveform, and waveform_buf and waveform_obj still describe the same object.
    synthio_waveform_t parsed;
    synthio_waveform_parse(value, &parsed, OV_QSTR_waveform);
    // The parsed form and its source object are replaced together with no call in between that
    // could raise. Changing only one would make the getter report a waveform other than the one
    // held in parsed form.
    self->waveform_buf = parsed;
    self->waveform_obj = value;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(note_set_waveform_obj, note_set_waveform);
static OV_PROPERTY_GETSET(note_waveform_obj, (ov_rom_obj_t)&note_get_waveform_obj, (ov_rom_obj_t)&note_set_waveform_obj);

static ov_obj_t note_get_ring_waveform(ov_obj_t self_in) {
    return note_of(self_in)->ring_waveform_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_1(note_get_ring_waveform_obj, note_get_ring_waveform);
// Follows the same parse-then-store order as note_set_waveform, but on the ring fields and with
// its own name for errors, so the two waveforms can be replaced independently.
static ov_obj_t note_set_ring_waveform(ov_obj_t self_in, ov_obj_t value) {
    synthio_note_obj_t *self = note_of(self_in);
    synthio_waveform_t parsed;
    synthio_waveform_parse(value, &parsed, OV_QSTR_ring_waveform);
    self->ring_waveform_buf = parsed;
    self->ring_waveform_obj = value;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(note_set_ring_waveform_obj, note_set_ring_waveform);
static OV_PROPERTY_GETSET(note_ring_waveform_obj, (ov_rom_obj_t)&note_get_ring_waveform_obj,
    (ov_rom_obj_t)&note_set_ring_waveform_obj);

static ov_obj_t note_get_envelope(ov_obj_t self_in) {
    return note_of(self_in)->envelope_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_1(note_get_envelope_obj, note_get_envelope);
// Leaves the handling of the value to the shared function, which receives None as well, because
// the constructor sends its default through here.
static ov_obj_t note_set_envelope(ov_obj_t self_in, ov_obj_t value) {
    common_hal_synthio_note_set_envelope(note_of(self_in), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(note_set_envelope_obj, note_set_envelope);
static OV_PROPERTY_GETSET(note_envelope_obj, (ov_rom_obj_t)&note_get_envelope_obj, (ov_rom_obj_t)&note_set_envelope_obj);

static ov_obj_t note_get_filter(ov_obj_t self_in) {
    return note_of(self_in)->filter_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_1(note_get_filter_obj, note_get_filter);
static ov_obj_t note_set_filter(ov_obj_t self_in, ov_obj_t value) {
    // Only None or a Biquad object gets past this test. It comes before the store, so a rejected
    // value leaves the earlier filter in place.
    if (value != ov_const_none && !ov_obj_is_type(value, &synthio_biquad_type_obj)) {
        // The casts make sure that a qstr is what is passed: arguments in a variable list are not
        // converted to the type that the %q format reads.
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q, not %q"), OV_QSTR_filter, (qstr)OV_QSTR_Biquad,
            (qstr)ov_obj_get_type_qstr(value));
    }
    // Stores just the reference, so the note and the caller share one Biquad object, and the same
    // one can be assigned to several notes.
    note_of(self_in)->filter_obj = value;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(note_set_filter_obj, note_set_filter);
static OV_PROPERTY_GETSET(note_filter_obj, (ov_rom_obj_t)&note_get_filter_obj, (ov_rom_obj_t)&note_set_filter_obj);

// The constructor reaches the setters by attribute name, so each name in note_properties needs an
// entry here whose property has a setter.
static const ov_rom_map_elem_t note_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_frequency), OV_ROM_PTR(&note_frequency_obj)},
    {OV_ROM_QSTR(OV_QSTR_panning), OV_ROM_PTR(&note_panning_obj)},
    {OV_ROM_QSTR(OV_QSTR_amplitude), OV_ROM_PTR(&note_amplitude_obj)},
    {OV_ROM_QSTR(OV_QSTR_bend), OV_ROM_PTR(&note_bend_obj)},
    {OV_ROM_QSTR(OV_QSTR_waveform), OV_ROM_PTR(&note_waveform_obj)},
    {OV_ROM_QSTR(OV_QSTR_waveform_loop_start), OV_ROM_PTR(&note_waveform_loop_start_obj)},
    {OV_ROM_QSTR(OV_QSTR_waveform_loop_end), OV_ROM_PTR(&note_waveform_loop_end_obj)},
    {OV_ROM_QSTR(OV_QSTR_envelope), OV_ROM_PTR(&note_envelope_obj)},
    {OV_ROM_QSTR(OV_QSTR_filter), OV_ROM_PTR(&note_filter_obj)},
    {OV_ROM_QSTR(OV_QSTR_ring_frequency), OV_ROM_PTR(&note_ring_frequency_obj)},
    {OV_ROM_QSTR(OV_QSTR_ring_bend), OV_ROM_PTR(&note_ring_bend_obj)},
    {OV_ROM_QSTR(OV_QSTR_ring_waveform), OV_ROM_PTR(&note_ring_waveform_obj)},
    {OV_ROM_QSTR(OV_QSTR_ring_waveform_loop_start), OV_ROM_PTR(&note_ring_waveform_loop_start_obj)},
    {OV_ROM_QSTR(OV_QSTR_ring_waveform_loop_end), OV_ROM_PTR(&note_ring_waveform_loop_end_obj)},
};
static OV_DEFINE_CONST_DICT(note_locals_dict, note_locals_dict_table);

// No protocol is given here, unlike the LFO and Math types, so a note is neither a block nor an
// audio sample by itself; a synthesizer plays it.
OV_DEFINE_CONST_OBJ_TYPE(synthio_note_type, OV_QSTR_Note, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, note_make_new,
    print, note_print,
    locals_dict, &note_locals_dict);
