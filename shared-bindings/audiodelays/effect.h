// The Python-facing pieces every effect shares (audiodelays, audiofilters, audiofreeverb): the
// output format arguments, play/stop/playing/deinit and block-input properties.
#pragma once

#include "py/obj.h"
#include "py/runtime.h"
#include "shared-bindings/audiocore/__init__.h"
#include "shared-module/audiodelays/effect.h"

// The output format that ends every effect constructor's keyword arguments, in this order.
#define AUDIOEFFECT_FORMAT_ARGS                                                          \
    {OV_QSTR_buffer_size, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 512}},                 \
        {OV_QSTR_sample_rate, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 8000}},            \
        {OV_QSTR_bits_per_sample, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 16}},          \
        {OV_QSTR_samples_signed, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = true}},       \
    {                                                                                    \
        OV_QSTR_channel_count, OV_ARG_INT | OV_ARG_KW_ONLY, { .u_int = 1 }              \
    }
#define AUDIOEFFECT_FORMAT_ARG_COUNT (5)

typedef struct {
    uint32_t buffer_size, sample_rate;
    uint8_t bits_per_sample, channel_count;
    bool samples_signed;
} audioeffect_format_t;

// Checks the five format values starting at args[0].
audioeffect_format_t audioeffect_parse_format(const ov_arg_val_t *args);

// A keyword-only object argument whose absence is null (the effect then uses its default).
#define AUDIOEFFECT_OBJ_ARG(name) {name, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = OV_OBJ_NULL}}

// The effect record of a live effect object (the deinitialised error otherwise).
audioeffect_base_t *audioeffect_check(ov_obj_t self_in);

OV_DECLARE_CONST_FUN_OBJ_1(audioeffect_deinit_obj);
OV_DECLARE_CONST_FUN_OBJ_KW(audioeffect_play_obj);
OV_DECLARE_CONST_FUN_OBJ_1(audioeffect_stop_obj);
extern const ov_obj_property_t audioeffect_playing_obj;

#define AUDIOEFFECT_FIELDS                                                \
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&audioeffect_deinit_obj)},   \
        {OV_ROM_QSTR(OV_QSTR_play), OV_ROM_PTR(&audioeffect_play_obj)},   \
        {OV_ROM_QSTR(OV_QSTR_stop), OV_ROM_PTR(&audioeffect_stop_obj)},   \
        {OV_ROM_QSTR(OV_QSTR_playing), OV_ROM_PTR(&audioeffect_playing_obj)}, AUDIOSAMPLE_FIELDS

// A read-write property over a block slot `field` of `type`; `name` is the argument name that
// the type error gives.
#define AUDIOEFFECT_BLOCK_PROPERTY(prop, type, field, name)                                  \
    static ov_obj_t prop##_get(ov_obj_t self_in) {                                           \
        return ((type *)audioeffect_check(self_in))->field.obj;                              \
    }                                                                                        \
    static OV_DEFINE_CONST_FUN_OBJ_1(prop##_get_obj, prop##_get);                            \
    static ov_obj_t prop##_set(ov_obj_t self_in, ov_obj_t value) {                           \
        synthio_block_assign_slot(value, &((type *)audioeffect_check(self_in))->field, name); \
        return ov_const_none;                                                                \
    }                                                                                        \
    static OV_DEFINE_CONST_FUN_OBJ_2(prop##_set_obj, prop##_set);                            \
    static OV_PROPERTY_GETSET(prop, (ov_rom_obj_t)&prop##_get_obj, (ov_rom_obj_t)&prop##_set_obj)
