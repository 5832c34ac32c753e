// The board's UARTs (and the USB stack's CDC-ACM channels, which look the same to the port):
// interrupt-driven receive and polled transmit. Results are 0 or a negative error number of
// platform/os_errno.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct uart_device; // one UART, owned by the platform

// Runs in interrupt context whenever the UART has news (received bytes).
typedef void (*uart_irq_callback_user_data_t)(const struct uart_device *dev, void *user_data);

// The UART of that devicetree name ("flexcomm2_lpuart2", "cdc_acm_1", ...), or null.
const struct uart_device *uart_device_get(const char *name);
bool uart_device_is_ready(const struct uart_device *dev);

// -ENOSYS when the driver has no interrupt support.
int uart_irq_callback_user_data_set(const struct uart_device *dev, uart_irq_callback_user_data_t cb, void *user_data);
void uart_irq_rx_enable(const struct uart_device *dev);
void uart_irq_rx_disable(const struct uart_device *dev);
// Latches the interrupt state for the callback; 1.
int uart_irq_update(const struct uart_device *dev);
// Whether received bytes are waiting to be read with uart_fifo_read.
int uart_irq_rx_ready(const struct uart_device *dev);
// Takes up to `size` received bytes; returns the count.
int uart_fifo_read(const struct uart_device *dev, uint8_t *buf, int size);
// Sends one byte, waiting until the transmitter takes it.
void uart_poll_out(const struct uart_device *dev, unsigned char byte);
// One received byte: 0, or -1 when none is waiting.
int uart_poll_in(const struct uart_device *dev, unsigned char *byte);
