// The safe-mode reason and its transitions. This board keeps no word across a reset, so a
// request made before a reset is lost and the board starts normally again.
#include "supervisor/shared/safe_mode.h"

#include "platform/kernel.h"
#include "supervisor/port.h"
#include "supervisor/shared/serial.h"

#define SAFE_MODE_DATA_GUARD 0xad0000af
#define SAFE_MODE_DATA_GUARD_MASK 0xff0000ff

static safe_mode_t _safe_mode;

safe_mode_t get_safe_mode(void) {
    return _safe_mode;
}

void set_safe_mode(safe_mode_t reason) {
    _safe_mode = reason;
}

void safe_mode_on_next_reset(safe_mode_t reason) {
    port_set_saved_word(SAFE_MODE_DATA_GUARD | ((uint32_t)reason << 8));
}

void reset_into_safe_mode(safe_mode_t reason) {
    if (_safe_mode > SAFE_MODE_BROWNOUT && reason > SAFE_MODE_BROWNOUT) {
        printk("Already in safe mode\n");
        printk("Reason: %d\n", (int)reason);
        printk("Current safe mode: %d\n", (int)_safe_mode);
        for (;;) {
            arch_cpu_idle();
        }
    }
    safe_mode_on_next_reset(reason);
    reset_cpu();
}

safe_mode_t wait_for_safe_mode_reset(void) {
    uint32_t word = port_get_saved_word();
    safe_mode_t reason = SAFE_MODE_NONE;
    if ((word & SAFE_MODE_DATA_GUARD_MASK) == SAFE_MODE_DATA_GUARD && ((word >> 8) & 0xff) != 0) {
        reason = (safe_mode_t)((word >> 8) & 0xff);
    }
    port_set_saved_word(0);
    return reason;
}

void print_safe_mode_message(safe_mode_t reason) {
    if (reason == SAFE_MODE_NONE) {
        return;
    }
    serial_write("You are in safe mode because:\r\n");
}
