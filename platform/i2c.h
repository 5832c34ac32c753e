// The board's I2C controllers: transfers of messages to one target address. Results are 0 or a
// negative error number of platform/os_errno.h (-EIO when no target acknowledges).
#pragma once

#include <stddef.h>
#include <stdint.h>

struct i2c_device; // one controller, owned by the platform

#define I2C_MSG_WRITE 0u
#define I2C_MSG_READ (1u << 0)
#define I2C_MSG_RW_MASK (1u << 0)
#define I2C_MSG_STOP (1u << 1)
// A repeated start before this message (it continues a transfer without a stop).
#define I2C_MSG_RESTART (1u << 2)

struct i2c_msg {
    uint8_t *buf;
    uint32_t len;
    uint8_t flags;
};

// The controller of that devicetree name, or null.
const struct i2c_device *i2c_device_get(const char *name);
bool i2c_device_is_ready(const struct i2c_device *dev);
int i2c_transfer(const struct i2c_device *dev, struct i2c_msg *msgs, uint8_t num_msgs, uint16_t addr);
