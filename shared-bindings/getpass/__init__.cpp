// The getpass module: reads a line from the console without echoing it.
#include "py/ovhal.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/stream.h"

// Prompts for a line and collects it byte by byte from the console until carriage return, without
// echoing what is typed. The prompt and the closing line break go through getpass_write, to the
// given stream or else to the console; input comes from the console either way.
extern const ov_obj_module_t ov_module_getpass;

static void getpass_write(ov_obj_t stream, const char *text, size_t len) {
    if (stream == ov_const_none) {
        ov_hal_stdout_tx_strn(text, len);
        return;
    }
    int err = 0;
    // Reports failure through err and not by raising, so the code must be checked and turned into
    // an OSError.
    ov_stream_write_exactly(stream, text, len, &err);
    if (err != 0) {
        ov_raise_OSError(err);
    }
}

static ov_obj_t getpass_getpass(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_prompt, ARG_stream };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_prompt, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_stream, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);

    ov_obj_t stream = args[ARG_stream].u_obj;
    if (stream != ov_const_none) {
        // Raises for an object that cannot be written to, before any prompt appears or any input
        // is consumed.
        ov_get_stream_raise(stream, OV_STREAM_OP_WRITE);
    }
    // The byte length of the default prompt, colon and space included; change the two together.
    size_t prompt_len = 10;
    const char *prompt = "Password: ";
    if (args[ARG_prompt].u_obj != ov_const_none) {
        prompt = ov_obj_str_get_data(args[ARG_prompt].u_obj, &prompt_len);
    }
    getpass_write(stream, prompt, prompt_len);

    vstr_t line;
    vstr_init(&line, 16);
    for (;;) {
        int c = ov_hal_stdin_rx_chr();
        if (c == 3) {
            nlr_raise(ov_obj_new_exception(&ov_type_KeyboardInterrupt));
        } else if (c == 4) {
            // Ctrl-D means end of input only on an empty line; after other text it is ignored.
            if (line.len == 0) {
                nlr_raise(ov_obj_new_exception(&ov_type_EOFError));
            }
        } else if (c == 8 || c == 127) {
            // A whole character goes, continuation bytes and all, so the text stays UTF-8.
            while (line.len > 0 && (line.buf[line.len - 1] & 0xc0) == 0x80) {
                line.len--;
            }
            // Removes the lead byte. For é, stored as C3 A9, the loop drops A9 and this drops C3;
            // an empty line stays empty.
            if (line.len > 0) {
                line.len--;
            }
        } else if (c == '\r') {
            // The Enter key was not echoed either, so the line break is written here.
            getpass_write(stream, "\r\n", 2);
            return ov_obj_new_str_from_vstr(&line); // invalid UTF-8 typed in raises
        } else if (c >= 32) {
            vstr_add_byte(&line, (byte)c);
        }
    }
}
static OV_DEFINE_CONST_FUN_OBJ_KW(getpass_getpass_obj, 0, getpass_getpass);

static const ov_rom_map_elem_t getpass_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_getpass)},
    {OV_ROM_QSTR(OV_QSTR_getpass), OV_ROM_PTR(&getpass_getpass_obj)},
};
static OV_DEFINE_CONST_DICT(getpass_module_globals, getpass_module_globals_table);

const ov_obj_module_t ov_module_getpass = {{&ov_type_module}, (ov_obj_dict_t *)&getpass_module_globals};
