// The console byte link: the USB serial console channel, whose host end is the console
// channel of the platform. Received bytes are queued from the receive interrupt, with flow
// control when the queue is full; every byte wakes the main thread so that a waiting board
// reacts at once.
#include "platform/console.h"
#include "platform/kernel.h"
#include "supervisor/port.h"
#include "supervisor/shared/vm_hooks.h"

#define RX_QUEUE_SIZE 1024

static char rx_buffer[RX_QUEUE_SIZE];
static struct k_msgq rx_queue;
static bool console_open;

static bool console_rx(uint8_t byte, bool urgent_only, void *user_data) {
    (void)user_data;
    if ((int)byte == supervisor_vm_interrupt_char()) {
        // Ctrl-C while code runs: what was typed ahead is dropped, the program is interrupted.
        k_msgq_purge(&rx_queue);
        supervisor_vm_keyboard_interrupt();
        port_wake_main_task();
        return true;
    }
    // A full queue refuses the byte; the host end keeps it until the program reads.
    if (urgent_only || k_msgq_put(&rx_queue, &byte, K_NO_WAIT) != 0) {
        return false;
    }
    port_wake_main_task();
    return true;
}

void port_serial_early_init(void) {
}

void port_serial_init(void) {
    if (console_open) {
        return;
    }
    k_msgq_init(&rx_queue, rx_buffer, 1, RX_QUEUE_SIZE);
    console_open = true;
    console_channel_set_rx(console_rx, nullptr);
}

bool port_serial_connected(void) {
    return console_open && console_channel_ready();
}

char port_serial_read(void) {
    if (!console_open) {
        return (char)255;
    }
    uint8_t byte;
    if (k_msgq_get(&rx_queue, &byte, K_NO_WAIT) != 0) {
        return (char)255;
    }
    return (char)byte;
}

uint32_t port_serial_bytes_available(void) {
    if (!console_open) {
        return 0;
    }
    console_channel_poll();
    return k_msgq_num_used_get(&rx_queue);
}

void port_serial_write_substring(const char *text, uint32_t length) {
    if (!console_open) {
        return;
    }
    console_channel_write((const uint8_t *)text, length);
}
