// The I2CDisplayBus display bus: commands and data framed by the control bytes of the usual
// I2C display controllers (0x80 before every command byte, 0x40 before a run of data).
#include "shared-bindings/i2cdisplaybus/I2CDisplayBus.h"

#include <string.h>

#include "py/gc.h"
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared-bindings/microcontroller/__init__.h"
#include "shared-module/displayio/display_registry.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/background_callback.h"

static i2cdisplaybus_i2cdisplaybus_obj_t *native(ov_obj_t obj) {
    return (i2cdisplaybus_i2cdisplaybus_obj_t *)OV_OBJ_TO_PTR(obj);
}

void common_hal_i2cdisplaybus_i2cdisplaybus_construct(i2cdisplaybus_i2cdisplaybus_obj_t *self,
    busio_i2c_obj_t *i2c, uint16_t device_address, ov_obj_t reset) {
    self->bus = nullptr;
    self->reset = ov_const_none;
    self->own_reset = false;
    self->reset = displayio_bus_make_output(reset, OV_QSTR_reset, &self->own_reset);
    common_hal_i2cdisplaybus_i2cdisplaybus_reset(OV_OBJ_FROM_PTR(self));

    bool found = false;
    if (!common_hal_busio_i2c_deinited(i2c)) {
        // Wait for the bus: another device's transfer must not look like a missing display.
        while (!common_hal_busio_i2c_try_lock(i2c)) {
            background_callback_run_all();
            if (ov_hal_is_interrupted()) {
                break;
            }
        }
        if (common_hal_busio_i2c_has_lock(i2c)) {
            found = common_hal_busio_i2c_probe(i2c, (uint8_t)device_address);
            common_hal_busio_i2c_unlock(i2c);
        }
    }
    if (!found) {
        common_hal_i2cdisplaybus_i2cdisplaybus_deinit(self);
        displayio_free_display_bus(self);
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Unable to find I2C Display at %x"), device_address);
    }
    self->bus = i2c;
    self->address = device_address;
}

void common_hal_i2cdisplaybus_i2cdisplaybus_deinit(i2cdisplaybus_i2cdisplaybus_obj_t *self) {
    if (self->bus == &self->inline_bus) {
        common_hal_busio_i2c_deinit(self->bus);
    }
    self->bus = nullptr;
    displayio_bus_free_output(&self->reset, &self->own_reset);
}

bool common_hal_i2cdisplaybus_i2cdisplaybus_reset(ov_obj_t obj) {
    ov_obj_t reset_obj = native(obj)->reset;
    if (reset_obj == ov_const_none) {
        return false;
    }
    digitalio_digitalinout_obj_t *reset = (digitalio_digitalinout_obj_t *)OV_OBJ_TO_PTR(reset_obj);
    if (common_hal_digitalio_digitalinout_deinited(reset)) {
        return false;
    }
    common_hal_digitalio_digitalinout_set_value(reset, false);
    common_hal_mcu_delay_us(4);
    common_hal_digitalio_digitalinout_set_value(reset, true);
    return true;
}

bool common_hal_i2cdisplaybus_i2cdisplaybus_bus_free(ov_obj_t obj) {
    i2cdisplaybus_i2cdisplaybus_obj_t *self = native(obj);
    if (self->bus == nullptr || !common_hal_busio_i2c_try_lock(self->bus)) {
        return false;
    }
    common_hal_busio_i2c_unlock(self->bus);
    return true;
}

bool common_hal_i2cdisplaybus_i2cdisplaybus_begin_transaction(ov_obj_t obj) {
    i2cdisplaybus_i2cdisplaybus_obj_t *self = native(obj);
    return self->bus != nullptr && !common_hal_busio_i2c_deinited(self->bus) && common_hal_busio_i2c_try_lock(self->bus);
}

void common_hal_i2cdisplaybus_i2cdisplaybus_send(ov_obj_t obj, display_byte_type_t byte_type,
    display_chip_select_behavior_t chip_select, const uint8_t *data, uint32_t data_length) {
    (void)chip_select;
    i2cdisplaybus_i2cdisplaybus_obj_t *self = native(obj);
    if (data_length == 0) {
        return;
    }
    // One write per call; the frame is built in pieces on the stack for short command runs
    // and in the port's memory for long data runs.
    uint32_t frame_len = byte_type == DISPLAY_COMMAND ? data_length * 2 : data_length + 1;
    uint8_t small[64];
    uint8_t *frame = frame_len <= sizeof(small) ? small : (uint8_t *)port_malloc(frame_len, false);
    if (frame == nullptr) {
        return;
    }
    if (byte_type == DISPLAY_COMMAND) {
        for (uint32_t i = 0; i < data_length; i++) {
            frame[2 * i] = 0x80;
            frame[2 * i + 1] = data[i];
        }
    } else {
        frame[0] = 0x40;
        memcpy(frame + 1, data, data_length);
    }
    common_hal_busio_i2c_write(self->bus, self->address, frame, frame_len);
    if (frame != small) {
        port_free(frame);
    }
}

void common_hal_i2cdisplaybus_i2cdisplaybus_end_transaction(ov_obj_t obj) {
    common_hal_busio_i2c_unlock(native(obj)->bus);
}

void common_hal_i2cdisplaybus_i2cdisplaybus_collect_ptrs(ov_obj_t obj) {
    i2cdisplaybus_i2cdisplaybus_obj_t *self = native(obj);
    if (self->bus != nullptr && self->bus != &self->inline_bus) {
        gc_collect_ptr(self->bus);
    }
}

void i2cdisplaybus_i2cdisplaybus_reset(i2cdisplaybus_i2cdisplaybus_obj_t *self) {
    if (self->bus == nullptr || self->bus == &self->inline_bus) {
        return;
    }
    busio_i2c_obj_t *heap_bus = self->bus;
    common_hal_busio_i2c_copy(&self->inline_bus, heap_bus);
    self->bus = &self->inline_bus;
    common_hal_busio_i2c_deinit(heap_bus);
}
