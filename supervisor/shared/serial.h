// The console multiplexer: every console byte goes through here to the USB serial console
// (and, once there is one, the supervisor terminal on a display).
#pragma once

#include <stddef.h>
#include <stdint.h>

void serial_early_init(void);
void serial_init(void);
bool serial_connected(void);
uint32_t serial_bytes_available(void);
char serial_read(void);
uint32_t serial_write_substring(const char *text, uint32_t length);
void serial_write(const char *text);
bool serial_console_write_disable(bool disabled);
bool serial_display_write_disable(bool disabled);
// The supervisor terminal on a display, or null: console output is mirrored to it.
void serial_set_display_writer(void (*writer)(const char *text, size_t len));
// Whether text output turns "\n" into "\r\n" (on by default, for the board's terminal).
void ov_hal_stdout_set_cooked(bool cooked);
