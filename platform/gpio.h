// The board's GPIO controllers as the port drives them: configuring a pin, reading and setting
// its level, and edge interrupts delivered to callbacks. Results are 0 or a negative error
// number of platform/os_errno.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct gpio_device; // one controller of 32 pins, owned by the platform

typedef uint8_t gpio_pin_t;
typedef uint32_t gpio_flags_t;
typedef uint32_t gpio_port_pins_t;

// Configuration flags. A logical level is the physical level unless the pin is active low.
#define GPIO_ACTIVE_LOW (1u << 0)
#define GPIO_SINGLE_ENDED (1u << 1)
#define GPIO_LINE_OPEN_DRAIN (1u << 2)
#define GPIO_OPEN_DRAIN (GPIO_SINGLE_ENDED | GPIO_LINE_OPEN_DRAIN)
#define GPIO_PULL_UP (1u << 4)
#define GPIO_PULL_DOWN (1u << 5)
#define GPIO_INPUT (1u << 16)
#define GPIO_OUTPUT (1u << 17)
#define GPIO_OUTPUT_INIT_LOW (1u << 18)
#define GPIO_OUTPUT_INIT_HIGH (1u << 19)
#define GPIO_DISCONNECTED 0u

// Interrupt configuration.
#define GPIO_INT_DISABLE (1u << 21)
#define GPIO_INT_EDGE_RISING (1u << 22)
#define GPIO_INT_EDGE_FALLING (1u << 23)
#define GPIO_INT_EDGE_BOTH (GPIO_INT_EDGE_RISING | GPIO_INT_EDGE_FALLING)

struct gpio_callback;
// Runs in interrupt context with the pins of the controller whose edge fired.
typedef void (*gpio_callback_handler_t)(const struct gpio_device *port, struct gpio_callback *cb, gpio_port_pins_t pins);

// Owned by the caller and linked into the controller's list while added.
struct gpio_callback {
    struct gpio_callback *next;
    gpio_callback_handler_t handler;
    gpio_port_pins_t pin_mask;
};

#define GPIO_CONTROLLER_COUNT 6
// Controller gpio<index>, or null past the last one.
const struct gpio_device *gpio_device_get(unsigned index);
bool gpio_device_is_ready(const struct gpio_device *port);

int gpio_pin_configure(const struct gpio_device *port, gpio_pin_t pin, gpio_flags_t flags);
// The logical input level (0 or 1), or a negative error number.
int gpio_pin_get(const struct gpio_device *port, gpio_pin_t pin);
// Sets the logical output level.
int gpio_pin_set(const struct gpio_device *port, gpio_pin_t pin, int value);
int gpio_pin_interrupt_configure(const struct gpio_device *port, gpio_pin_t pin, gpio_flags_t flags);

static inline void gpio_init_callback(struct gpio_callback *cb, gpio_callback_handler_t handler, gpio_port_pins_t pin_mask) {
    cb->next = nullptr;
    cb->handler = handler;
    cb->pin_mask = pin_mask;
}
// -ENOSYS when the controller has no callback support.
int gpio_add_callback(const struct gpio_device *port, struct gpio_callback *cb);
int gpio_remove_callback(const struct gpio_device *port, struct gpio_callback *cb);
