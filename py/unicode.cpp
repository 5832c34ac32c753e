// ASCII character classes and UTF-8 helpers.
#include "py/unicode.h"

// The attribute byte of each ASCII character, worked out when the firmware is built.
static constexpr uint8_t attr_of(unichar c) {
    if (c == ' ') {
        // Space is the one character here that is both white space and printable; tab to carriage
        // return get the white-space bit alone.
        return UNICHAR_AT_SP | UNICHAR_AT_PR;
    }
    if (c >= '\t' && c <= '\r') {
        return UNICHAR_AT_SP;
    }
    if (c < 32 || c == 127) {
        return 0;
    }
    uint8_t a = UNICHAR_AT_PR;
    if (c >= 'A' && c <= 'Z') {
        a |= UNICHAR_AT_UP;
        // Hex letters stop at F, so 'F' gets the hex bit and 'G' does not.
        if (c <= 'F') {
            a |= UNICHAR_AT_HX;
        }
    } else if (c >= 'a' && c <= 'z') {
        a |= UNICHAR_AT_LO;
        if (c <= 'f') {
            a |= UNICHAR_AT_HX;
        }
    } else if (c >= '0' && c <= '9') {
        a |= UNICHAR_AT_DI | UNICHAR_AT_HX;
    } else if (c == '_') {
        a |= UNICHAR_AT_UN;
    }
    return a;
}

static constexpr unichar_attr_table_t make_attr_table() {
    unichar_attr_table_t t{};
    for (unichar c = 0; c < 128; c++) {
        t.a[c] = attr_of(c);
    }
    return t;
}

constexpr unichar_attr_table_t unichar_attr_table = make_attr_table();
static_assert(unichar_attr_table.a[(int)'a'] == (UNICHAR_AT_PR | UNICHAR_AT_LO | UNICHAR_AT_HX), "table built");

int unichar_xdigit_value(unichar c) {
    // '0'..'9' -> 0..9, 'a'..'f'/'A'..'F' -> 10..15
    int n = (int)(c - '0');
    if (n > 9) {
        // Setting bit 0x20 folds upper case to lower: 'F' (0x46) becomes 0x66, and 0x66 - 0x61 +
        // 10 = 15.
        n = (int)((c | 0x20) - 'a' + 10);
    }
    return n;
}

unichar utf8_get_char(const byte *s) {
    // The lead byte alone decides the length, and continuation bytes are read unchecked, so s must
    // hold a complete sequence.
    unichar c = s[0];
    if (c < 0x80) {
        return c;
    }
    if (c < 0xe0) {
        return ((c & 0x1f) << 6) | (s[1] & 0x3f);
    }
    if (c < 0xf0) {
        return ((c & 0x0f) << 12) | ((unichar)(s[1] & 0x3f) << 6) | (s[2] & 0x3f);
    }
    return ((c & 0x07) << 18) | ((unichar)(s[1] & 0x3f) << 12) | ((unichar)(s[2] & 0x3f) << 6) | (s[3] & 0x3f);
}

const byte *utf8_next_char(const byte *s) {
    ++s;
    // Reads the byte after the character, so one must be readable past the last character too.
    while (utf8_is_nonstart_byte(*s)) {
        ++s;
    }
    return s;
}

const byte *utf8_prev_char(const byte *s) {
    --s;
    while (utf8_is_nonstart_byte(*s)) {
        --s;
    }
    return s;
}

size_t utf8_ascii_prefix(const byte *str, size_t len) {
    size_t i = 0;
    // Four bytes at a time while none has its top bit set.
    for (uint32_t w; i + 4 <= len && (memcpy(&w, str + i, 4), (w & 0x80808080u) == 0); i += 4) {
    }
    // Finishes the last one to three bytes, or finds the exact end inside a word that had a top
    // bit set.
    while (i < len && str[i] < 0x80) {
        i++;
    }
    return i;
}

size_t utf8_charlen(const byte *str, size_t len) {
    size_t i = utf8_ascii_prefix(str, len);
    size_t n = i;
    for (; i < len; i++) {
        // Counting the bytes that start a character counts the characters: 0x41 0xc3 0xa9 gives 2.
        n += !utf8_is_nonstart_byte(str[i]);
    }
    return n;
}

bool utf8_check(const byte *p, size_t len) {
    const byte *end = p + len;
    p += utf8_ascii_prefix(p, len);
    while (p < end) {
        byte c = *p++;
        if (c < 0x80) {
            continue;
        }
        size_t need;
        unichar cp;
        // Smallest code point that needs this length; a lower result is an overlong form, as 0xc0
        // 0x80 decodes to 0, below 0x80.
        unichar min;
        if ((c & 0xe0) == 0xc0) {
            need = 1;
            cp = c & 0x1f;
            min = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            need = 2;
            cp = c & 0x0f;
            min = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            need = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // Checked before the loop so that a sequence cut off at the end is rejected without
        // reading past it.
        if ((size_t)(end - p) < need) {
            return false;
        }
        for (size_t i = 0; i < need; i++) {
            if (!utf8_is_nonstart_byte(p[i])) {
                return false;
            }
            cp = (cp << 6) | (p[i] & 0x3f);
        }
        p += need;
        // The upper bound matters for four-byte forms: 0xf4 0x90 0x80 0x80 decodes to 0x110000 and
        // is refused.
        if (cp < min || cp > 0x10ffff) {
            return false;
        }
    }
    return true;
}
