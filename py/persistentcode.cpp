// Loading compiled module files: names, constants and the tree of raw codes, read in one
// pass from a reader. Every read is checked, so a damaged file ends with ValueError and
// every code block passes the structural and the flow check before any function can run it.
#include "py/persistentcode.h"

#include <string.h>

#include "py/bc.h"
#include "py/bcverify.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/parsenum.h"
#include "py/qstr.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

// The feature byte: native sub-version in bits 0-1, architecture in bits 2-5 and 7.
#define FEATURE_ARCH(f) ((((f) >> 2) & 0x0f) | (((f) >> 3) & 0x10))
#define FEATURE_SUB_VERSION(f) ((f) & 3)
#define FEATURE_RESERVED (0x40)

// A uint never needs more groups than this for a 32-bit value.
#define UINT_MAX_GROUPS (5)

OV_NORETURN static void raise_incompatible(void) {
    ov_raise_ValueError(OV_ERROR_TEXT("incompatible .ovb file"));
}

// A file that ends inside an entry is as unusable as one from another build.
static uint8_t read_byte(ov_reader_t *reader) {
    uint32_t b = reader->readbyte(reader->data);
    if (b == OV_READER_EOF) {
        raise_incompatible();
    }
    return (uint8_t)b;
}

static void read_bytes(ov_reader_t *reader, uint8_t *buf, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        buf[i] = read_byte(reader);
    }
}

static size_t read_uint(ov_reader_t *reader) {
    size_t val = 0;
    for (int i = 0; i < UINT_MAX_GROUPS; ++i) {
        uint8_t b = read_byte(reader);
        if (val > (SIZE_MAX >> 7)) {
            break; // the value would not fit a word
        }
        val = (val << 7) | (b & 0x7f);
        if ((b & 0x80) == 0) {
            return val;
        }
    }
    raise_incompatible();
}

// A temporary heap buffer of len bytes read from the file, followed by a zero byte that the
// file must also carry (names and string constants end with one).
static char *read_text(ov_reader_t *reader, size_t len, bool terminated) {
    if (len == SIZE_MAX) {
        ov_raise_msg(&ov_type_MemoryError, nullptr);
    }
    char *buf = m_new(char, len + 1);
    read_bytes(reader, (uint8_t *)buf, len);
    buf[len] = 0;
    if (terminated && read_byte(reader) != 0) {
        raise_incompatible();
    }
    return buf;
}

static qstr load_qstr(ov_reader_t *reader) {
    size_t v = read_uint(reader);
    if (v & 1) {
        if ((v >> 1) >= OV_STATIC_QSTR_COUNT) {
            raise_incompatible();
        }
        return v >> 1;
    }
    size_t len = v >> 1;
    char *buf = read_text(reader, len, true);
    qstr q = qstr_from_strn(buf, len);
    m_free(buf);
    return q;
}

static ov_obj_t load_obj(ov_reader_t *reader) {
    OV_STACK_CHECK(); // tuples nest
    uint8_t kind = read_byte(reader);
    switch (kind) {
        case OV_PERSISTENT_OBJ_NONE:
            return ov_const_none;
        case OV_PERSISTENT_OBJ_FALSE:
            return ov_const_false;
        case OV_PERSISTENT_OBJ_TRUE:
            return ov_const_true;
        case OV_PERSISTENT_OBJ_ELLIPSIS:
            return OV_OBJ_FROM_PTR(&ov_const_ellipsis_obj);
        case OV_PERSISTENT_OBJ_TUPLE: {
            size_t n = read_uint(reader);
            ov_obj_t tuple = ov_obj_new_tuple(n, nullptr);
            size_t len;
            ov_obj_t *items;
            ov_obj_tuple_get(tuple, &len, &items);
            for (size_t i = 0; i < n; ++i) {
                items[i] = ov_const_none; // the collector may see the tuple half filled
            }
            for (size_t i = 0; i < n; ++i) {
                items[i] = load_obj(reader);
            }
            return tuple;
        }
        case OV_PERSISTENT_OBJ_STR:
        case OV_PERSISTENT_OBJ_BYTES:
        case OV_PERSISTENT_OBJ_INT:
        case OV_PERSISTENT_OBJ_FLOAT:
        case OV_PERSISTENT_OBJ_COMPLEX:
            break;
        default:
            raise_incompatible();
    }
    size_t len = read_uint(reader);
    bool is_text = kind == OV_PERSISTENT_OBJ_STR || kind == OV_PERSISTENT_OBJ_BYTES;
    if (kind == OV_PERSISTENT_OBJ_BYTES && len == 0) {
        if (read_byte(reader) != 0) {
            raise_incompatible();
        }
        return ov_const_empty_bytes;
    }
    char *buf = read_text(reader, len, is_text);
    ov_obj_t o;
    if (kind == OV_PERSISTENT_OBJ_STR) {
        o = ov_obj_new_str(buf, len);
    } else if (kind == OV_PERSISTENT_OBJ_BYTES) {
        o = ov_obj_new_bytes((const byte *)buf, len);
    } else if (kind == OV_PERSISTENT_OBJ_INT) {
        o = ov_parse_num_integer(buf, len, 10, nullptr);
    } else {
        o = ov_parse_num_decimal(buf, len, kind == OV_PERSISTENT_OBJ_COMPLEX, false, nullptr);
    }
    m_free(buf);
    return o;
}

