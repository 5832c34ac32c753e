// The FourWire display bus: an SPI bus with data/command, chip-select and reset outputs.
#pragma once

#include "shared-bindings/busio/SPI.h"
#include "shared-bindings/digitalio/DigitalInOut.h"

typedef struct {
    ov_obj_base_t base;
    busio_spi_obj_t *bus;        // the program's SPI object, or inline_bus once it has ended
    busio_spi_obj_t inline_bus;
    ov_obj_t command;            // DigitalInOut outputs, or None
    ov_obj_t chip_select;
    ov_obj_t reset;
    uint32_t frequency;
    uint8_t polarity;
    uint8_t phase;
    bool own_command;
    bool own_chip_select;
    bool own_reset;
} fourwire_fourwire_obj_t;
