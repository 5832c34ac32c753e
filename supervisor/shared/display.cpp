// The supervisor terminal: a static splash group holding the scroll area, the logo and the
// status bar, laid out for the first display's size. Grids, terminal, palette and group are
// static; the tile array comes from the outer heap so that it outlives every program run.
#include "supervisor/shared/display.h"

#include <string.h>

#include "py/obj.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/Group.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/terminalio/Terminal.h"
#include "shared-module/terminalio/font.h"
#include "extmod/vfs_fat.h"
#include "lib/fatfs/ff.h"
#include "shared-bindings/lvfontio/OnDiskFont.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/settings.h"

#define LOGO_SIZE (12)

static displayio_tilegrid_t supervisor_terminal_scroll_area_text_grid;
static displayio_tilegrid_t supervisor_terminal_status_bar_text_grid;
static displayio_tilegrid_t logo_sprite;

static ov_obj_t splash_items[3];
static ov_obj_list_t splash_members = {{&ov_type_list}, 3, 0, splash_items};

displayio_group_t kelvantir_splash = {
    .base = {&displayio_group_type},
    .members = &splash_members,
    .absolute_transform = {0, 0, 2, 2, 2, 0, 0, false, false, false},
    .dirty_area = {0, 0, 0, 0, nullptr},
    .x = 0,
    .y = 0,
    .scale = 2,
    .item_removed = false,
    .in_group = false,
    .hidden = false,
    .hidden_by_parent = false,
    .readonly = true,
};

terminalio_terminal_obj_t supervisor_terminal;

static _displayio_color_t terminal_colors[2] = {
    {0x000000, nullptr, 0, 0, false, false},
    {0xFFFFFF, nullptr, 0, 0, false, false},
};
static displayio_palette_t supervisor_terminal_color = {
    {&displayio_palette_type}, terminal_colors, 2, true, false};

// The logo: a blue-green drop on a transparent field, in the 7 colours of its palette.
static const char *const logo_rows[LOGO_SIZE] = {
    "000001100000",
    "000012210000",
    "000122221000",
    "001223322100",
    "012233332210",
    "012334433210",
    "123345543321",
    "123345543321",
    "012334433210",
    "001233332100",
    "000122221000",
    "000011110000",
};
static _displayio_color_t logo_colors[7] = {
    {0x000000, nullptr, 0, 0, false, true},
    {0x0A3D62, nullptr, 0, 0, false, false},
    {0x1E6F9F, nullptr, 0, 0, false, false},
    {0x2E9CCA, nullptr, 0, 0, false, false},
    {0x4FC3C7, nullptr, 0, 0, false, false},
    {0xA8E6CF, nullptr, 0, 0, false, false},
    {0xFFFFFF, nullptr, 0, 0, false, false},
};
static displayio_palette_t logo_palette = {{&displayio_palette_type}, logo_colors, 7, true, false};
static uint32_t logo_words[LOGO_SIZE * 2];  // 4 bits per pixel: two words a row
static displayio_bitmap_t logo_bitmap;

// Non-null while the terminal runs: columns x total rows tiles.
static uint8_t *tiles;

static void build_logo(void) {
    if (logo_bitmap.base.type != nullptr) {
        return;
    }
    logo_bitmap.base.type = &displayio_bitmap_type;
    logo_bitmap.width = LOGO_SIZE;
    logo_bitmap.height = LOGO_SIZE;
    logo_bitmap.data = logo_words;
    logo_bitmap.stride = 2;
    logo_bitmap.bits_per_value = 4;
    logo_bitmap.x_shift = 1;
    logo_bitmap.x_mask = 1;
    logo_bitmap.bitmask = 0xF;
    logo_bitmap.dirty_area = {0, 0, 0, 0, nullptr};
    logo_bitmap.read_only = false;
    logo_bitmap.data_alloc = false;
    for (int y = 0; y < LOGO_SIZE; y++) {
        for (int x = 0; x < LOGO_SIZE; x++) {
            displayio_bitmap_write_pixel(&logo_bitmap, x, y, (uint32_t)(logo_rows[y][x] - '0'));
        }
    }
    logo_bitmap.read_only = true;
}

// A grid over bitmap made without the interpreter heap: built as one cell (whose tile lives
// inside the record) and then given its real size and the caller's tile storage.
static void make_grid(displayio_tilegrid_t *grid, ov_obj_t bitmap, uint16_t tiles_wide, ov_obj_t shader,
    uint16_t columns, uint16_t rows, uint16_t cell_w, uint16_t cell_h, uint16_t x, uint16_t y, uint8_t *storage) {
    grid->base.type = &displayio_tilegrid_type;
    common_hal_displayio_tilegrid_construct(grid, bitmap, tiles_wide, 1, shader, 1, 1, cell_w, cell_h, x, y, 0);
    if (storage != nullptr) {
        grid->inline_tiles = false;
        grid->tiles = storage;
    }
    grid->width_in_tiles = columns;
    grid->height_in_tiles = rows;
    grid->pixel_width = (uint16_t)(columns * cell_w);
    grid->pixel_height = (uint16_t)(rows * cell_h);
    grid->full_change = true;
    grid->in_group = true;
}

