// The status LED (colour patterns on the board's single-colour LED) and the status bar (what
// runs and the firmware version, sent to the console as the terminal title).
#include "supervisor/shared/status.h"

#include <stdio.h>
#include <string.h>

#include "platform/kernel.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/run_cycle.h"
#include "supervisor/shared/serial.h"

// ---- Status LED -----------------------------------------------------------------------------

// Never a colour: forces the next new_status_color to drive the pin.
#define COLOR_NONE 0x1000000u

static uint32_t current_status_color;
static uint8_t rgb_status_brightness = 255;
static bool status_led_init_in_progress;
static bool led_claimed;
static bool led_lit;

static void led_drive(bool lit) {
    if (!led_claimed) {
        return;
    }
    if (lit != led_lit) {
        printk(lit ? "status led: on\n" : "status led: off\n");
    }
    led_lit = lit;
}

void init_rxtx_leds(void) {
}

void toggle_rx_led(void) {
}

void toggle_tx_led(void) {
}

uint32_t color_brightness(uint32_t color, uint8_t brightness) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = (color >> shift) & 0xff;
        out |= (c * brightness / 255) << shift;
    }
    return out;
}

void status_led_init(void) {
    if (status_led_init_in_progress) {
        return;
    }
    status_led_init_in_progress = true;
    if (!led_claimed) {
        // Claimed as a push-pull output, initially low; the colour is driven right after, so
        // the log reports the settled state rather than that instant.
        led_claimed = true;
        led_lit = false;
    }
    uint32_t rgb = current_status_color;
    current_status_color = COLOR_NONE;
    new_status_color(rgb);
    status_led_init_in_progress = false;
}

void status_led_deinit(void) {
    if (led_claimed && led_lit) {
        printk("status led: off\n");
    }
    led_claimed = false;
    led_lit = false;
}

void new_status_color(uint32_t rgb) {
    if (rgb == current_status_color) {
        return;
    }
    uint32_t scaled = color_brightness(rgb, rgb_status_brightness);
    current_status_color = rgb;
    led_drive(scaled != 0);
}

void set_status_brightness(uint8_t level) {
    rgb_status_brightness = level;
}

uint8_t get_status_brightness(void) {
    return rgb_status_brightness;
}

bool status_led_claimed(void) {
    return led_claimed;
}

bool status_led_lit(void) {
    return led_lit;
}

// ---- Status bar -----------------------------------------------------------------------------

static bool bar_console = true;
static bool bar_display = true;
static bool bar_updated;
static bool _suspended;
static bool _forced_dirty;
static background_callback_t status_bar_background_cb;

// The run cycle supplies the real text; the supervisor's own tests link without it.
__attribute__((weak)) void supervisor_execution_status(char *buf, size_t capacity) {
    snprintf(buf, capacity, "Done");
}

// The supervisor terminal blanks its status line; without a terminal there is none.
__attribute__((weak)) void supervisor_terminal_clear_status_bar(void) {
}

static void status_bar_background(void *data) {
    (void)data;
    if (!_suspended && _forced_dirty) {
        supervisor_status_bar_update();
    }
}

void supervisor_status_bar_init(void) {
    memset(&status_bar_background_cb, 0, sizeof(status_bar_background_cb));
    status_bar_background_cb.fun = status_bar_background;
    bar_console = true;
    bar_display = true;
    bar_updated = false;
}

void supervisor_status_bar_request_update(bool force_dirty) {
    if (force_dirty) {
        _forced_dirty = true;
    }
    background_callback_add(&status_bar_background_cb, status_bar_background, nullptr);
}

void supervisor_status_bar_update(void) {
    if (_suspended) {
        supervisor_status_bar_request_update(true);
        return;
    }
    _forced_dirty = false;
    bar_updated = true;
    bool console_was = serial_console_write_disable(false);
    bool display_was = serial_display_write_disable(false);
    serial_console_write_disable(console_was || !bar_console || !serial_connected());
    serial_display_write_disable(display_was || !bar_display);
    char status[96];
    supervisor_execution_status(status, sizeof(status));
    // Operating-system command 0 sets the title; the snake leads the text.
    serial_write("\x1b]0;\xf0\x9f\x90\x8d");
    serial_write(status);
    serial_write(" | ");
    serial_write(supervisor_version_text);
    serial_write("\x1b\\");
    serial_console_write_disable(console_was);
    serial_display_write_disable(display_was);
}

void supervisor_status_bar_suspend(void) {
    _suspended = true;
}

void supervisor_status_bar_resume(void) {
    _suspended = false;
    background_callback_add(&status_bar_background_cb, status_bar_background, nullptr);
}

void supervisor_status_bar_clear(void) {
    if (!_suspended) {
        serial_write("\x1b]0;\x1b\\");
    }
}

bool supervisor_status_bar_get_console(void) {
    return bar_console;
}

void supervisor_status_bar_set_console(bool enabled) {
    if (enabled == bar_console) {
        return;
    }
    if (bar_updated) {
        supervisor_status_bar_clear();
    }
    bar_console = enabled;
    supervisor_status_bar_update();
}

bool supervisor_status_bar_get_display(void) {
    return bar_display;
}

void supervisor_status_bar_set_display(bool enabled) {
    if (enabled == bar_display) {
        return;
    }
    if (bar_updated) {
        supervisor_terminal_clear_status_bar();
    }
    bar_display = enabled;
    supervisor_status_bar_update();
}
