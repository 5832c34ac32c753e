// The I2C controllers of the simulated board: messages go to the target model attached at
// the message's address; an address nobody answers is not acknowledged (-EIO).
#include <string.h>

#include "platform/host/host.h"
#include "platform/host/peripherals.h"
#include "platform/i2c.h"
#include "platform/os_errno.h"

// Replays each message of a transfer as callbacks on one attached target, found by bus name and
// address. host_i2c_attach fills a fixed table per bus and i2c_transfer later searches it, so a
// target has to be attached before it can be addressed. The callbacks run with the interrupt mask
// held from the first message to the last.
#define I2C_MAX_TARGETS 8

struct i2c_target {
    uint16_t address;
    // Kept as a pointer, not copied, so the ops table has to stay valid for as long as the target
    // can be addressed.
    const struct host_i2c_target_ops *ops;
    void *ctx;
};

struct i2c_device {
    const char *name;
    struct i2c_target targets[I2C_MAX_TARGETS];
    int target_count;
};

static struct i2c_device i2c_devices[] = {
    {"flexcomm7_lpi2c7", {}, 0},
    {"flexcomm3_lpi2c3", {}, 0},
    {"flexcomm2_lpi2c2", {}, 0},
};

static struct i2c_device *find(const char *name) {
    for (struct i2c_device &d : i2c_devices) {
        if (name != nullptr && strcmp(d.name, name) == 0) {
            return &d;
        }
    }
    return nullptr;
}

const struct i2c_device *i2c_device_get(const char *name) {
    return find(name);
}

bool i2c_device_is_ready(const struct i2c_device *dev) {
    return dev != nullptr;
}

int host_i2c_attach(const char *bus, uint16_t address, const struct host_i2c_target_ops *ops, void *ctx) {
    struct i2c_device *dev = find(bus);
    if (dev == nullptr) {
        return -OS_ENODEV;
    }
    for (int i = 0; i < dev->target_count; i++) {
        if (dev->targets[i].address == address) {
            return -OS_EADDRINUSE;
        }
    }
    if (dev->target_count == I2C_MAX_TARGETS || ops == nullptr) {
        return -OS_ENOMEM;
    }
    dev->targets[dev->target_count++] = {address, ops, ctx};
    return 0;
}

int i2c_transfer(const struct i2c_device *cdev, struct i2c_msg *msgs, uint8_t num_msgs, uint16_t addr) {
    struct i2c_device *dev = cdev != nullptr ? find(cdev->name) : nullptr;
    if (dev == nullptr) {
        return -OS_ENODEV;
    }
    // An empty transfer succeeds here, before the address is looked at.
    if (num_msgs == 0) {
        return 0;
    }
    if (addr > 0x7f) {
        return -OS_EINVAL;
    }
    struct i2c_target *target = nullptr;
    for (int i = 0; i < dev->target_count; i++) {
        if (dev->targets[i].address == addr) {
            target = &dev->targets[i];
        }
    }
    if (target == nullptr) {
        return -OS_EIO; // address not acknowledged
    }
    // One mask spans the whole transfer, so no simulated interrupt can slip between, say, a write
    // that selects a register and the read that follows it.
    unsigned key = irq_lock();
    for (uint8_t i = 0; i < num_msgs; i++) {
        bool read = (msgs[i].flags & I2C_MSG_RW_MASK) == I2C_MSG_READ;
        // start runs for zero-length messages too, so an empty write works as a probe: 0 if a
        // target is attached at the address, -OS_EIO from the search above if not.
        if (target->ops->start != nullptr) {
            target->ops->start(target->ctx, read);
        }
        if (msgs[i].len > 0) {
            if (read && target->ops->read != nullptr) {
                target->ops->read(target->ctx, msgs[i].buf, msgs[i].len);
            } else if (read) {
                // A target without a read handler yields all ones, like an undriven bus with
                // pull-ups.
                memset(msgs[i].buf, 0xFF, msgs[i].len);
            } else if (target->ops->write != nullptr) {
                target->ops->write(target->ctx, msgs[i].buf, msgs[i].len);
            }
        }
        if ((msgs[i].flags & I2C_MSG_STOP) != 0 && target->ops->stop != nullptr) {
            target->ops->stop(target->ctx);
        }
    }
    irq_unlock(key);
    return 0;
}
