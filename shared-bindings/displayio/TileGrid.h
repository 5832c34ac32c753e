// displayio.TileGrid: the type and the operations the terminal, the display core and
// tilepalettemapper use on tile grids.
#pragma once

#include "shared-module/displayio/TileGrid.h"

extern const ov_obj_type_t displayio_tilegrid_type;

// The native tile grid inside obj (a TileGrid or a Python subclass instance), or null.
displayio_tilegrid_t *displayio_tilegrid_native(ov_obj_t obj);

// The cell a grid subscript names: an int i is (i mod width, i div width), else an (x, y)
// pair. Slices raise NotImplementedError, cells outside the grid IndexError.
void displayio_tile_index(ov_obj_t index, uint16_t width, uint16_t height, uint16_t *x, uint16_t *y);

// bitmap is a Bitmap or OnDiskBitmap, pixel_shader a Palette, ColorConverter or
// TilePaletteMapper (or None from native code). Every cell starts as default_tile.
void common_hal_displayio_tilegrid_construct(displayio_tilegrid_t *self, ov_obj_t bitmap,
    uint16_t bitmap_width_in_tiles, uint16_t bitmap_height_in_tiles, ov_obj_t pixel_shader,
    uint16_t width, uint16_t height, uint16_t tile_width, uint16_t tile_height, uint16_t x, uint16_t y,
    uint16_t default_tile);

bool common_hal_displayio_tilegrid_get_hidden(displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_hidden(displayio_tilegrid_t *self, bool hidden);
ov_int_t common_hal_displayio_tilegrid_get_x(displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_x(displayio_tilegrid_t *self, ov_int_t x);
ov_int_t common_hal_displayio_tilegrid_get_y(displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_y(displayio_tilegrid_t *self, ov_int_t y);
bool common_hal_displayio_tilegrid_get_flip_x(displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_flip_x(displayio_tilegrid_t *self, bool flip_x);
bool common_hal_displayio_tilegrid_get_flip_y(displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_flip_y(displayio_tilegrid_t *self, bool flip_y);
bool common_hal_displayio_tilegrid_get_transpose_xy(displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_transpose_xy(displayio_tilegrid_t *self, bool transpose_xy);
ov_obj_t common_hal_displayio_tilegrid_get_pixel_shader(displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_pixel_shader(displayio_tilegrid_t *self, ov_obj_t pixel_shader);
ov_obj_t common_hal_displayio_tilegrid_get_bitmap(displayio_tilegrid_t *self);
// The new bitmap must have the old one's size (checked by the caller).
void common_hal_displayio_tilegrid_set_bitmap(displayio_tilegrid_t *self, ov_obj_t bitmap);
uint16_t common_hal_displayio_tilegrid_get_width(displayio_tilegrid_t *self);
uint16_t common_hal_displayio_tilegrid_get_height(displayio_tilegrid_t *self);
uint16_t common_hal_displayio_tilegrid_get_tile_width(displayio_tilegrid_t *self);
uint16_t common_hal_displayio_tilegrid_get_tile_height(displayio_tilegrid_t *self);
// Cells are checked by the caller; the setter raises ValueError "Tile index out of bounds" for
// a tile the bitmap does not hold.
uint16_t common_hal_displayio_tilegrid_get_tile(displayio_tilegrid_t *self, uint16_t x, uint16_t y);
void common_hal_displayio_tilegrid_set_tile(displayio_tilegrid_t *self, uint16_t x, uint16_t y, uint16_t tile_index);
void common_hal_displayio_tilegrid_set_top_left(displayio_tilegrid_t *self, uint16_t x, uint16_t y);
// True when (x, y) of the grid's own coordinates lies on it (unscaled, untransformed).
bool common_hal_displayio_tilegrid_contains(displayio_tilegrid_t *self, ov_int_t x, ov_int_t y);
