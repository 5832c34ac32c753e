// audiofreeverb.Freeverb(*, roomsize=0.5, damp=0.5, mix=0.5, <format>): a room reverb for
// 16-bit signed samples.
#include "shared-bindings/audiodelays/effect.h"
#include "shared-module/audiofreeverb/Freeverb.h"

// Makes the reverb usable from Python and also defines the audiofreeverb module, whose only class
// it is. The constructor uses the format parser the effects share, then narrows the result to
// signed 16-bit samples before it allocates and constructs the record. Room size, damping and mix
// are block slots, read and written through macro-made properties. The extern declaration gives
// the const module object at the end external linkage.
extern const ov_obj_module_t ov_module_audiofreeverb;

static const audiosample_p_t freeverb_proto = {
    OV_QSTR_protocol_audiosample,
    audiofreeverb_freeverb_reset_buffer,
    audioeffect_get_buffer,
};

static ov_obj_t freeverb_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // ARG_format is 3 here, so the five format values lie in args[3] to args[7]; it must remain
    // the last enumerator.
    enum { ARG_roomsize, ARG_damp, ARG_mix, ARG_format };
    static const ov_arg_t allowed_args[] = {
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_roomsize),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_damp),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_mix),
        AUDIOEFFECT_FORMAT_ARGS,
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    audioeffect_format_t f = audioeffect_parse_format(&args[ARG_format]);
    // The shared parser also lets through unsigned and 8-bit formats, so this effect has to refuse
    // them itself. A bit depth of 8 passes the parser and raises below, while 12 already fails in
    // the parser with a different message. If both sign and depth are wrong, the sign is reported.
    if (!f.samples_signed) {
        ov_raise_ValueError(OV_ERROR_TEXT("samples_signed must be true"));
    }
    if (f.bits_per_sample != 16) {
        ov_raise_ValueError(OV_ERROR_TEXT("bits_per_sample must be 16"));
    }
    // Reached only with a signed 16-bit format, so the construct function is never called from
    // here with another one.
    audiofreeverb_freeverb_obj_t *self = ov_obj_malloc(audiofreeverb_freeverb_obj_t, type);
    common_hal_audiofreeverb_freeverb_construct(self, args[ARG_roomsize].u_obj, args[ARG_damp].u_obj,
        args[ARG_mix].u_obj, f.buffer_size, f.bits_per_sample, f.samples_signed, f.channel_count, f.sample_rate);
    return OV_OBJ_FROM_PTR(self);
}

// The last argument is the name used in the type error when a value that does not fit the slot is
// assigned.
AUDIOEFFECT_BLOCK_PROPERTY(freeverb_roomsize_obj, audiofreeverb_freeverb_obj_t, roomsize, OV_QSTR_roomsize);
AUDIOEFFECT_BLOCK_PROPERTY(freeverb_damp_obj, audiofreeverb_freeverb_obj_t, damp, OV_QSTR_damp);
AUDIOEFFECT_BLOCK_PROPERTY(freeverb_mix_obj, audiofreeverb_freeverb_obj_t, mix, OV_QSTR_mix);

static const ov_rom_map_elem_t freeverb_locals_dict_table[] = {
    AUDIOEFFECT_FIELDS,
    {OV_ROM_QSTR(OV_QSTR_roomsize), OV_ROM_PTR(&freeverb_roomsize_obj)},
    {OV_ROM_QSTR(OV_QSTR_damp), OV_ROM_PTR(&freeverb_damp_obj)},
    {OV_ROM_QSTR(OV_QSTR_mix), OV_ROM_PTR(&freeverb_mix_obj)},
};
static OV_DEFINE_CONST_DICT(freeverb_locals_dict, freeverb_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audiofreeverb_freeverb_type, OV_QSTR_Freeverb, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, freeverb_make_new,
    protocol, &freeverb_proto,
    locals_dict, &freeverb_locals_dict);

static const ov_rom_map_elem_t audiofreeverb_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_audiofreeverb)},
    {OV_ROM_QSTR(OV_QSTR_Freeverb), OV_ROM_PTR(&audiofreeverb_freeverb_type)},
};
static OV_DEFINE_CONST_DICT(audiofreeverb_module_globals, audiofreeverb_module_globals_table);

const ov_obj_module_t ov_module_audiofreeverb = {{&ov_type_module}, (ov_obj_dict_t *)&audiofreeverb_module_globals};
