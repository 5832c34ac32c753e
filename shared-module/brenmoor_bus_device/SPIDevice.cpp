// SPIDevice's bus handling: lock, configure and select on entry; deselect, the extra clocks
// and unlock on exit, all through the bus's Python methods.
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared-bindings/brenmoor_bus_device/SPIDevice.h"

void common_hal_brenmoor_bus_device_spidevice_construct(brenmoor_bus_device_spidevice_obj_t *self, ov_obj_t spi,
    digitalio_digitalinout_obj_t *cs, bool cs_active_value, uint32_t baudrate, uint8_t polarity, uint8_t phase,
    uint8_t extra_clocks) {
    self->spi = spi;
    self->baudrate = baudrate;
    self->polarity = polarity;
    self->phase = phase;
    self->extra_clocks = extra_clocks;
    self->chip_select = cs;
    self->cs_active_value = cs_active_value;
    if (cs != nullptr) {
        // The device starts deselected, whichever level selects it.
        digitalinout_raise_for_result(common_hal_digitalio_digitalinout_switch_to_output(cs, !cs_active_value, DRIVE_MODE_PUSH_PULL));
    }
}

static ov_obj_t call_method(ov_obj_t obj, qstr name, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_obj_t call[2 + 8];
    ov_load_method(obj, name, call);
    for (size_t i = 0; i < n_args + 2 * n_kw; i++) {
        call[2 + i] = args[i];
    }
    return ov_call_method_n_kw(n_args, n_kw, call);
}

ov_obj_t common_hal_brenmoor_bus_device_spidevice_enter(brenmoor_bus_device_spidevice_obj_t *self) {
    while (!ov_obj_is_true(call_method(self->spi, OV_QSTR_try_lock, 0, 0, nullptr))) {
        // A Ctrl-C ends the wait at once, with the exception.
        ov_handle_pending(true);
        background_callback_run_all();
    }
    ov_obj_t kw[] = {
        OV_OBJ_NEW_QSTR(OV_QSTR_baudrate), ov_obj_new_int_from_uint(self->baudrate),
        OV_OBJ_NEW_QSTR(OV_QSTR_polarity), OV_OBJ_NEW_SMALL_INT(self->polarity),
        OV_OBJ_NEW_QSTR(OV_QSTR_phase), OV_OBJ_NEW_SMALL_INT(self->phase),
        OV_OBJ_NEW_QSTR(OV_QSTR_bits), OV_OBJ_NEW_SMALL_INT(8),
    };
    call_method(self->spi, OV_QSTR_configure, 0, 4, kw);
    if (self->chip_select != nullptr) {
        common_hal_digitalio_digitalinout_set_value(self->chip_select, self->cs_active_value);
    }
    return self->spi;
}

void common_hal_brenmoor_bus_device_spidevice_exit(brenmoor_bus_device_spidevice_obj_t *self) {
    if (self->chip_select != nullptr) {
        common_hal_digitalio_digitalinout_set_value(self->chip_select, !self->cs_active_value);
    }
    if (self->extra_clocks > 0) {
        // Whole bytes of clocks with MOSI high, for cards that want them after a deselect.
        // A heap copy: a bus written in Python may keep the buffer it was given.
        static const uint8_t ones[1] = {0xFF};
        ov_obj_t buffer = ov_obj_new_bytearray(1, ones);
        for (unsigned i = 0; i < (self->extra_clocks + 7u) / 8u; i++) {
            call_method(self->spi, OV_QSTR_write, 1, 0, &buffer);
        }
    }
    call_method(self->spi, OV_QSTR_unlock, 0, 0, nullptr);
}
