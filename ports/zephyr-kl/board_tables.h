// The board's identity as the board description gives it.
#pragma once

#include <stdint.h>

#define BOARD_ID "nxp_frdm_mcxn947"
#define BOARD_NAME "FRDM-MCXN947"
#define BOARD_MCU_NAME "MCXN947"
#define BOARD_UID_LENGTH 32

void common_hal_mcu_processor_get_uid(uint8_t raw_id[]);
void reset_all_pins(void);
