// USB device set-up as the run cycle calls it.
#pragma once

void usb_init(void);
bool usb_connected(void);
void usb_disconnect(void);
void usb_set_defaults(void);
void usb_setup_with_vm(void);
