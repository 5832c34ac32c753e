// USB set-up before the USB device exists: the console channel is the host terminal itself.
// The USB device's code replaces this file.
#include "supervisor/shared/usb.h"

void usb_init(void) {
}

bool usb_connected(void) {
    return false;
}

void usb_set_defaults(void) {
}

void usb_setup_with_vm(void) {
}
