// The console multiplexer: console text goes to the supervisor terminal on a display, when it
// runs, and to the USB serial console channel.
#include "supervisor/shared/serial.h"

#include <string.h>

#include "supervisor/port.h"

static bool early_init_done;
static bool console_write_disabled;
static bool display_write_disabled;
static void (*display_writer)(const char *text, size_t len);

void serial_early_init(void) {
    if (early_init_done) {
        return;
    }
    early_init_done = true;
    port_serial_early_init();
}

void serial_init(void) {
    port_serial_init();
}

// A display showing the console counts as a connected console (its writer is set exactly
// while the supervisor terminal runs).
bool serial_connected(void) {
    return display_writer != nullptr || port_serial_connected();
}

uint32_t serial_bytes_available(void) {
    return port_serial_bytes_available();
}

char serial_read(void) {
    return port_serial_read();
}

uint32_t serial_write_substring(const char *text, uint32_t length) {
    if (length == 0) {
        return 0;
    }
    if (!display_write_disabled && display_writer != nullptr) {
        display_writer(text, length);
    }
    if (!console_write_disabled) {
        port_serial_write_substring(text, length);
    }
    return length;
}

void serial_write(const char *text) {
    serial_write_substring(text, (uint32_t)strlen(text));
}

bool serial_console_write_disable(bool disabled) {
    bool was = console_write_disabled;
    console_write_disabled = disabled;
    return was;
}

bool serial_display_write_disable(bool disabled) {
    bool was = display_write_disabled;
    display_write_disabled = disabled;
    return was;
}

void serial_set_display_writer(void (*writer)(const char *text, size_t len)) {
    display_writer = writer;
}