static void show_in_splash(void) {
    splash_items[0] = OV_OBJ_FROM_PTR(&supervisor_terminal_scroll_area_text_grid);
    splash_items[1] = OV_OBJ_FROM_PTR(&logo_sprite);
    splash_items[2] = OV_OBJ_FROM_PTR(&supervisor_terminal_status_bar_text_grid);
    splash_members.len = 3;
    // Fresh grids take the group's transform at once when it is on a display already.
    if (kelvantir_splash.in_group) {
        for (size_t i = 0; i < splash_members.len; i++) {
            displayio_tilegrid_update_transform((displayio_tilegrid_t *)OV_OBJ_TO_PTR(splash_items[i]),
                &kelvantir_splash.absolute_transform);
        }
    }
}

// A stopped grid shows nothing and reads only the one tile its record holds.
static void detach_tiles(displayio_tilegrid_t *grid) {
    grid->tiles = nullptr;
    grid->inline_tiles = true;
    grid->width_in_tiles = 1;
    grid->height_in_tiles = 1;
    grid->hidden = true;
}

// Console text reaches the terminal through the serial multiplexer's hook.
static void terminal_write(const char *text, size_t len) {
    if (tiles != nullptr) {
        common_hal_terminalio_terminal_write(&supervisor_terminal, (const uint8_t *)text, len);
    }
}

// The supervisor's on-disk font (outer heap, kept until the next start) and the path it
// was opened from.
static lvfontio_ondiskfont_t *disk_font;
static char font_path[128];

static bool file_exists(fs_user_mount_t *vfs, const char *path) {
    FILINFO info;
    return f_stat(&vfs->fatfs, path, &info) == FR_OK;
}

// The font file to use: the setting's, else the default one; false for the system font.
static bool choose_font_file(void) {
    fs_user_mount_t *vfs = filesystem_present() ? filesystem_kelvantir() : nullptr;
    if (vfs == nullptr) {
        return false;
    }
    if (settings_get_str("KELVANTIR_TERMINAL_FONT", font_path, sizeof(font_path)) == SETTINGS_OK &&
        file_exists(vfs, font_path)) {
        return true;
    }
    strcpy(font_path, "/fonts/terminal.lvfontbin");
    return file_exists(vfs, font_path);
}

// An on-disk font from the outer heap, or null when it cannot be opened.
static lvfontio_ondiskfont_t *open_font(uint16_t slots) {
    lvfontio_ondiskfont_t *font = (lvfontio_ondiskfont_t *)port_malloc(sizeof(lvfontio_ondiskfont_t), false);
    if (font == nullptr) {
        return nullptr;
    }
    memset(font, 0, sizeof(*font));
    font->base.type = &lvfontio_ondiskfont_type;
    common_hal_lvfontio_ondiskfont_construct(font, font_path, slots, false);
    if (common_hal_lvfontio_ondiskfont_deinited(font)) {
        port_free(font);
        return nullptr;
    }
    return font;
}

static void close_font(lvfontio_ondiskfont_t **font) {
    if (*font != nullptr) {
        common_hal_lvfontio_ondiskfont_deinit(*font);
        port_free(*font);
        *font = nullptr;
    }
}

typedef struct {
    uint16_t scale;
    uint16_t columns;     // of the scroll area
    uint16_t total_rows;  // the status bar's and the scroll area's
    uint16_t status_columns;
} terminal_layout_t;

static terminal_layout_t lay_out(uint16_t width_px, uint16_t height_px, uint16_t cw, uint16_t ch) {
    terminal_layout_t l;
    l.scale = width_px / cw <= 120 ? 1 : 2;
    int32_t setting = 0;
    if (settings_get_int("KELVANTIR_TERMINAL_SCALE", &setting) == SETTINGS_OK && setting >= 1 && setting <= 255) {
        l.scale = (uint16_t)setting;
    }
    int status_columns = (width_px / l.scale - LOGO_SIZE - 1) / cw;
    l.status_columns = (uint16_t)(status_columns < 1 ? 1 : status_columns);
    l.columns = width_px / (l.scale * cw);
    if (l.columns < 1) {
        l.columns = 1;
    }
    l.total_rows = height_px / (l.scale * ch);
    if (l.total_rows < 2) {
        l.total_rows = 2;
    }
    return l;
}

