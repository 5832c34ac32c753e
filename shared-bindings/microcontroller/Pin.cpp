// microcontroller.Pin: pins print under their board name when they have one (the first in the
// board table), else as microcontroller.pin.Pn_mm.
#include "py/ovprint.h"
#include "py/runtime.h"
#include "shared-bindings/microcontroller/Pin.h"

// The key under which `pin` appears first in `table`, or 0.
static qstr pin_name_in(const ov_obj_dict_t *table, const mcu_pin_obj_t *pin) {
    const ov_map_t *map = &table->map;
    // Scanning in table order makes the first alias win when a pin has several names.
    for (size_t i = 0; i < map->used; i++) {
        // Pins are matched by address, which works because there is a single object per physical
        // pin.
        if (map->table[i].value == OV_OBJ_FROM_PTR(pin)) {
            return OV_OBJ_QSTR_VALUE(map->table[i].key);
        }
    }
    return 0;
}

static void mcu_pin_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    const mcu_pin_obj_t *self = (const mcu_pin_obj_t *)OV_OBJ_TO_PTR(self_in);
    // Zero stands for no board name, and the fallback below then uses the port's own table.
    qstr name = pin_name_in(&board_module_globals, self);
    if (name != 0) {
        ov_printf(print, "%q.%q", (qstr)OV_QSTR_board, name);
        return;
    }
    ov_printf(print, "%q.%q.%q", (qstr)OV_QSTR_microcontroller, (qstr)OV_QSTR_pin, pin_name_in(&mcu_pin_globals, self));
}

OV_DEFINE_CONST_OBJ_TYPE(mcu_pin_type, OV_QSTR_Pin, OV_TYPE_FLAG_NONE,
    print, mcu_pin_print);

const mcu_pin_obj_t *validate_obj_is_pin(ov_obj_t obj, qstr arg_name) {
    // The cast below is valid only because this check has to reject other types first.
    ov_arg_validate_type(obj, &mcu_pin_type, arg_name);
    return (const mcu_pin_obj_t *)OV_OBJ_TO_PTR(obj);
}

// Null counts as free, so optional pins can be passed straight in. This only checks; claiming the
// pin is a separate call.
void assert_pin_free(const mcu_pin_obj_t *pin) {
    if (pin != nullptr && !common_hal_mcu_pin_is_free(pin)) {
        // The error names the pin as printing would, preferring the board name over the port name.
        qstr name = pin_name_in(&board_module_globals, pin);
        if (name == 0) {
            name = pin_name_in(&mcu_pin_globals, pin);
        }
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q in use"), name);
    }
}

const mcu_pin_obj_t *validate_obj_is_free_pin(ov_obj_t obj, qstr arg_name) {
    // The type check comes first, since the free check reads the object as a pin.
    const mcu_pin_obj_t *pin = validate_obj_is_pin(obj, arg_name);
    assert_pin_free(pin);
    return pin;
}

const mcu_pin_obj_t *validate_obj_is_free_pin_or_none(ov_obj_t obj, qstr arg_name) {
    // None has to be handled before the type check, which would refuse it as not being a Pin.
    if (obj == ov_const_none) {
        return nullptr;
    }
    return validate_obj_is_free_pin(obj, arg_name);
}
