// audiomixer.Mixer(*, voice_count=2, buffer_size=1024, channel_count=2, bits_per_sample=16,
// samples_signed=True, sample_rate=8000): plays several samples at once as one sample.
#include "py/runtime.h"
#include "shared-bindings/audiocore/__init__.h"
#include "shared-bindings/audiomixer/Mixer.h"

// Makes the mixer usable from Python and defines the audiomixer module. The constructor creates
// the mixer together with a fixed set of voice objects, links each voice to the mixer and exposes
// them as a tuple. Play and stop_voice pick a voice by index and forward to that voice's own
// functions, so the mixer methods are a shorthand for calls on the voices. Audio is pulled from
// the mixer through this protocol table.
static const audiosample_p_t mixer_proto = {
    OV_QSTR_protocol_audiosample,
    audiomixer_mixer_reset_buffer,
    audiomixer_mixer_get_buffer,
};

static ov_obj_t mixer_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // The order must match allowed_args, because these values index the parsed results. The mixer
    // lists its format arguments itself, with defaults that differ from the effects' shared ones:
    // a buffer size of 1024 and two channels.
    enum { ARG_voice_count, ARG_buffer_size, ARG_channel_count, ARG_bits_per_sample, ARG_samples_signed, ARG_sample_rate };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_voice_count, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 2}},
        {OV_QSTR_buffer_size, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 1024}},
        {OV_QSTR_channel_count, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 2}},
        {OV_QSTR_bits_per_sample, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 16}},
        {OV_QSTR_samples_signed, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = true}},
        {OV_QSTR_sample_rate, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 8000}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);

    // The limit of 255 lets the count fit the uint8_t it is cast to below, and the minimum of 1
    // means that voice 0, the default for play and stop_voice, exists.
    ov_int_t voice_count = ov_arg_validate_int_range(args[ARG_voice_count].u_int, 1, 255, OV_QSTR_voice_count);
    ov_int_t channel_count = ov_arg_validate_int_range(args[ARG_channel_count].u_int, 1, 2, OV_QSTR_channel_count);
    ov_int_t sample_rate = ov_arg_validate_int_min(args[ARG_sample_rate].u_int, 1, OV_QSTR_sample_rate);
    ov_int_t bits_per_sample = args[ARG_bits_per_sample].u_int;
    if (bits_per_sample != 8 && bits_per_sample != 16) {
        ov_raise_ValueError(OV_ERROR_TEXT("bits_per_sample must be 8 or 16"));
    }
    // Zero is accepted here, whereas the format parser of the effects requires at least 1.
    ov_int_t buffer_size = ov_arg_validate_int_min(args[ARG_buffer_size].u_int, 0, OV_QSTR_buffer_size);

    // The voice pointers live in an array at the end of the mixer record, within the same
    // allocation, so the number of voices is fixed here: voice_count=2 reserves room for two
    // pointers.
    audiomixer_mixer_obj_t *self = ov_obj_malloc_var(audiomixer_mixer_obj_t, voice, audiomixer_mixervoice_obj_t *,
        (size_t)voice_count, type);
    // No voice object exists yet while this runs; the voice array is filled by the loop that
    // follows.
    common_hal_audiomixer_mixer_construct(self, (uint8_t)voice_count, (uint32_t)buffer_size, (uint8_t)bits_per_sample,
        args[ARG_samples_signed].u_bool, (uint8_t)channel_count, (uint32_t)sample_rate);
    // Each voice is constructed before it is given its parent, and the mixer itself is already
    // constructed by then.
    for (ov_int_t v = 0; v < voice_count; v++) {
        audiomixer_mixervoice_obj_t *voice = ov_obj_malloc(audiomixer_mixervoice_obj_t, &audiomixer_mixervoice_type);
        common_hal_audiomixer_mixervoice_construct(voice);
        common_hal_audiomixer_mixervoice_set_parent(voice, self);
        // Storing the pointer right away keeps the voice reachable through the mixer if the next
        // allocation starts a garbage collection.
        self->voice[v] = voice;
    }
    // The cast treats the array of voice pointers as an array of object handles, which relies on
    // the two having the same representation. A tuple lets Python code index and iterate over the
    // voices but not replace them.
    self->voice_tuple = ov_obj_new_tuple((size_t)voice_count, (const ov_obj_t *)self->voice);
    return OV_OBJ_FROM_PTR(self);
}

