// The terminal's writer: UTF-8 decoding, control characters, the VT100 subset (cursor left,
// cursor position, clear screen, clear to end of line), OSC strings for the status bar, and
// scrolling by moving the grid's top row instead of copying tiles.
#include "shared-bindings/terminalio/Terminal.h"

#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/fontio/BuiltinFont.h"
#include "shared-bindings/lvfontio/OnDiskFont.h"

static lvfontio_ondiskfont_t *ondisk_font(const terminalio_terminal_obj_t *self) {
    return ov_obj_is_type(self->font, &lvfontio_ondiskfont_type) ? (lvfontio_ondiskfont_t *)OV_OBJ_TO_PTR(self->font)
                                                                  : nullptr;
}

static void release_tile(terminalio_terminal_obj_t *self, displayio_tilegrid_t *grid, uint16_t x, uint16_t y) {
    lvfontio_ondiskfont_t *font = ondisk_font(self);
    if (font != nullptr) {
        common_hal_lvfontio_ondiskfont_release_glyph(font, common_hal_displayio_tilegrid_get_tile(grid, x, y));
    }
}

// The glyph's tile index, or -1 when the font lacks it; full is set for a two-cell glyph.
static int32_t lookup_glyph(terminalio_terminal_obj_t *self, uint32_t cp, bool *full) {
    *full = false;
    lvfontio_ondiskfont_t *ondisk = ondisk_font(self);
    if (ondisk != nullptr) {
        uint16_t slot = common_hal_lvfontio_ondiskfont_cache_glyph(ondisk, cp, full);
        return slot == LVFONTIO_NO_SLOT ? -1 : slot;
    }
    if (ov_obj_is_type(self->font, &fontio_builtinfont_type)) {
        uint8_t index = fontio_builtinfont_get_glyph_index((const fontio_builtinfont_t *)OV_OBJ_TO_PTR(self->font), cp);
        return index == 255 ? -1 : index;
    }
    return -1;
}

// One column on; past the end to the next row, past the last row to row 0.
static void advance(displayio_tilegrid_t *grid, uint16_t *x, uint16_t *y) {
    if (++*x >= grid->width_in_tiles) {
        *x = 0;
        if (++*y >= grid->height_in_tiles) {
            *y = 0;
        }
    }
}

static void put_tile(displayio_tilegrid_t *grid, uint16_t x, uint16_t y, int32_t index) {
    common_hal_displayio_tilegrid_set_tile(grid, x, y, (uint16_t)index);
}

// Places a glyph at the grid's cursor and moves the cursor on; a missing glyph changes nothing.
static void set_tile(terminalio_terminal_obj_t *self, bool status_bar, uint32_t cp, bool release) {
    displayio_tilegrid_t *grid = status_bar ? self->status_bar : self->scroll_area;
    uint16_t *x = status_bar ? &self->status_x : &self->cursor_x;
    uint16_t *y = status_bar ? &self->status_y : &self->cursor_y;
    if (release) {
        release_tile(self, grid, *x, *y);
    }
    bool full;
    int32_t index = lookup_glyph(self, cp, &full);
    if (index < 0) {
        return;
    }
    if (full && *x + 1 == grid->width_in_tiles) {
        // Both halves belong on one line: a space fills the last column first.
        bool space_full;
        int32_t space = lookup_glyph(self, ' ', &space_full);
        if (space >= 0) {
            put_tile(grid, *x, *y, space);
        }
        advance(grid, x, y);
        if (release) {
            release_tile(self, grid, *x, *y);
        }
    }
    put_tile(grid, *x, *y, index);
    advance(grid, x, y);
    if (full) {
        if (release) {
            release_tile(self, grid, *x, *y);
        }
        put_tile(grid, *x, *y, index + 1);
        advance(grid, x, y);
    }
}

// Spaces over columns [from, width) of one grid row; the grid's cursor is left where it was.
static void clear_row(terminalio_terminal_obj_t *self, bool status_bar, uint16_t row, uint16_t from, bool release) {
    displayio_tilegrid_t *grid = status_bar ? self->status_bar : self->scroll_area;
    uint16_t *x = status_bar ? &self->status_x : &self->cursor_x;
    uint16_t *y = status_bar ? &self->status_y : &self->cursor_y;
    uint16_t keep_x = *x, keep_y = *y;
    for (uint16_t col = from; col < grid->width_in_tiles; col++) {
        *x = col;
        *y = row;
        set_tile(self, status_bar, ' ', release);
    }
    *x = keep_x;
    *y = keep_y;
}

