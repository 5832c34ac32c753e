// Pin claims. Buses come from the devicetree on this board, never from pins at run time, so no
// pin is ever claimed: every pin is free and there is nothing to reset between runs.
#include "ports/zephyr-kl/board_tables.h"
#include "shared-bindings/microcontroller/Pin.h"

bool common_hal_mcu_pin_is_free(const mcu_pin_obj_t *pin) {
    (void)pin;
    return true;
}

void common_hal_mcu_pin_claim(const mcu_pin_obj_t *pin) {
    (void)pin;
}

void common_hal_reset_pin(const mcu_pin_obj_t *pin) {
    (void)pin;
}

void common_hal_never_reset_pin(const mcu_pin_obj_t *pin) {
    (void)pin;
}

void reset_all_pins(void) {
}
