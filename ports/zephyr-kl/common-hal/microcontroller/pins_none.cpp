// Pin reset before the pin layer exists: no pin is ever claimed. Replaced by the pin code.
#include "ports/zephyr-kl/board_tables.h"

void reset_all_pins(void) {
}
