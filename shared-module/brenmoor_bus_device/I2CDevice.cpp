// I2CDevice's bus handling: locking by retrying the bus's try_lock, and the probe at
// construction.
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared-bindings/brenmoor_bus_device/I2CDevice.h"

void common_hal_brenmoor_bus_device_i2cdevice_construct(brenmoor_bus_device_i2cdevice_obj_t *self, ov_obj_t i2c, uint8_t device_address) {
    self->i2c = i2c;
    self->device_address = device_address;
}

void common_hal_brenmoor_bus_device_i2cdevice_lock(brenmoor_bus_device_i2cdevice_obj_t *self) {
    ov_obj_t try_lock[2];
    ov_load_method(self->i2c, OV_QSTR_try_lock, try_lock);
    while (!ov_obj_is_true(ov_call_method_n_kw(0, 0, try_lock))) {
        // A Ctrl-C ends the wait without the lock; the interrupt is raised at the next check.
        if (ov_hal_is_interrupted()) {
            return;
        }
        background_callback_run_all();
    }
}

void common_hal_brenmoor_bus_device_i2cdevice_unlock(brenmoor_bus_device_i2cdevice_obj_t *self) {
    ov_obj_t unlock[2];
    ov_load_method(self->i2c, OV_QSTR_unlock, unlock);
    ov_call_method_n_kw(0, 0, unlock);
}

void common_hal_brenmoor_bus_device_i2cdevice_probe_for_device(brenmoor_bus_device_i2cdevice_obj_t *self) {
    common_hal_brenmoor_bus_device_i2cdevice_lock(self);
    ov_obj_t probe[3];
    ov_load_method(self->i2c, OV_QSTR_probe, probe);
    probe[2] = OV_OBJ_NEW_SMALL_INT(self->device_address);
    ov_obj_t found = ov_call_method_n_kw(1, 0, probe);
    common_hal_brenmoor_bus_device_i2cdevice_unlock(self);
    if (!ov_obj_is_true(found)) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("No I2C device at address: 0x%x"), self->device_address);
    }
}
