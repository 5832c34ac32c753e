// usb_cdc.Serial: a USB serial channel as a stream with timeouts. The object is a UART of the
// UART layer; the console channel shares its receive queue with the board's console link.
#pragma once

#include "py/obj.h"
#include "shared-bindings/busio/UART.h"

typedef busio_uart_obj_t usb_cdc_serial_obj_t;

extern const ov_obj_type_t usb_cdc_serial_type;

// Bytes read within the timeout (0 when none came), and written.
size_t common_hal_usb_cdc_serial_read(usb_cdc_serial_obj_t *self, uint8_t *data, size_t len, int *errcode);
size_t common_hal_usb_cdc_serial_write(usb_cdc_serial_obj_t *self, const uint8_t *data, size_t len, int *errcode);
uint32_t common_hal_usb_cdc_serial_get_in_waiting(usb_cdc_serial_obj_t *self);
void common_hal_usb_cdc_serial_reset_input_buffer(usb_cdc_serial_obj_t *self);
bool common_hal_usb_cdc_serial_get_connected(usb_cdc_serial_obj_t *self);

// The channels' objects, or null when the USB set-up made no such channel.
usb_cdc_serial_obj_t *usb_cdc_serial_get_console(void);
usb_cdc_serial_obj_t *usb_cdc_serial_get_data(void);
