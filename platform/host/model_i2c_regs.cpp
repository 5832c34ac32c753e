// An I2C register-file device: a write's first byte sets the register pointer, later bytes
// are stored from there; reads return registers from the pointer. The pointer moves on with
// every byte and wraps at the end of the file.
//     i2c_regs flexcomm2_lpi2c2 address=0x50 size=256 init=0102...
#include <stdlib.h>
#include <string.h>

#include "platform/host/peripherals.h"

struct i2c_regs {
    uint8_t *regs;
    size_t size;
    size_t pointer;
    bool pointer_set; // within the current write message
};

static void regs_start(void *ctx, bool read) {
    struct i2c_regs *r = (struct i2c_regs *)ctx;
    if (!read) {
        r->pointer_set = false;
    }
}

static void regs_write(void *ctx, const uint8_t *data, size_t len) {
    struct i2c_regs *r = (struct i2c_regs *)ctx;
    for (size_t i = 0; i < len; i++) {
        if (!r->pointer_set) {
            r->pointer = data[i] % r->size;
            r->pointer_set = true;
        } else {
            r->regs[r->pointer] = data[i];
            r->pointer = (r->pointer + 1) % r->size;
        }
    }
}

static void regs_read(void *ctx, uint8_t *data, size_t len) {
    struct i2c_regs *r = (struct i2c_regs *)ctx;
    for (size_t i = 0; i < len; i++) {
        data[i] = r->regs[r->pointer];
        r->pointer = (r->pointer + 1) % r->size;
    }
}

static const struct host_i2c_target_ops regs_ops = {regs_start, regs_write, regs_read, nullptr};

bool host_peripheral_i2c_regs(struct host_config_line *line) {
    long address, size;
    if (!host_config_get_int(line, "address", -1, &address) || !host_config_get_int(line, "size", 256, &size)) {
        return false;
    }
    if (address < 0 || address > 0x7f) {
        return host_config_error(line, "address= must be a 7-bit address");
    }
    if (size < 1 || size > 256) {
        return host_config_error(line, "size= must be 1 to 256");
    }
    struct i2c_regs *r = (struct i2c_regs *)calloc(1, sizeof(struct i2c_regs));
    uint8_t *regs = (uint8_t *)calloc((size_t)size, 1);
    if (r == nullptr || regs == nullptr) {
        free(r);
        free(regs);
        return host_config_error(line, "out of memory");
    }
    r->regs = regs;
    r->size = (size_t)size;
    const char *init = host_config_get(line, "init");
    int err = 0;
    if (init != nullptr && host_hex_parse(init, r->regs, r->size) < 0) {
        host_config_error(line, "init= is not hex of at most %ld bytes", size);
        err = -1;
    } else if ((err = host_i2c_attach(line->target, (uint16_t)address, &regs_ops, r)) != 0) {
        host_config_error(line, "cannot attach to I2C bus %s at 0x%02lx (%d)", line->target, address, err);
    }
    if (err != 0) {
        free(regs);
        free(r);
        return false;
    }
    return true;
}
