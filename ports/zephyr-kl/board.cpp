// Board hooks: this board has nothing of its own to set up around a run; the reset forgets the
// board's device singletons and puts back the interpreter-wide policies that a program may
// have changed.
#include "supervisor/board.h"

#include "ports/zephyr-kl/board_tables.h"

// Builds without the board or warnings modules (the run-cycle tests) have nothing to reset.
extern void board_devices_reset(void) __attribute__((weak));
extern void warnings_reset(void) __attribute__((weak));

void board_init(void) {
}

void reset_board(void) {
    if (board_devices_reset != nullptr) {
        board_devices_reset();
    }
    if (warnings_reset != nullptr) {
        warnings_reset();
    }
}
