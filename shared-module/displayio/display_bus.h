// The display bus abstraction: a table of bus operations over FourWire or I2CDisplayBus, plus
// the panel's address-window commands.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "py/obj.h"
#include "shared-module/displayio/area.h"
#include "shared-module/displayio/display_core.h"

typedef enum {
    DISPLAY_COMMAND = 0,
    DISPLAY_DATA = 1,
} display_byte_type_t;

typedef enum {
    CHIP_SELECT_UNTOUCHED = 0,
    CHIP_SELECT_TOGGLE_EVERY_BYTE = 1,
} display_chip_select_behavior_t;

#define DISPLAY_NO_COMMAND (0x100)

typedef bool (*display_bus_bus_reset)(ov_obj_t bus);
typedef bool (*display_bus_bus_free)(ov_obj_t bus);
typedef bool (*display_bus_begin_transaction)(ov_obj_t bus);
typedef void (*display_bus_send)(ov_obj_t bus, display_byte_type_t byte_type,
    display_chip_select_behavior_t chip_select, const uint8_t *data, uint32_t data_length);
typedef void (*display_bus_end_transaction)(ov_obj_t bus);
typedef void (*display_bus_flush)(ov_obj_t bus);
typedef void (*display_bus_collect_ptrs)(ov_obj_t bus);

typedef struct {
    ov_obj_t bus;
    display_bus_bus_reset bus_reset;
    display_bus_bus_free bus_free;
    display_bus_begin_transaction begin_transaction;
    display_bus_send send;
    display_bus_end_transaction end_transaction;
    display_bus_flush flush;
    display_bus_collect_ptrs collect_ptrs;
    uint16_t ram_width;   // above 255: two-byte addresses
    uint16_t ram_height;
    int16_t colstart;
    int16_t rowstart;
    uint16_t column_command;  // DISPLAY_NO_COMMAND for none
    uint16_t row_command;
    uint16_t set_current_column_command;
    uint16_t set_current_row_command;
    bool data_as_commands;
    bool always_toggle_chip_select;
    bool SH1107_addressing;
    bool address_little_endian;
} displayio_display_bus_t;

// Fills in the operations for bus_object's type; raises ValueError "Unsupported display bus
// type" for anything but a FourWire or an I2CDisplayBus.
void displayio_display_bus_construct(displayio_display_bus_t *self, ov_obj_t bus_object,
    uint16_t ram_width, uint16_t ram_height, int16_t colstart, int16_t rowstart,
    uint16_t column_command, uint16_t row_command, uint16_t set_current_column_command,
    uint16_t set_current_row_command, bool data_as_commands, bool always_toggle_chip_select,
    bool SH1107_addressing, bool address_little_endian);
bool displayio_display_bus_is_free(displayio_display_bus_t *self);
bool displayio_display_bus_begin_transaction(displayio_display_bus_t *self);
void displayio_display_bus_end_transaction(displayio_display_bus_t *self);
void displayio_display_bus_set_region_to_update(displayio_display_bus_t *self,
    displayio_display_core_t *display, displayio_area_t *area);
void displayio_display_bus_flush(displayio_display_bus_t *self);
void displayio_display_bus_collect_ptrs(displayio_display_bus_t *self);

// A bus pin: None stays None; a pin becomes an output driven high, made from the port's memory
// (buses live in the static slot) with its pin kept across runs. owns: the bus must free it.
ov_obj_t displayio_bus_make_output(ov_obj_t pin, qstr name, bool *owns);
// Deinitialises and frees an output the bus made; out becomes None.
void displayio_bus_free_output(ov_obj_t *out, bool *owns);
