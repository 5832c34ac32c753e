// The GPIO controllers of the simulated board: six controllers of 32 pins with their
// configuration, output latch, pulls, outside drivers (buttons, wires) and edge interrupts.
//
// A pin's input level is what is on its wire: its own output when it drives, else an outside
// driver, else its pull resistor; a floating pin reads low.
#include <string.h>

#include "platform/gpio.h"
#include "platform/host/host.h"
#include "platform/host/peripherals.h"
#include "platform/os_errno.h"

#define PIN_COUNT (GPIO_CONTROLLER_COUNT * 32)
#define MAX_WATCHES 32

struct pin_state {
    gpio_flags_t flags;
    gpio_flags_t int_flags;
    int8_t out;      // physical output latch
    int8_t external; // outside driver: -1 none
    int8_t level;    // physical level last seen, for edges
};

struct gpio_device {
    unsigned index;
    bool ready;
    struct gpio_callback *callbacks;
};

static struct gpio_device controllers[GPIO_CONTROLLER_COUNT] = {
    {0, true, nullptr}, {1, true, nullptr}, {2, true, nullptr}, {3, true, nullptr}, {4, true, nullptr}, {5, true, nullptr},
};
static struct pin_state pins[PIN_COUNT];
static bool pins_ready;

struct watch {
    int pin;
    host_gpio_watch_fn fn;
    void *ctx;
};
static struct watch watches[MAX_WATCHES];
static int watch_count;

// Outside drivers run on other threads (a test, a far end): pin state changes with interrupts
// masked, which is also the lock that the edge callbacks run under.
static unsigned gpio_lock(void) {
    return irq_lock();
}
static void gpio_unlock(unsigned key) {
    irq_unlock(key);
}

static void init_pins(void) {
    if (!pins_ready) {
        for (struct pin_state &p : pins) {
            p = {GPIO_DISCONNECTED, GPIO_INT_DISABLE, 0, -1, 0};
        }
        pins_ready = true;
    }
}

static int driven_level(const struct pin_state &p) {
    if ((p.flags & GPIO_OUTPUT) == 0) {
        return -1;
    }
    if ((p.flags & GPIO_SINGLE_ENDED) != 0 && p.out != 0) {
        return -1; // open drain lets go of a high
    }
    return p.out;
}

static int physical_level(const struct pin_state &p) {
    int own = driven_level(p);
    if (own >= 0) {
        return own;
    }
    if (p.external >= 0) {
        return p.external;
    }
    if ((p.flags & GPIO_PULL_UP) != 0) {
        return 1;
    }
    return 0;
}

struct edge_call {
    struct gpio_device *dev;
    gpio_port_pins_t mask;
};

static void run_callbacks(void *arg) {
    struct edge_call *call = (struct edge_call *)arg;
    // The handler may remove its own record, so the next link is read first.
    for (struct gpio_callback *cb = call->dev->callbacks, *next; cb != nullptr; cb = next) {
        next = cb->next;
        if ((cb->pin_mask & call->mask) != 0) {
            cb->handler(call->dev, cb, cb->pin_mask & call->mask);
        }
    }
}

// After any change of pin `n`: its wire's watchers hear a new driven level, and an enabled
// edge interrupts. Called with the lock held.
static void pin_changed(int n, int old_driven) {
    struct pin_state &p = pins[n];
    int now_driven = driven_level(p);
    if (now_driven != old_driven) {
        for (int i = 0; i < watch_count; i++) {
            if (watches[i].pin == n) {
                watches[i].fn(watches[i].ctx, n, now_driven);
            }
        }
    }
    int level = physical_level(p);
    if (level == p.level) {
        return;
    }
    p.level = (int8_t)level;
    bool rising = level == 1;
    gpio_flags_t want = rising ? GPIO_INT_EDGE_RISING : GPIO_INT_EDGE_FALLING;
    if ((p.int_flags & want) != 0 && (p.flags & GPIO_INPUT) != 0) {
        struct edge_call call = {&controllers[n / 32], 1u << (n % 32)};
        host_run_as_isr(run_callbacks, &call);
    }
}

const struct gpio_device *gpio_device_get(unsigned index) {
    return index < GPIO_CONTROLLER_COUNT ? &controllers[index] : nullptr;
}

bool gpio_device_is_ready(const struct gpio_device *port) {
    return port != nullptr && port->ready;
}

// The state of a pin of a ready controller; null with the error in *err otherwise.
static struct pin_state *pin_of(const struct gpio_device *port, gpio_pin_t pin, int *n, int *err) {
    if (port == nullptr || pin >= 32) {
        *err = -OS_EINVAL;
        return nullptr;
    }
    if (!port->ready) {
        *err = -OS_ENODEV;
        return nullptr;
    }
    init_pins();
    *n = (int)port->index * 32 + pin;
    return &pins[*n];
}

