// audiodelays.Chorus(*, max_delay_ms=50, delay_ms=50.0, voices=1.0, mix=0.5, <format>): copies
// of the input spread over a short delay and added to it.
#include "shared-bindings/audiodelays/effect.h"
#include "shared-module/audiodelays/Chorus.h"

// Binds the chorus effect to Python. The constructor parses its own keywords together with the
// shared format block, checks the ranges it owns and passes the rest on to
// common_hal_audiodelays_chorus_construct. Playback uses the chorus's own reset function but the
// get function common to the effects here. Property access goes through audioeffect_check before
// it touches the object.
static const audiosample_p_t chorus_proto = {
    OV_QSTR_protocol_audiosample,
    audiodelays_chorus_reset_buffer,
    audioeffect_get_buffer,
};

static ov_obj_t chorus_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // ARG_format marks the first of several consecutive entries that AUDIOEFFECT_FORMAT_ARGS
    // expands to, so it has to stay last here and the macro last in the table.
    enum { ARG_max_delay_ms, ARG_delay_ms, ARG_voices, ARG_mix, ARG_format };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_max_delay_ms, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 50}},
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_delay_ms),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_voices),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_mix),
        AUDIOEFFECT_FORMAT_ARGS,
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Receives the address of the first format entry and reads the whole run from there.
    audioeffect_format_t f = audioeffect_parse_format(&args[ARG_format]);
    ov_int_t max_delay_ms = ov_arg_validate_int_range(args[ARG_max_delay_ms].u_int, 1, 4000, OV_QSTR_max_delay_ms);
    audiodelays_chorus_obj_t *self = ov_obj_malloc(audiodelays_chorus_obj_t, type);
    // delay_ms, voices and mix are handed over as Python objects, not converted to numbers at this
    // point.
    common_hal_audiodelays_chorus_construct(self, (uint32_t)max_delay_ms, args[ARG_delay_ms].u_obj,
        args[ARG_voices].u_obj, args[ARG_mix].u_obj, f.buffer_size, f.bits_per_sample, f.samples_signed,
        f.channel_count, f.sample_rate);
    return OV_OBJ_FROM_PTR(self);
}

// Returns the object held in the delay_ms slot, not a freshly made float.
static ov_obj_t chorus_get_delay_ms(ov_obj_t self_in) {
    return ((audiodelays_chorus_obj_t *)audioeffect_check(self_in))->delay_ms.obj;
}
static OV_DEFINE_CONST_FUN_OBJ_1(chorus_get_delay_ms_obj, chorus_get_delay_ms);
// Has a handwritten setter because a new delay must go through the chorus's own set function;
// voices and mix get by with the shared property macro.
static ov_obj_t chorus_set_delay_ms(ov_obj_t self_in, ov_obj_t value) {
    common_hal_audiodelays_chorus_set_delay_ms((audiodelays_chorus_obj_t *)audioeffect_check(self_in), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(chorus_set_delay_ms_obj, chorus_set_delay_ms);
static OV_PROPERTY_GETSET(chorus_delay_ms_obj, (ov_rom_obj_t)&chorus_get_delay_ms_obj,
    (ov_rom_obj_t)&chorus_set_delay_ms_obj);

AUDIOEFFECT_BLOCK_PROPERTY(chorus_voices_obj, audiodelays_chorus_obj_t, voices, OV_QSTR_voices);
AUDIOEFFECT_BLOCK_PROPERTY(chorus_mix_obj, audiodelays_chorus_obj_t, mix, OV_QSTR_mix);

static const ov_rom_map_elem_t chorus_locals_dict_table[] = {
    AUDIOEFFECT_FIELDS,
    {OV_ROM_QSTR(OV_QSTR_delay_ms), OV_ROM_PTR(&chorus_delay_ms_obj)},
    {OV_ROM_QSTR(OV_QSTR_voices), OV_ROM_PTR(&chorus_voices_obj)},
    {OV_ROM_QSTR(OV_QSTR_mix), OV_ROM_PTR(&chorus_mix_obj)},
};
static OV_DEFINE_CONST_DICT(chorus_locals_dict, chorus_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audiodelays_chorus_type, OV_QSTR_Chorus, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, chorus_make_new,
    protocol, &chorus_proto,
    locals_dict, &chorus_locals_dict);
