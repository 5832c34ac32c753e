// The board's I2S (SAI) controllers as the audio output drives them: configure the transmit
// direction, queue blocks from a memory slab, and start, stop, drain or drop the stream.
//
// A written block belongs to the driver until it has been sent; the driver then frees it to the
// slab named in the configuration. Results are 0 or a negative error number of platform/os_errno.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/kernel.h"

struct i2s_device; // one controller, owned by the platform

enum i2s_dir {
    I2S_DIR_RX,
    I2S_DIR_TX,
    I2S_DIR_BOTH,
};

enum i2s_trigger_cmd {
    I2S_TRIGGER_START,   // start sending the queued blocks
    I2S_TRIGGER_STOP,    // stop after the block being sent; the rest stays queued
    I2S_TRIGGER_DRAIN,   // stop once every queued block has been sent
    I2S_TRIGGER_DROP,    // stop at once and free every queued block
    I2S_TRIGGER_PREPARE, // leave the error state after an underrun
};

// Data formats.
#define I2S_FMT_DATA_FORMAT_I2S (0u << 0)
#define I2S_FMT_DATA_FORMAT_LEFT_JUSTIFIED (2u << 0)
#define I2S_FMT_DATA_FORMAT_MASK (7u << 0)

struct i2s_config {
    uint8_t word_size; // bits per sample on the wire: 8 or 16
    uint8_t channels;  // always 2 on this board
    uint8_t format;
    uint8_t options;
    uint32_t frame_clk_freq; // frames per second
    struct k_mem_slab *mem_slab;
    size_t block_size; // bytes
    int32_t timeout;   // ms a write may wait for room in the queue
};

// The controller of that devicetree name ("sai0", "sai1"), or null.
const struct i2s_device *i2s_device_get(const char *name);
bool i2s_device_is_ready(const struct i2s_device *dev);
// Only I2S_DIR_TX is supported. -EAGAIN while the controller is still busy with a stop.
int i2s_configure(const struct i2s_device *dev, enum i2s_dir dir, const struct i2s_config *cfg);
// Queues one block of `size` bytes (at most the configured block size); waits up to the
// timeout for room. -EIO when the direction is not configured.
int i2s_write(const struct i2s_device *dev, void *mem_block, size_t size);
int i2s_trigger(const struct i2s_device *dev, enum i2s_dir dir, enum i2s_trigger_cmd cmd);
