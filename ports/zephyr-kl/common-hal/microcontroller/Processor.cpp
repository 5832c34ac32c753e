// The processor's facts on this board: a fixed clock and supply, no temperature sensor, and no
// record of why it last reset.
#include "shared-bindings/microcontroller/Processor.h"

uint32_t common_hal_mcu_processor_get_frequency(void) {
    return 150000000;
}

ov_float_t common_hal_mcu_processor_get_temperature(void) {
    return 0.0f;
}

ov_float_t common_hal_mcu_processor_get_voltage(void) {
    return 3.3f;
}

mcu_reset_reason_t common_hal_mcu_processor_get_reset_reason(void) {
    return MCU_RESET_REASON_UNKNOWN;
}
