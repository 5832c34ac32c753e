// Glyph lookup and the Python-visible facts of built-in fonts.
#include "shared-bindings/fontio/BuiltinFont.h"

#include "py/unicode.h"
#include "shared-bindings/fontio/Glyph.h"

// Maps a code point to a cell of the font's bitmap, by subtraction for printable ASCII and by a
// linear walk through the UTF-8 list for the rest. get_glyph builds on that index and returns None
// for the 255 that means not found.
uint8_t fontio_builtinfont_get_glyph_index(const fontio_builtinfont_t *self, ov_uint_t codepoint) {
    if (codepoint >= 0x20 && codepoint <= 0x7e) {
        return (uint8_t)(codepoint - 0x20);
    }
    // The extra characters are counted in code points; the index is kept to 8 bits.
    const uint8_t *s = self->unicode_characters;
    const uint8_t *end = s + self->unicode_characters_len;
    for (uint32_t i = 0; s < end; i++) {
        if (utf8_get_char(s) == codepoint) {
            // ASCII fills cells 0 to 94, so the first listed character gets 95; the 160th gets
            // 254, the last index distinct from 255.
            return (uint8_t)(95 + i);
        }
        s = utf8_next_char(s);
    }
    return 255;
}

ov_obj_t common_hal_fontio_builtinfont_get_bitmap(const fontio_builtinfont_t *self) {
    return OV_OBJ_FROM_PTR(self->bitmap);
}

ov_obj_t common_hal_fontio_builtinfont_get_bounding_box(const fontio_builtinfont_t *self) {
    ov_obj_t items[2] = {OV_OBJ_NEW_SMALL_INT(self->width), OV_OBJ_NEW_SMALL_INT(self->height)};
    return ov_obj_new_tuple(2, items);
}

ov_obj_t common_hal_fontio_builtinfont_get_glyph(const fontio_builtinfont_t *self, ov_uint_t codepoint) {
    uint8_t index = fontio_builtinfont_get_glyph_index(self, codepoint);
    if (index == 255) {
        return ov_const_none;
    }
    ov_obj_t w = OV_OBJ_NEW_SMALL_INT(self->width);
    ov_obj_t zero = OV_OBJ_NEW_SMALL_INT(0);
    // The cell width is also the horizontal advance and the offsets are zero, so the font is
    // monospaced.
    ov_obj_t items[8] = {OV_OBJ_FROM_PTR(self->bitmap), OV_OBJ_NEW_SMALL_INT(index), w,
        OV_OBJ_NEW_SMALL_INT(self->height), zero, zero, w, zero};
    return fontio_glyph_new(items);
}
