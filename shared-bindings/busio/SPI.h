// busio.SPI: the board's SPI controller with its lock and two configuration records, and the
// common_hal operations that the binding, the display buses and the SD card driver call.
#pragma once

#include "platform/kernel.h"
#include "platform/spi.h"
#include "py/obj.h"

struct _mcu_pin_obj_t;

typedef struct _busio_spi_obj_t {
    ov_obj_base_t base;
    const struct spi_device *spi_device;
    struct k_mutex mutex;
    bool has_lock;
    // Changing settings switches to the other record, so the driver sees a record at a new
    // address and reconfigures.
    struct spi_config config[2];
    uint8_t active_config;
    struct k_poll_signal signal;
} busio_spi_obj_t;

extern const ov_obj_type_t busio_spi_type;

// Builds a bus from pins: not possible on this board (raises NotImplementedError).
void common_hal_busio_spi_construct(busio_spi_obj_t *self, const struct _mcu_pin_obj_t *clock,
    const struct _mcu_pin_obj_t *mosi, const struct _mcu_pin_obj_t *miso, bool half_duplex);
// The bus over a devicetree device, at 100 kHz, mode 0, 8 bits.
void common_hal_busio_spi_construct_from_device(busio_spi_obj_t *self, const struct spi_device *device);
void common_hal_busio_spi_deinit(busio_spi_obj_t *self);
bool common_hal_busio_spi_deinited(busio_spi_obj_t *self);
// Copies the bus into storage that outlives the program (a display's own copy): the copy starts
// unlocked, with a lock and a completion signal of its own.
void common_hal_busio_spi_copy(busio_spi_obj_t *dest, const busio_spi_obj_t *src);
// Marks the bus as kept across runs (a display or SD card that outlives the program).
void common_hal_busio_spi_never_reset(busio_spi_obj_t *self);

bool common_hal_busio_spi_configure(busio_spi_obj_t *self, uint32_t baudrate, uint8_t polarity, uint8_t phase, uint8_t bits);
bool common_hal_busio_spi_try_lock(busio_spi_obj_t *self);
bool common_hal_busio_spi_has_lock(busio_spi_obj_t *self);
void common_hal_busio_spi_unlock(busio_spi_obj_t *self);
// Retries try_lock, running background work, until it succeeds; false once `timeout_ms` has
// passed or a keyboard interrupt is pending.
bool common_hal_busio_spi_wait_for_lock(busio_spi_obj_t *self, uint32_t timeout_ms);

// Transfers of `len` bytes; false when the transfer failed or was interrupted.
bool common_hal_busio_spi_write(busio_spi_obj_t *self, const uint8_t *data, size_t len);
// Sends `write_value` for every byte read (0 sends zeros without a transmit buffer).
bool common_hal_busio_spi_read(busio_spi_obj_t *self, uint8_t *data, size_t len, uint8_t write_value);
bool common_hal_busio_spi_transfer(busio_spi_obj_t *self, const uint8_t *data_out, uint8_t *data_in, size_t len);

uint32_t common_hal_busio_spi_get_frequency(busio_spi_obj_t *self);
uint8_t common_hal_busio_spi_get_phase(busio_spi_obj_t *self);
uint8_t common_hal_busio_spi_get_polarity(busio_spi_obj_t *self);
