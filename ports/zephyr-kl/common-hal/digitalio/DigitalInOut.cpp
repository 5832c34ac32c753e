// Digital pins on this board: each pin is a pin of one of the devicetree's GPIO controllers,
// configured through the operating system's GPIO interface.
#include "platform/gpio.h"
#include "platform/kernel.h"
#include "ports/zephyr-kl/board_tables.h"
#include "shared-bindings/digitalio/DigitalInOut.h"

// Each operation resolves the object's pin to its GPIO controller and pin number and hands both to
// the operating system. A null pin is the mark of a released object, and deinit and deinited are
// the calls made to cope with it; the hardware calls need a constructed object. Direction changes
// run through set_pull or set_drive_mode, since those do the actual pin configuration. The object
// also keeps the direction, value, drive mode and pull, and the getters answer from these copies
// except when an input's level is read.
static const struct gpio_device *port_of(const mcu_pin_obj_t *pin) {
    return gpio_device_get(pin->port->index);
}

// A pull that is neither up nor down gives 0, which leaves the pin without a pull resistor.
static gpio_flags_t pull_flags(digitalio_pull_t pull) {
    return pull == PULL_UP ? GPIO_PULL_UP : pull == PULL_DOWN ? GPIO_PULL_DOWN : 0;
}

digitalinout_result_t common_hal_digitalio_digitalinout_construct(digitalio_digitalinout_obj_t *self, const mcu_pin_obj_t *pin) {
    // Cleared first so that both failure returns below leave an object that reads as deinited.
    self->pin = nullptr;
    const struct gpio_device *port = port_of(pin);
    if (!gpio_device_is_ready(port)) {
        LOG_ERR("Port device not ready\n");
        return DIGITALINOUT_PIN_BUSY;
    }
    if (gpio_pin_configure(port, pin->number, GPIO_INPUT) != 0) {
        return DIGITALINOUT_PIN_BUSY;
    }
    // Set only once the controller has accepted the pin; the fields below mirror the plain input
    // without pull just configured.
    self->pin = pin;
    self->direction = DIRECTION_INPUT;
    self->value = false;
    self->drive_mode = DRIVE_MODE_PUSH_PULL;
    self->pull = PULL_NONE;
    return DIGITALINOUT_OK;
}

bool common_hal_digitalio_digitalinout_deinited(digitalio_digitalinout_obj_t *self) {
    return self->pin == nullptr;
}

void common_hal_digitalio_digitalinout_deinit(digitalio_digitalinout_obj_t *self) {
    if (self->pin == nullptr) {
        return;
    }
    // A released pin stops driving its line.
    gpio_pin_configure(port_of(self->pin), self->pin->number, GPIO_DISCONNECTED);
    common_hal_reset_pin(self->pin);
    // Makes a second deinit return at the top without touching the pin.
    self->pin = nullptr;
}

digitalinout_result_t common_hal_digitalio_digitalinout_switch_to_input(digitalio_digitalinout_obj_t *self, digitalio_pull_t pull) {
    self->direction = DIRECTION_INPUT;
    return common_hal_digitalio_digitalinout_set_pull(self, pull);
}

digitalinout_result_t common_hal_digitalio_digitalinout_switch_to_output(digitalio_digitalinout_obj_t *self, bool value,
    digitalio_drive_mode_t drive_mode) {
    self->direction = DIRECTION_OUTPUT;
    // This call is what turns the pin into an output; if it is refused, the value is left alone.
    digitalinout_result_t result = common_hal_digitalio_digitalinout_set_drive_mode(self, drive_mode);
    if (result != DIGITALINOUT_OK) {
        return result;
    }
    common_hal_digitalio_digitalinout_set_value(self, value);
    return DIGITALINOUT_OK;
}

digitalio_direction_t common_hal_digitalio_digitalinout_get_direction(digitalio_digitalinout_obj_t *self) {
    return (digitalio_direction_t)self->direction;
}

void common_hal_digitalio_digitalinout_set_value(digitalio_digitalinout_obj_t *self, bool value) {
    int r = gpio_pin_set(port_of(self->pin), self->pin->number, value);
    if (r != 0) {
        LOG_ERR("Failed to set value %d\n", r);
    }
    self->value = value;
}

// An output reports the last value asked for, not the line's level: an open-drain pin set to true
// reads true even while another device holds the line low.
bool common_hal_digitalio_digitalinout_get_value(digitalio_digitalinout_obj_t *self) {
    if (self->direction == DIRECTION_OUTPUT) {
        return self->value;
    }
    // Negative results are errors, and read as low.
    return gpio_pin_get(port_of(self->pin), self->pin->number) == 1;
}

digitalinout_result_t common_hal_digitalio_digitalinout_set_drive_mode(digitalio_digitalinout_obj_t *self,
    digitalio_drive_mode_t drive_mode) {
    // Output is part of the flags on each call, so setting a drive mode also makes the pin an
    // output.
    gpio_flags_t flags = GPIO_OUTPUT;
    if (drive_mode == DRIVE_MODE_OPEN_DRAIN) {
        flags |= GPIO_OPEN_DRAIN;
    }
    int r = gpio_pin_configure(port_of(self->pin), self->pin->number, flags);
    if (r != 0) {
        LOG_ERR("Failed to set drive mode %d\n", r);
        return DIGITALINOUT_PIN_BUSY;
    }
    self->drive_mode = (uint8_t)drive_mode;
    return DIGITALINOUT_OK;
}

digitalio_drive_mode_t common_hal_digitalio_digitalinout_get_drive_mode(digitalio_digitalinout_obj_t *self) {
    return (digitalio_drive_mode_t)self->drive_mode;
}

// Reconfigures the pin as an input together with the pull; the recorded pull changes only when the
// controller accepts it.
digitalinout_result_t common_hal_digitalio_digitalinout_set_pull(digitalio_digitalinout_obj_t *self, digitalio_pull_t pull) {
    if (gpio_pin_configure(port_of(self->pin), self->pin->number, GPIO_INPUT | pull_flags(pull)) != 0) {
        return DIGITALINOUT_INVALID_PULL;
    }
    self->pull = (uint8_t)pull;
    return DIGITALINOUT_OK;
}

digitalio_pull_t common_hal_digitalio_digitalinout_get_pull(digitalio_digitalinout_obj_t *self) {
    return (digitalio_pull_t)self->pull;
}
