// busio.I2C: one of the board's I2C controllers with its lock, and the common_hal operations
// of the binding and the display buses.
#pragma once

#include "platform/i2c.h"
#include "platform/kernel.h"
#include "py/obj.h"

struct _mcu_pin_obj_t;

typedef struct _busio_i2c_obj_t {
    ov_obj_base_t base;
    const struct i2c_device *i2c_device;
    struct k_mutex mutex;
    bool has_lock;
} busio_i2c_obj_t;

extern const ov_obj_type_t busio_i2c_type;

// Builds a bus from pins: not possible on this board (raises NotImplementedError).
void common_hal_busio_i2c_construct(busio_i2c_obj_t *self, const struct _mcu_pin_obj_t *scl,
    const struct _mcu_pin_obj_t *sda, uint32_t frequency, uint32_t timeout);
void common_hal_busio_i2c_construct_from_device(busio_i2c_obj_t *self, const struct i2c_device *device);
void common_hal_busio_i2c_deinit(busio_i2c_obj_t *self);
// Copies the bus into storage that outlives the program (a display's own copy): the copy starts
// unlocked, with a lock of its own.
void common_hal_busio_i2c_copy(busio_i2c_obj_t *dest, const busio_i2c_obj_t *src);
bool common_hal_busio_i2c_deinited(busio_i2c_obj_t *self);

bool common_hal_busio_i2c_try_lock(busio_i2c_obj_t *self);
bool common_hal_busio_i2c_has_lock(busio_i2c_obj_t *self);
void common_hal_busio_i2c_unlock(busio_i2c_obj_t *self);

bool common_hal_busio_i2c_probe(busio_i2c_obj_t *self, uint8_t address);
// 0 or a negative error number: -95 (not supported), -16 (busy) or -5 (anything else).
int common_hal_busio_i2c_write(busio_i2c_obj_t *self, uint16_t address, const uint8_t *data, size_t len);
int common_hal_busio_i2c_read(busio_i2c_obj_t *self, uint16_t address, uint8_t *data, size_t len);
// A write without stop, then a read after a repeated start, in one transfer.
int common_hal_busio_i2c_write_read(busio_i2c_obj_t *self, uint16_t address, uint8_t *out_data,
    size_t out_len, uint8_t *in_data, size_t in_len);
