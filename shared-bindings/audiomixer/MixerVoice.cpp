// audiomixer.MixerVoice: play, stop, end, level, panning, loop and playing of one voice.
#include "py/runtime.h"
#include "shared-bindings/audiomixer/Mixer.h"

// Turns Python operations on a voice into calls on the common_hal_audiomixer_mixervoice functions,
// which do the work. Every wrapper recovers the C struct with voice_of, converts arguments or
// results where that is needed, and returns None or the value read. voice_of only casts, so what
// it is given must already be a voice object. The wrappers become function and property objects,
// the locals dictionary names them, and the type at the end ties that dictionary to the
// constructor.
static audiomixer_mixervoice_obj_t *voice_of(ov_obj_t self_in) {
    return (audiomixer_mixervoice_obj_t *)OV_OBJ_TO_PTR(self_in);
}

static ov_obj_t mixervoice_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)args;
    // Minimum and maximum are both 0 and keywords are refused, so MixerVoice() is the one accepted
    // form.
    ov_arg_check_num(n_args, n_kw, 0, 0, false);
    audiomixer_mixervoice_obj_t *self = ov_obj_malloc(audiomixer_mixervoice_obj_t, type);
    common_hal_audiomixer_mixervoice_construct(self);
    return OV_OBJ_FROM_PTR(self);
}

// loop is keyword-only: play(s, loop=True) is accepted and play(s, True) raises. Leaving it out
// passes false, whatever the voice's loop property says at the time.
static ov_obj_t mixervoice_play(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_sample, ARG_loop };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_sample, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_loop, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // pos_args[0] is the voice itself, so parsing starts one further on with a count one lower.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    common_hal_audiomixer_mixervoice_play(voice_of(pos_args[0]), args[ARG_sample].u_obj, args[ARG_loop].u_bool);
    return ov_const_none;
}
// The minimum of 1 guarantees the self argument, which keeps the unsigned n_args - 1 in the
// function from wrapping.
static OV_DEFINE_CONST_FUN_OBJ_KW(mixervoice_play_obj, 1, mixervoice_play);

static ov_obj_t mixervoice_stop(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    // voice= is accepted for the mixer's sake and has no meaning here.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_voice, OV_ARG_INT, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // The parsed value is dropped, so stop(voice=3) acts as stop() does. Parsing still matters,
    // because an unknown keyword or a value that is not an integer raises before the voice is
    // touched.
    common_hal_audiomixer_mixervoice_stop(voice_of(pos_args[0]));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(mixervoice_stop_obj, 1, mixervoice_stop);

static ov_obj_t mixervoice_end(ov_obj_t self_in) {
    common_hal_audiomixer_mixervoice_end(voice_of(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(mixervoice_end_obj, mixervoice_end);

static ov_obj_t mixervoice_get_level(ov_obj_t self_in) {
    // The getter hands on the object it receives without converting it, unlike loop and playing,
    // which wrap a C bool.
    return common_hal_audiomixer_mixervoice_get_level(voice_of(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(mixervoice_get_level_obj, mixervoice_get_level);
static ov_obj_t mixervoice_set_level(ov_obj_t self_in, ov_obj_t value) {
    // The value goes on as a Python object; its type and range are not checked at this level.
    common_hal_audiomixer_mixervoice_set_level(voice_of(self_in), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(mixervoice_set_level_obj, mixervoice_set_level);
static OV_PROPERTY_GETSET(mixervoice_level_obj, (ov_rom_obj_t)&mixervoice_get_level_obj,
    (ov_rom_obj_t)&mixervoice_set_level_obj);

static ov_obj_t mixervoice_get_panning(ov_obj_t self_in) {
    return common_hal_audiomixer_mixervoice_get_panning(voice_of(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(mixervoice_get_panning_obj, mixervoice_get_panning);
static ov_obj_t mixervoice_set_panning(ov_obj_t self_in, ov_obj_t value) {
    common_hal_audiomixer_mixervoice_set_panning(voice_of(self_in), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(mixervoice_set_panning_obj, mixervoice_set_panning);
static OV_PROPERTY_GETSET(mixervoice_panning_obj, (ov_rom_obj_t)&mixervoice_get_panning_obj,
    (ov_rom_obj_t)&mixervoice_set_panning_obj);

static ov_obj_t mixervoice_get_loop(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_audiomixer_mixervoice_get_loop(voice_of(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(mixervoice_get_loop_obj, mixervoice_get_loop);
static ov_obj_t mixervoice_set_loop(ov_obj_t self_in, ov_obj_t value) {
    // Any object is accepted and judged by its truth value, so 0, None or an empty list turns
    // looping off.
    common_hal_audiomixer_mixervoice_set_loop(voice_of(self_in), ov_obj_is_true(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(mixervoice_set_loop_obj, mixervoice_set_loop);
static OV_PROPERTY_GETSET(mixervoice_loop_obj, (ov_rom_obj_t)&mixervoice_get_loop_obj,
    (ov_rom_obj_t)&mixervoice_set_loop_obj);

static ov_obj_t mixervoice_get_playing(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_audiomixer_mixervoice_get_playing(voice_of(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(mixervoice_get_playing_obj, mixervoice_get_playing);
// There is a getter and no setter, so Python code can read playing but not assign it.
static OV_PROPERTY_GETTER(mixervoice_playing_obj, (ov_rom_obj_t)&mixervoice_get_playing_obj);

static const ov_rom_map_elem_t mixervoice_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_play), OV_ROM_PTR(&mixervoice_play_obj)},
    {OV_ROM_QSTR(OV_QSTR_stop), OV_ROM_PTR(&mixervoice_stop_obj)},
    {OV_ROM_QSTR(OV_QSTR_end), OV_ROM_PTR(&mixervoice_end_obj)},
    {OV_ROM_QSTR(OV_QSTR_level), OV_ROM_PTR(&mixervoice_level_obj)},
    {OV_ROM_QSTR(OV_QSTR_panning), OV_ROM_PTR(&mixervoice_panning_obj)},
    {OV_ROM_QSTR(OV_QSTR_loop), OV_ROM_PTR(&mixervoice_loop_obj)},
    {OV_ROM_QSTR(OV_QSTR_playing), OV_ROM_PTR(&mixervoice_playing_obj)},
};
static OV_DEFINE_CONST_DICT(mixervoice_locals_dict, mixervoice_locals_dict_table);

// The special accessors flag announces that the dictionary holds properties. Level, panning, loop
// and playing depend on it for their getters and setters to run on attribute access.
OV_DEFINE_CONST_OBJ_TYPE(audiomixer_mixervoice_type, OV_QSTR_MixerVoice, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, mixervoice_make_new,
    locals_dict, &mixervoice_locals_dict);
