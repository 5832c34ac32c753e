// The displays as the run cycle sees them.
#pragma once

#include <stdint.h>

void common_hal_displayio_auto_primary_display(void);
void reset_displays(void);
void displayio_background(void);
// Marks what the static display slots keep on the heap (every collection).
void displayio_gc_collect(void);
// Milliseconds until an e-paper display wants to be called again, 0 when never.
uint32_t maybe_refresh_epaperdisplay(void);
