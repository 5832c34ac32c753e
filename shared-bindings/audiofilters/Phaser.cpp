// audiofilters.Phaser(*, frequency=1000, feedback=0.7, mix=1, stages=6, <format>).
#include "shared-bindings/audiodelays/effect.h"
#include "shared-module/audiofilters/Phaser.h"

// Makes the phaser usable from Python. The constructor parses the arguments, allocates the record
// and has the shared module fill it. Frequency, feedback and mix are block slots with macro-made
// properties, while stages is a plain integer with its own getter and setter. Audio is pulled
// through this table, which pairs the phaser's reset with the buffer getter the effects share.
static const audiosample_p_t phaser_proto = {
    OV_QSTR_protocol_audiosample,
    audiofilters_phaser_reset_buffer,
    audioeffect_get_buffer,
};

static ov_obj_t phaser_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_frequency, ARG_feedback, ARG_mix, ARG_stages, ARG_format };
    // Of the phaser's own arguments only stages has its default here. The other three arrive as
    // null when omitted, and the construct function supplies their values.
    static const ov_arg_t allowed_args[] = {
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_frequency),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_feedback),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_mix),
        {OV_QSTR_stages, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 6}},
        AUDIOEFFECT_FORMAT_ARGS,
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // With four arguments ahead of it, the format occupies args[4] to args[8]. Errors in it raise
    // before the allocation below.
    audioeffect_format_t f = audioeffect_parse_format(&args[ARG_format]);
    audiofilters_phaser_obj_t *self = ov_obj_malloc(audiofilters_phaser_obj_t, type);
    common_hal_audiofilters_phaser_construct(self, args[ARG_frequency].u_obj, args[ARG_feedback].u_obj,
        args[ARG_mix].u_obj, (uint8_t)args[ARG_stages].u_int, f.buffer_size, f.bits_per_sample, f.samples_signed,
        f.channel_count, f.sample_rate);
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t phaser_get_stages(ov_obj_t self_in) {
    // A small int is stored in the object handle itself, so reading stages allocates nothing.
    return OV_OBJ_NEW_SMALL_INT(((audiofilters_phaser_obj_t *)audioeffect_check(self_in))->stages);
}
static OV_DEFINE_CONST_FUN_OBJ_1(phaser_get_stages_obj, phaser_get_stages);
static ov_obj_t phaser_set_stages(ov_obj_t self_in, ov_obj_t value) {
    // The object is checked before the value is converted, so on a deinitialised phaser that error
    // comes first, even if the value is not an integer.
    audiofilters_phaser_obj_t *self = (audiofilters_phaser_obj_t *)audioeffect_check(self_in);
    // The count is handed to the shared module's setter instead of being written to the field
    // here, unlike the block slots below.
    common_hal_audiofilters_phaser_set_stages(self, (uint8_t)ov_obj_get_int(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(phaser_set_stages_obj, phaser_set_stages);
static OV_PROPERTY_GETSET(phaser_stages_obj, (ov_rom_obj_t)&phaser_get_stages_obj, (ov_rom_obj_t)&phaser_set_stages_obj);

AUDIOEFFECT_BLOCK_PROPERTY(phaser_frequency_obj, audiofilters_phaser_obj_t, frequency, OV_QSTR_frequency);
AUDIOEFFECT_BLOCK_PROPERTY(phaser_feedback_obj, audiofilters_phaser_obj_t, feedback, OV_QSTR_feedback);
AUDIOEFFECT_BLOCK_PROPERTY(phaser_mix_obj, audiofilters_phaser_obj_t, mix, OV_QSTR_mix);

static const ov_rom_map_elem_t phaser_locals_dict_table[] = {
    AUDIOEFFECT_FIELDS,
    {OV_ROM_QSTR(OV_QSTR_frequency), OV_ROM_PTR(&phaser_frequency_obj)},
    {OV_ROM_QSTR(OV_QSTR_feedback), OV_ROM_PTR(&phaser_feedback_obj)},
    {OV_ROM_QSTR(OV_QSTR_mix), OV_ROM_PTR(&phaser_mix_obj)},
    {OV_ROM_QSTR(OV_QSTR_stages), OV_ROM_PTR(&phaser_stages_obj)},
};
static OV_DEFINE_CONST_DICT(phaser_locals_dict, phaser_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audiofilters_phaser_type, OV_QSTR_Phaser, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, phaser_make_new,
    protocol, &phaser_proto,
    locals_dict, &phaser_locals_dict);
