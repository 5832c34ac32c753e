// lvfontio.OnDiskFont: the type and the calls the terminal makes on on-disk fonts.
#pragma once

#include "shared-module/lvfontio/OnDiskFont.h"

extern const ov_obj_type_t lvfontio_ondiskfont_type;

// Opens the font. With the interpreter heap a failure raises (ValueError "File not found",
// "Invalid file", the memory error); otherwise the font is left deinitialised.
void common_hal_lvfontio_ondiskfont_construct(lvfontio_ondiskfont_t *self, const char *path, uint16_t max_glyphs,
    bool use_gc_allocator);
void common_hal_lvfontio_ondiskfont_deinit(lvfontio_ondiskfont_t *self);
bool common_hal_lvfontio_ondiskfont_deinited(lvfontio_ondiskfont_t *self);
// (default advance width, font size).
void common_hal_lvfontio_ondiskfont_get_dimensions(const lvfontio_ondiskfont_t *self, uint16_t *width,
    uint16_t *height);
ov_obj_t common_hal_lvfontio_ondiskfont_get_bitmap(lvfontio_ondiskfont_t *self);
// The slot showing codepoint (drawn into the cache on a miss), or LVFONTIO_NO_SLOT; a wide
// glyph occupies the returned slot and the next one.
uint16_t common_hal_lvfontio_ondiskfont_cache_glyph(lvfontio_ondiskfont_t *self, uint32_t codepoint,
    bool *is_full_width);
void common_hal_lvfontio_ondiskfont_release_glyph(lvfontio_ondiskfont_t *self, uint32_t slot);
