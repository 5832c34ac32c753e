// sys.stdin, sys.stdout and sys.stderr: three fixed stream objects over the console, read
// raw (a carriage return arrives as a line feed) and written cooked ("\n" becomes "\r\n").
#include "py/ovhal.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/stream.h"

typedef struct _sys_stdio_obj_t {
    ov_obj_base_t base;
    int fd;
} sys_stdio_obj_t;

extern const ov_obj_type_t ov_type_textio;

// A host run (`kelvantir run`) gives the streams the process's own files: stdin from a pipe or
// file, which ends, and a stderr of its own. Each hook returns -1 when the console is used.
extern int ov_hal_stdin_read_bytes(byte *buf, size_t size) __attribute__((weak));
extern int ov_hal_stderr_write(const char *str, size_t len) __attribute__((weak));

static void stdio_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    sys_stdio_obj_t *self = (sys_stdio_obj_t *)OV_OBJ_TO_PTR(self_in);
    ov_printf(print, "<io.%s %d>", qstr_str(ov_obj_get_type_qstr(self_in)), self->fd);
}

static ov_uint_t stdio_read(ov_obj_t self_in, void *buf, ov_uint_t size, int *errcode) {
    sys_stdio_obj_t *self = (sys_stdio_obj_t *)OV_OBJ_TO_PTR(self_in);
    if (self->fd != 0) {
        *errcode = 1;
        return OV_STREAM_ERROR;
    }
    byte *out = (byte *)buf;
    if (ov_hal_stdin_read_bytes != nullptr) {
        int got = ov_hal_stdin_read_bytes(out, size);
        if (got >= 0) {
            return (ov_uint_t)got;
        }
    }
    for (ov_uint_t i = 0; i < size; i++) {
        int c = ov_hal_stdin_rx_chr();
        out[i] = c == '\r' ? '\n' : (byte)c;
    }
    return size;
}

static ov_uint_t stdio_write(ov_obj_t self_in, const void *buf, ov_uint_t size, int *errcode) {
    sys_stdio_obj_t *self = (sys_stdio_obj_t *)OV_OBJ_TO_PTR(self_in);
    if (self->fd != 1 && self->fd != 2) {
        *errcode = 1;
        return OV_STREAM_ERROR;
    }
    if (self->fd == 2 && ov_hal_stderr_write != nullptr && ov_hal_stderr_write((const char *)buf, size) >= 0) {
        return size;
    }
    ov_hal_stdout_tx_strn_cooked((const char *)buf, size);
    return size;
}

static ov_uint_t stdio_ioctl(ov_obj_t self_in, ov_uint_t request, uintptr_t arg, int *errcode) {
    (void)self_in;
    if (request == OV_STREAM_POLL) {
        return ov_hal_stdio_poll(arg);
    }
    if (request == OV_STREAM_CLOSE) {
        return 0;
    }
    *errcode = OV_EINVAL;
    return OV_STREAM_ERROR;
}

// The console cannot be closed: close() leaves it as it is.
static ov_obj_t stdio_close(ov_obj_t self_in) {
    return self_in;
}
static OV_DEFINE_CONST_FUN_OBJ_1(stdio_close_obj, stdio_close);

static const ov_rom_map_elem_t stdio_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_read), OV_ROM_PTR(&ov_stream_read_obj)},
    {OV_ROM_QSTR(OV_QSTR_readinto), OV_ROM_PTR(&ov_stream_readinto_obj)},
    {OV_ROM_QSTR(OV_QSTR_readline), OV_ROM_PTR(&ov_stream_readline_obj)},
    {OV_ROM_QSTR(OV_QSTR_readlines), OV_ROM_PTR(&ov_stream_readlines_obj)},
    {OV_ROM_QSTR(OV_QSTR_write), OV_ROM_PTR(&ov_stream_write_obj)},
    {OV_ROM_QSTR(OV_QSTR_close), OV_ROM_PTR(&stdio_close_obj)},
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&ov_identity_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&ov_stream___exit___obj)},
};
static OV_DEFINE_CONST_DICT(stdio_locals_dict, stdio_locals_dict_table);

static const ov_stream_p_t stdio_stream_p = {
    .name = OV_PROTOCOL_STREAM,
    .read = stdio_read,
    .write = stdio_write,
    .ioctl = stdio_ioctl,
    .is_text = true,
    .pyserial_readinto_compatibility = false,
    .pyserial_read_compatibility = false,
    .pyserial_dont_return_none_compatibility = false,
};

OV_DEFINE_CONST_OBJ_TYPE(ov_type_textio, OV_QSTR_TextIOWrapper, OV_TYPE_FLAG_ITER_IS_STREAM,
    print, stdio_print,
    protocol, &stdio_stream_p,
    locals_dict, &stdio_locals_dict);

// The sys module refers to these by their base (it knows nothing of this record).
extern const sys_stdio_obj_t ov_sys_stdin_obj, ov_sys_stdout_obj, ov_sys_stderr_obj;
const sys_stdio_obj_t ov_sys_stdin_obj = {{&ov_type_textio}, 0};
const sys_stdio_obj_t ov_sys_stdout_obj = {{&ov_type_textio}, 1};
const sys_stdio_obj_t ov_sys_stderr_obj = {{&ov_type_textio}, 2};
