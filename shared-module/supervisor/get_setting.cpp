// supervisor.get_setting: a settings value as a typed Python object.
#include "py/runtime.h"
#include "shared-bindings/supervisor/__init__.h"

// The typed supervisor getters read bools and ints into 16 bytes and floats into 48, so a
// longer value is none of those (a long run of digits is still a float).
#define INT_TEXT_MAX 15
#define FLOAT_TEXT_MAX 47

static void vstr_sink_grow(settings_sink_t *sink, size_t needed) {
    vstr_t *vstr = (vstr_t *)sink->ctx;
    vstr->len = sink->len < vstr->alloc ? sink->len : vstr->alloc;
    // Doubling keeps a long value from costing a copy per byte.
    vstr_ensure_extra(vstr, needed - vstr->len + vstr->alloc);
    sink->buf = vstr->buf;
    sink->cap = vstr->alloc;
}

settings_err_t settings_get_obj(const char *key, ov_obj_t *value) {
    vstr_t vstr;
    vstr_init(&vstr, 32);
    settings_sink_t sink = {vstr.buf, vstr.alloc, 0, vstr_sink_grow, &vstr};
    bool quoted = false;
    settings_err_t err = settings_get_sink(key, &sink, &quoted);
    if (err != SETTINGS_OK) {
        vstr_clear(&vstr);
        return err;
    }
    vstr.len = sink.len;
    if (quoted) {
        *value = ov_obj_new_str(vstr.buf, vstr.len);
        vstr_clear(&vstr);
        return SETTINGS_OK;
    }
    const char *text = vstr_null_terminated_str(&vstr);
    size_t len = vstr.len;
    bool b;
    int32_t i;
    float f;
    if (len <= INT_TEXT_MAX && settings_parse_bool(text, &b)) {
        *value = ov_obj_new_bool(b);
    } else if (len <= INT_TEXT_MAX && settings_parse_int(text, &i)) {
        *value = ov_obj_new_int(i);
    } else if (len <= FLOAT_TEXT_MAX && settings_parse_float(text, &f)) {
        *value = ov_obj_new_float(f);
    } else {
        err = SETTINGS_ERR_BAD_VALUE;
    }
    vstr_clear(&vstr);
    return err;
}

ov_obj_t common_hal_supervisor_get_setting(const char *key, ov_obj_t default_val) {
    ov_obj_t value;
    switch (settings_get_obj(key, &value)) {
        case SETTINGS_OK:
            return value;
        case SETTINGS_ERR_OPEN:
        case SETTINGS_ERR_NOT_FOUND:
            return default_val;
        default:
            ov_arg_error_invalid(OV_QSTR_value);
    }
}
