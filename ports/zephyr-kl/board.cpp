// Board hooks: this board has nothing to set up or reset around a run, and no pins are claimed
// before the pin layer exists.
#include "supervisor/board.h"

#include "ports/zephyr-kl/board_tables.h"

void board_init(void) {
}

void reset_board(void) {
}
