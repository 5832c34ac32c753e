// The processor's unique id, 32 bytes as the board description defines it.
#include <string.h>

#include "platform/kernel.h"
#include "ports/zephyr-kl/board_tables.h"

void common_hal_mcu_processor_get_uid(uint8_t raw_id[]) {
    int len = hwinfo_get_device_id(raw_id, BOARD_UID_LENGTH);
    if (len < 0) {
        printk("UID retrieval failed: %d\n", len);
        len = 0;
    }
    if (len < BOARD_UID_LENGTH) {
        printk("UID shorter %d than defined length %d\n", len, BOARD_UID_LENGTH);
        memset(raw_id + len, 0, (size_t)(BOARD_UID_LENGTH - len));
    }
}
