// terminalio.Terminal: the type and the calls the console and the supervisor make on terminals.
#pragma once

#include "shared-module/terminalio/Terminal.h"

extern const ov_obj_type_t terminalio_terminal_type;

// The grids must show the font's bitmap; status_bar may be null.
void common_hal_terminalio_terminal_construct(terminalio_terminal_obj_t *self, displayio_tilegrid_t *scroll_area,
    ov_obj_t font, displayio_tilegrid_t *status_bar);
// Bytes consumed (len unless an escape sequence ran past the end); a stopped terminal takes all.
size_t common_hal_terminalio_terminal_write(terminalio_terminal_obj_t *self, const uint8_t *data, size_t len);
uint16_t common_hal_terminalio_terminal_get_cursor_x(terminalio_terminal_obj_t *self);
uint16_t common_hal_terminalio_terminal_get_cursor_y(terminalio_terminal_obj_t *self);
bool common_hal_terminalio_terminal_ready_to_tx(terminalio_terminal_obj_t *self);
