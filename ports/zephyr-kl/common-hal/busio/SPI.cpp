// SPI on this board: the devicetree's controller, driven with asynchronous transfers whose
// completion the main thread polls while it keeps background work running.
#include <string.h>

#include "platform/os_errno.h"
#include "ports/zephyr-kl/common-hal/busio/bus_lock.h"
#include "py/gc.h"
#include "py/misc.h"
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared-bindings/busio/SPI.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/tick.h"

void common_hal_busio_spi_construct(busio_spi_obj_t *self, const struct _mcu_pin_obj_t *clock,
    const struct _mcu_pin_obj_t *mosi, const struct _mcu_pin_obj_t *miso, bool half_duplex) {
    (void)self;
    (void)clock;
    (void)mosi;
    (void)miso;
    (void)half_duplex;
    ov_raise_NotImplementedError_varg(OV_ERROR_TEXT("Use device tree to define %q devices"), OV_QSTR_SPI);
}

void common_hal_busio_spi_construct_from_device(busio_spi_obj_t *self, const struct spi_device *device) {
    self->base.type = &busio_spi_type;
    self->spi_device = device;
    kl_bus_lock_init(&self->mutex, &self->has_lock);
    // Both records start out valid: 100000 Hz, 8-bit words, polarity and phase 0, and -1 for no
    // chip select driven by the controller.
    for (struct spi_config &c : self->config) {
        c = {};
        c.frequency = 100000;
        c.operation = SPI_WORD_SET(8);
        c.cs.controller = -1;
    }
    self->active_config = 0;
    k_poll_signal_init(&self->signal);
}

// dest shares src's controller but has its own configuration records, which start with src's
// settings and can then change separately. The lock and the poll signal are initialised again,
// since their copied bytes would describe src's state.
void common_hal_busio_spi_copy(busio_spi_obj_t *dest, const busio_spi_obj_t *src) {
    memcpy(dest, src, sizeof(*dest));
    kl_bus_lock_init(&dest->mutex, &dest->has_lock);
    k_poll_signal_init(&dest->signal);
}

// Gives up a held lock first, then clears the device pointer. That null is what deinited tests and
// what makes later transfers of one byte or more return false.
void common_hal_busio_spi_deinit(busio_spi_obj_t *self) {
    if (self->has_lock) {
        common_hal_busio_spi_unlock(self);
    }
    self->spi_device = nullptr;
}

bool common_hal_busio_spi_deinited(busio_spi_obj_t *self) {
    return self->spi_device == nullptr;
}

void common_hal_busio_spi_never_reset(busio_spi_obj_t *self) {
    // Board buses are static objects that no reset between runs takes down (a new run
    // only rebuilds the lock state of an idle bus), so a bus kept by a display or a
    // mounted card needs no mark.
    (void)self;
}

// Packs the word size and mode bits into one operation value: 8 bits with polarity 1 and phase 1
// gives 256 + 2 + 4 = 262. It only updates the records; the controller sees them with the next
// transfer. The result is always true.
bool common_hal_busio_spi_configure(busio_spi_obj_t *self, uint32_t baudrate, uint8_t polarity, uint8_t phase, uint8_t bits) {
    uint32_t operation = SPI_WORD_SET(bits);
    if (polarity == 1) {
        operation += SPI_MODE_CPOL;
    }
    if (phase == 1) {
        operation |= SPI_MODE_CPHA;
    }
    struct spi_config *active = &self->config[self->active_config];
    // The controller reconfigures only when the record's address changes, so new settings go into
    // the other record and active_config flips. Going from 100000 to 1000000 Hz with record 0
    // active fills record 1 and selects it; editing record 0 in place would go unnoticed. Equal
    // settings keep the current record and avoid a needless reconfiguration.
    if (active->frequency != baudrate || active->operation != operation) {
        uint8_t other = self->active_config ^ 1;
        self->config[other] = *active;
        self->config[other].frequency = baudrate;
        self->config[other].operation = operation;
        self->active_config = other;
    }
    return true;
}

bool common_hal_busio_spi_try_lock(busio_spi_obj_t *self) {
    return kl_bus_try_lock(&self->mutex, &self->has_lock);
}

bool common_hal_busio_spi_has_lock(busio_spi_obj_t *self) {
    return self->has_lock;
}

