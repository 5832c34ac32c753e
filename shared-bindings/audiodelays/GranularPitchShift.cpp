// audiodelays.GranularPitchShift(*, semitones=0, mix=1, grain_size=1024, density=2, spread=0,
// <format>): the input re-pitched by overlapping windowed grains.
#include "shared-bindings/audiodelays/effect.h"
#include "shared-module/audiodelays/GranularPitchShift.h"

// Binds the granular pitch shifter to Python. The constructor parses its keywords and the shared
// format block, bounds grain_size and density, turns spread into a plain float and calls
// common_hal_audiodelays_granular_pitch_shift_construct. Semitones and mix stay Python objects, so
// their accessors differ from those of spread. Playback uses the effect's own reset function and
// the common audioeffect_get_buffer.
static const audiosample_p_t granular_proto = {
    OV_QSTR_protocol_audiosample,
    audiodelays_granular_pitch_shift_reset_buffer,
    audioeffect_get_buffer,
};

static ov_obj_t granular_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // The order mirrors allowed_args. ARG_format comes last because it is the start of the run of
    // entries that the format macro adds.
    enum { ARG_semitones, ARG_mix, ARG_grain_size, ARG_density, ARG_spread, ARG_format };
    static const ov_arg_t allowed_args[] = {
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_semitones),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_mix),
        {OV_QSTR_grain_size, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 1024}},
        {OV_QSTR_density, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 2}},
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_spread),
        AUDIOEFFECT_FORMAT_ARGS,
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    audioeffect_format_t f = audioeffect_parse_format(&args[ARG_format]);
    // Only a lower bound applies to the grain length at this point: 2 passes, 1 raises. Density is
    // limited on both sides, from 1 to 8.
    ov_int_t grain_size = ov_arg_validate_int_min(args[ARG_grain_size].u_int, 2, OV_QSTR_grain_size);
    ov_int_t density = ov_arg_validate_int_range(args[ARG_density].u_int, 1, 8, OV_QSTR_density);
    // An omitted spread arrives as a null object and becomes 0.0. Anything else must convert to a
    // float, and a failure raises before the effect is allocated.
    ov_float_t spread = args[ARG_spread].u_obj ? ov_obj_get_float(args[ARG_spread].u_obj) : 0.0f;
    audiodelays_granular_pitch_shift_obj_t *self = ov_obj_malloc(audiodelays_granular_pitch_shift_obj_t, type);
    common_hal_audiodelays_granular_pitch_shift_construct(self, args[ARG_semitones].u_obj, args[ARG_mix].u_obj,
        (uint32_t)grain_size, (uint32_t)density, spread, f.buffer_size, f.bits_per_sample, f.samples_signed,
        f.channel_count, f.sample_rate);
    return OV_OBJ_FROM_PTR(self);
}

// Accessors below go through this check first, so using a deinitialised effect raises before its
// fields are read.
static audiodelays_granular_pitch_shift_obj_t *granular_check(ov_obj_t self_in) {
    return (audiodelays_granular_pitch_shift_obj_t *)audioeffect_check(self_in);
}

static ov_obj_t granular_get_semitones(ov_obj_t self_in) {
    return granular_check(self_in)->semitones.obj;
}
static OV_DEFINE_CONST_FUN_OBJ_1(granular_get_semitones_obj, granular_get_semitones);
// Forwards the object unconverted to the dedicated set function; conversion to a number is not
// done in this layer.
static ov_obj_t granular_set_semitones(ov_obj_t self_in, ov_obj_t value) {
    common_hal_audiodelays_granular_pitch_shift_set_semitones(granular_check(self_in), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(granular_set_semitones_obj, granular_set_semitones);
static OV_PROPERTY_GETSET(granular_semitones_obj, (ov_rom_obj_t)&granular_get_semitones_obj,
    (ov_rom_obj_t)&granular_set_semitones_obj);

// Spread is held as a number, so each read creates a new float object, whereas semitones returns
// the object it holds.
static ov_obj_t granular_get_spread(ov_obj_t self_in) {
    return ov_obj_new_float(granular_check(self_in)->spread);
}
static OV_DEFINE_CONST_FUN_OBJ_1(granular_get_spread_obj, granular_get_spread);
// Converts once at assignment, so the effect keeps that number until the next assignment and does
// not follow later changes in the source object.
static ov_obj_t granular_set_spread(ov_obj_t self_in, ov_obj_t value) {
    common_hal_audiodelays_granular_pitch_shift_set_spread(granular_check(self_in), ov_obj_get_float(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(granular_set_spread_obj, granular_set_spread);
static OV_PROPERTY_GETSET(granular_spread_obj, (ov_rom_obj_t)&granular_get_spread_obj,
    (ov_rom_obj_t)&granular_set_spread_obj);

AUDIOEFFECT_BLOCK_PROPERTY(granular_mix_obj, audiodelays_granular_pitch_shift_obj_t, mix, OV_QSTR_mix);

// Adds semitones, mix and spread to the shared effect fields. No property is defined here for
// grain_size or density, which are constructor arguments.
static const ov_rom_map_elem_t granular_locals_dict_table[] = {
    AUDIOEFFECT_FIELDS,
    {OV_ROM_QSTR(OV_QSTR_semitones), OV_ROM_PTR(&granular_semitones_obj)},
    {OV_ROM_QSTR(OV_QSTR_mix), OV_ROM_PTR(&granular_mix_obj)},
    {OV_ROM_QSTR(OV_QSTR_spread), OV_ROM_PTR(&granular_spread_obj)},
};
static OV_DEFINE_CONST_DICT(granular_locals_dict, granular_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audiodelays_granular_pitch_shift_type, OV_QSTR_GranularPitchShift,
    OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, granular_make_new,
    protocol, &granular_proto,
    locals_dict, &granular_locals_dict);
