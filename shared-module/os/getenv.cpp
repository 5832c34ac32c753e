// os.getenv: the text of a key of /settings.toml, built on the interpreter heap, or the default
// when the drive, the file or the key is missing or the value is malformed.
#include "py/runtime.h"
#include "shared-bindings/os/__init__.h"
#include "supervisor/shared/settings.h"

// A build without the supervisor's settings reader (the emulated board) has no settings file.
#pragma weak settings_get_sink

static void heap_sink_grow(settings_sink_t *sink, size_t needed) {
    size_t cap = sink->cap * 2 > needed ? sink->cap * 2 : needed;
    sink->buf = m_renew(char, sink->buf, sink->cap, cap);
    sink->cap = cap;
}

ov_obj_t common_hal_os_getenv(const char *key, ov_obj_t default_val) {
    if (settings_get_sink == nullptr) {
        return default_val;
    }
    settings_sink_t sink = {m_new(char, 32), 32, 0, heap_sink_grow, nullptr};
    bool quoted;
    if (settings_get_sink(key, &sink, &quoted) != SETTINGS_OK) {
        m_del(char, sink.buf, sink.cap);
        return default_val;
    }
    ov_obj_t result = ov_obj_new_str(sink.buf, sink.len);
    m_del(char, sink.buf, sink.cap);
    return result;
}
