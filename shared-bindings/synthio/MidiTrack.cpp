// synthio.MidiTrack(buffer, tempo, *, sample_rate=11025, waveform=None, envelope=None).
#include "py/runtime.h"
#include "shared-bindings/audiocore/__init__.h"
#include "shared-bindings/synthio/MidiTrack.h"
#include "shared-bindings/synthio/__init__.h"

// Exposes a track of MIDI data to Python as an audio sample. The constructor checks the arguments,
// takes a readable view of the caller's buffer and hands everything to the construct function.
// From then on audio is pulled through the two buffer functions in this table, while Python can
// change the tempo, read where an error was found, or deinit the track.
static const audiosample_p_t miditrack_proto = {
    OV_QSTR_protocol_audiosample,
    synthio_miditrack_reset_buffer,
    synthio_miditrack_get_buffer,
};

static ov_obj_t miditrack_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_buffer, ARG_tempo, ARG_sample_rate, ARG_waveform, ARG_envelope };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_buffer, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_tempo, OV_ARG_INT | OV_ARG_REQUIRED, {.u_int = 0}},
        {OV_QSTR_sample_rate, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 11025}},
        {OV_QSTR_waveform, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
        {OV_QSTR_envelope, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_buffer_info_t info;
    ov_get_buffer_raise(args[ARG_buffer].u_obj, &info, OV_BUFFER_READ);
    // Both numbers must be at least 1. Checking them while they are still signed means a negative
    // value is rejected and never wraps round in the casts to uint32_t below.
    ov_int_t tempo = ov_arg_validate_int_min(args[ARG_tempo].u_int, 1, OV_QSTR_tempo);
    ov_int_t sample_rate = ov_arg_validate_int_min(args[ARG_sample_rate].u_int, 1, OV_QSTR_sample_rate);
    synthio_miditrack_obj_t *self = ov_obj_malloc(synthio_miditrack_obj_t, type);
    // The buffer object travels with the raw pointer and length taken from it, as the pointer is
    // of use only while that object's memory stays in place.
    common_hal_synthio_miditrack_construct(self, args[ARG_buffer].u_obj, (const uint8_t *)info.buf, info.len,
        (uint32_t)tempo, (uint32_t)sample_rate, args[ARG_waveform].u_obj, args[ARG_envelope].u_obj);
    return OV_OBJ_FROM_PTR(self);
}

// Used by the tempo and error_location accessors to turn self into the struct; whatever
// audiosample_check raises comes before any field is touched.
static synthio_miditrack_obj_t *check(ov_obj_t self_in) {
    return (synthio_miditrack_obj_t *)audiosample_check(self_in);
}

// Converts self directly and does not go through check, unlike the accessors below.
static ov_obj_t miditrack_deinit(ov_obj_t self_in) {
    common_hal_synthio_miditrack_deinit((synthio_miditrack_obj_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(miditrack_deinit_obj, miditrack_deinit);

static ov_obj_t miditrack_get_tempo(ov_obj_t self_in) {
    return ov_obj_new_int_from_uint(check(self_in)->tempo);
}
static OV_DEFINE_CONST_FUN_OBJ_1(miditrack_get_tempo_obj, miditrack_get_tempo);
static ov_obj_t miditrack_set_tempo(ov_obj_t self_in, ov_obj_t value) {
    synthio_miditrack_obj_t *self = check(self_in);
    // Applies the constructor's lower limit, so 0 is refused here too and the current tempo stays
    // as it was.
    ov_int_t tempo = ov_arg_validate_int_min(ov_obj_get_int(value), 1, OV_QSTR_tempo);
    // The change goes through the shared function, not a plain field write, although the getter
    // reads the field directly.
    common_hal_synthio_miditrack_set_tempo(self, (uint32_t)tempo);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(miditrack_set_tempo_obj, miditrack_set_tempo);
static OV_PROPERTY_GETSET(miditrack_tempo_obj, (ov_rom_obj_t)&miditrack_get_tempo_obj,
    (ov_rom_obj_t)&miditrack_set_tempo_obj);

static ov_obj_t miditrack_get_error_location(ov_obj_t self_in) {
    synthio_miditrack_obj_t *self = check(self_in);
    // A negative number stands for no error and becomes None. Zero is a real location: -1 gives
    // None, but 0 gives the integer 0, so Python callers should compare with None and not test for
    // truth.
    if (self->error_location < 0) {
        return ov_const_none;
    }
    return ov_obj_new_int(self->error_location);
}
static OV_DEFINE_CONST_FUN_OBJ_1(miditrack_get_error_location_obj, miditrack_get_error_location);
static OV_PROPERTY_GETTER(miditrack_error_location_obj, (ov_rom_obj_t)&miditrack_get_error_location_obj);

static const ov_rom_map_elem_t miditrack_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&miditrack_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR_tempo), OV_ROM_PTR(&miditrack_tempo_obj)},
    {OV_ROM_QSTR(OV_QSTR_error_location), OV_ROM_PTR(&miditrack_error_location_obj)},
    AUDIOSAMPLE_FIELDS,
};
static OV_DEFINE_CONST_DICT(miditrack_locals_dict, miditrack_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(synthio_miditrack_type, OV_QSTR_MidiTrack, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, miditrack_make_new,
    protocol, &miditrack_proto,
    locals_dict, &miditrack_locals_dict);
