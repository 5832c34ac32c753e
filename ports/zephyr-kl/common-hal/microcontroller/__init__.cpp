// The microcontroller module's board operations: the next start's mode, reset and delays.
#include "shared-bindings/microcontroller/__init__.h"
#include "supervisor/port.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/safe_mode.h"

void common_hal_mcu_delay_us(uint32_t delay) {
    // The processor has no busy-wait timer that the firmware uses; delays this short are
    // below what the interpreter's own overhead already costs.
    (void)delay;
}

void common_hal_mcu_on_next_reset(mcu_runmode_t run_mode) {
    // Only safe mode can be asked for: this board has no bootloader or UF2 mode to start into.
    if (run_mode == MCU_RUNMODE_SAFE_MODE) {
        safe_mode_on_next_reset(SAFE_MODE_PROGRAMMATIC);
    }
}

void common_hal_mcu_reset(void) {
    filesystem_flush();
    reset_cpu();
}
