// The FourWire display bus over busio.SPI: data/command framing by pin, or a ninth bit per byte
// when there is no data/command pin.
#include "shared-bindings/fourwire/FourWire.h"

#include "py/gc.h"
#include "py/runtime.h"
#include "shared-bindings/microcontroller/__init__.h"

// Carries display traffic over an SPI bus that others may share. A transaction locks and
// configures the bus and selects the panel, send works inside it, and the end deselects and
// unlocks. The SPI object is either the program's own or, after fourwire_fourwire_reset, a copy
// held inside this record, and the code tells the two cases apart by comparing the bus pointer
// with the inline copy.
static digitalio_digitalinout_obj_t *dio(ov_obj_t obj) {
    return obj == ov_const_none ? nullptr : (digitalio_digitalinout_obj_t *)OV_OBJ_TO_PTR(obj);
}

void common_hal_fourwire_fourwire_construct(fourwire_fourwire_obj_t *self, busio_spi_obj_t *spi,
    ov_obj_t command, ov_obj_t chip_select, ov_obj_t reset, uint32_t baudrate, uint8_t polarity, uint8_t phase) {
    self->bus = spi;
    common_hal_busio_spi_never_reset(spi);
    self->frequency = baudrate;
    self->polarity = polarity;
    self->phase = phase;
    // The pins and ownership flags get neutral values before any output is made, so the record is
    // consistent at each step that follows.
    self->command = ov_const_none;
    self->chip_select = ov_const_none;
    self->reset = ov_const_none;
    self->own_command = self->own_chip_select = self->own_reset = false;
    self->command = displayio_bus_make_output(command, OV_QSTR_command, &self->own_command);
    self->chip_select = displayio_bus_make_output(chip_select, OV_QSTR_chip_select, &self->own_chip_select);
    self->reset = displayio_bus_make_output(reset, OV_QSTR_reset, &self->own_reset);
    common_hal_fourwire_fourwire_reset(OV_OBJ_FROM_PTR(self));
}

void common_hal_fourwire_fourwire_deinit(fourwire_fourwire_obj_t *self) {
    // Only the inline copy belongs to this object; an SPI object from the program is left running.
    if (self->bus == &self->inline_bus) {
        common_hal_busio_spi_deinit(self->bus);
    }
    // A null bus makes bus_free and begin_transaction answer false from now on.
    self->bus = nullptr;
    displayio_bus_free_output(&self->command, &self->own_command);
    displayio_bus_free_output(&self->chip_select, &self->own_chip_select);
    displayio_bus_free_output(&self->reset, &self->own_reset);
}

static fourwire_fourwire_obj_t *native(ov_obj_t obj) {
    return (fourwire_fourwire_obj_t *)OV_OBJ_TO_PTR(obj);
}

// Holds the line low for 1 ms and then gives the panel 1 ms to recover. False means there is no
// usable reset pin.
bool common_hal_fourwire_fourwire_reset(ov_obj_t obj) {
    digitalio_digitalinout_obj_t *reset = dio(native(obj)->reset);
    if (reset == nullptr || common_hal_digitalio_digitalinout_deinited(reset)) {
        return false;
    }
    common_hal_digitalio_digitalinout_set_value(reset, false);
    common_hal_mcu_delay_us(1000);
    common_hal_digitalio_digitalinout_set_value(reset, true);
    common_hal_mcu_delay_us(1000);
    return true;
}

bool common_hal_fourwire_fourwire_bus_free(ov_obj_t obj) {
    fourwire_fourwire_obj_t *self = native(obj);
    // Taking the lock is the test itself, so it is given back at once; the answer can be outdated
    // by the time a transaction begins.
    if (self->bus == nullptr || !common_hal_busio_spi_try_lock(self->bus)) {
        return false;
    }
    common_hal_busio_spi_unlock(self->bus);
    return true;
}

bool common_hal_fourwire_fourwire_begin_transaction(ov_obj_t obj) {
    fourwire_fourwire_obj_t *self = native(obj);
    if (self->bus == nullptr || common_hal_busio_spi_deinited(self->bus) || !common_hal_busio_spi_try_lock(self->bus)) {
        return false;
    }
    // Configured under the lock in every transaction, since another user of the bus may have left
    // different settings.
    common_hal_busio_spi_configure(self->bus, self->frequency, self->polarity, self->phase, 8);
    digitalio_digitalinout_obj_t *cs = dio(self->chip_select);
    if (cs != nullptr) {
        if (common_hal_digitalio_digitalinout_deinited(cs)) {
            // The lock must be given back here, because a caller that gets false never ends the
            // transaction.
            common_hal_busio_spi_unlock(self->bus);
            return false;
        }
        common_hal_digitalio_digitalinout_set_value(cs, false);
    }
    return true;
}

