// rotaryio.IncrementalEncoder: argument checks and the position/divisor properties.
#include "py/runtime.h"
#include "shared-bindings/busio/__init__.h"
#include "shared-bindings/rotaryio/IncrementalEncoder.h"

// The count of transitions per step is kept in a signed byte, and a step of none or fewer would
// move the position on every transition in either direction.
static ov_int_t validate_divisor(ov_int_t divisor) {
    // Gives Python an encoder object: the constructor checks both pins and the divisor and hands a
    // new object to the port's construct, after which the edge interrupt counts while the
    // properties here read and write the count. Property access and __enter__ go through native(),
    // which raises once the encoder is deinitialised; deinit, __exit__ and the finaliser bypass
    // it, so a second release does not raise that error here. Both ways of setting a divisor pass
    // through this one check, since 128 would not fit the signed byte.
    return ov_arg_validate_int_range(divisor, 1, 127, OV_QSTR_divisor);
}

static ov_obj_t rotaryio_incrementalencoder_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_pin_a, ARG_pin_b, ARG_divisor };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_pin_a, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_pin_b, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_divisor, OV_ARG_INT, {.u_int = 4}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Pins and divisor are checked before the object exists, so a bad argument leaves nothing to
    // release.
    const mcu_pin_obj_t *pin_a = validate_obj_is_free_pin(args[ARG_pin_a].u_obj, OV_QSTR_pin_a);
    const mcu_pin_obj_t *pin_b = validate_obj_is_free_pin(args[ARG_pin_b].u_obj, OV_QSTR_pin_b);
    ov_int_t divisor = validate_divisor(args[ARG_divisor].u_int);
    // The object holds the GPIO callback records themselves, so its memory must not be reused
    // while the pins can still call back; the finaliser runs deinit when the collector drops an
    // encoder that nobody released.
    rotaryio_incrementalencoder_obj_t *self = ov_obj_malloc_with_finaliser(rotaryio_incrementalencoder_obj_t, type);
    common_hal_rotaryio_incrementalencoder_construct(self, pin_a, pin_b);
    // With the default of 4, one full cycle of A and B (four transitions) moves the position by
    // one; with 1, each transition does.
    common_hal_rotaryio_incrementalencoder_set_divisor(self, divisor);
    return OV_OBJ_FROM_PTR(self);
}

static rotaryio_incrementalencoder_obj_t *native(ov_obj_t self_in) {
    rotaryio_incrementalencoder_obj_t *self = (rotaryio_incrementalencoder_obj_t *)OV_OBJ_TO_PTR(self_in);
    // Python can hold a reference long after deinit(), so the check is repeated on each use.
    if (common_hal_rotaryio_incrementalencoder_deinited(self)) {
        kl_raise_deinited_error();
    }
    return self;
}

static ov_obj_t rotaryio_incrementalencoder_deinit(ov_obj_t self_in) {
    common_hal_rotaryio_incrementalencoder_deinit((rotaryio_incrementalencoder_obj_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(rotaryio_incrementalencoder_deinit_obj, rotaryio_incrementalencoder_deinit);

static ov_obj_t rotaryio_incrementalencoder___exit__(size_t n_args, const ov_obj_t *args) {
    (void)n_args;
    // args[0] is the encoder and the other three describe an exception from the with body;
    // returning None lets that exception carry on.
    common_hal_rotaryio_incrementalencoder_deinit((rotaryio_incrementalencoder_obj_t *)OV_OBJ_TO_PTR(args[0]));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(rotaryio_incrementalencoder___exit___obj, 4, 4, rotaryio_incrementalencoder___exit__);

static ov_obj_t rotaryio_incrementalencoder_enter(ov_obj_t self_in) {
    // Called for its check alone: entering a with block on a released encoder raises.
    native(self_in);
    return self_in;
}
static OV_DEFINE_CONST_FUN_OBJ_1(rotaryio_incrementalencoder_enter_obj, rotaryio_incrementalencoder_enter);

static ov_obj_t rotaryio_incrementalencoder_get_position(ov_obj_t self_in) {
    // A snapshot: the edge interrupt may move the count right after it is read.
    return ov_obj_new_int(common_hal_rotaryio_incrementalencoder_get_position(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(rotaryio_incrementalencoder_get_position_obj, rotaryio_incrementalencoder_get_position);

static ov_obj_t rotaryio_incrementalencoder_set_position(ov_obj_t self_in, ov_obj_t value) {
    common_hal_rotaryio_incrementalencoder_set_position(native(self_in), ov_obj_get_int(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(rotaryio_incrementalencoder_set_position_obj, rotaryio_incrementalencoder_set_position);
static OV_PROPERTY_GETSET(rotaryio_incrementalencoder_position_obj, (ov_rom_obj_t)&rotaryio_incrementalencoder_get_position_obj,
    (ov_rom_obj_t)&rotaryio_incrementalencoder_set_position_obj);

static ov_obj_t rotaryio_incrementalencoder_get_divisor(ov_obj_t self_in) {
    return ov_obj_new_int(common_hal_rotaryio_incrementalencoder_get_divisor(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(rotaryio_incrementalencoder_get_divisor_obj, rotaryio_incrementalencoder_get_divisor);

static ov_obj_t rotaryio_incrementalencoder_set_divisor(ov_obj_t self_in, ov_obj_t value) {
    // The check runs before the store, so a rejected value leaves the old divisor in force.
    common_hal_rotaryio_incrementalencoder_set_divisor(native(self_in), validate_divisor(ov_obj_get_int(value)));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(rotaryio_incrementalencoder_set_divisor_obj, rotaryio_incrementalencoder_set_divisor);
static OV_PROPERTY_GETSET(rotaryio_incrementalencoder_divisor_obj, (ov_rom_obj_t)&rotaryio_incrementalencoder_get_divisor_obj,
    (ov_rom_obj_t)&rotaryio_incrementalencoder_set_divisor_obj);

static const ov_rom_map_elem_t rotaryio_incrementalencoder_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&rotaryio_incrementalencoder_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___del__), OV_ROM_PTR(&rotaryio_incrementalencoder_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&rotaryio_incrementalencoder_enter_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&rotaryio_incrementalencoder___exit___obj)},
    {OV_ROM_QSTR(OV_QSTR_position), OV_ROM_PTR(&rotaryio_incrementalencoder_position_obj)},
    {OV_ROM_QSTR(OV_QSTR_divisor), OV_ROM_PTR(&rotaryio_incrementalencoder_divisor_obj)},
};
static OV_DEFINE_CONST_DICT(rotaryio_incrementalencoder_locals_dict, rotaryio_incrementalencoder_locals_dict_table);

// The flag makes attribute access on an instance run the getters and setters of position and
// divisor instead of handing back the property objects.
OV_DEFINE_CONST_OBJ_TYPE(rotaryio_incrementalencoder_type, OV_QSTR_IncrementalEncoder, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, rotaryio_incrementalencoder_make_new,
    locals_dict, &rotaryio_incrementalencoder_locals_dict);
