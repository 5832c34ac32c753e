// Nestable masking of interrupts for the main thread (implemented by the port).
#pragma once

void common_hal_mcu_disable_interrupts(void);
// An enable without a matching disable resets into safe mode.
void common_hal_mcu_enable_interrupts(void);
