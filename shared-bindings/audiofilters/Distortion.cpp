// audiofilters.Distortion(*, drive=0, pre_gain=0, post_gain=0, mode=DistortionMode.CLIP,
// soft_clip=False, mix=1, <format>) and the DistortionMode enumeration.
#include "shared-bindings/audiodelays/effect.h"
#include "shared-bindings/util/enum.h"
#include "shared-module/audiofilters/Distortion.h"

// Makes the distortion effect and its mode enumeration usable from Python. Each mode is a constant
// member object; mode_of turns a member into the C value kept in the effect record, and the mode
// getter looks the member up again from that value. Drive, the two gains and mix are block slots,
// while mode and soft_clip are plain fields. The enumeration type is declared ahead of its
// definition because the members refer to it and it in turn refers to the dictionary of members.
extern const ov_obj_type_t audiofilters_distortion_mode_type;

static const kl_enum_obj_t mode_clip = KL_ENUM_MEMBER(audiofilters_distortion_mode_type, DISTORTION_MODE_CLIP, OV_QSTR_CLIP);
static const kl_enum_obj_t mode_lofi = KL_ENUM_MEMBER(audiofilters_distortion_mode_type, DISTORTION_MODE_LOFI, OV_QSTR_LOFI);
static const kl_enum_obj_t mode_overdrive =
    KL_ENUM_MEMBER(audiofilters_distortion_mode_type, DISTORTION_MODE_OVERDRIVE, OV_QSTR_OVERDRIVE);
static const kl_enum_obj_t mode_waveshape =
    KL_ENUM_MEMBER(audiofilters_distortion_mode_type, DISTORTION_MODE_WAVESHAPE, OV_QSTR_WAVESHAPE);

// A new mode needs a member object above and a row here; without the row, Python code cannot reach
// it as an attribute of DistortionMode.
static const ov_rom_map_elem_t mode_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_CLIP), OV_ROM_PTR(&mode_clip)},
    {OV_ROM_QSTR(OV_QSTR_LOFI), OV_ROM_PTR(&mode_lofi)},
    {OV_ROM_QSTR(OV_QSTR_OVERDRIVE), OV_ROM_PTR(&mode_overdrive)},
    {OV_ROM_QSTR(OV_QSTR_WAVESHAPE), OV_ROM_PTR(&mode_waveshape)},
};
static OV_DEFINE_CONST_DICT(mode_locals, mode_locals_table);
KL_DEFINE_ENUM_TYPE(audiofilters_distortion_mode_type, OV_QSTR_DistortionMode, OV_QSTR_audiofilters, &mode_locals);

// The initialisers are positional: protocol name, reset function, buffer function. Only the reset
// is specific to distortion.
static const audiosample_p_t distortion_proto = {
    OV_QSTR_protocol_audiosample,
    audiofilters_distortion_reset_buffer,
    audioeffect_get_buffer,
};

// The constructor and the mode setter both convert through here, so they accept the same objects.
static audiofilters_distortion_mode mode_of(ov_obj_t obj) {
    return (audiofilters_distortion_mode)kl_enum_value(&audiofilters_distortion_mode_type, obj, OV_QSTR_mode);
}

static ov_obj_t distortion_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // ARG_format is 6 here and stands for the first of the five format entries, so the parser
    // reads args[6] to args[10]. An argument added to this effect must go before it in both lists.
    enum { ARG_drive, ARG_pre_gain, ARG_post_gain, ARG_mode, ARG_soft_clip, ARG_mix, ARG_format };
    // An omitted mode defaults to the constant CLIP member and so takes the same conversion path
    // as one the caller passes. Omitted drive, gains and mix arrive as null instead, which leaves
    // the choice of default to the construct function.
    static const ov_arg_t allowed_args[] = {
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_drive),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_pre_gain),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_post_gain),
        {OV_QSTR_mode, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_PTR(&mode_clip)}},
        {OV_QSTR_soft_clip, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_mix),
        AUDIOEFFECT_FORMAT_ARGS,
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    audioeffect_format_t f = audioeffect_parse_format(&args[ARG_format]);
    // The mode is converted before the allocation, so a value that is not accepted raises while
    // there is still no object to abandon.
    audiofilters_distortion_mode mode = mode_of(args[ARG_mode].u_obj);
    audiofilters_distortion_obj_t *self = ov_obj_malloc(audiofilters_distortion_obj_t, type);
    common_hal_audiofilters_distortion_construct(self, args[ARG_drive].u_obj, args[ARG_pre_gain].u_obj,
        args[ARG_post_gain].u_obj, mode, args[ARG_soft_clip].u_bool, args[ARG_mix].u_obj, f.buffer_size,
        f.bits_per_sample, f.samples_signed, f.channel_count, f.sample_rate);
    return OV_OBJ_FROM_PTR(self);
}

