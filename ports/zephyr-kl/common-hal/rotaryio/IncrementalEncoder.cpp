// Encoders on this board: both pins are inputs with pull-ups whose edges interrupt; each edge
// reads both pins and feeds the quadrature step.
#include "platform/gpio.h"
#include "platform/kernel.h"
#include "platform/os_errno.h"
#include "ports/zephyr-kl/board_tables.h"
#include "ports/zephyr-kl/supervisor/zephyr_error.h"
#include "py/runtime.h"
#include "shared-bindings/rotaryio/IncrementalEncoder.h"

// Counts quadrature steps from pin interrupts: an edge on either pin runs one handler, which
// samples both levels and passes them as a two-bit state to the shared softencoder code. The
// object's pin pointers are the switch between the main code and that handler: while they are
// null, edges are ignored. Construct therefore publishes them last, and deinit clears them before
// it takes the hardware apart.
static const struct gpio_device *port_of(const mcu_pin_obj_t *pin) {
    return gpio_device_get(pin->port->index);
}

static void encoder_edge(const struct gpio_device *port, struct gpio_callback *cb, gpio_port_pins_t pins) {
    (void)port;
    (void)pins;
    // The cast is valid only while the gpio_callback sits at the very start of
    // rotaryio_encoder_callback_t.
    rotaryio_incrementalencoder_obj_t *self = ((rotaryio_encoder_callback_t *)cb)->encoder;
    if (self->pin_a == nullptr || self->pin_b == nullptr) {
        return;
    }
    int a = gpio_pin_get(port_of(self->pin_a), self->pin_a->number);
    int b = gpio_pin_get(port_of(self->pin_b), self->pin_b->number);
    // A negative level is a read error; the edge is dropped rather than fed in as a false state.
    if (a < 0 || b < 0) {
        return;
    }
    // Pin a is bit 1 and pin b is bit 0, so a high with b low gives 2.
    shared_module_softencoder_state_update(self, (uint8_t)(a << 1 | b));
}

// Returns the first nonzero result. The interrupt is enabled last, when the callback it needs is
// already registered.
static int setup_pin(rotaryio_incrementalencoder_obj_t *self, const mcu_pin_obj_t *pin, rotaryio_encoder_callback_t *cb) {
    const struct gpio_device *port = port_of(pin);
    int r = gpio_pin_configure(port, pin->number, GPIO_INPUT | GPIO_PULL_UP);
    if (r != 0) {
        return r;
    }
    // The mask selects this one pin of the port: pin 6 gives 0x40.
    gpio_init_callback(&cb->callback, encoder_edge, 1u << pin->number);
    cb->encoder = self;
    r = gpio_add_callback(port, &cb->callback);
    if (r != 0) {
        return r;
    }
    return gpio_pin_interrupt_configure(port, pin->number, GPIO_INT_EDGE_BOTH);
}

void common_hal_rotaryio_incrementalencoder_construct(rotaryio_incrementalencoder_obj_t *self,
    const mcu_pin_obj_t *pin_a, const mcu_pin_obj_t *pin_b) {
    self->pin_a = pin_a;
    self->pin_b = pin_b;
    self->divisor = 4;
    self->callback_a.encoder = self;
    self->callback_b.encoder = self;
    // Initialised with an empty mask before anything can fail, because deinit passes both
    // callbacks to gpio_remove_callback even if setup_pin never reached them.
    gpio_init_callback(&self->callback_a.callback, encoder_edge, 0);
    gpio_init_callback(&self->callback_b.callback, encoder_edge, 0);
    if (!gpio_device_is_ready(port_of(pin_a)) || !gpio_device_is_ready(port_of(pin_b))) {
        common_hal_rotaryio_incrementalencoder_deinit(self);
        ov_raise_OSError(OS_ENODEV);
    }
    // Until both pins are set up the edge handler sees no pins and ignores edges.
    self->pin_a = nullptr;
    self->pin_b = nullptr;
    int r = setup_pin(self, pin_a, &self->callback_a);
    if (r == 0) {
        r = setup_pin(self, pin_b, &self->callback_b);
    }
    if (r != 0) {
        // Put back because deinit returns at once when pin_a is null and would release nothing.
        self->pin_a = pin_a;
        self->pin_b = pin_b;
        common_hal_rotaryio_incrementalencoder_deinit(self);
        raise_zephyr_error(r);
    }
    int a = gpio_pin_get(port_of(pin_a), pin_a->number);
    int b = gpio_pin_get(port_of(pin_b), pin_b->number);
    // With interrupts masked, the handler cannot run between these stores and see the pins before
    // the starting state and counters are in place.
    unsigned key = irq_lock();
    self->state = (uint8_t)((a == 1) << 1 | (b == 1));
    self->sub_count = 0;
    self->position = 0;
    self->pin_a = pin_a;
    self->pin_b = pin_b;
    irq_unlock(key);
}

// Undoes setup_pin in reverse: the interrupt goes off before its callback is removed, and the pin
// is disconnected after that.
static void release_pin(const mcu_pin_obj_t *pin, rotaryio_encoder_callback_t *cb) {
    const struct gpio_device *port = port_of(pin);
    gpio_pin_interrupt_configure(port, pin->number, GPIO_INT_DISABLE);
    gpio_remove_callback(port, &cb->callback);
    gpio_pin_configure(port, pin->number, GPIO_DISCONNECTED);
    common_hal_reset_pin(pin);
}

void common_hal_rotaryio_incrementalencoder_deinit(rotaryio_incrementalencoder_obj_t *self) {
    if (self->pin_a == nullptr) {
        return;
    }
    const mcu_pin_obj_t *a = self->pin_a;
    const mcu_pin_obj_t *b = self->pin_b;
    // Cleared before the release, so an edge that still arrives meanwhile is ignored; the local
    // copies keep the pins for release_pin.
    self->pin_a = nullptr;
    self->pin_b = nullptr;
    release_pin(a, &self->callback_a);
    release_pin(b, &self->callback_b);
}

bool common_hal_rotaryio_incrementalencoder_deinited(rotaryio_incrementalencoder_obj_t *self) {
    return self->pin_a == nullptr;
}

ov_int_t common_hal_rotaryio_incrementalencoder_get_position(rotaryio_incrementalencoder_obj_t *self) {
    return self->position;
}

void common_hal_rotaryio_incrementalencoder_set_position(rotaryio_incrementalencoder_obj_t *self, ov_int_t position) {
    self->position = position;
}

ov_int_t common_hal_rotaryio_incrementalencoder_get_divisor(rotaryio_incrementalencoder_obj_t *self) {
    return self->divisor;
}

void common_hal_rotaryio_incrementalencoder_set_divisor(rotaryio_incrementalencoder_obj_t *self, ov_int_t divisor) {
    // Values from -128 to 127 pass through the cast unchanged.
    self->divisor = (int8_t)divisor;
}
