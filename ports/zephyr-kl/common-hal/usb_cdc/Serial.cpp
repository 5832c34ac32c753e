// The USB serial channels. The data channel is a UART of the UART layer over the stack's
// second CDC-ACM instance. The console channel's bytes already have a reader, the console
// link (port_serial_*), which queues them from the receive interrupt and catches Ctrl-C: the
// console object reads and writes through that link rather than taking the channel from it.
#include "platform/kernel.h"
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared-bindings/usb_cdc/Serial.h"
#include "shared-bindings/usb_cdc/__init__.h"
#include "supervisor/port.h"
#include "supervisor/shared/usb.h"

static usb_cdc_serial_obj_t console_serial;
static usb_cdc_serial_obj_t data_serial;
static bool console_made, data_made;

usb_cdc_serial_obj_t *usb_cdc_serial_get_console(void) {
    if (usb_cdc_console_channel() == nullptr) {
        return nullptr;
    }
    if (!console_made) {
        console_serial.base.type = &usb_cdc_serial_type;
        console_serial.uart_device = nullptr;
        console_serial.timeout = K_FOREVER;
        console_serial.write_timeout = K_FOREVER;
        console_serial.rx_paused = false;
        console_made = true;
    }
    return &console_serial;
}

usb_cdc_serial_obj_t *usb_cdc_serial_get_data(void) {
    usb_cdc_channel_t *channel = usb_cdc_data_channel();
    if (channel == nullptr) {
        return nullptr;
    }
    if (!data_made) {
        const struct uart_device *dev = uart_device_get(channel->class_name);
        if (dev == nullptr) {
            return nullptr;
        }
        common_hal_busio_uart_construct_from_device(&data_serial, dev, USB_CDC_RX_BUFFER_SIZE, channel->rx_buffer);
        data_made = true;
    }
    data_serial.base.type = &usb_cdc_serial_type;
    return &data_serial;
}

static bool is_console(usb_cdc_serial_obj_t *self) {
    return self == &console_serial;
}

// One console byte within the timeout, with background work running while it waits.
static bool console_read_byte(usb_cdc_serial_obj_t *self, uint8_t *byte) {
    k_timepoint_t end = sys_timepoint_calc(self->timeout);
    for (;;) {
        if (port_serial_bytes_available() > 0) {
            *byte = (uint8_t)port_serial_read();
            return true;
        }
        if (sys_timepoint_timeout(end).ticks == 0 || ov_hal_is_interrupted()) {
            return false;
        }
        background_callback_run_all();
        k_sleep(K_MSEC(1));
    }
}

size_t common_hal_usb_cdc_serial_read(usb_cdc_serial_obj_t *self, uint8_t *data, size_t len, int *errcode) {
    if (!is_console(self)) {
        return common_hal_busio_uart_read(self, data, len, errcode);
    }
    *errcode = 0;
    size_t count = 0;
    while (count < len && console_read_byte(self, &data[count])) {
        count++;
    }
    return count;
}

size_t common_hal_usb_cdc_serial_write(usb_cdc_serial_obj_t *self, const uint8_t *data, size_t len, int *errcode) {
    if (!is_console(self)) {
        return common_hal_busio_uart_write(self, data, len, errcode);
    }
    *errcode = 0;
    port_serial_write_substring((const char *)data, (uint32_t)len);
    return len;
}

uint32_t common_hal_usb_cdc_serial_get_in_waiting(usb_cdc_serial_obj_t *self) {
    return is_console(self) ? port_serial_bytes_available() : common_hal_busio_uart_rx_characters_available(self);
}

void common_hal_usb_cdc_serial_reset_input_buffer(usb_cdc_serial_obj_t *self) {
    if (!is_console(self)) {
        common_hal_busio_uart_clear_rx_buffer(self);
        return;
    }
    while (port_serial_bytes_available() > 0) {
        port_serial_read();
    }
}

bool common_hal_usb_cdc_serial_get_connected(usb_cdc_serial_obj_t *self) {
    return is_console(self) ? port_serial_connected() : !common_hal_busio_uart_deinited(self);
}

bool common_hal_usb_cdc_enable(bool console, bool data) {
    usb_cdc_set_channels(console, data);
    return true;
}

bool common_hal_usb_cdc_disable(void) {
    usb_cdc_set_channels(false, false);
    return true;
}
