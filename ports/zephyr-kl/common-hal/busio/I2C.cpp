// I2C on this board: the devicetree's controllers, one message transfer per operation; driver
// errors are folded into the three codes the binding reports.
#include <string.h>

#include "platform/os_errno.h"
#include "ports/zephyr-kl/common-hal/busio/bus_lock.h"
#include "py/runtime.h"
#include "shared-bindings/busio/I2C.h"

// Raises whatever the arguments are and leaves self untouched; a usable object comes from
// common_hal_busio_i2c_construct_from_device or common_hal_busio_i2c_copy.
void common_hal_busio_i2c_construct(busio_i2c_obj_t *self, const struct _mcu_pin_obj_t *scl,
    const struct _mcu_pin_obj_t *sda, uint32_t frequency, uint32_t timeout) {
    (void)self;
    (void)scl;
    (void)sda;
    (void)frequency;
    (void)timeout;
    ov_raise_NotImplementedError_varg(OV_ERROR_TEXT("Use device tree to define %q devices"), OV_QSTR_I2C);
}

void common_hal_busio_i2c_construct_from_device(busio_i2c_obj_t *self, const struct i2c_device *device) {
    self->base.type = &busio_i2c_type;
    self->i2c_device = device;
    kl_bus_lock_init(&self->mutex, &self->has_lock);
}

// The byte copy brings over the type and the controller pointer, so both objects drive the same
// controller. The lock is then initialised afresh, because a mutex copied byte by byte would carry
// over the state src was in.
void common_hal_busio_i2c_copy(busio_i2c_obj_t *dest, const busio_i2c_obj_t *src) {
    memcpy(dest, src, sizeof(*dest));
    kl_bus_lock_init(&dest->mutex, &dest->has_lock);
}

void common_hal_busio_i2c_deinit(busio_i2c_obj_t *self) {
    // The controller belongs to the devicetree and stays usable.
    (void)self;
}

bool common_hal_busio_i2c_deinited(busio_i2c_obj_t *self) {
    (void)self;
    // Matches deinit, which changes nothing: the object still works afterwards.
    return false;
}

bool common_hal_busio_i2c_try_lock(busio_i2c_obj_t *self) {
    return kl_bus_try_lock(&self->mutex, &self->has_lock);
}

bool common_hal_busio_i2c_has_lock(busio_i2c_obj_t *self) {
    return self->has_lock;
}

void common_hal_busio_i2c_unlock(busio_i2c_obj_t *self) {
    kl_bus_unlock(&self->mutex, &self->has_lock);
}

// Passes 0 and -OS_EBUSY through, turns -OS_ENOTSUP (-134) into -95 and folds the rest into
// -OS_EIO; -OS_ETIMEDOUT (-116), for example, comes out as -5.
static int map_status(int r) {
    if (r == 0 || r == -OS_EBUSY) {
        return r;
    }
    if (r == -OS_ENOTSUP) {
        return -95;
    }
    return -OS_EIO;
}

// Sends a write of no bytes, so only the address goes out. A driver error of whatever kind, busy
// included, reads as no device.
bool common_hal_busio_i2c_probe(busio_i2c_obj_t *self, uint8_t address) {
    struct i2c_msg msg = {nullptr, 0, I2C_MSG_WRITE | I2C_MSG_STOP};
    return i2c_transfer(self->i2c_device, &msg, 1, address) == 0;
}

int common_hal_busio_i2c_write(busio_i2c_obj_t *self, uint16_t address, const uint8_t *data, size_t len) {
    struct i2c_msg msg = {(uint8_t *)data, (uint32_t)len, I2C_MSG_WRITE | I2C_MSG_STOP};
    return map_status(i2c_transfer(self->i2c_device, &msg, 1, address));
}

int common_hal_busio_i2c_read(busio_i2c_obj_t *self, uint16_t address, uint8_t *data, size_t len) {
    // An empty read succeeds without touching the bus, so its 0 does not show that a device
    // answered; an empty write does go to the driver.
    if (len == 0) {
        return 0;
    }
    struct i2c_msg msg = {data, (uint32_t)len, I2C_MSG_READ | I2C_MSG_STOP};
    return map_status(i2c_transfer(self->i2c_device, &msg, 1, address));
}

int common_hal_busio_i2c_write_read(busio_i2c_obj_t *self, uint16_t address, uint8_t *out_data,
    size_t out_len, uint8_t *in_data, size_t in_len) {
    // The write carries no stop and the read begins with a restart, so both run as one transaction
    // and the bus is not released in between.
    struct i2c_msg msgs[2] = {
        {out_data, (uint32_t)out_len, I2C_MSG_WRITE},
        {in_data, (uint32_t)in_len, I2C_MSG_READ | I2C_MSG_RESTART | I2C_MSG_STOP},
    };
    return map_status(i2c_transfer(self->i2c_device, msgs, 2, address));
}
