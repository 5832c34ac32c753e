// The settings-file reader: key search, value decoding with escapes, and the typed getters of
// the supervisor. Nothing is cached: each lookup opens, scans and closes the file.
#include "supervisor/shared/settings.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "supervisor/shared/serial.h"
#include "supervisor/shared/settings_hooks.h"

static settings_opener_t _opener;

void settings_set_opener(settings_opener_t opener) {
    _opener = opener;
}

// ---- Scanner --------------------------------------------------------------------------------

typedef struct {
    settings_source_t *src;
    settings_sink_t *sink;
    // UTF-8 check of the value's bytes: continuation bytes still expected, and the bounds the
    // next one must fall in (which rule out overlong forms, surrogates and values past U+10FFFF).
    uint8_t need;
    uint8_t lo, hi;
    bool bad_utf8;
} scan_t;

// End of file and read errors both read as 0, which every rule treats as the end.
static int next(scan_t *s) {
    int c = s->src->read_byte(s->src);
    return c < 0 ? 0 : c;
}

// Blanks exclude the line feed, which always ends a line.
static bool is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

static void put(scan_t *s, uint8_t b) {
    settings_sink_t *k = s->sink;
    if (k->len >= k->cap && k->grow) {
        k->grow(k, k->len + 1);
    }
    if (k->len < k->cap) {
        k->buf[k->len] = (char)b;
    }
    k->len++;
}

// A byte taken from the file as it is: it must continue well-formed UTF-8.
static void put_raw(scan_t *s, uint8_t b) {
    if (s->need > 0) {
        if (b < s->lo || b > s->hi) {
            s->bad_utf8 = true;
        }
        s->lo = 0x80;
        s->hi = 0xbf;
        s->need--;
    } else if (b >= 0x80) {
        s->lo = 0x80;
        s->hi = 0xbf;
        if (b >= 0xc2 && b <= 0xdf) {
            s->need = 1;
        } else if (b >= 0xe0 && b <= 0xef) {
            s->need = 2;
            if (b == 0xe0) {
                s->lo = 0xa0;
            } else if (b == 0xed) {
                s->hi = 0x9f;
            }
        } else if (b >= 0xf0 && b <= 0xf4) {
            s->need = 3;
            if (b == 0xf0) {
                s->lo = 0x90;
            } else if (b == 0xf4) {
                s->hi = 0x8f;
            }
        } else {
            s->bad_utf8 = true;
        }
    }
    put(s, b);
}

// An escape's UTF-8 bytes are stored whole or only counted, never cut in the middle.
static void put_code_point(scan_t *s, uint32_t cp) {
    uint8_t b[4];
    size_t n;
    if (cp < 0x80) {
        b[0] = (uint8_t)cp;
        n = 1;
    } else if (cp < 0x800) {
        b[0] = (uint8_t)(0xc0 | (cp >> 6));
        b[1] = (uint8_t)(0x80 | (cp & 0x3f));
        n = 2;
    } else if (cp < 0x10000) {
        b[0] = (uint8_t)(0xe0 | (cp >> 12));
        b[1] = (uint8_t)(0x80 | ((cp >> 6) & 0x3f));
        b[2] = (uint8_t)(0x80 | (cp & 0x3f));
        n = 3;
    } else {
        b[0] = (uint8_t)(0xf0 | (cp >> 18));
        b[1] = (uint8_t)(0x80 | ((cp >> 12) & 0x3f));
        b[2] = (uint8_t)(0x80 | ((cp >> 6) & 0x3f));
        b[3] = (uint8_t)(0x80 | (cp & 0x3f));
        n = 4;
    }
    settings_sink_t *k = s->sink;
    if (k->len + n >= k->cap && k->grow) {
        k->grow(k, k->len + n + 1);
    }
    if (k->len + n < k->cap) {
        memcpy(k->buf + k->len, b, n);
    }
    k->len += n;
}

static int skip_line(scan_t *s, int c) {
    while (c != '\n' && c != 0) {
        c = next(s);
    }
    return c;
}

