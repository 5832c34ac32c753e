// The json module: writing goes through the PRINT_JSON printers of the built-in types; reading
// is one flat, lenient loop over single bytes that keeps the open containers on a list.
#include "py/objlist.h"
#include "py/ovprint.h"
#include "py/parsenum.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "py/unicode.h"

extern const ov_obj_module_t ov_module_json;

// The mode is also the number of leading positional arguments (the value; value and stream).
enum {
    DUMP_MODE_TO_STRING = 1,
    DUMP_MODE_TO_STREAM = 2,
};

// ---- Writing ------------------------------------------------------------------------------

// Each fragment goes to the stream at once; "try again" drops the rest of that fragment.
static void stream_write_adaptor(void *data, const char *str, size_t len) {
    int errcode;
    ov_stream_write_exactly((ov_obj_t)data, str, len, &errcode);
    if (errcode != 0 && errcode != OV_EAGAIN) {
        ov_raise_OSError(errcode);
    }
}

static ov_obj_t mod_json_dump_helper(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args, int mode) {
    enum { ARG_separators };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_separators, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_NONE}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - mode, pos_args + mode, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);

    ov_print_ext_t print_ext;
    if (args[ARG_separators].u_obj == ov_const_none) {
        print_ext.item_separator = ", ";
        print_ext.key_separator = ": ";
    } else {
        ov_obj_t *items;
        ov_obj_get_array_fixed_n(args[ARG_separators].u_obj, 2, &items);
        print_ext.item_separator = ov_obj_str_get_str(items[0]);
        print_ext.key_separator = ov_obj_str_get_str(items[1]);
    }

    if (mode == DUMP_MODE_TO_STRING) {
        vstr_t vstr;
        vstr_init_print(&vstr, 8, &print_ext.base);
        ov_obj_print_helper(&print_ext.base, pos_args[0], PRINT_JSON);
        // Printers write ASCII or bytes copied from str objects, so the text is valid UTF-8.
        return ov_obj_new_str_from_utf8_vstr(&vstr);
    }
    ov_get_stream_raise(pos_args[1], OV_STREAM_OP_WRITE);
    print_ext.base.data = (void *)pos_args[1];
    print_ext.base.print_strn = stream_write_adaptor;
    ov_obj_print_helper(&print_ext.base, pos_args[0], PRINT_JSON);
    return ov_const_none;
}

