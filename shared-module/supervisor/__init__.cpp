// The supervisor module's work: the next-code request with its checks, the previous traceback
// and the millisecond count.
#include <string.h>

#include "extmod/vfs.h"
#include "py/runtime.h"
#include "shared-bindings/os/__init__.h"
#include "shared-bindings/supervisor/__init__.h"
#include "supervisor/shared/run_cycle.h"
#include "supervisor/shared/tick.h"

// The stat mode of `path`, or -1 when it cannot be had (no such file, no filesystem).
static ov_int_t stat_mode(const char *path) {
    volatile ov_int_t mode = -1;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        mode = ov_vfs_stat_mode(common_hal_os_stat(path));
        nlr_pop();
    }
    return mode;
}

void common_hal_supervisor_set_next_code_file(const char *filename, const char *working_directory, uint8_t options) {
    if (filename != nullptr && stat_mode(filename) < 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("File not found"));
    }
    char *directory = nullptr;
    if (working_directory != nullptr) {
        ov_int_t mode = stat_mode(working_directory);
        if (mode < 0 || (mode & OV_S_IFDIR) == 0) {
            ov_arg_error_invalid(OV_QSTR_working_directory);
        }
        // The next run starts in "/": keep the directory as the absolute path it names now.
        const char *abs = ov_vfs_abspath(working_directory);
        size_t len = strlen(abs);
        directory = m_new(char, len + 1);
        memcpy(directory, abs, len + 1);
        ov_vfs_normalise(directory);
    }
    if (!supervisor_set_next_code(filename, directory, options)) {
        size_t size = sizeof(supervisor_next_code_info_t) + (filename ? strlen(filename) : 0) + 1 +
                      (directory ? strlen(directory) + 1 : 0);
        m_malloc_fail(size);
    }
}

ov_obj_t common_hal_supervisor_get_previous_traceback(void) {
    const char *text = supervisor_get_previous_traceback();
    if (text == nullptr || text[0] == '\0') {
        return ov_const_none;
    }
    // The text stays in the outer heap at least until this run's teardown, which drops every
    // object of the run, so the str can stand on it without a copy; its hash comes when needed.
    ov_obj_str_t *str = m_new_obj(ov_obj_str_t);
    str->base.type = &ov_type_str;
    str->hash = 0;
    str->len = strlen(text);
    str->data = (const byte *)text;
    return OV_OBJ_FROM_PTR(str);
}

ov_obj_t common_hal_supervisor_ticks_ms(void) {
    return OV_OBJ_NEW_SMALL_INT((ov_int_t)(supervisor_ticks_ms64() & ((1u << 29) - 1)));
}