static audiofilters_distortion_obj_t *distortion_check(ov_obj_t self_in) {
    return (audiofilters_distortion_obj_t *)audioeffect_check(self_in);
}

// The record holds only the C value, so the member object is looked up in the enumeration on each
// read.
static ov_obj_t distortion_get_mode(ov_obj_t self_in) {
    return kl_enum_find(&audiofilters_distortion_mode_type, distortion_check(self_in)->mode);
}
static OV_DEFINE_CONST_FUN_OBJ_1(distortion_get_mode_obj, distortion_get_mode);
static ov_obj_t distortion_set_mode(ov_obj_t self_in, ov_obj_t value) {
    audiofilters_distortion_obj_t *self = distortion_check(self_in);
    // The conversion finishes before the assignment, so a rejected value leaves the previous mode
    // in force.
    self->mode = mode_of(value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(distortion_set_mode_obj, distortion_set_mode);
static OV_PROPERTY_GETSET(distortion_mode_obj, (ov_rom_obj_t)&distortion_get_mode_obj,
    (ov_rom_obj_t)&distortion_set_mode_obj);

static ov_obj_t distortion_get_soft_clip(ov_obj_t self_in) {
    return ov_obj_new_bool(distortion_check(self_in)->soft_clip);
}
static OV_DEFINE_CONST_FUN_OBJ_1(distortion_get_soft_clip_obj, distortion_get_soft_clip);
static ov_obj_t distortion_set_soft_clip(ov_obj_t self_in, ov_obj_t value) {
    // Takes the truth value of whatever is assigned instead of insisting on a bool: setting 2
    // reads back as True, and setting None reads back as False.
    distortion_check(self_in)->soft_clip = ov_obj_is_true(value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(distortion_set_soft_clip_obj, distortion_set_soft_clip);
static OV_PROPERTY_GETSET(distortion_soft_clip_obj, (ov_rom_obj_t)&distortion_get_soft_clip_obj,
    (ov_rom_obj_t)&distortion_set_soft_clip_obj);

// Each of these lines expands to a getter, a setter, their function objects and the property
// object named by the first argument. The macro derives the function names from it, for example
// distortion_drive_obj_get, so the property names must be unique within the file.
AUDIOEFFECT_BLOCK_PROPERTY(distortion_drive_obj, audiofilters_distortion_obj_t, drive, OV_QSTR_drive);
AUDIOEFFECT_BLOCK_PROPERTY(distortion_pre_gain_obj, audiofilters_distortion_obj_t, pre_gain, OV_QSTR_pre_gain);
AUDIOEFFECT_BLOCK_PROPERTY(distortion_post_gain_obj, audiofilters_distortion_obj_t, post_gain, OV_QSTR_post_gain);
AUDIOEFFECT_BLOCK_PROPERTY(distortion_mix_obj, audiofilters_distortion_obj_t, mix, OV_QSTR_mix);

static const ov_rom_map_elem_t distortion_locals_dict_table[] = {
    AUDIOEFFECT_FIELDS,
    {OV_ROM_QSTR(OV_QSTR_drive), OV_ROM_PTR(&distortion_drive_obj)},
    {OV_ROM_QSTR(OV_QSTR_pre_gain), OV_ROM_PTR(&distortion_pre_gain_obj)},
    {OV_ROM_QSTR(OV_QSTR_post_gain), OV_ROM_PTR(&distortion_post_gain_obj)},
    {OV_ROM_QSTR(OV_QSTR_mode), OV_ROM_PTR(&distortion_mode_obj)},
    {OV_ROM_QSTR(OV_QSTR_soft_clip), OV_ROM_PTR(&distortion_soft_clip_obj)},
    {OV_ROM_QSTR(OV_QSTR_mix), OV_ROM_PTR(&distortion_mix_obj)},
};
static OV_DEFINE_CONST_DICT(distortion_locals_dict, distortion_locals_dict_table);

// The special-accessors flag marks a type whose attributes include properties, so that reading or
// setting drive or mode runs the accessor functions.
OV_DEFINE_CONST_OBJ_TYPE(audiofilters_distortion_type, OV_QSTR_Distortion, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, distortion_make_new,
    protocol, &distortion_proto,
    locals_dict, &distortion_locals_dict);
