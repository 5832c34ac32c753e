// Text terminals: a byte stream of UTF-8 text, control characters and a few escape sequences
// turned into glyph indices in the tiles of a scroll-area grid and an optional status bar.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/TileGrid.h"

typedef struct {
    ov_obj_base_t base;
    ov_obj_t font;  // a BuiltinFont or an OnDiskFont
    uint16_t cursor_x;  // in tiles of the scroll area; the row counts grid rows, not screen rows
    uint16_t cursor_y;
    displayio_tilegrid_t *scroll_area;  // null: the terminal is stopped and swallows text
    displayio_tilegrid_t *status_bar;   // or null
    uint16_t status_x;
    uint16_t status_y;
    uint16_t first_row;
    uint16_t vt_scroll_top;
    uint16_t vt_scroll_end;
    uint16_t osc_command;
    bool in_osc_command;
} terminalio_terminal_obj_t;

// Blanks the status bar, releasing the glyphs it showed.
void terminalio_terminal_clear_status_bar(terminalio_terminal_obj_t *self);
