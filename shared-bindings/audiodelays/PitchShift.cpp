// audiodelays.PitchShift(*, semitones=0, mix=1, window=1024, overlap=128, <format>): the input
// played higher or lower through a window read at another speed.
#include "shared-bindings/audiodelays/effect.h"
#include "shared-module/audiodelays/PitchShift.h"

// Makes the pitch shifter usable from Python. The constructor checks the arguments and passes them
// to the shared-module construct function, and the semitones and mix properties then work on the
// record it filled. Play, stop, playing and deinit come from AUDIOEFFECT_FIELDS, while audio is
// pulled through this protocol table, whose buffer getter is the one the effects share. Both
// properties go through audioeffect_check, so using them on a deinitialised object raises an
// error.
static const audiosample_p_t pitch_shift_proto = {
    OV_QSTR_protocol_audiosample,
    audiodelays_pitch_shift_reset_buffer,
    audioeffect_get_buffer,
};

static ov_obj_t pitch_shift_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // These enumerators index allowed_args, so the two lists must keep the same order. ARG_format
    // has to stay last because it marks the first of the five entries that AUDIOEFFECT_FORMAT_ARGS
    // adds.
    enum { ARG_semitones, ARG_mix, ARG_window, ARG_overlap, ARG_format };
    static const ov_arg_t allowed_args[] = {
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_semitones),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_mix),
        {OV_QSTR_window, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 1024}},
        {OV_QSTR_overlap, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 128}},
        AUDIOEFFECT_FORMAT_ARGS,
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // The format is parsed before the window because the window's lower limit depends on the
    // channel count: 2 for mono, 4 for stereo.
    audioeffect_format_t f = audioeffect_parse_format(&args[ARG_format]);
    // The window needs a sample per channel; the overlap may be empty.
    ov_int_t window = ov_arg_validate_int_min(args[ARG_window].u_int, 2 * f.channel_count, OV_QSTR_window);
    ov_int_t overlap = ov_arg_validate_int_min(args[ARG_overlap].u_int, 0, OV_QSTR_overlap);
    // Allocation waits until the integer checks have passed, so a bad window or overlap raises
    // before any object exists.
    audiodelays_pitch_shift_obj_t *self = ov_obj_malloc(audiodelays_pitch_shift_obj_t, type);
    common_hal_audiodelays_pitch_shift_construct(self, args[ARG_semitones].u_obj, args[ARG_mix].u_obj, (uint32_t)window,
        (uint32_t)overlap, f.buffer_size, f.bits_per_sample, f.samples_signed, f.channel_count, f.sample_rate);
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t pitch_shift_get_semitones(ov_obj_t self_in) {
    return ((audiodelays_pitch_shift_obj_t *)audioeffect_check(self_in))->semitones.obj;
}
static OV_DEFINE_CONST_FUN_OBJ_1(pitch_shift_get_semitones_obj, pitch_shift_get_semitones);
// Semitones has a setter of its own in the shared module, whereas mix is assigned straight to its
// block slot.
static ov_obj_t pitch_shift_set_semitones(ov_obj_t self_in, ov_obj_t value) {
    common_hal_audiodelays_pitch_shift_set_semitones((audiodelays_pitch_shift_obj_t *)audioeffect_check(self_in), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(pitch_shift_set_semitones_obj, pitch_shift_set_semitones);
static OV_PROPERTY_GETSET(pitch_shift_semitones_obj, (ov_rom_obj_t)&pitch_shift_get_semitones_obj,
    (ov_rom_obj_t)&pitch_shift_set_semitones_obj);

AUDIOEFFECT_BLOCK_PROPERTY(pitch_shift_mix_obj, audiodelays_pitch_shift_obj_t, mix, OV_QSTR_mix);

static const ov_rom_map_elem_t pitch_shift_locals_dict_table[] = {
    AUDIOEFFECT_FIELDS,
    {OV_ROM_QSTR(OV_QSTR_semitones), OV_ROM_PTR(&pitch_shift_semitones_obj)},
    {OV_ROM_QSTR(OV_QSTR_mix), OV_ROM_PTR(&pitch_shift_mix_obj)},
};
static OV_DEFINE_CONST_DICT(pitch_shift_locals_dict, pitch_shift_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audiodelays_pitch_shift_type, OV_QSTR_PitchShift, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, pitch_shift_make_new,
    protocol, &pitch_shift_proto,
    locals_dict, &pitch_shift_locals_dict);
