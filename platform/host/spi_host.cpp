// The SPI controller of the simulated board (on the Arduino header): full-duplex byte
// exchanges with the device models attached to it, each taking part while its chip select
// pin is low. The transfer completes at once and raises the caller's poll signal.
#include <string.h>

#include "platform/gpio.h"
#include "platform/host/host.h"
#include "platform/host/peripherals.h"
#include "platform/os_errno.h"
#include "platform/spi.h"

#define SPI_MAX_TARGETS 8

struct spi_target {
    int cs_pin;
    bool selected;
    const struct host_spi_target_ops *ops;
    void *ctx;
};

struct spi_device {
    const char *name;
    const struct spi_config *active; // the record last applied, by address
    struct spi_config applied;
    struct spi_target targets[SPI_MAX_TARGETS];
    int target_count;
};

static struct spi_device spi_devices[] = {
    {"arduino_spi", nullptr, {}, {}, 0},
};

static struct spi_device *find(const char *name) {
    for (struct spi_device &d : spi_devices) {
        if (name != nullptr && strcmp(d.name, name) == 0) {
            return &d;
        }
    }
    return nullptr;
}

const struct spi_device *spi_device_get(const char *name) {
    return find(name);
}

bool spi_device_is_ready(const struct spi_device *dev) {
    return dev != nullptr;
}

const struct spi_config *spi_active_config(const struct spi_device *dev) {
    return dev != nullptr && dev->active != nullptr ? &dev->applied : nullptr;
}

static bool target_selected(const struct spi_target &t) {
    if (t.cs_pin < 0) {
        return true;
    }
    // Chip selects are active low: selected while something holds the line low.
    return host_gpio_driven_level(t.cs_pin) == 0;
}

static void cs_changed(void *ctx, int pin, int driven_level) {
    (void)pin;
    (void)driven_level;
    struct spi_target *t = (struct spi_target *)ctx;
    bool now = target_selected(*t);
    if (now != t->selected) {
        t->selected = now;
        if (t->ops->select != nullptr) {
            t->ops->select(t->ctx, now);
        }
    }
}

int host_spi_attach(const char *bus, int cs_pin, const struct host_spi_target_ops *ops, void *ctx) {
    struct spi_device *dev = find(bus);
    if (dev == nullptr) {
        return -OS_ENODEV;
    }
    if (dev->target_count == SPI_MAX_TARGETS || ops == nullptr || ops->exchange == nullptr) {
        return -OS_ENOMEM;
    }
    struct spi_target *t = &dev->targets[dev->target_count];
    *t = {cs_pin, false, ops, ctx};
    if (cs_pin >= 0 && !host_gpio_watch(cs_pin, cs_changed, t)) {
        return -OS_ENOMEM;
    }
    t->selected = target_selected(*t);
    dev->target_count++;
    return 0;
}

// The byte at `index` of a buffer set, and its slot for a received byte (null past the end
// or for a buffer without memory).
static uint8_t *slot_at(const struct spi_buf_set *set, size_t index, bool *present) {
    *present = false;
    if (set == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < set->count; i++) {
        const struct spi_buf &b = set->buffers[i];
        if (index < b.len) {
            *present = true;
            return b.buf != nullptr ? (uint8_t *)b.buf + index : nullptr;
        }
        index -= b.len;
    }
    return nullptr;
}

static size_t set_length(const struct spi_buf_set *set) {
    size_t n = 0;
    for (size_t i = 0; set != nullptr && i < set->count; i++) {
        n += set->buffers[i].len;
    }
    return n;
}

static int transfer(struct spi_device *dev, const struct spi_config *config, const struct spi_buf_set *tx,
    const struct spi_buf_set *rx) {
    if (config == nullptr) {
        return -OS_EINVAL;
    }
    unsigned bits = SPI_WORD_SIZE_GET(config->operation);
    if (bits != 8 && bits != 9) {
        return -OS_ENOTSUP;
    }
    if (config != dev->active) {
        // A record at another address: the controller takes its settings anew.
        dev->active = config;
        dev->applied = *config;
    }
    size_t n = set_length(tx);
    size_t rn = set_length(rx);
    if (rn > n) {
        n = rn;
    }
    unsigned key = irq_lock();
    for (size_t i = 0; i < n; i++) {
        bool present;
        const uint8_t *out = slot_at(tx, i, &present);
        uint8_t mosi = out != nullptr ? *out : 0;
        uint8_t miso = 0xFF;
        if ((config->operation & SPI_MODE_LOOP) != 0) {
            miso = mosi;
        } else {
            for (int t = 0; t < dev->target_count; t++) {
                if (target_selected(dev->targets[t])) {
                    // Several drivers on MISO: a low wins.
                    miso &= dev->targets[t].ops->exchange(dev->targets[t].ctx, mosi);
                }
            }
        }
        uint8_t *in = slot_at(rx, i, &present);
        if (in != nullptr) {
            *in = miso;
        }
    }
    irq_unlock(key);
    return 0;
}

int spi_transceive_signal(const struct spi_device *dev, const struct spi_config *config,
    const struct spi_buf_set *tx, const struct spi_buf_set *rx, struct k_poll_signal *sig) {
    if (dev == nullptr) {
        return -OS_ENODEV;
    }
    int r = transfer(find(dev->name), config, tx, rx);
    if (r != 0) {
        return r;
    }
    if (sig != nullptr) {
        k_poll_signal_raise(sig, 0);
    }
    return 0;
}

int spi_transceive(const struct spi_device *dev, const struct spi_config *config,
    const struct spi_buf_set *tx, const struct spi_buf_set *rx) {
    if (dev == nullptr) {
        return -OS_ENODEV;
    }
    return transfer(find(dev->name), config, tx, rx);
}
