// The system font (terminalio.FONT) and its glyph bitmap.
#pragma once

#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/fontio/BuiltinFont.h"

extern displayio_bitmap_t terminalio_font_bitmap;
extern const fontio_builtinfont_t terminalio_font;
