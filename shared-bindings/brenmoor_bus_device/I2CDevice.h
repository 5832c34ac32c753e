// brenmoor_bus_device.i2c_device.I2CDevice: one device address on an I2C bus object, held
// inside a `with` block. The bus is used only through its Python methods.
#pragma once

#include "py/obj.h"

typedef struct _brenmoor_bus_device_i2cdevice_obj_t {
    ov_obj_base_t base;
    ov_obj_t i2c;
    uint8_t device_address;
} brenmoor_bus_device_i2cdevice_obj_t;

extern const ov_obj_type_t brenmoor_bus_device_i2cdevice_type;
extern const ov_obj_module_t ov_module_brenmoor_bus_device_i2c_device;

void common_hal_brenmoor_bus_device_i2cdevice_construct(brenmoor_bus_device_i2cdevice_obj_t *self, ov_obj_t i2c, uint8_t device_address);
// Locks, probes the address and unlocks; ValueError when nothing answers.
void common_hal_brenmoor_bus_device_i2cdevice_probe_for_device(brenmoor_bus_device_i2cdevice_obj_t *self);
void common_hal_brenmoor_bus_device_i2cdevice_lock(brenmoor_bus_device_i2cdevice_obj_t *self);
void common_hal_brenmoor_bus_device_i2cdevice_unlock(brenmoor_bus_device_i2cdevice_obj_t *self);
