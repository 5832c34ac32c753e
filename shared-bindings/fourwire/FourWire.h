// fourwire.FourWire: the Python type and the bus operations displays call.
#pragma once

#include "shared-module/displayio/display_bus.h"
#include "shared-module/fourwire/FourWire.h"

extern const ov_obj_type_t fourwire_fourwire_type;
extern const ov_obj_module_t ov_module_fourwire;

// Pins are pins or None; every given pin becomes an output driven high, and reset is pulsed.
void common_hal_fourwire_fourwire_construct(fourwire_fourwire_obj_t *self, busio_spi_obj_t *spi,
    ov_obj_t command, ov_obj_t chip_select, ov_obj_t reset, uint32_t baudrate, uint8_t polarity, uint8_t phase);
void common_hal_fourwire_fourwire_deinit(fourwire_fourwire_obj_t *self);
bool common_hal_fourwire_fourwire_reset(ov_obj_t self);
bool common_hal_fourwire_fourwire_bus_free(ov_obj_t self);
bool common_hal_fourwire_fourwire_begin_transaction(ov_obj_t self);
void common_hal_fourwire_fourwire_send(ov_obj_t self, display_byte_type_t byte_type,
    display_chip_select_behavior_t chip_select, const uint8_t *data, uint32_t data_length);
void common_hal_fourwire_fourwire_end_transaction(ov_obj_t self);
void common_hal_fourwire_fourwire_collect_ptrs(ov_obj_t self);
// End of a run: a program's SPI object is copied into the bus, so the display outlives it.
void fourwire_fourwire_reset(fourwire_fourwire_obj_t *self);
