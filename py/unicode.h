// Character classes (ASCII, as the core's case and class methods are byte-wise) and UTF-8
// walking and validation for str objects, which always hold valid UTF-8.
#ifndef OV_PY_UNICODE_H
#define OV_PY_UNICODE_H

#include "py/misc.h"

// ASCII classes; any code point of 128 or more is in none of them.
bool unichar_isspace(unichar c);
bool unichar_isalpha(unichar c);
bool unichar_isprint(unichar c);
bool unichar_isdigit(unichar c);
bool unichar_isxdigit(unichar c);
bool unichar_isident(unichar c);
bool unichar_isalnum(unichar c);
bool unichar_isupper(unichar c);
bool unichar_islower(unichar c);
unichar unichar_tolower(unichar c);
unichar unichar_toupper(unichar c);
// Value of a hex digit (the caller has checked it with unichar_isxdigit).
int unichar_xdigit_value(unichar c);

// Decodes the code point at s (valid UTF-8 assumed).
unichar utf8_get_char(const byte *s);
// The start of the next / previous code point.
const byte *utf8_next_char(const byte *s);
const byte *utf8_prev_char(const byte *s);
static inline bool utf8_is_nonstart_byte(byte b) {
    return (b & 0xc0) == 0x80;
}
// Number of code points in len bytes of valid UTF-8.
size_t utf8_charlen(const byte *str, size_t len);
// Length of the leading run of ASCII bytes.
size_t utf8_ascii_prefix(const byte *str, size_t len);
// Structural validation: no stray or missing continuation bytes, no overlong forms, nothing
// above U+10FFFF. Surrogate code points are accepted, as chr() can make them.
bool utf8_check(const byte *p, size_t len);

#endif
