// digitalio.DigitalInOut: argument checks, the direction rules of value, pull and drive_mode,
// and the translation of the common_hal layer's results into Python errors.
#include "py/runtime.h"
#include "shared-bindings/busio/__init__.h"
#include "shared-bindings/digitalio/DigitalInOut.h"
#include "shared-bindings/util/enum.h"
#include "supervisor/port_heap.h"

// Wraps the common_hal pin functions as a Python class and lets other C++ modules build the same
// object from a pin. Instance methods and properties other than deinit and __exit__ first pass
// through native(), which rejects a deinitialised object; drive_mode and pull go further and check
// the direction through output_only() and input_only(). Python arguments are then turned into C
// enum values, the common_hal call is made, and any result code it returns comes here, where
// DIGITALINOUT_OK simply falls through. The factory at the end reports construction failures
// itself instead.
void digitalinout_raise_for_result(digitalinout_result_t result) {
    if (result == DIGITALINOUT_PIN_BUSY) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q in use"), OV_QSTR_Pin);
    } else if (result == DIGITALINOUT_INVALID_PULL) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_pull);
    }
}

// Takes exactly one positional argument. The pin is validated before anything is allocated, so a
// bad argument leaves no object behind.
static ov_obj_t digitalio_digitalinout_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_arg_check_num(n_args, n_kw, 1, 1, false);
    const mcu_pin_obj_t *pin = validate_obj_is_free_pin(args[0], OV_QSTR_pin);
    // The finaliser lets the collector run __del__, which the locals table maps to deinit, so an
    // object dropped without deinit() still releases its pin.
    digitalio_digitalinout_obj_t *self = ov_obj_malloc_with_finaliser(digitalio_digitalinout_obj_t, type);
    // A pin whose controller cannot take it must not yield an object that looks usable.
    digitalinout_raise_for_result(common_hal_digitalio_digitalinout_construct(self, pin));
    return OV_OBJ_FROM_PTR(self);
}

// The raise does not return, so callers can use the pointer without a further check.
static digitalio_digitalinout_obj_t *native(ov_obj_t self_in) {
    digitalio_digitalinout_obj_t *self = (digitalio_digitalinout_obj_t *)OV_OBJ_TO_PTR(self_in);
    if (common_hal_digitalio_digitalinout_deinited(self)) {
        kl_raise_deinited_error();
    }
    return self;
}

