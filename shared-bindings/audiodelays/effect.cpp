// What the effect classes of audiodelays, audiofilters and audiofreeverb share at the Python
// layer: format checks, play, stop, playing and deinit.
#include "shared-bindings/audiodelays/effect.h"

// Checks the output format and supplies the methods and the property that AUDIOEFFECT_FIELDS puts
// into an effect class. The parser reads five values by position, so args must point at the first
// AUDIOEFFECT_FORMAT_ARGS entry; bad sizes, rates, bit depths or channel counts raise an error.
// The play, stop and playing functions pass through audioeffect_check before they forward to the
// shared module.
audioeffect_format_t audioeffect_parse_format(const ov_arg_val_t *args) {
    audioeffect_format_t f;
    ov_int_t buffer_size = ov_arg_validate_int_min(args[0].u_int, 1, OV_QSTR_buffer_size);
    f.sample_rate = (uint32_t)ov_arg_validate_int_min(args[1].u_int, 1, OV_QSTR_sample_rate);
    ov_int_t bits = args[2].u_int;
    if (bits != 8 && bits != 16) {
        ov_raise_ValueError(OV_ERROR_TEXT("bits_per_sample must be 8 or 16"));
    }
    f.samples_signed = args[3].u_bool;
    f.channel_count = (uint8_t)ov_arg_validate_int_range(args[4].u_int, 1, 2, OV_QSTR_channel_count);
    f.bits_per_sample = (uint8_t)bits;
    f.buffer_size = (uint32_t)buffer_size;
    return f;
}

audioeffect_base_t *audioeffect_check(ov_obj_t self_in) {
    return (audioeffect_base_t *)audiosample_check(self_in);
}

// Skips audioeffect_check, which raises on a deinitialised object, so a repeated deinit still
// reaches audioeffect_deinit instead of failing here.
static ov_obj_t effect_deinit(ov_obj_t self_in) {
    audioeffect_deinit((audioeffect_base_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
OV_DEFINE_CONST_FUN_OBJ_1(audioeffect_deinit_obj, effect_deinit);

static ov_obj_t effect_play(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_sample, ARG_loop };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_sample, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_loop, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
    };
    audioeffect_base_t *self = audioeffect_check(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // Self has already been taken from pos_args[0], so parsing starts one further on:
    // effect.play(s, loop=True) arrives with n_args = 2 and leaves one positional value, the
    // sample.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    audioeffect_play(self, args[ARG_sample].u_obj, args[ARG_loop].u_bool);
    return ov_const_none;
}
OV_DEFINE_CONST_FUN_OBJ_KW(audioeffect_play_obj, 1, effect_play);

static ov_obj_t effect_stop(ov_obj_t self_in) {
    audioeffect_stop(audioeffect_check(self_in));
    return ov_const_none;
}
OV_DEFINE_CONST_FUN_OBJ_1(audioeffect_stop_obj, effect_stop);

static ov_obj_t effect_get_playing(ov_obj_t self_in) {
    return ov_obj_new_bool(audioeffect_get_playing(audioeffect_check(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(effect_get_playing_obj, effect_get_playing);
OV_PROPERTY_GETTER(audioeffect_playing_obj, (ov_rom_obj_t)&effect_get_playing_obj);
