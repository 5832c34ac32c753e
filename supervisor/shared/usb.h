// USB device set-up as the run cycle calls it, and the choice that boot.py makes for it:
// which serial channels the device has. The drive is always offered.
#pragma once

#include <stddef.h>
#include <stdint.h>

void usb_init(void);
bool usb_connected(void);
void usb_disconnect(void);
// The serial channels back to their defaults (console on, data off).
void usb_set_defaults(void);
void usb_setup_with_vm(void);

// A serial channel of the device: its class instance and the receive buffer that the serial
// object over it queues into. Made by the set-up for each enabled channel.
#define USB_CDC_RX_BUFFER_SIZE 128
typedef struct {
    const char *class_name;
    uint8_t *rx_buffer;
} usb_cdc_channel_t;
// Records the channels that the next USB set-up makes.
void usb_cdc_set_channels(bool console, bool data);
// The channels the set-up made; null when disabled, when the receive buffer could not be had,
// and before the set-up.
usb_cdc_channel_t *usb_cdc_console_channel(void);
usb_cdc_channel_t *usb_cdc_data_channel(void);