// Pulses the line high for 1 microsecond and leaves the panel selected, so the transaction can go
// on.
static void toggle_chip_select(fourwire_fourwire_obj_t *self) {
    digitalio_digitalinout_obj_t *cs = dio(self->chip_select);
    if (cs != nullptr) {
        common_hal_digitalio_digitalinout_set_value(cs, true);
        common_hal_mcu_delay_us(1);
        common_hal_digitalio_digitalinout_set_value(cs, false);
    }
}

// Without a data/command pin every byte is preceded by a ninth bit, 1 for data, and the bit
// stream goes out MSB first in whole bytes.
static void send_nine_bit(fourwire_fourwire_obj_t *self, display_byte_type_t byte_type,
    const uint8_t *data, uint32_t length) {
    uint8_t dc = byte_type == DISPLAY_DATA ? 1 : 0;
    uint8_t buf[32];
    size_t n = 0;
    uint32_t bits = 0;
    uint8_t prev = 0;
    for (uint32_t i = 0; i < length; i++) {
        // Counts how many bits of the current byte spill into the next output byte. A single data
        // byte 0xFF goes out as 0xFF, 0x80: the ninth bit and seven data bits, then the last data
        // bit and padding.
        bits = (i + 1) % 8;
        uint8_t b = data[i];
        // Room for two bytes is kept because every eighth input byte produces two.
        if (n + 2 > sizeof(buf)) {
            common_hal_busio_spi_write(self->bus, buf, n);
            n = 0;
        }
        if (bits == 0) {
            // On the eighth byte the stream is aligned again: seven leftover bits and the ninth
            // bit fill one byte and the data byte follows whole, so 8 bytes become exactly 9.
            buf[n++] = (uint8_t)((prev << 1) | dc);
            buf[n++] = b;
        } else {
            buf[n++] = (uint8_t)((prev << (9 - bits)) | (dc << (8 - bits)) | (b >> bits));
        }
        prev = b;
    }
    if (bits != 0) {
        if (n + 1 > sizeof(buf)) {
            common_hal_busio_spi_write(self->bus, buf, n);
            n = 0;
        }
        buf[n++] = (uint8_t)(prev << (8 - bits));
    }
    if (n > 0) {
        common_hal_busio_spi_write(self->bus, buf, n);
    }
    if (bits != 0) {
        // The panel drops the padding bits of an unfinished byte when it is deselected.
        toggle_chip_select(self);
    }
}

void common_hal_fourwire_fourwire_send(ov_obj_t obj, display_byte_type_t byte_type,
    display_chip_select_behavior_t chip_select, const uint8_t *data, uint32_t data_length) {
    fourwire_fourwire_obj_t *self = native(obj);
    if (data_length == 0) {
        return;
    }
    digitalio_digitalinout_obj_t *command = dio(self->command);
    if (command == nullptr) {
        send_nine_bit(self, byte_type, data, data_length);
        return;
    }
    // High marks data and low marks a command, for the whole call.
    common_hal_digitalio_digitalinout_set_value(command, byte_type == DISPLAY_DATA);
    if (chip_select == CHIP_SELECT_TOGGLE_EVERY_BYTE) {
        for (uint32_t i = 0; i < data_length; i++) {
            common_hal_busio_spi_write(self->bus, &data[i], 1);
            toggle_chip_select(self);
        }
    } else {
        common_hal_busio_spi_write(self->bus, data, data_length);
    }
}

void common_hal_fourwire_fourwire_end_transaction(ov_obj_t obj) {
    fourwire_fourwire_obj_t *self = native(obj);
    digitalio_digitalinout_obj_t *cs = dio(self->chip_select);
    if (cs != nullptr && !common_hal_digitalio_digitalinout_deinited(cs)) {
        // Deselects before unlocking, so the next user of the bus does not clock its bytes into
        // this panel.
        common_hal_digitalio_digitalinout_set_value(cs, true);
    }
    common_hal_busio_spi_unlock(self->bus);
}

void common_hal_fourwire_fourwire_collect_ptrs(ov_obj_t obj) {
    fourwire_fourwire_obj_t *self = native(obj);
    // The inline copy is part of this record, so only a separate SPI object needs to be reported.
    if (self->bus != nullptr && self->bus != &self->inline_bus) {
        gc_collect_ptr(self->bus);
    }
}

// Moves the SPI state into this record so the display can go on without the program's object. A
// repeated call finds the inline copy in use and does nothing.
void fourwire_fourwire_reset(fourwire_fourwire_obj_t *self) {
    if (self->bus == nullptr || self->bus == &self->inline_bus) {
        return;
    }
    busio_spi_obj_t *heap_bus = self->bus;
    // The program's object is done with.
    common_hal_busio_spi_copy(&self->inline_bus, heap_bus);
    self->bus = &self->inline_bus;
    common_hal_busio_spi_deinit(heap_bus);
}
