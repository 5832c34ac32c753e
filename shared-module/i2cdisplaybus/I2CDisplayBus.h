// The I2CDisplayBus display bus: a device on an I2C bus, with an optional reset output.
#pragma once

#include "shared-bindings/busio/I2C.h"
#include "shared-bindings/digitalio/DigitalInOut.h"

typedef struct {
    ov_obj_base_t base;
    busio_i2c_obj_t *bus;        // the program's I2C object, or inline_bus once it has ended
    busio_i2c_obj_t inline_bus;
    ov_obj_t reset;              // DigitalInOut output, or None
    uint16_t address;
    bool own_reset;
} i2cdisplaybus_i2cdisplaybus_obj_t;
