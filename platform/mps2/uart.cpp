// The console on the board's CMSDK UART0: polled transmit and receive (the emulated line has
// no speed, and the script loop only reads while nothing else runs).
#include "platform/mps2/mps2.h"

namespace {
struct cmsdk_uart {
    volatile uint32_t data;
    volatile uint32_t state; // bit 0: transmit buffer full, bit 1: byte received
    volatile uint32_t ctrl;  // bit 0: transmit on, bit 1: receive on
    volatile uint32_t intstatus;
    volatile uint32_t bauddiv;
};
}

// The secure alias of UART0: the image runs in the secure state, and the peripheral
// protection controller leaves the peripheral secure after reset.
#define UART0 ((cmsdk_uart *)0x50200000)

void mps2_uart_init(void) {
    UART0->bauddiv = MPS2_SYSCLK_HZ / 115200;
    UART0->ctrl = 3;
}

void mps2_uart_write(const char *data, size_t len) {
    for (size_t i = 0; i < len; i++) {
        while (UART0->state & 1) {
        }
        UART0->data = (uint8_t)data[i];
    }
}

bool mps2_uart_rx_ready(void) {
    return (UART0->state & 2) != 0;
}

int mps2_uart_read(void) {
    while (!mps2_uart_rx_ready()) {
        __asm__ volatile("nop");
    }
    return (int)(UART0->data & 0xff);
}
