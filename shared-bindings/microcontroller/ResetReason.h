// microcontroller.ResetReason: why the processor last started.
#pragma once

#include "py/obj.h"

// Names the causes of a start, numbered implicitly from 0 to 7; a name inserted midway would
// renumber those after it.
typedef enum {
    MCU_RESET_REASON_POWER_ON,
    MCU_RESET_REASON_BROWNOUT,
    MCU_RESET_REASON_SOFTWARE,
    MCU_RESET_REASON_DEEP_SLEEP_ALARM,
    MCU_RESET_REASON_RESET_PIN,
    MCU_RESET_REASON_WATCHDOG,
    MCU_RESET_REASON_UNKNOWN,
    MCU_RESET_REASON_RESCUE_DEBUG,
} mcu_reset_reason_t;

extern const ov_obj_type_t mcu_reset_reason_type;
