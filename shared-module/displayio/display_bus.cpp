// The display bus: the operations of the bus object behind a display, and the address window
// sent before every block of pixels.
#include "shared-module/displayio/display_bus.h"

#include "py/runtime.h"
#include "shared-bindings/fourwire/FourWire.h"
#include "shared-bindings/i2cdisplaybus/I2CDisplayBus.h"
#include "shared-bindings/digitalio/DigitalInOut.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "supervisor/port_heap.h"

// Drives a display's bus through a table of function pointers, so that the code above it need not
// know which kind of bus is attached. The constructor picks the table by the bus object's type and
// stores the panel's addressing settings; the later calls pass the stored object to those
// pointers. Before pixels are sent, a display rectangle is turned into a column window and then a
// row window, each sent in its own transaction. Two helpers at the end create and release the
// output pins a bus uses, with an ownership flag kept by the caller.
void displayio_display_bus_construct(displayio_display_bus_t *self, ov_obj_t bus_object,
    uint16_t ram_width, uint16_t ram_height, int16_t colstart, int16_t rowstart,
    uint16_t column_command, uint16_t row_command, uint16_t set_current_column_command,
    uint16_t set_current_row_command, bool data_as_commands, bool always_toggle_chip_select,
    bool SH1107_addressing, bool address_little_endian) {
    self->ram_width = ram_width;
    self->ram_height = ram_height;
    self->colstart = colstart;
    self->rowstart = rowstart;
    self->column_command = column_command;
    self->row_command = row_command;
    self->set_current_column_command = set_current_column_command;
    self->set_current_row_command = set_current_row_command;
    self->data_as_commands = data_as_commands;
    self->always_toggle_chip_select = always_toggle_chip_select;
    self->SH1107_addressing = SH1107_addressing;
    self->address_little_endian = address_little_endian;

    // The pointers and the object must match, since each function receives the bare object and
    // relies on its type. Any other type raises before the bus field is assigned.
    if (ov_obj_is_type(bus_object, &fourwire_fourwire_type)) {
        self->bus_reset = common_hal_fourwire_fourwire_reset;
        self->bus_free = common_hal_fourwire_fourwire_bus_free;
        self->begin_transaction = common_hal_fourwire_fourwire_begin_transaction;
        self->send = common_hal_fourwire_fourwire_send;
        self->end_transaction = common_hal_fourwire_fourwire_end_transaction;
        self->collect_ptrs = common_hal_fourwire_fourwire_collect_ptrs;
    } else if (ov_obj_is_type(bus_object, &i2cdisplaybus_i2cdisplaybus_type)) {
        self->bus_reset = common_hal_i2cdisplaybus_i2cdisplaybus_reset;
        self->bus_free = common_hal_i2cdisplaybus_i2cdisplaybus_bus_free;
        self->begin_transaction = common_hal_i2cdisplaybus_i2cdisplaybus_begin_transaction;
        self->send = common_hal_i2cdisplaybus_i2cdisplaybus_send;
        self->end_transaction = common_hal_i2cdisplaybus_i2cdisplaybus_end_transaction;
        self->collect_ptrs = common_hal_i2cdisplaybus_i2cdisplaybus_collect_ptrs;
    } else {
        ov_raise_ValueError(OV_ERROR_TEXT("Unsupported display bus type"));
    }
    // Null means there is nothing to flush; displayio_display_bus_flush checks for it.
    self->flush = nullptr;
    self->bus = bus_object;
}

bool displayio_display_bus_is_free(displayio_display_bus_t *self) {
    return self->bus_free(self->bus);
}

bool displayio_display_bus_begin_transaction(displayio_display_bus_t *self) {
    return self->begin_transaction(self->bus);
}

void displayio_display_bus_end_transaction(displayio_display_bus_t *self) {
    self->end_transaction(self->bus);
}

// Puts a start and an inclusive end address into data, one or two bytes each; the length.
static uint16_t put_bounds(const displayio_display_bus_t *self, uint8_t *data, uint16_t start, uint16_t end,
    uint16_t ram_size) {
    uint16_t n = 0;
    uint16_t v[2] = {start, end};
    for (int i = 0; i < 2; i++) {
        // The width depends on the RAM size and not on the address, so a panel's blocks keep one
        // length. For 0 to 319 with a RAM size of 320 the block is 00 00 01 3F, or 00 00 3F 01 in
        // little-endian order; for 0 to 127 with a size of 128 it is 00 7F.
        if (ram_size > 255) {
            uint8_t hi = (uint8_t)(v[i] >> 8);
            uint8_t lo = (uint8_t)v[i];
            data[n++] = self->address_little_endian ? lo : hi;
            data[n++] = self->address_little_endian ? hi : lo;
        } else {
            data[n++] = (uint8_t)v[i];
        }
    }
    return n;
}

// Sends one address command and its block; then the set-current command with the block's
// first half, when the panel has one.
static void send_window(displayio_display_bus_t *self, display_chip_select_behavior_t cs, uint16_t command,
    uint16_t set_current_command, const uint8_t *block, uint16_t block_len) {
    // When the transaction does not begin, nothing is sent and there is none to end.
    if (!displayio_display_bus_begin_transaction(self)) {
        return;
    }
    // Holds the command byte plus the longest block, two addresses of two bytes each: five bytes
    // in use.
    uint8_t data[6];
    // Here command and block go out as one run of command bytes. Otherwise the block follows as
    // data, and the command byte itself leaves chip select untouched whatever cs says.
    if (self->data_as_commands) {
        data[0] = (uint8_t)command;
        for (uint16_t i = 0; i < block_len; i++) {
            data[1 + i] = block[i];
        }
        self->send(self->bus, DISPLAY_COMMAND, cs, data, block_len + 1u);
    } else {
        data[0] = (uint8_t)command;
        self->send(self->bus, DISPLAY_COMMAND, CHIP_SELECT_UNTOUCHED, data, 1);
        self->send(self->bus, DISPLAY_DATA, cs, block, block_len);
    }
    displayio_display_bus_end_transaction(self);
    if (set_current_command != DISPLAY_NO_COMMAND) {
        if (!displayio_display_bus_begin_transaction(self)) {
            return;
        }
        data[0] = (uint8_t)set_current_command;
        self->send(self->bus, DISPLAY_COMMAND, cs, data, 1);
        // put_bounds writes the start address first, so half of its block is exactly that address:
        // two bytes of four, or one of two.
        self->send(self->bus, DISPLAY_DATA, cs, block, block_len / 2u);
        displayio_display_bus_end_transaction(self);
    }
}

