// Reader of /settings.toml: one "key = value" pair per line, looked up afresh on every call so
// that an edit of the file is seen at once. The file comes through a small byte source, so the
// same reader serves the internal drive and host files in tests.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef enum {
    SETTINGS_OK = 0,
    SETTINGS_ERR_OPEN = 1,
    SETTINGS_ERR_UNICODE = 2,
    SETTINGS_ERR_LENGTH = 3,
    SETTINGS_ERR_NOT_FOUND = 4,
    SETTINGS_ERR_BAD_VALUE = 5,
} settings_err_t;

// An open settings file read one byte at a time.
typedef struct settings_source {
    // The next byte, or -1 at the end of the file or on a read error.
    int (*read_byte)(struct settings_source *self);
    void (*close)(struct settings_source *self);
    void *ctx;
} settings_source_t;

// Opens the settings file into *src; false when there is no drive or no file.
typedef bool (*settings_opener_t)(settings_source_t *src);
// The opener every lookup uses (nullptr: no drive, every lookup is SETTINGS_ERR_OPEN).
void settings_set_opener(settings_opener_t opener);

// Where a value's bytes go. A fixed sink never grows: bytes past its capacity are counted in
// `len` but not stored, so len > cap after the scan shows the overflow. A growable sink calls
// `grow` for room (which may raise MemoryError on the interpreter heap).
typedef struct settings_sink {
    char *buf;
    size_t cap;
    size_t len;
    void (*grow)(struct settings_sink *self, size_t needed);
    void *ctx;
} settings_sink_t;

// The raw reader: appends the decoded value of the first line defining `key` to `sink`.
settings_err_t settings_get_sink(const char *key, settings_sink_t *sink, bool *quoted);
// Reads into buf[len] with a terminating 0; SETTINGS_ERR_LENGTH when the value needs len or more.
settings_err_t settings_get_buf_terminated(const char *key, char *buf, size_t len, bool *quoted);

// Typed getters for the supervisor. They allocate nothing, print the diagnostic on a malformed
// value and leave *value untouched on any failure (callers store their default first).
settings_err_t settings_get_str(const char *key, char *buf, size_t len);
settings_err_t settings_get_int(const char *key, int32_t *value);
settings_err_t settings_get_float(const char *key, float *value);
settings_err_t settings_get_bool(const char *key, bool *value);

// The typed rules on a value's text, shared with the Python-side getters.
bool settings_parse_int(const char *text, int32_t *value);
bool settings_parse_float(const char *text, float *value);
bool settings_parse_bool(const char *text, bool *value);
