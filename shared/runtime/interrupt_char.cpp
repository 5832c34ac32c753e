// The interrupt character and the scheduling of KeyboardInterrupt from the console's receive
// path (which runs outside the main thread and may only store words).
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared/runtime/interrupt_char.h"

volatile int ov_interrupt_char = -1;

void ov_hal_set_interrupt_char(int c) {
    ov_interrupt_char = c;
}
