// The UARTs of the simulated board, and the USB stack's second CDC-ACM channel, which the port
// uses the same way: a receive FIFO that raises the receive interrupt, and a transmitter that
// hands each byte to whatever is attached at the far end (nothing: the byte is lost).
#include <string.h>

#include "platform/host/host.h"
#include "platform/host/peripherals.h"
#include "platform/os_errno.h"
#include "platform/uart.h"

// Incoming bytes go through host_uart_receive, which queues each one in the device's ring and then
// has run_rx_interrupt invoke the registered callback; readers drain the ring with uart_fifo_read
// or uart_poll_in. Outgoing bytes skip the ring: uart_poll_out passes each straight to the
// attached function. Devices live in one static table and are looked up by name, and the ring's
// head and count change only under irq_lock.
#define UART_FIFO_SIZE 256

struct uart_device {
    const char *name;
    uart_irq_callback_user_data_t cb;
    void *cb_data;
    bool rx_enabled;
    host_uart_tx_fn tx;
    void *tx_ctx;
    uint8_t fifo[UART_FIFO_SIZE];
    // The oldest byte sits at head and the next free slot is (head + count) % 256: with head 250
    // and count 10, the next byte lands in slot 4. Keeping a count tells a full ring from an empty
    // one.
    uint32_t head, count;
};

static struct uart_device uart_devices[] = {
    {"flexcomm4_lpuart4", nullptr, nullptr, false, nullptr, nullptr, {}, 0, 0},
    {"flexcomm2_lpuart2", nullptr, nullptr, false, nullptr, nullptr, {}, 0, 0},
    {"cdc_acm_1", nullptr, nullptr, false, nullptr, nullptr, {}, 0, 0},
};

static struct uart_device *find(const char *name) {
    for (struct uart_device &d : uart_devices) {
        if (name != nullptr && strcmp(d.name, name) == 0) {
            return &d;
        }
    }
    return nullptr;
}

// Callers hold const handles, so the writable table entry is found again by name; null stays null.
static struct uart_device *mut(const struct uart_device *dev) {
    return dev != nullptr ? find(dev->name) : nullptr;
}

const struct uart_device *uart_device_get(const char *name) {
    return find(name);
}

bool uart_device_is_ready(const struct uart_device *dev) {
    return dev != nullptr;
}

int uart_irq_callback_user_data_set(const struct uart_device *cdev, uart_irq_callback_user_data_t cb, void *user_data) {
    struct uart_device *dev = mut(cdev);
    if (dev == nullptr) {
        return -OS_ENODEV;
    }
    unsigned key = irq_lock();
    // Callback and its data change together under the lock, so an interrupt can't pair one with
    // the other's old value.
    dev->cb = cb;
    dev->cb_data = user_data;
    irq_unlock(key);
    return 0;
}

static void run_rx_interrupt(void *arg) {
    struct uart_device *dev = (struct uart_device *)arg;
    // The callback runs once per call, not until the FIFO is empty; bytes it leaves wait for the
    // next arrival, enable or direct read.
    if (dev->rx_enabled && dev->cb != nullptr && dev->count > 0) {
        dev->cb(dev, dev->cb_data);
    }
}

void uart_irq_rx_enable(const struct uart_device *cdev) {
    struct uart_device *dev = mut(cdev);
    if (dev != nullptr) {
        dev->rx_enabled = true;
        // Bytes that came in while receive interrupts were off are announced now.
        host_run_as_isr(run_rx_interrupt, dev);
    }
}

void uart_irq_rx_disable(const struct uart_device *cdev) {
    struct uart_device *dev = mut(cdev);
    if (dev != nullptr) {
        dev->rx_enabled = false;
    }
}

int uart_irq_update(const struct uart_device *dev) {
    (void)dev;
    // No status is latched, since uart_irq_rx_ready looks at the live count.
    return 1;
}

int uart_irq_rx_ready(const struct uart_device *cdev) {
    struct uart_device *dev = mut(cdev);
    return dev != nullptr && dev->count > 0;
}

int uart_fifo_read(const struct uart_device *cdev, uint8_t *buf, int size) {
    struct uart_device *dev = mut(cdev);
    if (dev == nullptr || size <= 0) {
        return 0;
    }
    unsigned key = irq_lock();
    int n = 0;
    while (n < size && dev->count > 0) {
        buf[n++] = dev->fifo[dev->head];
        dev->head = (dev->head + 1) % UART_FIFO_SIZE;
        dev->count--;
    }
    irq_unlock(key);
    return n;
}

int uart_poll_in(const struct uart_device *dev, unsigned char *byte) {
    return uart_fifo_read(dev, byte, 1) == 1 ? 0 : -1;
}

void uart_poll_out(const struct uart_device *cdev, unsigned char byte) {
    struct uart_device *dev = mut(cdev);
    if (dev != nullptr && dev->tx != nullptr) {
        dev->tx(dev->tx_ctx, byte);
    }
}

int host_uart_attach(const char *uart, host_uart_tx_fn tx, void *ctx) {
    struct uart_device *dev = find(uart);
    if (dev == nullptr) {
        return -OS_ENODEV;
    }
    // One far end per UART: a second attach is refused while a transmit function is set.
    if (dev->tx != nullptr) {
        return -OS_EADDRINUSE;
    }
    dev->tx = tx;
    dev->tx_ctx = ctx;
    return 0;
}

int host_uart_receive(const char *uart, const uint8_t *data, size_t len) {
    struct uart_device *dev = find(uart);
    if (dev == nullptr) {
        return -OS_ENODEV;
    }
    // Locking per byte lets a reader drain between bytes. With receive interrupts off and nobody
    // reading, 300 bytes into an empty FIFO keep the first 256, and the result is still 0.
    for (size_t i = 0; i < len; i++) {
        unsigned key = irq_lock();
        // A full FIFO overruns: the byte is lost, as on the wire.
        if (dev->count < UART_FIFO_SIZE) {
            dev->fifo[(dev->head + dev->count) % UART_FIFO_SIZE] = data[i];
            dev->count++;
        }
        irq_unlock(key);
        host_run_as_isr(run_rx_interrupt, dev);
    }
    return 0;
}
