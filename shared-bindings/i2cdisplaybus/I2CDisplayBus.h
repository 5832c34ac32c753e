// i2cdisplaybus.I2CDisplayBus: the Python type and the bus operations displays call.
#pragma once

#include "shared-module/displayio/display_bus.h"
#include "shared-module/i2cdisplaybus/I2CDisplayBus.h"

extern const ov_obj_type_t i2cdisplaybus_i2cdisplaybus_type;
extern const ov_obj_module_t ov_module_i2cdisplaybus;

// Raises ValueError "Unable to find I2C Display at %x" (after freeing the slot) when the
// device does not answer.
void common_hal_i2cdisplaybus_i2cdisplaybus_construct(i2cdisplaybus_i2cdisplaybus_obj_t *self,
    busio_i2c_obj_t *i2c, uint16_t device_address, ov_obj_t reset);
void common_hal_i2cdisplaybus_i2cdisplaybus_deinit(i2cdisplaybus_i2cdisplaybus_obj_t *self);
bool common_hal_i2cdisplaybus_i2cdisplaybus_reset(ov_obj_t self);
bool common_hal_i2cdisplaybus_i2cdisplaybus_bus_free(ov_obj_t self);
bool common_hal_i2cdisplaybus_i2cdisplaybus_begin_transaction(ov_obj_t self);
void common_hal_i2cdisplaybus_i2cdisplaybus_send(ov_obj_t self, display_byte_type_t byte_type,
    display_chip_select_behavior_t chip_select, const uint8_t *data, uint32_t data_length);
void common_hal_i2cdisplaybus_i2cdisplaybus_end_transaction(ov_obj_t self);
void common_hal_i2cdisplaybus_i2cdisplaybus_collect_ptrs(ov_obj_t self);
void i2cdisplaybus_i2cdisplaybus_reset(i2cdisplaybus_i2cdisplaybus_obj_t *self);