// The argument binder writes every parameter into the frame, so the frame must hold them;
// the structural check already keeps locals, cells and table indexes in range.
static bool frame_holds_arguments(const uint8_t *code) {
    const uint8_t *ip = code;
    ov_bc_signature_t sig;
    ov_bc_decode_signature(&ip, &sig);
    size_t n_params = sig.n_pos_args + sig.n_kwonly_args + ((sig.scope_flags & OV_SCOPE_FLAG_VARARGS) != 0)
                      + ((sig.scope_flags & OV_SCOPE_FLAG_VARKEYWORDS) != 0);
    return n_params <= sig.n_state;
}

static ov_raw_code_t *load_raw_code(ov_reader_t *reader, size_t n_qstr, size_t n_obj) {
    OV_STACK_CHECK(); // children nest
    size_t kind_len = read_uint(reader);
    if ((kind_len & 3) != 0) {
        raise_incompatible();
    }
    bool has_children = (kind_len & 4) != 0;
    size_t len = kind_len >> 3;
    if (len == 0) {
        raise_incompatible();
    }
    uint8_t *code = m_new(uint8_t, len);
    read_bytes(reader, code, len);

    size_t n_children = 0;
    ov_raw_code_t **children = nullptr;
    if (has_children) {
        n_children = read_uint(reader);
        if (n_children > UINT16_MAX) {
            raise_incompatible();
        }
        children = m_new0(ov_raw_code_t *, n_children);
        for (size_t i = 0; i < n_children; ++i) {
            children[i] = load_raw_code(reader, n_qstr, n_obj);
        }
    }

    uint8_t *scratch = m_new(uint8_t, (len + 7) / 8);
    const char *fault = ov_bc_verify(code, len, n_children, n_qstr, n_obj, scratch);
    m_free(scratch);
    if (fault != nullptr || !frame_holds_arguments(code)) {
        raise_incompatible();
    }

    const uint8_t *ip = code;
    ov_bc_signature_t sig;
    ov_bc_decode_signature(&ip, &sig);
    ov_raw_code_t *rc = ov_emit_glue_new_raw_code();
    ov_emit_glue_assign_bytecode(rc, code, len, children, n_children, (uint16_t)(sig.scope_flags & OV_SCOPE_FLAG_ALL_SIG));
    return rc;
}

static void load_header(ov_reader_t *reader) {
    uint8_t header[4];
    read_bytes(reader, header, sizeof(header));
    if (header[0] == OV_PERSISTENT_MAGIC_OTHER) {
        ov_raise_ValueError(OV_ERROR_TEXT("Orvane .ovb file; use Kelvantir ovb-cross"));
    }
    unsigned arch = FEATURE_ARCH(header[2]);
    if (header[0] != OV_PERSISTENT_MAGIC || header[1] != OV_PERSISTENT_VERSION
        || (arch != 0 && FEATURE_SUB_VERSION(header[2]) != 3) || header[3] > OV_PERSISTENT_SMALL_INT_BITS) {
        raise_incompatible();
    }
    if (arch != 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("native code in .ovb unsupported"));
    }
    if (header[2] & FEATURE_RESERVED) {
        raise_incompatible();
    }
}

typedef struct _reader_close_node_t {
    nlr_jump_callback_node_t callback;
    ov_reader_t *reader;
} reader_close_node_t;

static void reader_close_callback(void *ctx) {
    ov_reader_t *reader = ((reader_close_node_t *)ctx)->reader;
    reader->close(reader->data);
}

void ov_raw_code_load(ov_reader_t *reader, ov_compiled_module_t *cm) {
    reader_close_node_t close_node;
    close_node.reader = reader;
    nlr_push_jump_callback(&close_node.callback, reader_close_callback);

    load_header(reader);
    size_t n_qstr = read_uint(reader);
    size_t n_obj = read_uint(reader);
    // Both tables in one block, the 16-bit names first, rounded up to whole words.
    if (n_qstr > UINT16_MAX + 1u || n_obj > (SIZE_MAX / 2) / sizeof(ov_obj_t)) {
        ov_raise_msg(&ov_type_MemoryError, nullptr);
    }
    size_t qstr_bytes = OV_ALIGN_UP(n_qstr * sizeof(uint16_t), sizeof(ov_obj_t));
    uint8_t *block = (uint8_t *)m_malloc(OV_MAX(qstr_bytes + n_obj * sizeof(ov_obj_t), (size_t)1));
    ov_module_constants_t *constants = &cm->context->constants;
    constants->qstr_table = (uint16_t *)block;
    constants->obj_table = (ov_obj_t *)(block + qstr_bytes);
    for (size_t i = 0; i < n_obj; ++i) {
        constants->obj_table[i] = ov_const_none; // keep the table sound while it fills
    }
    for (size_t i = 0; i < n_qstr; ++i) {
        constants->qstr_table[i] = (uint16_t)load_qstr(reader);
    }
    for (size_t i = 0; i < n_obj; ++i) {
        constants->obj_table[i] = load_obj(reader);
    }
    cm->rc = load_raw_code(reader, n_qstr, n_obj);
    // Each block is sound on its own; now prove that running them stays inside their frames.
    if (ov_raw_code_verify_flow(cm->rc) != nullptr) {
        raise_incompatible();
    }
    cm->n_qstr = n_qstr;
    cm->n_obj = n_obj;

    nlr_pop_jump_callback(true);
}

void ov_raw_code_load_mem(const uint8_t *buf, size_t len, ov_compiled_module_t *cm) {
    ov_reader_t reader;
    ov_reader_new_mem(&reader, buf, len, 0);
    ov_raw_code_load(&reader, cm);
}

void ov_raw_code_load_file(qstr filename, ov_compiled_module_t *cm) {
    ov_reader_t reader;
    ov_reader_new_file(&reader, filename);
    ov_raw_code_load(&reader, cm);
}
