// The board's identity and pins as the board description gives them.
#pragma once

#include <stdint.h>

#define BOARD_ID "nxp_frdm_mcxn947"
#define BOARD_NAME "FRDM-MCXN947"
#define BOARD_MCU_NAME "MCXN947"
#define BOARD_UID_LENGTH 32

// The GPIO controllers gpio0 to gpio5 of the devicetree. The operating system's GPIO devices
// are not part of the host layer yet; a pin names its controller by this record until then.
#define BOARD_GPIO_CONTROLLERS 6
struct mcu_gpio_controller {
    uint8_t index;
};
extern const struct mcu_gpio_controller board_gpio_controllers[BOARD_GPIO_CONTROLLERS];

// Pin n of controller c, e.g. BOARD_PIN(0, 10) for P0_10.
struct _mcu_pin_obj_t;
extern const struct _mcu_pin_obj_t mcu_pin_objs[BOARD_GPIO_CONTROLLERS * 32];
#define BOARD_PIN(c, n) (&mcu_pin_objs[(c) * 32 + (n)])

void common_hal_mcu_processor_get_uid(uint8_t raw_id[]);
void reset_all_pins(void);
