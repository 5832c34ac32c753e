// The microcontroller module: the processor, its pins, interrupt masking and reset.
#pragma once

#include "py/obj.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "shared-bindings/microcontroller/Processor.h"
#include "shared-bindings/microcontroller/ResetReason.h"
#include "shared-bindings/microcontroller/RunMode.h"

void common_hal_mcu_delay_us(uint32_t delay);
// Nestable; an enable without a disable resets into safe mode.
void common_hal_mcu_disable_interrupts(void);
void common_hal_mcu_enable_interrupts(void);
void common_hal_mcu_on_next_reset(mcu_runmode_t run_mode);
// Flushes the filesystem and restarts the processor.
[[noreturn]] void common_hal_mcu_reset(void);

extern const mcu_processor_obj_t common_hal_mcu_processor_obj;
extern const ov_obj_module_t ov_module_microcontroller;
