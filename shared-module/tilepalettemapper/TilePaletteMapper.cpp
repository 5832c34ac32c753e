// Tile palette mappers: per-tile tables of output values, bound to one tile grid, consulted for
// every pixel the grid draws.
#include "py/misc.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"

// Remaps a bitmap value through a table chosen by the pixel's tile, then lets the underlying
// palette or colour converter turn the result into a colour. Construction only records the shader
// and the table length; the tables themselves come with bind, once the grid's size is known. Until
// then the dimensions are 0, so get_color passes values through unchanged. Reading or writing a
// mapping needs a bound mapper, and a write also marks the tile dirty in the grid.
void common_hal_tilepalettemapper_tilepalettemapper_construct(tilepalettemapper_tilepalettemapper_t *self,
    ov_obj_t pixel_shader, uint16_t input_color_count) {
    self->pixel_shader = pixel_shader;
    self->tilegrid = ov_const_none;
    self->width_in_tiles = 0;
    self->height_in_tiles = 0;
    self->input_color_count = input_color_count;
    self->tile_mappings = nullptr;
}

void tilepalettemapper_tilepalettemapper_bind(tilepalettemapper_tilepalettemapper_t *self, ov_obj_t tilegrid) {
    // The tables are sized for one grid and set_mapping reports to that grid alone, so a second
    // bind is refused before anything is allocated.
    if (self->tilegrid != ov_const_none) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("TilePaletteMapper may only be bound to a TileGrid once"));
    }
    displayio_tilegrid_t *grid = (displayio_tilegrid_t *)OV_OBJ_TO_PTR(tilegrid);
    uint16_t width = common_hal_displayio_tilegrid_get_width(grid);
    uint16_t height = common_hal_displayio_tilegrid_get_height(grid);
    // The cast makes the product a size_t, since two uint16_t operands would otherwise multiply as
    // int.
    size_t tiles = (size_t)width * height;
    // Allocate everything before binding, so that a memory error leaves the mapper unbound.
    uint32_t **mappings = (uint32_t **)m_malloc(m_size_of(sizeof(uint32_t *), tiles));
    // A palette starts with each value mapped to itself, so the grid looks as it would without a
    // mapper. With another shader the entries start at 0: for input_color_count 4 that is 0, 0, 0,
    // 0 instead of 0, 1, 2, 3.
    bool identity = ov_obj_is_type(self->pixel_shader, &displayio_palette_type);
    for (size_t i = 0; i < tiles; i++) {
        uint32_t *mapping = (uint32_t *)m_malloc_without_collect(m_size_of(sizeof(uint32_t), self->input_color_count));
        for (uint16_t j = 0; j < self->input_color_count; j++) {
            mapping[j] = identity ? j : 0;
        }
        mappings[i] = mapping;
    }
    // Nothing below can raise, so the tables, dimensions and grid are set together.
    self->tile_mappings = mappings;
    self->width_in_tiles = width;
    self->height_in_tiles = height;
    self->tilegrid = tilegrid;
}

uint16_t common_hal_tilepalettemapper_tilepalettemapper_get_width(tilepalettemapper_tilepalettemapper_t *self) {
    return self->width_in_tiles;
}

uint16_t common_hal_tilepalettemapper_tilepalettemapper_get_height(tilepalettemapper_tilepalettemapper_t *self) {
    return self->height_in_tiles;
}

uint16_t common_hal_tilepalettemapper_tilepalettemapper_get_input_color_count(
    tilepalettemapper_tilepalettemapper_t *self) {
    return self->input_color_count;
}

ov_obj_t common_hal_tilepalettemapper_tilepalettemapper_get_pixel_shader(tilepalettemapper_tilepalettemapper_t *self) {
    return self->pixel_shader;
}

ov_obj_t common_hal_tilepalettemapper_tilepalettemapper_get_tilegrid(tilepalettemapper_tilepalettemapper_t *self) {
    return self->tilegrid;
}

// The mapper must be bound and x, y must lie inside the grid, because the row-major index is taken
// straight from them: in a grid 10 tiles wide, tile (3, 2) uses table 23.
void common_hal_tilepalettemapper_tilepalettemapper_set_mapping(tilepalettemapper_tilepalettemapper_t *self,
    uint16_t x, uint16_t y, size_t len, const uint32_t *values) {
    uint32_t *mapping = self->tile_mappings[(size_t)y * self->width_in_tiles + x];
    // Surplus values are ignored and a short array leaves the remaining entries as they were: with
    // 4 colours and len 2, entries 2 and 3 keep their values.
    for (size_t j = 0; j < len && j < self->input_color_count; j++) {
        mapping[j] = values[j];
    }
    displayio_tilegrid_mark_tile_dirty((displayio_tilegrid_t *)OV_OBJ_TO_PTR(self->tilegrid), x, y);
}

// Follows the same indexing as set_mapping, with input_index required to be below
// input_color_count.
uint32_t common_hal_tilepalettemapper_tilepalettemapper_get_mapping(tilepalettemapper_tilepalettemapper_t *self,
    uint16_t x, uint16_t y, uint16_t input_index) {
    return self->tile_mappings[(size_t)y * self->width_in_tiles + x][input_index];
}

void tilepalettemapper_tilepalettemapper_get_color(tilepalettemapper_tilepalettemapper_t *self,
    const _displayio_colorspace_t *colorspace, const displayio_input_pixel_t *input_pixel,
    displayio_output_pixel_t *output_color, uint16_t x_tile, uint16_t y_tile) {
    // Work on a copy, so the caller's pixel keeps its bitmap value while the shader still receives
    // the other fields, such as the position.
    displayio_input_pixel_t mapped = *input_pixel;
    // A value beyond the table has no mapping and passes unchanged, like a tile outside the grid.
    if (x_tile < self->width_in_tiles && y_tile < self->height_in_tiles && input_pixel->pixel < self->input_color_count) {
        mapped.pixel = self->tile_mappings[(size_t)y_tile * self->width_in_tiles + x_tile][input_pixel->pixel];
    }
    if (ov_obj_is_type(self->pixel_shader, &displayio_palette_type)) {
        displayio_palette_get_color((displayio_palette_t *)OV_OBJ_TO_PTR(self->pixel_shader), colorspace, &mapped,
            output_color);
    } else if (ov_obj_is_type(self->pixel_shader, &displayio_colorconverter_type)) {
        displayio_colorconverter_convert((displayio_colorconverter_t *)OV_OBJ_TO_PTR(self->pixel_shader), colorspace,
            &mapped, output_color);
    }
}

// Changed mappings are not reported here, because set_mapping has already marked their tiles dirty
// in the grid.
bool tilepalettemapper_tilepalettemapper_needs_refresh(tilepalettemapper_tilepalettemapper_t *self) {
    if (ov_obj_is_type(self->pixel_shader, &displayio_palette_type)) {
        return displayio_palette_needs_refresh((displayio_palette_t *)OV_OBJ_TO_PTR(self->pixel_shader));
    }
    return false;
}

void tilepalettemapper_tilepalettemapper_finish_refresh(tilepalettemapper_tilepalettemapper_t *self) {
    if (ov_obj_is_type(self->pixel_shader, &displayio_palette_type)) {
        displayio_palette_finish_refresh((displayio_palette_t *)OV_OBJ_TO_PTR(self->pixel_shader));
    }
}
