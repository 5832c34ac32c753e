// The supervisor's time base (milliseconds from the port's 1/1024 s ticks), the counted
// periodic tick and the sleeping delay.
#pragma once

#include <stdint.h>

uint64_t supervisor_ticks_ms64(void);
uint32_t supervisor_ticks_ms32(void);
// Counted requests for the 1 ms periodic tick: it runs while at least one user wants it.
void supervisor_enable_tick(void);
void supervisor_disable_tick(void);
// Called by the port at every expiry of the periodic timer (interrupt context).
void supervisor_tick(void);
// Whether the periodic tick is currently running (for tests and diagnostics).
bool supervisor_tick_running(void);
