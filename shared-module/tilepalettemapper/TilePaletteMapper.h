// TilePaletteMapper objects: a per-tile remapping of bitmap values in front of a Palette or a
// ColorConverter, bound to one TileGrid.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/colorspace.h"

typedef struct {
    ov_obj_base_t base;
    ov_obj_t pixel_shader;  // the underlying Palette or ColorConverter
    ov_obj_t tilegrid;      // None until bound
    uint16_t width_in_tiles;  // of the bound grid; 0 before binding
    uint16_t height_in_tiles;
    uint16_t input_color_count;
    // One array of input_color_count output values per tile, row-major. The outer array is
    // scanned by the collector, the inner ones hold plain numbers.
    uint32_t **tile_mappings;
} tilepalettemapper_tilepalettemapper_t;

// Called by TileGrid when the mapper becomes its shader; RuntimeError when already bound.
void tilepalettemapper_tilepalettemapper_bind(tilepalettemapper_tilepalettemapper_t *self, ov_obj_t tilegrid);
// Maps input->pixel through tile (x_tile, y_tile) and asks the underlying shader.
void tilepalettemapper_tilepalettemapper_get_color(tilepalettemapper_tilepalettemapper_t *self,
    const _displayio_colorspace_t *colorspace, const displayio_input_pixel_t *input_pixel,
    displayio_output_pixel_t *output_color, uint16_t x_tile, uint16_t y_tile);
bool tilepalettemapper_tilepalettemapper_needs_refresh(tilepalettemapper_tilepalettemapper_t *self);
void tilepalettemapper_tilepalettemapper_finish_refresh(tilepalettemapper_tilepalettemapper_t *self);
