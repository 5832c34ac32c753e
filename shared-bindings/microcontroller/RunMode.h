// microcontroller.RunMode: what the processor should start into after the next reset.
#pragma once

#include "py/obj.h"

typedef enum {
    MCU_RUNMODE_UF2,
    MCU_RUNMODE_NORMAL,
    MCU_RUNMODE_SAFE_MODE,
    MCU_RUNMODE_BOOTLOADER,
} mcu_runmode_t;

extern const ov_obj_type_t mcu_runmode_type;
