// Character classes (ASCII, as the core's case and class methods are byte-wise) and UTF-8
// walking and validation for str objects, which always hold valid UTF-8.
#ifndef OV_PY_UNICODE_H
#define OV_PY_UNICODE_H

#include "py/misc.h"

// ASCII classes; any code point of 128 or more is in none of them. One attribute byte per
// ASCII character, so that the byte loops of the text methods test a class with one load.
#define UNICHAR_AT_SP (0x01)  // white space
#define UNICHAR_AT_PR (0x02)  // printable
#define UNICHAR_AT_UP (0x04)  // upper-case letter
#define UNICHAR_AT_LO (0x08)  // lower-case letter
#define UNICHAR_AT_DI (0x10)  // decimal digit
#define UNICHAR_AT_HX (0x20)  // hex digit
#define UNICHAR_AT_UN (0x40)  // underscore
typedef struct _unichar_attr_table_t {
    uint8_t a[128];
} unichar_attr_table_t;
extern const unichar_attr_table_t unichar_attr_table;

static inline uint8_t unichar_attr(unichar c) {
    return c < 128 ? unichar_attr_table.a[c] : 0;
}
// Not static: code compares these as function pointers, which must agree between files.
inline bool unichar_isspace(unichar c) {
    return unichar_attr(c) & UNICHAR_AT_SP;
}
inline bool unichar_isalpha(unichar c) {
    return unichar_attr(c) & (UNICHAR_AT_UP | UNICHAR_AT_LO);
}
inline bool unichar_isprint(unichar c) {
    return unichar_attr(c) & UNICHAR_AT_PR;
}
inline bool unichar_isdigit(unichar c) {
    return unichar_attr(c) & UNICHAR_AT_DI;
}
inline bool unichar_isxdigit(unichar c) {
    return unichar_attr(c) & UNICHAR_AT_HX;
}
inline bool unichar_isident(unichar c) {
    return unichar_attr(c) & (UNICHAR_AT_UP | UNICHAR_AT_LO | UNICHAR_AT_DI | UNICHAR_AT_UN);
}
inline bool unichar_isalnum(unichar c) {
    return unichar_attr(c) & (UNICHAR_AT_UP | UNICHAR_AT_LO | UNICHAR_AT_DI);
}
inline bool unichar_isupper(unichar c) {
    return unichar_attr(c) & UNICHAR_AT_UP;
}
inline bool unichar_islower(unichar c) {
    return unichar_attr(c) & UNICHAR_AT_LO;
}
inline unichar unichar_tolower(unichar c) {
    return unichar_isupper(c) ? c + 0x20 : c;
}
inline unichar unichar_toupper(unichar c) {
    return unichar_islower(c) ? c - 0x20 : c;
}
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
