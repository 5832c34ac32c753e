// fontio.Glyph: the named tuple that describes one glyph of a font.
#pragma once

#include "py/objnamedtuple.h"

extern const ov_obj_namedtuple_const_type_t<8> fontio_glyph_type;

// Glyph(bitmap, tile_index, width, height, dx, dy, shift_x, shift_y) from eight items.
ov_obj_t fontio_glyph_new(const ov_obj_t *items);
