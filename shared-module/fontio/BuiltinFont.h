// Built-in fonts: a fixed one-bit bitmap of glyph cells side by side, the 95 printable ASCII
// characters first and then any extra characters the font lists.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/Bitmap.h"

typedef struct {
    ov_obj_base_t base;
    const displayio_bitmap_t *bitmap;  // glyph i at x = i × width
    uint8_t width;
    uint8_t height;
    const uint8_t *unicode_characters;  // UTF-8, the characters after the ASCII glyphs
    uint16_t unicode_characters_len;
} fontio_builtinfont_t;

// The glyph's cell index, or 255 when the font lacks the character.
uint8_t fontio_builtinfont_get_glyph_index(const fontio_builtinfont_t *self, ov_uint_t codepoint);
