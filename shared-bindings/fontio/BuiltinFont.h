// fontio.BuiltinFont: the type and the calls the terminal and Python make on built-in fonts.
#pragma once

#include "shared-module/fontio/BuiltinFont.h"

extern const ov_obj_type_t fontio_builtinfont_type;

ov_obj_t common_hal_fontio_builtinfont_get_bitmap(const fontio_builtinfont_t *self);
// (width, height) of a glyph cell.
ov_obj_t common_hal_fontio_builtinfont_get_bounding_box(const fontio_builtinfont_t *self);
// A Glyph, or None when the font lacks the character.
ov_obj_t common_hal_fontio_builtinfont_get_glyph(const fontio_builtinfont_t *self, ov_uint_t codepoint);
