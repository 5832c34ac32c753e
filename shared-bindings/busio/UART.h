// The UART layer behind board UARTs and usb_cdc.Serial: interrupt-fed receive queue, polled
// transmit, timeouts in kernel ticks. busio.UART itself cannot be constructed on this board.
#pragma once

#include "platform/kernel.h"
#include "platform/uart.h"
#include "py/obj.h"

typedef struct _busio_uart_obj_t {
    ov_obj_base_t base;
    const struct uart_device *uart_device;
    struct k_msgq msgq; // 1-byte messages over the caller's receive buffer
    k_timeout_t timeout;
    k_timeout_t write_timeout;
    bool rx_paused; // the queue overflowed: bytes are dropped until Python reads
} busio_uart_obj_t;

extern const ov_obj_type_t busio_uart_type;

void common_hal_busio_uart_construct_from_device(busio_uart_obj_t *self, const struct uart_device *device,
    uint16_t receiver_buffer_size, uint8_t *receiver_buffer);
void common_hal_busio_uart_deinit(busio_uart_obj_t *self);
bool common_hal_busio_uart_deinited(busio_uart_obj_t *self);

// Up to `len` bytes, waiting up to the timeout for each; the count read.
size_t common_hal_busio_uart_read(busio_uart_obj_t *self, uint8_t *data, size_t len, int *errcode);
size_t common_hal_busio_uart_write(busio_uart_obj_t *self, const uint8_t *data, size_t len, int *errcode);
uint32_t common_hal_busio_uart_rx_characters_available(busio_uart_obj_t *self);
void common_hal_busio_uart_clear_rx_buffer(busio_uart_obj_t *self);
bool common_hal_busio_uart_ready_to_tx(busio_uart_obj_t *self);

// Seconds; a negative value waits for ever (and is what a wait-for-ever timeout reads as).
ov_float_t common_hal_busio_uart_get_timeout(busio_uart_obj_t *self);
void common_hal_busio_uart_set_timeout(busio_uart_obj_t *self, ov_float_t timeout);
ov_float_t common_hal_busio_uart_get_write_timeout(busio_uart_obj_t *self);
void common_hal_busio_uart_set_write_timeout(busio_uart_obj_t *self, ov_float_t write_timeout);
