// The supervisor's own terminal on the first display: the splash group it shows when no
// program has set a root group, with the console's text, the logo and the status bar.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "shared-module/displayio/Group.h"
#include "shared-module/terminalio/Terminal.h"

extern displayio_group_t kelvantir_splash;
extern terminalio_terminal_obj_t supervisor_terminal;

// Lays the terminal out for a display of this many pixels; nothing when it is running.
void supervisor_start_terminal(uint16_t width_px, uint16_t height_px);
void supervisor_stop_terminal(void);
bool supervisor_terminal_started(void);
// Blanks the terminal's status line (nothing when the terminal is stopped).
void supervisor_terminal_clear_status_bar(void);
// Puts the splash group back at (0, 0), where a program may have moved it.
void supervisor_terminal_move_home(void);
