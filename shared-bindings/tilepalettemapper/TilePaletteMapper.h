// tilepalettemapper.TilePaletteMapper: the type and its operations.
#pragma once

#include "shared-module/tilepalettemapper/TilePaletteMapper.h"

// Splits the type between the binding's type object and the common_hal functions, which work on
// the struct from the shared-module header. Construction takes a pixel shader and an input colour
// count; mappings are then written and read per tile. The setter takes its values as already
// checked, so range checks belong to its callers.
extern const ov_obj_type_t tilepalettemapper_tilepalettemapper_type;

// The count is 16 bits wide: a caller must range-check a larger integer first, or 65537 would
// arrive as 1.
void common_hal_tilepalettemapper_tilepalettemapper_construct(tilepalettemapper_tilepalettemapper_t *self,
    ov_obj_t pixel_shader, uint16_t input_color_count);
uint16_t common_hal_tilepalettemapper_tilepalettemapper_get_width(tilepalettemapper_tilepalettemapper_t *self);
uint16_t common_hal_tilepalettemapper_tilepalettemapper_get_height(tilepalettemapper_tilepalettemapper_t *self);
uint16_t common_hal_tilepalettemapper_tilepalettemapper_get_input_color_count(
    tilepalettemapper_tilepalettemapper_t *self);
ov_obj_t common_hal_tilepalettemapper_tilepalettemapper_get_pixel_shader(tilepalettemapper_tilepalettemapper_t *self);
ov_obj_t common_hal_tilepalettemapper_tilepalettemapper_get_tilegrid(tilepalettemapper_tilepalettemapper_t *self);
// Sets the first len values of tile (x, y) (values already checked) and marks it dirty.
void common_hal_tilepalettemapper_tilepalettemapper_set_mapping(tilepalettemapper_tilepalettemapper_t *self,
    uint16_t x, uint16_t y, size_t len, const uint32_t *values);
// Reads a single entry, picked by input_index, where the setter takes a run of values.
uint32_t common_hal_tilepalettemapper_tilepalettemapper_get_mapping(tilepalettemapper_tilepalettemapper_t *self,
    uint16_t x, uint16_t y, uint16_t input_index);