void common_hal_busio_spi_unlock(busio_spi_obj_t *self) {
    kl_bus_unlock(&self->mutex, &self->has_lock);
}

// Tries the lock before looking at the clock, so even a timeout of 0 makes one attempt. The
// comparison is strict: started at tick 1000 with a timeout of 50, it gives up from tick 1051. An
// interrupt also ends the wait with false, and background work runs between attempts.
bool common_hal_busio_spi_wait_for_lock(busio_spi_obj_t *self, uint32_t timeout_ms) {
    uint64_t deadline = supervisor_ticks_ms64() + timeout_ms;
    while (!common_hal_busio_spi_try_lock(self)) {
        if (supervisor_ticks_ms64() > deadline || ov_hal_is_interrupted()) {
            return false;
        }
        background_callback_run_all();
    }
    return true;
}

// Common path of write, read and transfer. A null out sends zeros and a null in discards what
// arrives. An empty transfer succeeds before the device is checked, so it returns true even after
// deinit.
static bool spi_transfer(busio_spi_obj_t *self, const uint8_t *out, uint8_t *in, size_t len) {
    if (len == 0) {
        return true;
    }
    if (self->spi_device == nullptr) {
        return false;
    }
    struct spi_buf tx_buf = {(void *)out, len};
    struct spi_buf rx_buf = {in, len};
    struct spi_buf_set tx = {&tx_buf, 1};
    struct spi_buf_set rx = {&rx_buf, 1};
    // Must come before the start: a signal still raised by the previous transfer would end the
    // wait below at once, with the old result.
    k_poll_signal_reset(&self->signal);
    int r = spi_transceive_signal(self->spi_device, &self->config[self->active_config],
        out != nullptr ? &tx : nullptr, in != nullptr ? &rx : nullptr, &self->signal);
    if (r != 0) {
        return false;
    }
    unsigned int signaled = 0;
    int result = 0;
    k_poll_signal_check(&self->signal, &signaled, &result);
    // Polls instead of blocking, so that background callbacks keep running during a long transfer.
    while (!signaled) {
        if (ov_hal_is_interrupted()) {
            return false;
        }
        background_callback_run_all();
        k_poll_signal_check(&self->signal, &signaled, &result);
    }
    return result == 0;
}

bool common_hal_busio_spi_write(busio_spi_obj_t *self, const uint8_t *data, size_t len) {
    return spi_transfer(self, data, nullptr, len);
}

bool common_hal_busio_spi_read(busio_spi_obj_t *self, uint8_t *data, size_t len, uint8_t write_value) {
    if (len == 0) {
        return true;
    }
    // Zeros need no buffer, since the driver sends them itself when the transmit side is missing.
    if (write_value == 0) {
        return spi_transfer(self, nullptr, data, len);
    }
    // The transmit side needs its own buffer of write_value bytes; outside a run (a display
    // refresh between programs) it comes from the outer heap.
    bool on_heap = gc_alloc_possible();
    // on_heap is kept from before the allocation so that the buffer is later freed by the same
    // allocator it came from. If memory runs out, the read returns false.
    uint8_t *out = on_heap ? (uint8_t *)m_malloc_maybe_without_collect(len) : (uint8_t *)port_malloc(len, true);
    if (out == nullptr) {
        return false;
    }
    memset(out, write_value, len);
    bool ok = spi_transfer(self, out, data, len);
    if (on_heap) {
        m_free(out);
    } else {
        port_free(out);
    }
    return ok;
}

bool common_hal_busio_spi_transfer(busio_spi_obj_t *self, const uint8_t *data_out, uint8_t *data_in, size_t len) {
    return spi_transfer(self, data_out, data_in, len);
}

uint32_t common_hal_busio_spi_get_frequency(busio_spi_obj_t *self) {
    return self->config[self->active_config].frequency;
}

uint8_t common_hal_busio_spi_get_phase(busio_spi_obj_t *self) {
    // The comparison reduces the masked bit, which is 4 when set, to the 0 or 1 that configure
    // takes.
    return (self->config[self->active_config].operation & SPI_MODE_CPHA) != 0;
}

uint8_t common_hal_busio_spi_get_polarity(busio_spi_obj_t *self) {
    return (self->config[self->active_config].operation & SPI_MODE_CPOL) != 0;
}
