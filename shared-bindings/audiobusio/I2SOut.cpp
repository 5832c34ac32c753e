// audiobusio.I2SOut: playback control of an I2S output. Outputs come from the board module
// (board.SAI0(), board.SAI1()); the constructor only checks its pins and refuses.
#include "py/runtime.h"
#include "shared-bindings/audiobusio/I2SOut.h"
#include "shared-bindings/microcontroller/Pin.h"

// Exposes playback control to scripts and passes the work to the common_hal functions. The
// constructor ends by raising on every path, so usable objects have to be made elsewhere. Playback
// methods and the two state properties first go through check, which turns a deinitialised object
// into a ValueError. Cleanup calls skip that test, so releasing an object again isn't refused at
// this level. Pausing and resuming also ask for the current playback state before acting.
static ov_obj_t i2sout_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // The order must match allowed_args, since each parsed value is looked up by its index.
    enum { ARG_bit_clock, ARG_word_select, ARG_data, ARG_main_clock, ARG_left_justified };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_bit_clock, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_word_select, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_data, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_main_clock, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
        {OV_QSTR_left_justified, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // The pins are checked before the final raise, so a bad or busy pin is reported under its own
    // argument name rather than hidden by the general refusal. Only main_clock may be None, which
    // is also its default.
    validate_obj_is_free_pin(args[ARG_bit_clock].u_obj, OV_QSTR_bit_clock);
    validate_obj_is_free_pin(args[ARG_word_select].u_obj, OV_QSTR_word_select);
    validate_obj_is_free_pin(args[ARG_data].u_obj, OV_QSTR_data);
    validate_obj_is_free_pin_or_none(args[ARG_main_clock].u_obj, OV_QSTR_main_clock);
    ov_raise_NotImplementedError_varg(OV_ERROR_TEXT("Use device tree to define %q devices"), OV_QSTR_I2S);
}

// Returns the typed object so that callers can test and convert in one step. Any new method that
// touches playback should obtain self here, because the functions below it are then reached only
// with a live output.
static audiobusio_i2sout_obj_t *check(ov_obj_t self_in) {
    audiobusio_i2sout_obj_t *self = (audiobusio_i2sout_obj_t *)OV_OBJ_TO_PTR(self_in);
    if (common_hal_audiobusio_i2sout_deinited(self)) {
        ov_raise_ValueError(OV_ERROR_TEXT("Object has been deinitialized and can no longer be used. Create a new object."));
    }
    return self;
}

// Works without check, so a script may call it on an object that is already deinitialised without
// getting the ValueError.
static ov_obj_t i2sout_deinit(ov_obj_t self_in) {
    common_hal_audiobusio_i2sout_deinit((audiobusio_i2sout_obj_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(i2sout_deinit_obj, i2sout_deinit);

// Receives self and the three exception values of the with protocol, hence exactly four arguments.
// Only self is used, and returning None lets an exception raised inside the with block carry on.
static ov_obj_t i2sout___exit__(size_t n_args, const ov_obj_t *args) {
    (void)n_args;
    common_hal_audiobusio_i2sout_deinit((audiobusio_i2sout_obj_t *)OV_OBJ_TO_PTR(args[0]));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(i2sout___exit___obj, 4, 4, i2sout___exit__);

static ov_obj_t i2sout_play(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_sample, ARG_loop };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_sample, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_loop, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
    };
    // Tested before the arguments are parsed, so a deinitialised object is reported even when the
    // call's arguments are wrong too.
    audiobusio_i2sout_obj_t *self = check(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // Drops self from the positional arguments, leaving sample at index 0. The loop flag can be
    // given only by keyword and defaults to false.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    common_hal_audiobusio_i2sout_play(self, args[ARG_sample].u_obj, args[ARG_loop].u_bool);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(i2sout_play_obj, 1, i2sout_play);

static ov_obj_t i2sout_stop(ov_obj_t self_in) {
    common_hal_audiobusio_i2sout_stop(check(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(i2sout_stop_obj, i2sout_stop);

// Pausing is strict where resuming is lenient: with nothing playing it raises RuntimeError instead
// of returning quietly.
static ov_obj_t i2sout_pause(ov_obj_t self_in) {
    audiobusio_i2sout_obj_t *self = check(self_in);
    if (!common_hal_audiobusio_i2sout_get_playing(self)) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Not playing"));
    }
    common_hal_audiobusio_i2sout_pause(self);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(i2sout_pause_obj, i2sout_pause);

// Does nothing unless the output is paused, so a repeated or early call is harmless to a script. A
// deinitialised object still raises through check.
static ov_obj_t i2sout_resume(ov_obj_t self_in) {
    audiobusio_i2sout_obj_t *self = check(self_in);
    if (common_hal_audiobusio_i2sout_get_paused(self)) {
        common_hal_audiobusio_i2sout_resume(self);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(i2sout_resume_obj, i2sout_resume);

static ov_obj_t i2sout_get_playing(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_audiobusio_i2sout_get_playing(check(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(i2sout_get_playing_obj, i2sout_get_playing);
// Getter only: scripts can read the state but change it through play, stop, pause and resume.
static OV_PROPERTY_GETTER(i2sout_playing_obj, (ov_rom_obj_t)&i2sout_get_playing_obj);

static ov_obj_t i2sout_get_paused(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_audiobusio_i2sout_get_paused(check(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(i2sout_get_paused_obj, i2sout_get_paused);
static OV_PROPERTY_GETTER(i2sout_paused_obj, (ov_rom_obj_t)&i2sout_get_paused_obj);

// The deinit function doubles as the finaliser under __del__, so both routes release the output in
// the same way. __enter__ returns the object itself, which is what a with statement binds to its
// name.
static const ov_rom_map_elem_t i2sout_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&i2sout_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___del__), OV_ROM_PTR(&i2sout_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&ov_identity_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&i2sout___exit___obj)},
    {OV_ROM_QSTR(OV_QSTR_play), OV_ROM_PTR(&i2sout_play_obj)},
    {OV_ROM_QSTR(OV_QSTR_stop), OV_ROM_PTR(&i2sout_stop_obj)},
    {OV_ROM_QSTR(OV_QSTR_pause), OV_ROM_PTR(&i2sout_pause_obj)},
    {OV_ROM_QSTR(OV_QSTR_resume), OV_ROM_PTR(&i2sout_resume_obj)},
    {OV_ROM_QSTR(OV_QSTR_playing), OV_ROM_PTR(&i2sout_playing_obj)},
    {OV_ROM_QSTR(OV_QSTR_paused), OV_ROM_PTR(&i2sout_paused_obj)},
};
static OV_DEFINE_CONST_DICT(i2sout_locals_dict, i2sout_locals_dict_table);

// The flag is needed for playing and paused, whose getters must run on attribute access.
OV_DEFINE_CONST_OBJ_TYPE(audiobusio_i2sout_type, OV_QSTR_I2SOut, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, i2sout_make_new,
    locals_dict, &i2sout_locals_dict);