// Skips native() so that a repeated deinit(), or the finaliser running after an explicit one, does
// not raise the deinitialised error.
static ov_obj_t digitalio_digitalinout_deinit(ov_obj_t self_in) {
    common_hal_digitalio_digitalinout_deinit((digitalio_digitalinout_obj_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(digitalio_digitalinout_deinit_obj, digitalio_digitalinout_deinit);

// Called with self and the three exception values, hence exactly 4 arguments. Returning None lets
// an exception from the with body propagate.
static ov_obj_t digitalio_digitalinout___exit__(size_t n_args, const ov_obj_t *args) {
    (void)n_args;
    common_hal_digitalio_digitalinout_deinit((digitalio_digitalinout_obj_t *)OV_OBJ_TO_PTR(args[0]));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(digitalio_digitalinout___exit___obj, 4, 4, digitalio_digitalinout___exit__);

// Hands back the same object for the `as` target; the check makes a with statement on a
// deinitialised object fail at its entry.
static ov_obj_t digitalio_digitalinout_enter(ov_obj_t self_in) {
    native(self_in);
    return self_in;
}
static OV_DEFINE_CONST_FUN_OBJ_1(digitalio_digitalinout_enter_obj, digitalio_digitalinout_enter);

// Both arguments may be positional or keyword; without them the pin is switched to a push-pull
// output with value false.
static ov_obj_t digitalio_digitalinout_switch_to_output(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    // These indexes must keep the order of allowed_args, because the parser fills args by table
    // position.
    enum { ARG_value, ARG_drive_mode };
    // The table is constant, so the drive mode default is the address of the enum member object,
    // not its number.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_value, OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_drive_mode, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_PTR(&digitalio_drive_mode_push_pull_obj)}},
    };
    digitalio_digitalinout_obj_t *self = native(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // pos_args[0] is self, so parsing starts one entry later with one argument fewer.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Converted before the common_hal call, so a bad drive mode raises while the pin is still as
    // it was.
    digitalio_drive_mode_t drive_mode =
        (digitalio_drive_mode_t)kl_enum_value(&digitalio_drive_mode_type, args[ARG_drive_mode].u_obj, OV_QSTR_drive_mode);
    digitalinout_raise_for_result(common_hal_digitalio_digitalinout_switch_to_output(self, args[ARG_value].u_bool, drive_mode));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(digitalio_digitalinout_switch_to_output_obj, 1, digitalio_digitalinout_switch_to_output);

// An omitted pull is None, which validate_pull turns into PULL_NONE. A pull the common_hal layer
// refuses surfaces as ValueError "Invalid pull".
static ov_obj_t digitalio_digitalinout_switch_to_input(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_pull };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_pull, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
    };
    digitalio_digitalinout_obj_t *self = native(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    digitalio_pull_t pull = validate_pull(args[ARG_pull].u_obj, OV_QSTR_pull);
    digitalinout_raise_for_result(common_hal_digitalio_digitalinout_switch_to_input(self, pull));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(digitalio_digitalinout_switch_to_input_obj, 1, digitalio_digitalinout_switch_to_input);

static ov_obj_t digitalio_digitalinout_get_direction(ov_obj_t self_in) {
    digitalio_direction_t direction = common_hal_digitalio_digitalinout_get_direction(native(self_in));
    // Maps the number back to its member object, so Python gets Direction.INPUT and not 0.
    return kl_enum_find(&digitalio_direction_type, direction);
}
static OV_DEFINE_CONST_FUN_OBJ_1(digitalio_digitalinout_get_direction_obj, digitalio_digitalinout_get_direction);

// Assigning a direction is a full switch, not a flag change: input asks for no pull, output asks
// for value false and push-pull. Even assigning the current direction therefore requests those
// defaults again; use the switch methods to choose other settings.
static ov_obj_t digitalio_digitalinout_set_direction(ov_obj_t self_in, ov_obj_t value) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    // Checked here so that a foreign type gives ValueError "Invalid direction"; kl_enum_value
    // below then sees only Direction members.
    if (!ov_obj_is_type(value, &digitalio_direction_type)) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_direction);
    }
    if (kl_enum_value(&digitalio_direction_type, value, OV_QSTR_direction) == DIRECTION_INPUT) {
        digitalinout_raise_for_result(common_hal_digitalio_digitalinout_switch_to_input(self, PULL_NONE));
    } else {
        digitalinout_raise_for_result(common_hal_digitalio_digitalinout_switch_to_output(self, false, DRIVE_MODE_PUSH_PULL));
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(digitalio_digitalinout_set_direction_obj, digitalio_digitalinout_set_direction);
static OV_PROPERTY_GETSET(digitalio_digitalinout_direction_obj, (ov_rom_obj_t)&digitalio_digitalinout_get_direction_obj,
    (ov_rom_obj_t)&digitalio_digitalinout_set_direction_obj);

// Allowed in both directions, unlike the setter.
static ov_obj_t digitalio_digitalinout_get_value(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_digitalio_digitalinout_get_value(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(digitalio_digitalinout_get_value_obj, digitalio_digitalinout_get_value);

static ov_obj_t digitalio_digitalinout_set_value(ov_obj_t self_in, ov_obj_t value) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    if (common_hal_digitalio_digitalinout_get_direction(self) == DIRECTION_INPUT) {
        ov_raise_AttributeError(OV_ERROR_TEXT("Cannot set value when direction is input."));
    }
    // Truthiness decides, so 1 or a non-empty list is written as true, and 0 or None as false.
    common_hal_digitalio_digitalinout_set_value(self, ov_obj_is_true(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(digitalio_digitalinout_set_value_obj, digitalio_digitalinout_set_value);
static OV_PROPERTY_GETSET(digitalio_digitalinout_value_obj, (ov_rom_obj_t)&digitalio_digitalinout_get_value_obj,
    (ov_rom_obj_t)&digitalio_digitalinout_set_value_obj);

// Shared by the drive_mode getter and setter. The deinitialised check runs first, so the direction
// is never read from a released object.
static digitalio_digitalinout_obj_t *output_only(ov_obj_t self_in) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    if (common_hal_digitalio_digitalinout_get_direction(self) == DIRECTION_INPUT) {
        ov_raise_AttributeError(OV_ERROR_TEXT("Drive mode not used when direction is input."));
    }
    return self;
}

static ov_obj_t digitalio_digitalinout_get_drive_mode(ov_obj_t self_in) {
    digitalio_drive_mode_t mode = common_hal_digitalio_digitalinout_get_drive_mode(output_only(self_in));
    return kl_enum_find(&digitalio_drive_mode_type, mode);
}
static OV_DEFINE_CONST_FUN_OBJ_1(digitalio_digitalinout_get_drive_mode_obj, digitalio_digitalinout_get_drive_mode);

// The direction is checked before the value, so on an input pin the AttributeError wins even when
// the value is bad too.
static ov_obj_t digitalio_digitalinout_set_drive_mode(ov_obj_t self_in, ov_obj_t value) {
    digitalio_digitalinout_obj_t *self = output_only(self_in);
    digitalio_drive_mode_t mode = (digitalio_drive_mode_t)kl_enum_value(&digitalio_drive_mode_type, value, OV_QSTR_drive_mode);
    digitalinout_raise_for_result(common_hal_digitalio_digitalinout_set_drive_mode(self, mode));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(digitalio_digitalinout_set_drive_mode_obj, digitalio_digitalinout_set_drive_mode);
static OV_PROPERTY_GETSET(digitalio_digitalinout_drive_mode_obj, (ov_rom_obj_t)&digitalio_digitalinout_get_drive_mode_obj,
    (ov_rom_obj_t)&digitalio_digitalinout_set_drive_mode_obj);

// The mirror of output_only(), used by the pull getter and setter.
static digitalio_digitalinout_obj_t *input_only(ov_obj_t self_in) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    if (common_hal_digitalio_digitalinout_get_direction(self) == DIRECTION_OUTPUT) {
        ov_raise_AttributeError(OV_ERROR_TEXT("Pull not used when direction is output."));
    }
    return self;
}

static ov_obj_t digitalio_digitalinout_get_pull(ov_obj_t self_in) {
    digitalio_pull_t pull = common_hal_digitalio_digitalinout_get_pull(input_only(self_in));
    // Pull has no member for PULL_NONE, so it must become None before the lookup; this reverses
    // what validate_pull does.
    return pull == PULL_NONE ? ov_const_none : kl_enum_find(&digitalio_pull_type, pull);
}
static OV_DEFINE_CONST_FUN_OBJ_1(digitalio_digitalinout_get_pull_obj, digitalio_digitalinout_get_pull);

// Direction first, then the value's type, and only then the pin: either check can raise before any
// change is made.
static ov_obj_t digitalio_digitalinout_set_pull(ov_obj_t self_in, ov_obj_t value) {
    digitalio_digitalinout_obj_t *self = input_only(self_in);
    digitalinout_raise_for_result(common_hal_digitalio_digitalinout_set_pull(self, validate_pull(value, OV_QSTR_pull)));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(digitalio_digitalinout_set_pull_obj, digitalio_digitalinout_set_pull);
static OV_PROPERTY_GETSET(digitalio_digitalinout_pull_obj, (ov_rom_obj_t)&digitalio_digitalinout_get_pull_obj,
    (ov_rom_obj_t)&digitalio_digitalinout_set_pull_obj);

// deinit and __del__ share one function object. The last four entries are properties, the others
// plain functions.
static const ov_rom_map_elem_t digitalio_digitalinout_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&digitalio_digitalinout_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___del__), OV_ROM_PTR(&digitalio_digitalinout_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&digitalio_digitalinout_enter_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&digitalio_digitalinout___exit___obj)},
    {OV_ROM_QSTR(OV_QSTR_switch_to_output), OV_ROM_PTR(&digitalio_digitalinout_switch_to_output_obj)},
    {OV_ROM_QSTR(OV_QSTR_switch_to_input), OV_ROM_PTR(&digitalio_digitalinout_switch_to_input_obj)},
    {OV_ROM_QSTR(OV_QSTR_direction), OV_ROM_PTR(&digitalio_digitalinout_direction_obj)},
    {OV_ROM_QSTR(OV_QSTR_value), OV_ROM_PTR(&digitalio_digitalinout_value_obj)},
    {OV_ROM_QSTR(OV_QSTR_drive_mode), OV_ROM_PTR(&digitalio_digitalinout_drive_mode_obj)},
    {OV_ROM_QSTR(OV_QSTR_pull), OV_ROM_PTR(&digitalio_digitalinout_pull_obj)},
};
static OV_DEFINE_CONST_DICT(digitalio_digitalinout_locals_dict, digitalio_digitalinout_locals_dict_table);

// The accessor flag makes attribute access run the property getters and setters in the table
// instead of returning the property objects.
OV_DEFINE_CONST_OBJ_TYPE(digitalio_digitalinout_type, OV_QSTR_DigitalInOut, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, digitalio_digitalinout_make_new,
    locals_dict, &digitalio_digitalinout_locals_dict);

// *out_owns_pin becomes true only after construction succeeds; on the None path and on every raise
// it stays false, so a caller can use it to decide whether there is an object to release.
ov_obj_t digitalinout_protocol_from_pin(ov_obj_t pin_or_none, qstr arg_name, bool allow_none,
    bool use_port_allocation, bool *out_owns_pin) {
    *out_owns_pin = false;
    // When None is not allowed it falls through to the type check and raises TypeError.
    if (allow_none && pin_or_none == ov_const_none) {
        return ov_const_none;
    }
    if (!ov_obj_is_type(pin_or_none, &mcu_pin_type)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("'%q' object does not support '%q'"), ov_obj_get_type_qstr(pin_or_none),
            OV_QSTR_DigitalInOut);
    }
    const mcu_pin_obj_t *pin = validate_obj_is_free_pin(pin_or_none, arg_name);
    digitalio_digitalinout_obj_t *dio;
    if (use_port_allocation) {
        dio = (digitalio_digitalinout_obj_t *)port_malloc(sizeof(digitalio_digitalinout_obj_t), false);
        // port_malloc reports failure with null, so the error is raised here, naming the caller's
        // argument.
        if (dio == nullptr) {
            ov_raise_ValueError_varg(OV_ERROR_TEXT("%q init failed"), arg_name);
        }
        // Raw port memory carries no type, so it is set by hand; the other branch passes the type
        // to the allocator. No finaliser is attached on this path, so the owner must release the
        // pin.
        dio->base.type = &digitalio_digitalinout_type;
    } else {
        dio = ov_obj_malloc_with_finaliser(digitalio_digitalinout_obj_t, &digitalio_digitalinout_type);
    }
    // The raise below does not return, so the memory is released first, with the function that
    // matches its allocator. The specific result code is dropped: a busy pin also reads "init
    // failed" here.
    if (common_hal_digitalio_digitalinout_construct(dio, pin) != DIGITALINOUT_OK) {
        if (use_port_allocation) {
            port_free(dio);
        } else {
            m_free(dio);
        }
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q init failed"), arg_name);
    }
    *out_owns_pin = true;
    return OV_OBJ_FROM_PTR(dio);
}
