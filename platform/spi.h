// The board's SPI controllers: asynchronous full-duplex transfers that report completion
// through a poll signal. Results are 0 or a negative error number of platform/os_errno.h.
//
// A controller keeps the configuration record it last used and reconfigures when a transfer
// brings a record at another address; callers that change settings switch between two records.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/kernel.h"

struct spi_device; // one controller, owned by the platform

#define SPI_MODE_CPOL (1u << 1)
#define SPI_MODE_CPHA (1u << 2)
#define SPI_MODE_LOOP (1u << 3)
#define SPI_TRANSFER_LSB (1u << 4)
#define SPI_WORD_SIZE_SHIFT 5
#define SPI_WORD_SET(bits) ((uint32_t)(bits) << SPI_WORD_SIZE_SHIFT)
#define SPI_WORD_SIZE_GET(operation) (((operation) >> SPI_WORD_SIZE_SHIFT) & 0x3f)

// Chip select driven by the controller itself (the board's code drives its own with a pin).
struct spi_cs_control {
    int8_t controller; // GPIO controller index, -1 when unused
    uint8_t pin;
    uint32_t delay_us;
};

struct spi_config {
    uint32_t frequency;
    uint32_t operation;
    uint16_t slave;
    struct spi_cs_control cs;
};

struct spi_buf {
    void *buf; // null: send zeros / discard what arrives
    size_t len;
};
struct spi_buf_set {
    const struct spi_buf *buffers;
    size_t count;
};

// The controller of that devicetree name, or null.
const struct spi_device *spi_device_get(const char *name);
bool spi_device_is_ready(const struct spi_device *dev);
// Starts a transfer; `sig` is raised with the result once it has finished. A missing `tx`
// sends zeros, a missing `rx` discards; the transfer is as long as the longer of the two.
int spi_transceive_signal(const struct spi_device *dev, const struct spi_config *config,
    const struct spi_buf_set *tx, const struct spi_buf_set *rx, struct k_poll_signal *sig);
// The same, waiting for the end.
int spi_transceive(const struct spi_device *dev, const struct spi_config *config,
    const struct spi_buf_set *tx, const struct spi_buf_set *rx);
// The settings the controller last applied, or null before the first transfer.
const struct spi_config *spi_active_config(const struct spi_device *dev);