static ov_obj_t mod_json_dump(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    return mod_json_dump_helper(n_args, pos_args, kw_args, DUMP_MODE_TO_STREAM);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(mod_json_dump_obj, 2, mod_json_dump);

static ov_obj_t mod_json_dumps(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    return mod_json_dump_helper(n_args, pos_args, kw_args, DUMP_MODE_TO_STRING);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(mod_json_dumps_obj, 1, mod_json_dumps);

// ---- Reading ------------------------------------------------------------------------------

#define JSON_CHUNK_SIZE (64)

// The reader's input. In-memory text (loads) is walked in place through mem/mem_end; streams
// go through read, one byte per call, and objects with only a readinto method fill a chunk.
typedef struct _json_stream_t {
    ov_obj_t stream_obj;
    ov_uint_t (*read)(ov_obj_t obj, void *buf, ov_uint_t size, int *errcode);
    int errcode;
    ov_obj_t python_readinto[3];  // method, self, the chunk
    ov_obj_t bytearray_obj;       // the chunk, on the collected heap: user code may keep it
    size_t start;
    size_t end;
    const byte *mem;
    const byte *mem_end;
    byte cur;  // look-ahead; 0 is the end of the input
} json_stream_t;

[[noreturn]] static void json_fail(void) {
    ov_raise_ValueError(OV_ERROR_TEXT("syntax error in JSON"));
}

static byte json_stream_next(json_stream_t *s) {
    if (s->read == nullptr) {
        s->cur = s->mem < s->mem_end ? *s->mem++ : 0;
        return s->cur;
    }
    s->errcode = 0;
    ov_uint_t ret = s->read(s->stream_obj, &s->cur, 1, &s->errcode);
    if (ret == OV_STREAM_ERROR || s->errcode != 0) {
        ov_raise_OSError(s->errcode);
    }
    if (ret == 0) {
        s->cur = 0;
    }
    return s->cur;
}

// The read function of the readinto path: one byte per call from a refilled chunk.
static ov_uint_t json_python_readinto(ov_obj_t obj, void *buf, ov_uint_t size, int *errcode) {
    (void)size;
    json_stream_t *s = (json_stream_t *)obj;
    ov_buffer_info_t bufinfo;
    if (s->start == s->end) {
        *errcode = 0;
        ov_obj_t ret = ov_call_method_n_kw(1, 0, s->python_readinto);
        if (ret == ov_const_none) {
            *errcode = OV_EAGAIN;
            return OV_STREAM_ERROR;
        }
        ov_int_t n = ov_obj_get_int(ret);
        // A count outside the chunk is clamped to it.
        ov_get_buffer_raise(s->bytearray_obj, &bufinfo, OV_BUFFER_READ);
        s->start = 0;
        s->end = n < 0 ? 0 : (size_t)n > bufinfo.len ? bufinfo.len : (size_t)n;
        if (s->end == 0) {
            return 0;
        }
    }
    // User code may have resized the chunk since it was filled: read only what it holds now.
    ov_get_buffer_raise(s->bytearray_obj, &bufinfo, OV_BUFFER_READ);
    if (s->start >= bufinfo.len) {
        s->start = s->end;
        return 0;
    }
    *(byte *)buf = ((const byte *)bufinfo.buf)[s->start++];
    return 1;
}

static bool json_is_blank(byte c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':';
}

static unsigned json_hex4(json_stream_t *s) {
    // Digits are not checked: each character is folded to lower case and turned into a digit
    // value; the result is kept to 16 bits whatever the characters were.
    unsigned value = 0;
    for (int i = 0; i < 4; i++) {
        byte c = (byte)(json_stream_next(s) | 0x20);
        byte digit = (byte)(c - '0');
        if (digit >= 10) {
            digit = (byte)(c - 0x57);
        }
        value = ((value << 4) | digit) & 0xffff;
    }
    return value;
}

// Reads the rest of a string after its opening quote into vstr. A high surrogate that is
// followed at once by an escaped low surrogate makes one code point, as JSON writers emit
// characters beyond U+FFFF; unpaired surrogates are kept as they are.
static void json_read_string(json_stream_t *s, vstr_t *vstr) {
    unsigned pending_high = 0;
    for (;;) {
        byte c = s->cur;
        if (c == 0) {
            json_fail();
        }
        if (c == '"') {
            if (pending_high != 0) {
                vstr_add_char(vstr, pending_high);
            }
            json_stream_next(s);
            return;
        }
        if (c == '\\' && json_stream_next(s) == 'u') {
            unsigned value = json_hex4(s);
            if (pending_high != 0 && value >= 0xdc00 && value <= 0xdfff) {
                value = 0x10000 + ((pending_high - 0xd800) << 10) + (value - 0xdc00);
                pending_high = 0;
            } else if (pending_high != 0) {
                vstr_add_char(vstr, pending_high);
                pending_high = 0;
            }
            if (value >= 0xd800 && value <= 0xdbff) {
                pending_high = value;
            } else {
                vstr_add_char(vstr, value);
            }
            json_stream_next(s);
            continue;
        }
        if (pending_high != 0) {
            vstr_add_char(vstr, pending_high);
            pending_high = 0;
        }
        if (c == '\\') {
            c = s->cur;
            switch (c) {
                case 'b':
                    c = 0x08;
                    break;
                case 'f':
                    c = 0x0c;
                    break;
                case 'n':
                    c = 0x0a;
                    break;
                case 'r':
                    c = 0x0d;
                    break;
                case 't':
                    c = 0x09;
                    break;
                case 0:
                    json_fail();
                default:
                    break;  // the character itself: \" \\ \/ and anything else
            }
        }
        vstr_add_byte(vstr, c);
        json_stream_next(s);
    }
}

static void json_expect(json_stream_t *s, const char *rest) {
    for (; *rest != '\0'; rest++) {
        if (s->cur != (byte)*rest) {
            json_fail();
        }
        json_stream_next(s);
    }
}

static ov_obj_t mod_json_load_impl(json_stream_t *s, bool return_first_json) {
    vstr_t vstr;
    vstr_init(&vstr, 8);
    ov_obj_t stack = OV_OBJ_NULL;  // the enclosing open containers, outermost first
    ov_obj_t stack_top = OV_OBJ_NULL;
    const ov_obj_type_t *stack_top_type = nullptr;
    ov_obj_t stack_key = OV_OBJ_NULL;
    ov_obj_t result = OV_OBJ_NULL;
    json_stream_next(s);
    for (;;) {
        byte c = s->cur;
        if (c == 0) {
            json_fail();
        }
        json_stream_next(s);
        ov_obj_t next;
        if (json_is_blank(c)) {
            continue;
        } else if (c == '-' || unichar_isdigit(c)) {
            vstr_reset(&vstr);
            vstr_add_byte(&vstr, c);
            bool is_float = false;
            for (;;) {
                byte d = s->cur;
                if (d == '.' || d == 'e' || d == 'E') {
                    is_float = true;
                } else if (!(d == '+' || d == '-' || unichar_isdigit(d))) {
                    break;
                }
                vstr_add_byte(&vstr, d);
                json_stream_next(s);
            }
            if (is_float) {
                next = ov_parse_num_decimal(vstr.buf, vstr.len, false, false, nullptr);
            } else {
                next = ov_parse_num_integer(vstr.buf, vstr.len, 10, nullptr);
            }
        } else if (c == '"') {
            vstr_reset(&vstr);
            json_read_string(s, &vstr);
            next = ov_obj_new_str(vstr.buf, vstr.len);
        } else if (c == 'n') {
            json_expect(s, "ull");
            next = ov_const_none;
        } else if (c == 't') {
            json_expect(s, "rue");
            next = ov_const_true;
        } else if (c == 'f') {
            json_expect(s, "alse");
            next = ov_const_false;
        } else if (c == '[') {
            next = ov_obj_new_list(0, nullptr);
        } else if (c == '{') {
            next = ov_obj_new_dict(0);
        } else if (c == ']' || c == '}') {
            // Either bracket closes the innermost container.
            if (stack_top == OV_OBJ_NULL) {
                json_fail();
            }
            size_t depth = 0;
            ov_obj_t *levels = nullptr;
            if (stack != OV_OBJ_NULL) {
                ov_obj_list_get(stack, &depth, &levels);
            }
            if (depth == 0) {
                result = stack_top;
                break;
            }
            stack_top = levels[depth - 1];
            stack_top_type = ov_obj_get_type(stack_top);
            ov_obj_list_set_len(stack, depth - 1);
            continue;
        } else {
            json_fail();
        }

        bool is_container = ov_obj_is_type(next, &ov_type_list) || ov_obj_is_type(next, &ov_type_dict);
        if (stack_top == OV_OBJ_NULL) {
            stack_top_type = ov_obj_get_type(next);
            if (!is_container) {
                result = next;
                break;
            }
            stack_top = next;
            continue;
        }
        if (stack_top_type == &ov_type_list) {
            ov_obj_list_append(stack_top, next);
        } else if (stack_key == OV_OBJ_NULL) {
            if (is_container) {
                json_fail();
            }
            stack_key = next;
            continue;
        } else {
            ov_obj_dict_store(stack_top, stack_key, next);
            stack_key = OV_OBJ_NULL;
        }
        if (is_container) {
            if (stack == OV_OBJ_NULL) {
                stack = ov_obj_new_list(0, nullptr);
            }
            ov_obj_list_append(stack, stack_top);
            stack_top = next;
            stack_top_type = ov_obj_get_type(next);
        }
    }
    if (!return_first_json) {
        while (unichar_isspace(s->cur)) {
            json_stream_next(s);
        }
        if (s->cur != 0) {
            json_fail();
        }
    }
    vstr_clear(&vstr);
    return result;
}

static ov_obj_t mod_json_load(ov_obj_t stream_obj) {
    json_stream_t s = {};
    if (ov_proto_get(OV_PROTOCOL_STREAM, stream_obj) != nullptr) {
        s.stream_obj = stream_obj;
        s.read = ov_get_stream_raise(stream_obj, OV_STREAM_OP_READ)->read;
    } else {
        ov_load_method(stream_obj, OV_QSTR_readinto, s.python_readinto);
        s.bytearray_obj = ov_obj_new_bytearray_of_zeros(JSON_CHUNK_SIZE);
        s.python_readinto[2] = s.bytearray_obj;
        s.stream_obj = (ov_obj_t)&s;
        s.read = json_python_readinto;
    }
    return mod_json_load_impl(&s, true);
}
static OV_DEFINE_CONST_FUN_OBJ_1(mod_json_load_obj, mod_json_load);

static ov_obj_t mod_json_loads(ov_obj_t obj) {
    ov_buffer_info_t bufinfo;
    ov_get_buffer(obj, &bufinfo, OV_BUFFER_READ | OV_BUFFER_RAISE_IF_UNSUPPORTED);
    json_stream_t s = {};
    s.mem = (const byte *)bufinfo.buf;
    s.mem_end = s.mem + bufinfo.len;
    return mod_json_load_impl(&s, false);
}
static OV_DEFINE_CONST_FUN_OBJ_1(mod_json_loads_obj, mod_json_loads);

static const ov_rom_map_elem_t mod_json_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_json)},
    {OV_ROM_QSTR(OV_QSTR_dump), OV_ROM_PTR(&mod_json_dump_obj)},
    {OV_ROM_QSTR(OV_QSTR_dumps), OV_ROM_PTR(&mod_json_dumps_obj)},
    {OV_ROM_QSTR(OV_QSTR_load), OV_ROM_PTR(&mod_json_load_obj)},
    {OV_ROM_QSTR(OV_QSTR_loads), OV_ROM_PTR(&mod_json_loads_obj)},
};
static OV_DEFINE_CONST_DICT(mod_json_globals, mod_json_globals_table);

const ov_obj_module_t ov_module_json = {{&ov_type_module}, (ov_obj_dict_t *)&mod_json_globals};