static audiomixer_mixer_obj_t *check(ov_obj_t self_in) {
    return (audiomixer_mixer_obj_t *)audiosample_check(self_in);
}

// Goes straight to the pointer without check, so deinit can be called again on a mixer that is
// already deinitialised.
static ov_obj_t mixer_deinit(ov_obj_t self_in) {
    common_hal_audiomixer_mixer_deinit((audiomixer_mixer_obj_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(mixer_deinit_obj, mixer_deinit);

static ov_obj_t mixer_get_playing(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_audiomixer_mixer_get_playing(check(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(mixer_get_playing_obj, mixer_get_playing);
static OV_PROPERTY_GETTER(mixer_playing_obj, (ov_rom_obj_t)&mixer_get_playing_obj);

// Returns the tuple built in the constructor, so reading the property creates no new objects.
static ov_obj_t mixer_get_voice(ov_obj_t self_in) {
    return check(self_in)->voice_tuple;
}
static OV_DEFINE_CONST_FUN_OBJ_1(mixer_get_voice_obj, mixer_get_voice);
static OV_PROPERTY_GETTER(mixer_voice_obj, (ov_rom_obj_t)&mixer_get_voice_obj);

// Valid indices run from 0 to voice_count - 1. Negative numbers do not count from the end as they
// do in a Python list: with two voices, both -1 and 2 raise the error. The test must come before
// the array access, which has no bounds check of its own.
static audiomixer_mixervoice_obj_t *voice_arg(audiomixer_mixer_obj_t *self, ov_int_t v) {
    if (v < 0 || v >= self->voice_count) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_voice);
    }
    return self->voice[v];
}

static ov_obj_t mixer_play(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_sample, ARG_voice, ARG_loop };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_sample, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_voice, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_loop, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
    };
    audiomixer_mixer_obj_t *self = check(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // The index is resolved before anything is played, so a bad voice number leaves all voices as
    // they were.
    audiomixer_mixervoice_obj_t *voice = voice_arg(self, args[ARG_voice].u_int);
    common_hal_audiomixer_mixervoice_play(voice, args[ARG_sample].u_obj, args[ARG_loop].u_bool);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(mixer_play_obj, 1, mixer_play);

static ov_obj_t mixer_stop_voice(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_voice };
    // Here voice may be given by position or by keyword, while play takes it by keyword only. So
    // stop_voice(), stop_voice(1) and stop_voice(voice=1) are all accepted, the first meaning
    // voice 0.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_voice, OV_ARG_INT, {.u_int = 0}},
    };
    audiomixer_mixer_obj_t *self = check(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    common_hal_audiomixer_mixervoice_stop(voice_arg(self, args[ARG_voice].u_int));
    return ov_const_none;
}
// The 1 is the minimum number of positional arguments, which guarantees that pos_args[0], the
// mixer, is present.
static OV_DEFINE_CONST_FUN_OBJ_KW(mixer_stop_voice_obj, 1, mixer_stop_voice);

static const ov_rom_map_elem_t mixer_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&mixer_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR_play), OV_ROM_PTR(&mixer_play_obj)},
    {OV_ROM_QSTR(OV_QSTR_stop_voice), OV_ROM_PTR(&mixer_stop_voice_obj)},
    {OV_ROM_QSTR(OV_QSTR_playing), OV_ROM_PTR(&mixer_playing_obj)},
    {OV_ROM_QSTR(OV_QSTR_voice), OV_ROM_PTR(&mixer_voice_obj)},
    AUDIOSAMPLE_FIELDS,
};
static OV_DEFINE_CONST_DICT(mixer_locals_dict, mixer_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audiomixer_mixer_type, OV_QSTR_Mixer, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, mixer_make_new,
    protocol, &mixer_proto,
    locals_dict, &mixer_locals_dict);

// MixerVoice is listed beside Mixer so that Python code can name the type of the objects found in
// the voice tuple.
static const ov_rom_map_elem_t audiomixer_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_audiomixer)},
    {OV_ROM_QSTR(OV_QSTR_Mixer), OV_ROM_PTR(&audiomixer_mixer_type)},
    {OV_ROM_QSTR(OV_QSTR_MixerVoice), OV_ROM_PTR(&audiomixer_mixervoice_type)},
};
static OV_DEFINE_CONST_DICT(audiomixer_module_globals, audiomixer_module_globals_table);

const ov_obj_module_t ov_module_audiomixer = {{&ov_type_module}, (ov_obj_dict_t *)&audiomixer_module_globals};