static int hex_digit(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

static settings_err_t read_escape_hex(scan_t *s, int digits) {
    uint32_t cp = 0;
    bool ok = true;
    for (int i = 0; i < digits; i++) {
        int c = next(s);
        if (c == '\n' || c == 0) {
            return SETTINGS_ERR_BAD_VALUE;
        }
        int d = hex_digit(c);
        if (d < 0) {
            ok = false; // the whole escape is still consumed
        }
        cp = (cp << 4) | (uint32_t)(d & 0xf);
    }
    if (!ok) {
        return SETTINGS_ERR_BAD_VALUE;
    }
    // Eight digits may exceed 32 bits' worth of code point only through the top digit, which
    // the shift above keeps; any value this large is past the last code point anyway.
    if (cp >= 0x110000 || (cp >= 0xd800 && cp <= 0xdfff)) {
        // A surrogate is no character: it cannot be stored as UTF-8.
        return SETTINGS_ERR_UNICODE;
    }
    put_code_point(s, cp);
    return SETTINGS_OK;
}

static settings_err_t read_quoted(scan_t *s) {
    for (;;) {
        int c = next(s);
        if (c == '\n' || c == 0) {
            return SETTINGS_ERR_BAD_VALUE;
        }
        if (c == '"') {
            break;
        }
        if (c != '\\') {
            put_raw(s, (uint8_t)c);
            continue;
        }
        c = next(s);
        settings_err_t err = SETTINGS_OK;
        switch (c) {
            case '\n':
            case 0:
                return SETTINGS_ERR_BAD_VALUE;
            case 'b': put(s, 0x08); break;
            case 'f': put(s, 0x0c); break;
            case 'n': put(s, 0x0a); break;
            case 'r': put(s, 0x0d); break;
            case 't': put(s, 0x09); break;
            case 'v': put(s, 0x0b); break;
            case 'u': err = read_escape_hex(s, 4); break;
            case 'U': err = read_escape_hex(s, 8); break;
            default: put_raw(s, (uint8_t)c); break;
        }
        if (err != SETTINGS_OK) {
            return err;
        }
    }
    int c = next(s);
    while (is_blank(c)) {
        c = next(s);
    }
    if (c != '\n' && c != 0 && c != '#') {
        return SETTINGS_ERR_BAD_VALUE;
    }
    return SETTINGS_OK;
}

static void read_unquoted(scan_t *s, int c) {
    // Trailing spaces, tabs and carriage returns are dropped; inner blanks stay. Held-back
    // blanks are written only once something follows them.
    size_t held = 0;
    uint8_t pending[32];
    while (c != '\n' && c != 0 && c != '#') {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (held == sizeof(pending)) {
                for (size_t i = 0; i < held; i++) {
                    put(s, pending[i]);
                }
                held = 0;
            }
            pending[held++] = (uint8_t)c;
        } else {
            for (size_t i = 0; i < held; i++) {
                put(s, pending[i]);
            }
            held = 0;
            put_raw(s, (uint8_t)c);
        }
        c = next(s);
    }
    // A run of more than 32 trailing blanks may have left some written: cut them off again.
    settings_sink_t *k = s->sink;
    while (k->len > 0 && k->len <= k->cap) {
        char last = k->buf[k->len - 1];
        if (last != ' ' && last != '\t' && last != '\r') {
            break;
        }
        k->len--;
    }
}

static settings_err_t scan(scan_t *s, const char *key, bool *quoted) {
    size_t key_len = strlen(key);
    for (;;) {
        int c = next(s);
        while (is_blank(c)) {
            c = next(s);
        }
        if (c == 0 || c == '[') {
            return SETTINGS_ERR_NOT_FOUND;
        }
        if (c == '\n') {
            continue;
        }
        size_t i = 0;
        while (i < key_len && c == (uint8_t)key[i]) {
            c = next(s);
            i++;
        }
        if (i < key_len || key_len == 0) {
            skip_line(s, c);
            continue;
        }
        while (is_blank(c)) {
            c = next(s);
        }
        if (c != '=') {
            skip_line(s, c);
            continue;
        }
        c = next(s);
        while (is_blank(c)) {
            c = next(s);
        }
        if (c == '\n' || c == 0) {
            return SETTINGS_ERR_BAD_VALUE;
        }
        settings_err_t err = SETTINGS_OK;
        if (c == '"') {
            *quoted = true;
            err = read_quoted(s);
        } else {
            *quoted = false;
            read_unquoted(s, c);
        }
        if (err == SETTINGS_OK && (s->bad_utf8 || s->need > 0)) {
            err = SETTINGS_ERR_BAD_VALUE;
        }
        return err;
    }
}

settings_err_t settings_get_sink(const char *key, settings_sink_t *sink, bool *quoted) {
    settings_source_t src = {};
    bool q = false;
    if (!_opener || !_opener(&src)) {
        return SETTINGS_ERR_OPEN;
    }
    scan_t s = {};
    s.src = &src;
    s.sink = sink;
    settings_err_t err = scan(&s, key, &q);
    src.close(&src);
    if (quoted) {
        *quoted = q;
    }
    return err;
}

settings_err_t settings_get_buf_terminated(const char *key, char *buf, size_t len, bool *quoted) {
    settings_sink_t sink = {buf, len, 0, nullptr, nullptr};
    settings_err_t err = settings_get_sink(key, &sink, quoted);
    if (err == SETTINGS_OK) {
        if (sink.len >= len) {
            return SETTINGS_ERR_LENGTH;
        }
        buf[sink.len] = '\0';
    }
    return err;
}

// ---- Typed rules ----------------------------------------------------------------------------

bool settings_parse_bool(const char *text, bool *value) {
    if (strcmp(text, "true") == 0) {
        *value = true;
        return true;
    }
    if (strcmp(text, "false") == 0) {
        *value = false;
        return true;
    }
    return false;
}

