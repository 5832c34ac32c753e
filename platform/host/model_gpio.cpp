// Things on the board's pins: a button (pressed or not for the whole run, pulling its pin to
// the active level while pressed), a wire from one pin to another (the second pin sees what
// the first drives: a board pin can play a signal into an input, e.g. an encoder's phases),
// and a broken GPIO controller that reports itself not ready.
//     button P0_23 pressed=1 active=low
//     wire P0_24 to=P0_30
//     gpio_broken gpio5
#include <stdlib.h>
#include <string.h>

#include "platform/host/peripherals.h"

bool host_peripheral_button(struct host_config_line *line) {
    int pin = host_pin_parse(line->target);
    if (pin < 0) {
        return host_config_error(line, "a button sits on a pin such as P0_23");
    }
    long pressed;
    if (!host_config_get_int(line, "pressed", 0, &pressed)) {
        return false;
    }
    const char *active = host_config_get(line, "active");
    int level = 0;
    if (active != nullptr && strcmp(active, "high") == 0) {
        level = 1;
    } else if (active != nullptr && strcmp(active, "low") != 0) {
        return host_config_error(line, "active= must be low or high");
    }
    // A released button leaves the pin to its pull resistor.
    host_gpio_drive(pin, pressed ? level : -1);
    return true;
}

static void wire_follow(void *ctx, int pin, int driven_level) {
    (void)pin;
    host_gpio_drive((int)(intptr_t)ctx, driven_level);
}

bool host_peripheral_wire(struct host_config_line *line) {
    int from = host_pin_parse(line->target);
    int to = host_pin_parse(host_config_get(line, "to"));
    if (from < 0 || to < 0 || from == to) {
        return host_config_error(line, "a wire joins two pins: wire P0_24 to=P0_30");
    }
    if (!host_gpio_watch(from, wire_follow, (void *)(intptr_t)to)) {
        return host_config_error(line, "too many wires");
    }
    host_gpio_drive(to, host_gpio_driven_level(from));
    return true;
}

bool host_peripheral_gpio_broken(struct host_config_line *line) {
    const char *t = line->target;
    if (strncmp(t, "gpio", 4) != 0 || t[4] < '0' || t[4] > '5' || t[5] != '\0') {
        return host_config_error(line, "expected a controller gpio0 to gpio5");
    }
    host_gpio_set_ready((unsigned)(t[4] - '0'), false);
    return true;
}
