// audiodelays.Echo(*, max_delay_ms=500, delay_ms=250.0, decay=0.7, mix=0.25, <format>,
// freq_shift=True): a decaying echo of its input.
#include "shared-bindings/audiodelays/effect.h"
#include "shared-module/audiodelays/Echo.h"

// Binds the echo effect to Python. Construction parses the echo keywords and the shared format
// block, validates max_delay_ms and forwards everything to common_hal_audiodelays_echo_construct.
// Later changes arrive through properties: delay_ms and freq_shift call dedicated set functions,
// while decay and mix use the shared block macro. Playback pairs the echo's own reset function
// with the common audioeffect_get_buffer.
static const audiosample_p_t echo_proto = {
    OV_QSTR_protocol_audiosample,
    audiodelays_echo_reset_buffer,
    audioeffect_get_buffer,
};

static ov_obj_t echo_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // The format macro fills five slots (buffer size, bits, signedness, channels, rate), so
    // freq_shift sits five places after ARG_format: 4 + 5 = 9, the last of ten entries. If the
    // macro gains or loses an entry, this offset must change too, or freq_shift would be read from
    // the wrong slot.
    enum { ARG_max_delay_ms, ARG_delay_ms, ARG_decay, ARG_mix, ARG_format, ARG_freq_shift = ARG_format + 5 };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_max_delay_ms, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 500}},
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_delay_ms),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_decay),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_mix),
        AUDIOEFFECT_FORMAT_ARGS,
        {OV_QSTR_freq_shift, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = true}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    audioeffect_format_t f = audioeffect_parse_format(&args[ARG_format]);
    // The range check runs before the cast to uint32_t, so a negative value raises and cannot wrap
    // to a huge delay. It also runs before the allocation below.
    ov_int_t max_delay_ms = ov_arg_validate_int_range(args[ARG_max_delay_ms].u_int, 1, 4000, OV_QSTR_max_delay_ms);
    audiodelays_echo_obj_t *self = ov_obj_malloc(audiodelays_echo_obj_t, type);
    common_hal_audiodelays_echo_construct(self, (uint32_t)max_delay_ms, args[ARG_delay_ms].u_obj, args[ARG_decay].u_obj,
        args[ARG_mix].u_obj, f.buffer_size, f.bits_per_sample, f.samples_signed, f.channel_count, f.sample_rate,
        args[ARG_freq_shift].u_bool);
    return OV_OBJ_FROM_PTR(self);
}

// Narrows the result of the shared live check to the echo type, so that accessors do not repeat
// the cast.
static audiodelays_echo_obj_t *echo_check(ov_obj_t self_in) {
    return (audiodelays_echo_obj_t *)audioeffect_check(self_in);
}

static ov_obj_t echo_get_delay_ms(ov_obj_t self_in) {
    return echo_check(self_in)->delay_ms.obj;
}
static OV_DEFINE_CONST_FUN_OBJ_1(echo_get_delay_ms_obj, echo_get_delay_ms);
// The value is passed on as an object, matching the getter, which returns the object held in the
// slot.
static ov_obj_t echo_set_delay_ms(ov_obj_t self_in, ov_obj_t value) {
    common_hal_audiodelays_echo_set_delay_ms(echo_check(self_in), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(echo_set_delay_ms_obj, echo_set_delay_ms);
static OV_PROPERTY_GETSET(echo_delay_ms_obj, (ov_rom_obj_t)&echo_get_delay_ms_obj, (ov_rom_obj_t)&echo_set_delay_ms_obj);

static ov_obj_t echo_get_freq_shift(ov_obj_t self_in) {
    return ov_obj_new_bool(echo_check(self_in)->freq_shift);
}
static OV_DEFINE_CONST_FUN_OBJ_1(echo_get_freq_shift_obj, echo_get_freq_shift);
// Accepts any object and stores its truth value, so 0 or None turns the option off and 1 turns it
// on.
static ov_obj_t echo_set_freq_shift(ov_obj_t self_in, ov_obj_t value) {
    common_hal_audiodelays_echo_set_freq_shift(echo_check(self_in), ov_obj_is_true(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(echo_set_freq_shift_obj, echo_set_freq_shift);
static OV_PROPERTY_GETSET(echo_freq_shift_obj, (ov_rom_obj_t)&echo_get_freq_shift_obj,
    (ov_rom_obj_t)&echo_set_freq_shift_obj);

// These two need no extra work on assignment beyond what the shared macro generates, unlike
// delay_ms above.
AUDIOEFFECT_BLOCK_PROPERTY(echo_decay_obj, audiodelays_echo_obj_t, decay, OV_QSTR_decay);
AUDIOEFFECT_BLOCK_PROPERTY(echo_mix_obj, audiodelays_echo_obj_t, mix, OV_QSTR_mix);

static const ov_rom_map_elem_t echo_locals_dict_table[] = {
    AUDIOEFFECT_FIELDS,
    {OV_ROM_QSTR(OV_QSTR_delay_ms), OV_ROM_PTR(&echo_delay_ms_obj)},
    {OV_ROM_QSTR(OV_QSTR_decay), OV_ROM_PTR(&echo_decay_obj)},
    {OV_ROM_QSTR(OV_QSTR_mix), OV_ROM_PTR(&echo_mix_obj)},
    {OV_ROM_QSTR(OV_QSTR_freq_shift), OV_ROM_PTR(&echo_freq_shift_obj)},
};
static OV_DEFINE_CONST_DICT(echo_locals_dict, echo_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audiodelays_echo_type, OV_QSTR_Echo, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, echo_make_new,
    protocol, &echo_proto,
    locals_dict, &echo_locals_dict);