bool settings_parse_int(const char *text, int32_t *value) {
    // Newer C libraries read a "0b" prefix in base 0; this grammar has no binary integers.
    const char *digits = text + (*text == '+' || *text == '-');
    if (digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
        return false;
    }
    char *end;
    errno = 0;
    long long v = strtoll(text, &end, 0);
    if (end == text) {
        return false;
    }
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\v' || *end == '\f') {
        end++;
    }
    if (*end != '\0') {
        return false;
    }
    // Out-of-range values come out as the nearest end of the 32-bit range.
    if (v > INT32_MAX) {
        v = INT32_MAX;
    } else if (v < INT32_MIN) {
        v = INT32_MIN;
    }
    *value = (int32_t)v;
    return true;
}

// The number body of a float literal: digits with "_" separators, an optional "." fraction
// and an optional exponent. Returns the length consumed into `clean` (separators dropped).
static bool float_body(const char *p, char *clean, size_t cap) {
    size_t n = 0;
    bool digits = false;
    bool prev_digit = false;
    auto take = [&](char ch) {
        if (n + 1 < cap) {
            clean[n++] = ch;
        }
    };
    while ((*p >= '0' && *p <= '9') || (*p == '_' && prev_digit)) {
        if (*p != '_') {
            take(*p);
            digits = true;
        }
        prev_digit = *p != '_';
        p++;
    }
    if (*p == '.') {
        take(*p++);
        prev_digit = false;
        while ((*p >= '0' && *p <= '9') || (*p == '_' && prev_digit)) {
            if (*p != '_') {
                take(*p);
                digits = true;
            }
            prev_digit = *p != '_';
            p++;
        }
    }
    if (!digits) {
        return false;
    }
    if (*p == 'e' || *p == 'E') {
        take(*p++);
        if (*p == '+' || *p == '-') {
            take(*p++);
        }
        bool exp_digits = false;
        while (*p >= '0' && *p <= '9') {
            take(*p++);
            exp_digits = true;
        }
        if (!exp_digits) {
            return false;
        }
    }
    clean[n] = '\0';
    return *p == '\0';
}

bool settings_parse_float(const char *text, float *value) {
    const char *p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    float v;
    if (strcmp(p, "inf") == 0) {
        v = __builtin_inff();
    } else if (strcmp(p, "nan") == 0) {
        v = __builtin_nanf("");
    } else {
        char clean[48];
        if (!float_body(p, clean, sizeof(clean))) {
            return false;
        }
        v = strtof(clean, nullptr);
    }
    *value = negative ? -v : v;
    return true;
}

// ---- Supervisor getters ---------------------------------------------------------------------

static void print_diagnostic(const char *key, settings_err_t err) {
    const char *what;
    switch (err) {
        case SETTINGS_ERR_UNICODE: what = "Invalid unicode escape"; break;
        case SETTINGS_ERR_BAD_VALUE: what = "Invalid format"; break;
        case SETTINGS_ERR_LENGTH: what = "Internal error"; break;
        default: return;
    }
    serial_write("An error occurred while retrieving '");
    serial_write(key);
    serial_write("':\r\n");
    serial_write(what);
    serial_write("\n");
}

// Reads an unquoted value into buf; quoted values are the wrong type for these getters.
static settings_err_t get_unquoted(const char *key, char *buf, size_t len) {
    bool quoted = false;
    settings_err_t err = settings_get_buf_terminated(key, buf, len, &quoted);
    if (err == SETTINGS_OK && quoted) {
        err = SETTINGS_ERR_BAD_VALUE;
    }
    return err;
}

settings_err_t settings_get_str(const char *key, char *buf, size_t len) {
    bool quoted = false;
    settings_err_t err = settings_get_buf_terminated(key, buf, len, &quoted);
    if (err == SETTINGS_OK && !quoted) {
        err = SETTINGS_ERR_BAD_VALUE;
    }
    print_diagnostic(key, err);
    return err;
}

settings_err_t settings_get_int(const char *key, int32_t *value) {
    char buf[16];
    settings_err_t err = get_unquoted(key, buf, sizeof(buf));
    if (err == SETTINGS_OK && !settings_parse_int(buf, value)) {
        err = SETTINGS_ERR_BAD_VALUE;
    }
    print_diagnostic(key, err);
    return err;
}

settings_err_t settings_get_float(const char *key, float *value) {
    char buf[48];
    settings_err_t err = get_unquoted(key, buf, sizeof(buf));
    if (err == SETTINGS_OK && !settings_parse_float(buf, value)) {
        err = SETTINGS_ERR_BAD_VALUE;
    }
    print_diagnostic(key, err);
    return err;
}

// Silent, as the object getter that uses it.
settings_err_t settings_get_bool(const char *key, bool *value) {
    char buf[16];
    settings_err_t err = get_unquoted(key, buf, sizeof(buf));
    if (err == SETTINGS_OK && !settings_parse_bool(buf, value)) {
        err = SETTINGS_ERR_BAD_VALUE;
    }
    return err;
}

bool supervisor_settings_get_int(const char *key, int32_t *value) {
    return settings_get_int(key, value) == SETTINGS_OK;
}