void terminalio_terminal_clear_status_bar(terminalio_terminal_obj_t *self) {
    if (self->status_bar == nullptr) {
        return;
    }
    for (uint16_t row = 0; row < self->status_bar->height_in_tiles; row++) {
        clear_row(self, true, row, 0, true);
    }
    self->status_x = 0;
    self->status_y = 0;
}

void common_hal_terminalio_terminal_construct(terminalio_terminal_obj_t *self, displayio_tilegrid_t *scroll_area,
    ov_obj_t font, displayio_tilegrid_t *status_bar) {
    self->font = font;
    self->scroll_area = scroll_area;
    self->status_bar = status_bar;
    self->cursor_x = 0;
    self->cursor_y = 0;
    self->status_x = 0;
    self->status_y = 0;
    self->first_row = 0;
    self->vt_scroll_top = 0;
    self->vt_scroll_end = (uint16_t)(scroll_area->height_in_tiles - 1);
    self->osc_command = 0;
    self->in_osc_command = false;
    for (uint16_t row = 0; row < scroll_area->height_in_tiles; row++) {
        clear_row(self, false, row, 0, false);
    }
    if (status_bar != nullptr) {
        for (uint16_t row = 0; row < status_bar->height_in_tiles; row++) {
            clear_row(self, true, row, 0, false);
        }
    }
    // Grid row 0, the cursor's row, is the bottom line of the screen: text starts there.
    common_hal_displayio_tilegrid_set_top_left(scroll_area, 0, 1);
}

// Decodes the code point at p (never reading at or past end); a malformed or cut-off sequence
// yields its first byte alone.
static uint32_t next_code_point(const uint8_t *p, const uint8_t *end, const uint8_t **after) {
    uint8_t b = *p;
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (n > 1 && (size_t)(end - p) >= n) {
        uint32_t cp = b & (0x7F >> n);
        size_t k = 1;
        for (; k < n && (p[k] & 0xC0) == 0x80; k++) {
            cp = cp << 6 | (p[k] & 0x3F);
        }
        if (k == n) {
            *after = p + n;
            return cp;
        }
    }
    *after = p + 1;
    return b;
}

// Up to max decimal digits at p; *count tells how many were read.
static uint32_t read_number(const uint8_t *p, const uint8_t *end, size_t max, size_t *count) {
    uint32_t v = 0;
    size_t k = 0;
    while (k < max && p + k < end && p[k] >= '0' && p[k] <= '9') {
        v = v * 10 + (p[k] - '0');
        k++;
    }
    *count = k;
    return v;
}

// Parameter bytes after "[" are looked at up to this one.
#define CSI_LIMIT (11)

// Handles the escape sequence whose ESC is at esc; returns the first byte after what it
// consumed. *sets_row is set for commands that place the cursor row themselves.
static const uint8_t *escape_sequence(terminalio_terminal_obj_t *self, const uint8_t *esc, const uint8_t *end,
    bool *sets_row) {
    displayio_tilegrid_t *grid = self->scroll_area;
    const uint8_t *p = esc + 1;
    if (p >= end) {
        return end;
    }
    size_t digits;
    uint32_t a = read_number(p + 1, end, 5, &digits);
    if (*p == '[') {
        if (digits == 5) {
            // Too long a number: "[", the digits and the byte after them go unused.
            const uint8_t *skip = p + 1 + 5 + 1;
            return skip > end ? end : skip;
        }
        size_t j = 1 + digits;  // offset from "["
        uint32_t b = 0;
        for (int more = 0; more < 2 && j < CSI_LIMIT && p + j < end && p[j] == ';'; more++) {
            size_t n;
            uint32_t v = read_number(p + j + 1, end, 5, &n);
            if (more == 0) {
                b = v;
            }
            j += 1 + n;
        }
        if (j >= CSI_LIMIT) {
            const uint8_t *skip = p + CSI_LIMIT + 1;
            return skip > end ? end : skip;
        }
        if (p + j >= end) {
            return end;  // cut off by the end of the data: dropped
        }
        uint16_t cols = grid->width_in_tiles, rows = grid->height_in_tiles;
        switch (p[j]) {
            case 'D':
                self->cursor_x = a >= self->cursor_x ? 0 : (uint16_t)(self->cursor_x - a);
                break;
            case 'H': {
                uint32_t row = a > 0 ? a - 1 : 0, col = b > 0 ? b - 1 : 0;
                row = row >= rows ? rows - 1u : row;
                col = col >= cols ? cols - 1u : col;
                self->cursor_x = (uint16_t)col;
                self->cursor_y = (uint16_t)((grid->top_left_y + row) % rows);
                *sets_row = true;
                break;
            }
            case 'J':
                if (a == 2) {
                    common_hal_displayio_tilegrid_set_top_left(grid, 0, 0);
                    for (uint16_t row = 0; row < rows; row++) {
                        clear_row(self, false, row, 0, true);
                    }
                    self->cursor_x = 0;
                    self->cursor_y = 0;
                    *sets_row = true;
                }
                break;
            case 'K':
                clear_row(self, false, self->cursor_y, self->cursor_x, true);
                break;
            case '?':
                return p;  // only ESC goes; "[" onwards is text
            default:
                break;
        }
        return p + j + 1;
    }
    if (*p == ']' && p + 1 + digits < end && p[1 + digits] == ';') {
        self->in_osc_command = true;
        self->osc_command = (uint16_t)a;
        return p + 1 + digits + 1;
    }
    return p;  // ESC alone is consumed
}

