// microcontroller.Processor: facts about the processor the firmware runs on.
#pragma once

#include "py/obj.h"
#include "shared-bindings/microcontroller/ResetReason.h"

typedef struct _mcu_processor_obj_t {
    ov_obj_base_t base;
} mcu_processor_obj_t;

extern const ov_obj_type_t mcu_processor_type;

uint32_t common_hal_mcu_processor_get_frequency(void);
ov_float_t common_hal_mcu_processor_get_temperature(void);
ov_float_t common_hal_mcu_processor_get_voltage(void);
mcu_reset_reason_t common_hal_mcu_processor_get_reset_reason(void);
// Fills COMMON_HAL_MCU_PROCESSOR_UID_LENGTH bytes (zeros for what the hardware does not give).
void common_hal_mcu_processor_get_uid(uint8_t raw_id[]);
#define COMMON_HAL_MCU_PROCESSOR_UID_LENGTH 32
