// The board module: the board's named pins and its devicetree devices.
#pragma once

#include "py/obj.h"

// The buses and audio outputs that the board's devicetree defines.
typedef enum {
    BOARD_DEVICE_I2C,
    BOARD_DEVICE_UART,
    BOARD_DEVICE_I2S,
    BOARD_DEVICE_SPI,
} board_device_kind_t;

// One device singleton: its kind, the operating system's name of the device, and the slot
// that holds the object once made (None until the first call).
typedef struct _board_device_t {
    board_device_kind_t kind;
    const char *dt_name;
    ov_obj_t *slot;
} board_device_t;

// The device's object, made on the first call.
ov_obj_t board_device_get(const board_device_t *device);
// Forgets the singletons between runs (their objects are deinitialised by their modules).
void board_devices_reset(void);

extern const ov_obj_module_t ov_module_board;