size_t common_hal_terminalio_terminal_write(terminalio_terminal_obj_t *self, const uint8_t *data, size_t len) {
    if (self->scroll_area == nullptr) {
        return len;
    }
    displayio_tilegrid_t *grid = self->scroll_area;
    const uint8_t *i = data, *end = data + len;
    uint16_t last_row = self->cursor_y;
    while (i < end) {
        const uint8_t *next;
        uint32_t c = next_code_point(i, end, &next);
        if (self->in_osc_command) {
            if (c == 0x1B && next < end && *next == '\\') {
                self->in_osc_command = false;
                self->status_x = 0;
                self->status_y = 0;
                next++;
            } else if (self->osc_command == 0 && self->status_bar != nullptr) {
                if (self->status_x == 0 && self->status_y == 0) {
                    terminalio_terminal_clear_status_bar(self);
                }
                set_tile(self, true, c, true);
            }
            i = next;
            continue;
        }
        bool sets_row = false;
        if (c == 0x08) {
            if (self->cursor_x > 0) {
                self->cursor_x--;
            }
        } else if (c == 0x09) {
            for (int k = 0; k < 4; k++) {
                set_tile(self, false, ' ', true);
            }
        } else if (c == 0x0A) {
            self->cursor_y++;
        } else if (c == 0x0D) {
            self->cursor_x = 0;
        } else if (c == 0x1B) {
            next = escape_sequence(self, i, end, &sets_row);
        } else if (c >= 0x20) {
            set_tile(self, false, c, true);
        }
        i = next;

        uint16_t cols = grid->width_in_tiles, rows = grid->height_in_tiles;
        if (self->cursor_x >= cols) {
            self->cursor_y++;
            self->cursor_x %= cols;
        }
        if (self->cursor_y >= rows) {
            self->cursor_y %= rows;
        }
        if (sets_row) {
            last_row = self->cursor_y;
        } else if (self->cursor_y != last_row) {
            uint32_t bottom = ((uint32_t)grid->top_left_y + self->vt_scroll_end) % rows;
            if (((uint32_t)self->cursor_y + rows - 1) % rows == bottom) {
                // The cursor entered the row below the screen: scroll up one line.
                common_hal_displayio_tilegrid_set_top_left(grid, 0, (uint16_t)((self->cursor_y + 1) % rows));
                clear_row(self, false, self->cursor_y, 0, true);
                self->cursor_x = 0;
            }
            last_row = self->cursor_y;
        }
    }
    return (size_t)(i - data);
}

uint16_t common_hal_terminalio_terminal_get_cursor_x(terminalio_terminal_obj_t *self) {
    return self->cursor_x;
}

uint16_t common_hal_terminalio_terminal_get_cursor_y(terminalio_terminal_obj_t *self) {
    return self->cursor_y;
}

bool common_hal_terminalio_terminal_ready_to_tx(terminalio_terminal_obj_t *self) {
    return self->scroll_area != nullptr;
}