int gpio_pin_configure(const struct gpio_device *port, gpio_pin_t pin, gpio_flags_t flags) {
    int n, err;
    struct pin_state *p = pin_of(port, pin, &n, &err);
    if (p == nullptr) {
        return err;
    }
    if ((flags & GPIO_PULL_UP) != 0 && (flags & GPIO_PULL_DOWN) != 0) {
        return -OS_ENOTSUP;
    }
    unsigned key = gpio_lock();
    int old = driven_level(*p);
    if ((flags & GPIO_OUTPUT_INIT_HIGH) != 0) {
        p->out = (flags & GPIO_ACTIVE_LOW) ? 0 : 1;
    } else if ((flags & GPIO_OUTPUT_INIT_LOW) != 0) {
        p->out = (flags & GPIO_ACTIVE_LOW) ? 1 : 0;
    }
    p->flags = flags & ~(GPIO_OUTPUT_INIT_HIGH | GPIO_OUTPUT_INIT_LOW);
    pin_changed(n, old);
    gpio_unlock(key);
    return 0;
}

int gpio_pin_get(const struct gpio_device *port, gpio_pin_t pin) {
    int n, err;
    struct pin_state *p = pin_of(port, pin, &n, &err);
    if (p == nullptr) {
        return err;
    }
    unsigned key = gpio_lock();
    int level = physical_level(*p);
    bool active_low = (p->flags & GPIO_ACTIVE_LOW) != 0;
    gpio_unlock(key);
    return active_low ? !level : level;
}

int gpio_pin_set(const struct gpio_device *port, gpio_pin_t pin, int value) {
    int n, err;
    struct pin_state *p = pin_of(port, pin, &n, &err);
    if (p == nullptr) {
        return err;
    }
    unsigned key = gpio_lock();
    int old = driven_level(*p);
    int physical = value != 0;
    if ((p->flags & GPIO_ACTIVE_LOW) != 0) {
        physical = !physical;
    }
    p->out = (int8_t)physical;
    pin_changed(n, old);
    gpio_unlock(key);
    return 0;
}

int gpio_pin_interrupt_configure(const struct gpio_device *port, gpio_pin_t pin, gpio_flags_t flags) {
    int n, err;
    struct pin_state *p = pin_of(port, pin, &n, &err);
    if (p == nullptr) {
        return err;
    }
    unsigned key = gpio_lock();
    p->int_flags = flags;
    // Edges count from the level at the moment interrupts are switched on.
    p->level = (int8_t)physical_level(*p);
    gpio_unlock(key);
    return 0;
}

int gpio_add_callback(const struct gpio_device *port, struct gpio_callback *cb) {
    if (port == nullptr || cb == nullptr) {
        return -OS_EINVAL;
    }
    struct gpio_device *dev = &controllers[port->index];
    unsigned key = gpio_lock();
    bool present = false;
    for (struct gpio_callback *c = dev->callbacks; c != nullptr; c = c->next) {
        present = present || c == cb;
    }
    if (!present) {
        cb->next = dev->callbacks;
        dev->callbacks = cb;
    }
    gpio_unlock(key);
    return 0;
}

int gpio_remove_callback(const struct gpio_device *port, struct gpio_callback *cb) {
    if (port == nullptr || cb == nullptr) {
        return -OS_EINVAL;
    }
    struct gpio_device *dev = &controllers[port->index];
    unsigned key = gpio_lock();
    int r = -OS_EINVAL;
    for (struct gpio_callback **link = &dev->callbacks; *link != nullptr; link = &(*link)->next) {
        if (*link == cb) {
            *link = cb->next;
            cb->next = nullptr;
            r = 0;
            break;
        }
    }
    gpio_unlock(key);
    return r;
}

void host_gpio_drive(int n, int level) {
    if (n < 0 || n >= PIN_COUNT) {
        return;
    }
    init_pins();
    unsigned key = gpio_lock();
    int old = driven_level(pins[n]);
    pins[n].external = (int8_t)(level < 0 ? -1 : level != 0);
    pin_changed(n, old);
    gpio_unlock(key);
}

int host_gpio_driven_level(int n) {
    if (n < 0 || n >= PIN_COUNT) {
        return -1;
    }
    init_pins();
    unsigned key = gpio_lock();
    int level = driven_level(pins[n]);
    gpio_unlock(key);
    return level;
}

bool host_gpio_watch(int pin, host_gpio_watch_fn fn, void *ctx) {
    if (pin < 0 || pin >= PIN_COUNT || watch_count == MAX_WATCHES) {
        return false;
    }
    unsigned key = gpio_lock();
    watches[watch_count++] = {pin, fn, ctx};
    gpio_unlock(key);
    return true;
}

void host_gpio_set_ready(unsigned controller, bool ready) {
    if (controller < GPIO_CONTROLLER_COUNT) {
        controllers[controller].ready = ready;
    }
}
