// brenmoor_bus_device.spi_device.SPIDevice: one chip select and its settings on an SPI bus
// object, held inside a `with` block. The bus is used only through its Python methods.
#pragma once

#include "py/obj.h"
#include "shared-bindings/digitalio/DigitalInOut.h"

typedef struct _brenmoor_bus_device_spidevice_obj_t {
    ov_obj_base_t base;
    ov_obj_t spi;
    uint32_t baudrate;
    uint8_t polarity;
    uint8_t phase;
    uint8_t extra_clocks;
    digitalio_digitalinout_obj_t *chip_select; // null without one
    bool cs_active_value;
} brenmoor_bus_device_spidevice_obj_t;

extern const ov_obj_type_t brenmoor_bus_device_spidevice_type;
extern const ov_obj_module_t ov_module_brenmoor_bus_device_spi_device;

void common_hal_brenmoor_bus_device_spidevice_construct(brenmoor_bus_device_spidevice_obj_t *self, ov_obj_t spi,
    digitalio_digitalinout_obj_t *cs, bool cs_active_value, uint32_t baudrate, uint8_t polarity, uint8_t phase,
    uint8_t extra_clocks);
// Locks and configures the bus, selects the device; returns the bus.
ov_obj_t common_hal_brenmoor_bus_device_spidevice_enter(brenmoor_bus_device_spidevice_obj_t *self);
void common_hal_brenmoor_bus_device_spidevice_exit(brenmoor_bus_device_spidevice_obj_t *self);