void displayio_display_bus_set_region_to_update(displayio_display_bus_t *self,
    displayio_display_core_t *display, displayio_area_t *area) {
    // colstart and rowstart move display coordinates to the place in the panel's RAM where the
    // visible area begins.
    uint16_t x1 = (uint16_t)(area->x1 + self->colstart);
    uint16_t x2 = (uint16_t)(area->x2 + self->colstart);
    uint16_t y1 = (uint16_t)(area->y1 + self->rowstart);
    uint16_t y2 = (uint16_t)(area->y2 + self->rowstart);
    const _displayio_colorspace_t *cs = &display->colorspace;
    if (cs->depth < 8) {
        // Below 8 bits per pixel the panel addresses cells, not pixels. With depth 1 and one byte
        // per cell, per_cell is 8, so 16..32 becomes 2..4 and is sent as 2 to 3. A bytes_per_cell
        // of 0 counts as 1.
        uint16_t per_cell = (uint16_t)((8 / cs->depth) * (cs->bytes_per_cell ? cs->bytes_per_cell : 1));
        if (cs->pixels_in_byte_share_row) {
            // Both edges round down, so they must already be multiples of per_cell for the window
            // to cover the whole rectangle: 10..20 would become 1..2, which is cell 1 alone.
            x1 /= per_cell;
            x2 /= per_cell;
        } else {
            y1 /= per_cell;
            y2 /= per_cell;
        }
    }
    display_chip_select_behavior_t chip_select =
        self->always_toggle_chip_select || self->data_as_commands ? CHIP_SELECT_TOGGLE_EVERY_BYTE : CHIP_SELECT_UNTOUCHED;

    uint8_t block[4];
    uint16_t len;
    if (self->SH1107_addressing) {
        // Only the start column is encoded, split into nibbles: 0x25 gives 0x12 and 0x05.
        block[0] = (uint8_t)(0x10 | ((x1 >> 4) & 0x0F));
        block[1] = (uint8_t)(x1 & 0x0F);
        len = 2;
    } else {
        // Area bounds are exclusive while the window's end is inclusive, hence the minus one; the
        // rectangle must not be empty.
        len = put_bounds(self, block, x1, (uint16_t)(x2 - 1), self->ram_width);
    }
    send_window(self, chip_select, self->column_command, self->set_current_column_command, block, len);

    if (self->SH1107_addressing) {
        // The row shares its byte with the 0xB0 prefix, so the prefix stays intact only for y1 up
        // to 15: 3 gives 0xB3.
        block[0] = (uint8_t)(0xB0 | y1);
        len = 1;
    } else {
        len = put_bounds(self, block, y1, (uint16_t)(y2 - 1), self->ram_height);
    }
    send_window(self, chip_select, self->row_command, self->set_current_row_command, block, len);
}

void displayio_display_bus_flush(displayio_display_bus_t *self) {
    if (self->flush != nullptr) {
        self->flush(self->bus);
    }
}

void displayio_display_bus_collect_ptrs(displayio_display_bus_t *self) {
    if (self->collect_ptrs != nullptr) {
        self->collect_ptrs(self->bus);
    }
}

// An output driven high whose pin stays claimed across runs; None for None.
ov_obj_t displayio_bus_make_output(ov_obj_t pin, qstr name, bool *owns) {
    // The bus always lives in the static slot, so its outputs come from the port's memory.
    ov_obj_t out = digitalinout_protocol_from_pin(pin, name, true, true, owns);
    // None passes straight through, so an optional pin needs no special case in the caller.
    if (out != ov_const_none) {
        digitalio_digitalinout_obj_t *d = (digitalio_digitalinout_obj_t *)OV_OBJ_TO_PTR(out);
        common_hal_digitalio_digitalinout_switch_to_output(d, true, DRIVE_MODE_PUSH_PULL);
        common_hal_never_reset_pin(d->pin);
    }
    return out;
}

// Undoes displayio_bus_make_output. An object the bus does not own is left as it is, but the slot
// is cleared either way, so a second call does nothing.
void displayio_bus_free_output(ov_obj_t *out, bool *owns) {
    digitalio_digitalinout_obj_t *d = *out == ov_const_none ? nullptr : (digitalio_digitalinout_obj_t *)OV_OBJ_TO_PTR(*out);
    if (d != nullptr && *owns) {
        // Read before deinit, since the object may no longer name its pin afterwards.
        const mcu_pin_obj_t *pin = d->pin;
        common_hal_digitalio_digitalinout_deinit(d);
        if (pin != nullptr) {
            common_hal_reset_pin(pin);  // lets go of the keep-across-runs claim too
        }
        // Comes last, because deinit still works on the object; the memory was taken from the
        // port's heap, so it goes back there.
        port_free(d);
    }
    *out = ov_const_none;
    *owns = false;
}

