// TileGrid objects: a grid of tiles cut from one bitmap, with the change tracking and the
// per-rectangle rendering the refresh loop asks for.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/area.h"
#include "shared-module/displayio/colorspace.h"
#include "shared-module/displayio/transform.h"

typedef struct {
    ov_obj_base_t base;
    ov_obj_t bitmap;        // a Bitmap or OnDiskBitmap
    ov_obj_t pixel_shader;  // a Palette, ColorConverter or TilePaletteMapper; None passes values
    int16_t x;              // position in the parent group, in its unscaled pixels
    int16_t y;
    uint16_t pixel_width;   // width_in_tiles * tile_width
    uint16_t pixel_height;
    uint16_t bitmap_width_in_tiles;
    uint16_t tiles_in_bitmap;
    uint16_t width_in_tiles;
    uint16_t height_in_tiles;
    uint16_t tile_width;
    uint16_t tile_height;
    uint16_t top_left_x;    // grid cell shown at the top-left corner (the grid wraps around)
    uint16_t top_left_y;
    // Row-major tile indices, one byte each below 256 tiles, else two. With inline_tiles the
    // bytes of this pointer field themselves hold them.
    uint8_t *tiles;
    const displayio_buffer_transform_t *absolute_transform;  // the parent's, or null
    // Tile-grid pixels while a partial change is collected, display pixels once reported.
    displayio_area_t dirty_area;
    displayio_area_t previous_area;  // drawn at the last refresh; x1 == x2 when nothing is shown
    displayio_area_t current_area;   // display rectangle covered now
    bool partial_change : 1;
    bool full_change : 1;
    bool moved : 1;
    bool inline_tiles : 1;
    bool in_group : 1;
    bool flip_x : 1;
    bool flip_y : 1;
    bool transpose_xy : 1;
    bool hidden : 1;
    bool hidden_by_parent : 1;
    bool rendered_hidden : 1;
} displayio_tilegrid_t;

void displayio_tilegrid_set_hidden_by_parent(displayio_tilegrid_t *self, bool hidden);
// The display rectangle last drawn; false when nothing is on screen.
bool displayio_tilegrid_get_previous_area(displayio_tilegrid_t *self, displayio_area_t *area);
bool displayio_tilegrid_get_rendered_hidden(displayio_tilegrid_t *self);
// A null transform takes the grid out of its group.
void displayio_tilegrid_update_transform(displayio_tilegrid_t *self, const displayio_buffer_transform_t *transform);
// Renders the part of area the grid covers into buffer (native format of colorspace, row
// length = area width), skipping and setting mask bits; true when it covered area opaquely.
bool displayio_tilegrid_fill_area(displayio_tilegrid_t *self, const _displayio_colorspace_t *colorspace,
    const displayio_area_t *area, uint32_t *mask, uint32_t *buffer);
// Links the grid's changed display rectangles in front of tail and returns the new head.
displayio_area_t *displayio_tilegrid_get_refresh_areas(displayio_tilegrid_t *self, displayio_area_t *tail);
void displayio_tilegrid_finish_refresh(displayio_tilegrid_t *self);
void displayio_tilegrid_mark_tile_dirty(displayio_tilegrid_t *self, uint16_t x, uint16_t y);
