// What the supervisor needs of the port: start-up and reset, ticks of 1/1024 s and idle sleep,
// stack bounds, the console byte link and the background hooks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "supervisor/port_heap.h"
#include "supervisor/shared/safe_mode.h"

// The port's start-up check; this board never asks for safe mode here.
safe_mode_t port_init(void);
// Stops what a run left going (audio outputs); called between runs.
void reset_port(void);
void reset_port_early(void);
[[noreturn]] void reset_cpu(void);
void port_boot_info(void);
// A word kept across warm resets (0 after power-up): the safe-mode request.
void port_set_saved_word(uint32_t value);
uint32_t port_get_saved_word(void);

// Raw ticks of 1/1024 s since start-up; `subticks`, when given, receives the 1/32768 s rest.
uint64_t port_get_raw_ticks(uint8_t *subticks);
void port_enable_tick(void);
void port_disable_tick(void);
// Ends the next idle wait after `ticks` raw ticks at the latest; the earliest request wins.
void port_interrupt_after_ticks(uint32_t ticks);
// Sleeps until an interrupt, a wake-up or the earliest requested deadline.
void port_idle_until_interrupt(void);
// Ends an idle wait early; callable from any thread or interrupt.
void port_wake_main_task(void);
// For tests and diagnostics: the kernel tick at which the next idle wait ends (INT64_MAX
// when none is requested).
int64_t port_idle_deadline_ticks(void);

// The current thread's stack: its lowest address, and its highest usable address.
uint32_t *port_stack_get_limit(void);
uint32_t *port_stack_get_top(void);

// Console byte link (the USB serial console channel).
void port_serial_early_init(void);
void port_serial_init(void);
bool port_serial_connected(void);
// One byte, or 255 when there is no console or nothing was waiting.
char port_serial_read(void);
uint32_t port_serial_bytes_available(void);
void port_serial_write_substring(const char *text, uint32_t length);

// Background hooks of the port (nothing to do on this board).
void port_background_task(void);
void port_start_background_tick(void);
void port_background_tick(void);
void port_finish_background_tick(void);
