// Pins: one read-only object per physical pin, and the checks that bus and pin constructors
// make of their pin arguments.
#pragma once

#include "py/obj.h"

// A GPIO controller of the board (defined by the port).
struct mcu_gpio_controller;

typedef struct _mcu_pin_obj_t {
    ov_obj_base_t base;
    const struct mcu_gpio_controller *port;
    uint8_t number; // within the controller, 0..31
} mcu_pin_obj_t;

extern const ov_obj_type_t mcu_pin_type;

// The port's tables: microcontroller.pin (every pin under its Pn_mm name) and the board
// module (named pins first, then the device accessors), both in their printed order.
extern const ov_obj_dict_t mcu_pin_globals;
extern const ov_obj_dict_t board_module_globals;

const mcu_pin_obj_t *validate_obj_is_pin(ov_obj_t obj, qstr arg_name);
const mcu_pin_obj_t *validate_obj_is_free_pin(ov_obj_t obj, qstr arg_name);
// None gives null.
const mcu_pin_obj_t *validate_obj_is_free_pin_or_none(ov_obj_t obj, qstr arg_name);
// ValueError "<name> in use" when the pin is claimed.
void assert_pin_free(const mcu_pin_obj_t *pin);

bool common_hal_mcu_pin_is_free(const mcu_pin_obj_t *pin);
void common_hal_mcu_pin_claim(const mcu_pin_obj_t *pin);
void common_hal_reset_pin(const mcu_pin_obj_t *pin);
void common_hal_never_reset_pin(const mcu_pin_obj_t *pin);