void supervisor_start_terminal(uint16_t width_px, uint16_t height_px) {
    if (tiles != nullptr) {
        return;
    }
    build_logo();
    ov_obj_t font = OV_OBJ_FROM_PTR(&terminalio_font);
    const displayio_bitmap_t *glyphs = terminalio_font.bitmap;
    uint16_t cw = terminalio_font.width;
    uint16_t ch = terminalio_font.height;
    // A font file gives its cell size first, read through a font of one glyph slot.
    bool use_file = choose_font_file();
    if (use_file) {
        lvfontio_ondiskfont_t *probe = open_font(1);
        use_file = probe != nullptr;
        if (use_file) {
            common_hal_lvfontio_ondiskfont_get_dimensions(probe, &cw, &ch);
            use_file = cw > 0 && ch > 0;
        }
        close_font(&probe);
    }
    close_font(&disk_font);
    terminal_layout_t l = lay_out(width_px, height_px, use_file ? cw : terminalio_font.width,
        use_file ? ch : terminalio_font.height);
    if (use_file) {
        disk_font = open_font((uint16_t)(l.columns * l.total_rows));
        if (disk_font != nullptr) {
            font = OV_OBJ_FROM_PTR(disk_font);
            glyphs = (displayio_bitmap_t *)OV_OBJ_TO_PTR(common_hal_lvfontio_ondiskfont_get_bitmap(disk_font));
        } else {
            cw = terminalio_font.width;
            ch = terminalio_font.height;
            l = lay_out(width_px, height_px, cw, ch);
        }
    }
    displayio_group_set_readonly(&kelvantir_splash, false);
    common_hal_displayio_group_set_scale(&kelvantir_splash, l.scale);
    displayio_group_set_readonly(&kelvantir_splash, true);
    uint16_t w = width_px / l.scale;
    uint16_t h = height_px / l.scale;

    uint16_t tiles_in_bitmap = glyphs->width / cw;
    size_t tile_bytes = tiles_in_bitmap > 255 ? 2 : 1;
    size_t status_cells = l.status_columns > l.columns ? l.status_columns : l.columns;
    tiles = (uint8_t *)port_malloc((status_cells + (size_t)l.columns * (l.total_rows - 1)) * tile_bytes, false);
    if (tiles == nullptr) {
        return;  // the console stays on the serial channel alone
    }
    ov_obj_t bitmap = OV_OBJ_FROM_PTR(glyphs);
    ov_obj_t shader = OV_OBJ_FROM_PTR(&supervisor_terminal_color);
    uint16_t status_width = (uint16_t)(l.status_columns * cw);
    make_grid(&supervisor_terminal_status_bar_text_grid, bitmap, tiles_in_bitmap, shader, l.status_columns, 1,
        cw, ch, (uint16_t)(w - status_width), (uint16_t)(LOGO_SIZE > ch ? LOGO_SIZE - ch : 0), tiles);
    uint16_t scroll_height = (uint16_t)((l.total_rows - 1) * ch);
    make_grid(&supervisor_terminal_scroll_area_text_grid, bitmap, tiles_in_bitmap, shader, l.columns,
        (uint16_t)(l.total_rows - 1), cw, ch, (uint16_t)(w - l.columns * cw), (uint16_t)(h - scroll_height),
        tiles + status_cells * tile_bytes);
    make_grid(&logo_sprite, OV_OBJ_FROM_PTR(&logo_bitmap), 1, OV_OBJ_FROM_PTR(&logo_palette), 1, 1,
        LOGO_SIZE, LOGO_SIZE, 0, 0, nullptr);
    common_hal_terminalio_terminal_construct(&supervisor_terminal, &supervisor_terminal_scroll_area_text_grid,
        font, &supervisor_terminal_status_bar_text_grid);
    show_in_splash();
    serial_set_display_writer(terminal_write);
}

void supervisor_stop_terminal(void) {
    if (tiles == nullptr) {
        return;
    }
    serial_set_display_writer(nullptr);
    port_free(tiles);
    tiles = nullptr;
    detach_tiles(&supervisor_terminal_scroll_area_text_grid);
    detach_tiles(&supervisor_terminal_status_bar_text_grid);
    supervisor_terminal.scroll_area = nullptr;
    supervisor_terminal.status_bar = nullptr;
}

bool supervisor_terminal_started(void) {
    return tiles != nullptr;
}

void supervisor_terminal_clear_status_bar(void) {
    if (tiles != nullptr) {
        terminalio_terminal_clear_status_bar(&supervisor_terminal);
    }
}

void supervisor_terminal_move_home(void) {
    kelvantir_splash.x = 0;
    kelvantir_splash.y = 0;
}
