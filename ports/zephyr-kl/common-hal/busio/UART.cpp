// The UART layer: the receive interrupt feeds a byte queue (turning the interrupt character
// into a KeyboardInterrupt), reads wait on the queue with the timeout, writes are polled.
#include "platform/os_errno.h"
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared-bindings/busio/UART.h"
#include "supervisor/port.h"
#include "supervisor/shared/vm_hooks.h"

static void uart_rx_callback(const struct uart_device *dev, void *user_data) {
    busio_uart_obj_t *self = (busio_uart_obj_t *)user_data;
    uart_irq_update(dev);
    uint8_t byte;
    while (uart_irq_rx_ready(dev) && uart_fifo_read(dev, &byte, 1) == 1) {
        if ((int)byte == supervisor_vm_interrupt_char()) {
            k_msgq_purge(&self->msgq);
            supervisor_vm_keyboard_interrupt();
        } else if (!self->rx_paused && k_msgq_put(&self->msgq, &byte, K_NO_WAIT) != 0) {
            // Full: drop bytes until Python has read some.
            self->rx_paused = true;
        }
    }
    port_wake_main_task();
}

void common_hal_busio_uart_construct_from_device(busio_uart_obj_t *self, const struct uart_device *device,
    uint16_t receiver_buffer_size, uint8_t *receiver_buffer) {
    self->base.type = &busio_uart_type;
    self->uart_device = device;
    int r = uart_irq_callback_user_data_set(device, uart_rx_callback, self);
    if (r != 0) {
        LOG_ERR("Failed to set UART IRQ callback: %d", r);
    }
    k_msgq_init(&self->msgq, (char *)receiver_buffer, 1, receiver_buffer_size);
    self->timeout = K_FOREVER;
    self->write_timeout = K_FOREVER;
    self->rx_paused = false;
    uart_irq_rx_enable(device);
}

void common_hal_busio_uart_deinit(busio_uart_obj_t *self) {
    // A devicetree UART stays with its owner; receive keeps running into the queue.
    (void)self;
}

bool common_hal_busio_uart_deinited(busio_uart_obj_t *self) {
    return !uart_device_is_ready(self->uart_device);
}

// One byte within the timeout. The wait goes in short slices so that a Ctrl-C (or a reload)
// that arrives meanwhile ends it.
static bool read_byte(busio_uart_obj_t *self, uint8_t *byte) {
    k_timepoint_t end = sys_timepoint_calc(self->timeout);
    for (;;) {
        if (k_msgq_get(&self->msgq, byte, K_NO_WAIT) == 0) {
            return true;
        }
        k_timeout_t left = sys_timepoint_timeout(end);
        if (left.ticks == 0 || ov_hal_is_interrupted()) {
            return false;
        }
        k_timeout_t slice = K_MSEC(10);
        if (!K_TIMEOUT_EQ(left, K_FOREVER) && left.ticks < slice.ticks) {
            slice = left;
        }
        if (k_msgq_get(&self->msgq, byte, slice) == 0) {
            return true;
        }
    }
}

size_t common_hal_busio_uart_read(busio_uart_obj_t *self, uint8_t *data, size_t len, int *errcode) {
    *errcode = 0;
    size_t count = 0;
    while (count < len && read_byte(self, &data[count])) {
        count++;
    }
    if (count > 0) {
        self->rx_paused = false;
    }
    return count;
}

size_t common_hal_busio_uart_write(busio_uart_obj_t *self, const uint8_t *data, size_t len, int *errcode) {
    *errcode = 0;
    for (size_t i = 0; i < len; i++) {
        uart_poll_out(self->uart_device, data[i]);
    }
    return len;
}

uint32_t common_hal_busio_uart_rx_characters_available(busio_uart_obj_t *self) {
    return k_msgq_num_used_get(&self->msgq);
}

void common_hal_busio_uart_clear_rx_buffer(busio_uart_obj_t *self) {
    k_msgq_purge(&self->msgq);
}

bool common_hal_busio_uart_ready_to_tx(busio_uart_obj_t *self) {
    (void)self;
    return true;
}

static k_timeout_t timeout_from_seconds(ov_float_t seconds) {
    if (seconds < 0) {
        return K_FOREVER;
    }
    // Microseconds, then kernel ticks of 100 µs rounded up.
    uint64_t us = (uint64_t)(seconds * 1000000);
    return K_TICKS((int64_t)((us + 99) / 100));
}

static ov_float_t timeout_to_seconds(k_timeout_t t) {
    if (K_TIMEOUT_EQ(t, K_FOREVER)) {
        return -1;
    }
    return (ov_float_t)t.ticks / K_TICKS_PER_SEC;
}

ov_float_t common_hal_busio_uart_get_timeout(busio_uart_obj_t *self) {
    return timeout_to_seconds(self->timeout);
}

void common_hal_busio_uart_set_timeout(busio_uart_obj_t *self, ov_float_t timeout) {
    self->timeout = timeout_from_seconds(timeout);
}

ov_float_t common_hal_busio_uart_get_write_timeout(busio_uart_obj_t *self) {
    return timeout_to_seconds(self->write_timeout);
}

void common_hal_busio_uart_set_write_timeout(busio_uart_obj_t *self, ov_float_t write_timeout) {
    self->write_timeout = timeout_from_seconds(write_timeout);
}
