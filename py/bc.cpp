// Encoding and decoding of the code-block parts shared by the emitter, the interpreter,
// the argument binder, the module-file loader and the disassembler.
#include "py/bc.h"

static_assert(sizeof(void *) == 4, "the bytecode format assumes 32-bit words");

size_t ov_encode_uint_len(size_t val) {
    size_t n = 1;
    while (val >>= 7) {
        ++n;
    }
    return n;
}

size_t ov_encode_uint(void *env, uint8_t *(*allocator)(void *env, size_t n), size_t val) {
    size_t n = ov_encode_uint_len(val);
    uint8_t *p = allocator(env, n);
    if (p != nullptr) {
        for (size_t i = n; i-- > 0;) {
            p[i] = (uint8_t)((val & 0x7f) | (i + 1 < n ? 0x80 : 0));
            val >>= 7;
        }
    }
    return n;
}

size_t ov_decode_uint_value(const uint8_t *ptr) {
    return ov_decode_uint(&ptr);
}

const uint8_t *ov_decode_uint_skip(const uint8_t *ptr) {
    while (*ptr++ & 0x80) {
    }
    return ptr;
}

size_t ov_encode_sint_len(intptr_t val) {
    return ov_encode_sint(nullptr, val);
}

size_t ov_encode_sint(uint8_t *buf, intptr_t val) {
    uint8_t tmp[sizeof(intptr_t) * 8 / 7 + 2];
    size_t n = 0;
    // Groups from the least significant end; arithmetic shift keeps the sign.
    do {
        tmp[n++] = (uint8_t)(val & 0x7f);
        val >>= 7;
    } while (!(val == 0 && !(tmp[n - 1] & 0x40)) && !(val == -1 && (tmp[n - 1] & 0x40)));
    if (buf != nullptr) {
        for (size_t i = 0; i < n; ++i) {
            buf[i] = (uint8_t)(tmp[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
        }
    }
    return n;
}

size_t ov_bc_encode_signature(uint8_t *buf, const ov_bc_signature_t *sig) {
    size_t S = sig->n_state - 1;
    size_t E = sig->n_exc_stack;
    size_t F = sig->scope_flags;
    size_t A = sig->n_pos_args;
    size_t K = sig->n_kwonly_args;
    size_t D = sig->n_def_pos_args;
    size_t n = 0;
    uint8_t z = (uint8_t)((S & 0xf) << 3 | (E & 1) << 2 | (A & 3));
    S >>= 4;
    E >>= 1;
    A >>= 2;
    while (S | E | F | A | K | D) {
        if (buf != nullptr) {
            buf[n] = z | 0x80;
        }
        ++n;
        z = (uint8_t)((F & 1) << 6 | (S & 3) << 4 | (K & 1) << 3 | (A & 1) << 2 | (E & 1) << 1 | (D & 1));
        S >>= 2;
        E >>= 1;
        F >>= 1;
        A >>= 1;
        K >>= 1;
        D >>= 1;
    }
    if (buf != nullptr) {
        buf[n] = z;
    }
    return n + 1;
}

size_t ov_bc_encode_size(uint8_t *buf, size_t n_info, size_t n_cell) {
    size_t n = 0;
    for (;;) {
        uint8_t z = (uint8_t)((n_info & 0x3f) << 1 | (n_cell & 1));
        n_info >>= 6;
        n_cell >>= 1;
        bool more = (n_info | n_cell) != 0;
        if (buf != nullptr) {
            buf[n] = z | (more ? 0x80 : 0);
        }
        ++n;
        if (!more) {
            return n;
        }
    }
}

void ov_bc_prelude_decode(const uint8_t *code, ov_bytecode_prelude_t *p) {
    const uint8_t *ip = code;
    ov_bc_decode_signature(&ip, &p->sig);
    ov_bc_decode_size(&ip, &p->n_info, &p->n_cell);
    p->code_info = ip;
    p->line_info_top = ip + p->n_info;
    p->qstr_block_name_idx = ov_decode_uint(&ip);
    p->arg_names = ip;
    for (size_t i = 0; i < p->sig.n_pos_args + p->sig.n_kwonly_args; ++i) {
        ip = ov_decode_uint_skip(ip);
    }
    p->line_info = ip;
    p->cells = p->line_info_top;
    p->opcodes = p->cells + p->n_cell;
}

size_t ov_bc_get_source_line(const uint8_t *line_info, const uint8_t *line_info_top, size_t bc_offset) {
    size_t line = 1;
    while (line_info < line_info_top) {
        size_t b;
        size_t l;
        uint8_t c = *line_info;
        if (!(c & 0x80)) {
            b = c & 0x1f;
            l = (c >> 5) & 3;
            line_info += 1;
        } else {
            if (line_info + 1 >= line_info_top) {
                break;
            }
            b = c & 0x0f;
            l = ((size_t)(c & 0x70) << 4) | line_info[1];
            line_info += 2;
        }
        if (bc_offset < b) {
            break;
        }
        bc_offset -= b;
        line += l;
    }
    return line;
}

intptr_t ov_bc_decode_jump_signed(const uint8_t **ip) {
    const uint8_t *p = *ip;
    intptr_t v;
    if (p[0] & 0x80) {
        v = (intptr_t)((p[0] & 0x7f) | (size_t)p[1] << 7) - 0x4000;
        *ip = p + 2;
    } else {
        v = (intptr_t)p[0] - 0x40;
        *ip = p + 1;
    }
    return v;
}

size_t ov_bc_decode_jump_unsigned(const uint8_t **ip) {
    const uint8_t *p = *ip;
    if (p[0] & 0x80) {
        *ip = p + 2;
        return (p[0] & 0x7f) | (size_t)p[1] << 7;
    }
    *ip = p + 1;
    return p[0];
}

size_t ov_bc_opcode_size(const uint8_t *ip) {
    const uint8_t *p = ip + 1;
    switch (ov_bc_opcode_info.e[*ip].format) {
        case OV_BC_FMT_NONE:
            break;
        case OV_BC_FMT_Q:
        case OV_BC_FMT_U:
        case OV_BC_FMT_S:
        case OV_BC_FMT_C:
        case OV_BC_FMT_O:
        case OV_BC_FMT_L:
            p = ov_decode_uint_skip(p);
            break;
        case OV_BC_FMT_CB:
            p = ov_decode_uint_skip(p) + 1;
            break;
        case OV_BC_FMT_JS:
        case OV_BC_FMT_JU:
            p += (*p & 0x80) ? 2 : 1;
            break;
        case OV_BC_FMT_JSB:
            p += ((*p & 0x80) ? 2 : 1) + 1;
            break;
    }
    return (size_t)(p - ip);
}

int ov_bc_stack_effect(const uint8_t *ip) {
    uint8_t op = *ip;
    int fixed = ov_bc_opcode_info.e[op].stack;
    if (fixed != OV_BC_STACK_VAR) {
        return fixed;
    }
    const uint8_t *p = ip + 1;
    size_t u = ov_decode_uint(&p);
    int n_pos = (int)(u & 0xff);
    int n_kw = (int)((u >> 8) & 0xff);
    switch (op) {
        case OV_BC_MAKE_CLOSURE:
            return 1 - *p;
        case OV_BC_MAKE_CLOSURE_DEFARGS:
            return -1 - *p;
        case OV_BC_BUILD_TUPLE:
        case OV_BC_BUILD_LIST:
        case OV_BC_BUILD_SET:
        case OV_BC_BUILD_SLICE:
            return 1 - (int)u;
        case OV_BC_STORE_COMP:
            return (u & 3) == OV_BC_STORE_COMP_DICT ? -2 : -1;
        case OV_BC_UNPACK_SEQUENCE:
            return (int)u - 1;
        case OV_BC_UNPACK_EX:
            return (int)(u & 0xff) + (int)((u >> 8) & 0xff);
        case OV_BC_CALL_FUNCTION:
            return -(n_pos + 2 * n_kw);
        case OV_BC_CALL_FUNCTION_VAR_KW:
        case OV_BC_CALL_METHOD:
            return -(n_pos + 2 * n_kw) - 1;
        case OV_BC_CALL_METHOD_VAR_KW:
            return -(n_pos + 2 * n_kw) - 2;
        default:
            return 0;
    }
}

// ---- Verification ------------------------------------------------------------------------

namespace {

// Bounded reads over [p, end): a read past the end sets ok to false and yields 0.
struct bounded_reader_t {
    const uint8_t *p;
    const uint8_t *end;
    bool ok;

    uint8_t byte() {
        if (p >= end) {
            ok = false;
            return 0;
        }
        return *p++;
    }
    size_t uint() {
        size_t v = 0;
        uint8_t b;
        unsigned groups = 0;
        do {
            b = byte();
            if (++groups > 5) {
                ok = false; // more than a 32-bit value
                return 0;
            }
            v = (v << 7) | (b & 0x7f);
        } while ((b & 0x80) && ok);
        return v;
    }
};

} // namespace

// Instructions after which execution never reaches the next byte.
static bool is_terminator(uint8_t op) {
    switch (op) {
        case OV_BC_JUMP:
        case OV_BC_UNWIND_JUMP:
        case OV_BC_POP_EXCEPT_JUMP:
        case OV_BC_RETURN_VALUE:
        case OV_BC_RAISE_LAST:
        case OV_BC_RAISE_OBJ:
        case OV_BC_RAISE_FROM:
            return true;
        default:
            return false;
    }
}

const char *ov_bc_verify(const uint8_t *code, size_t len, size_t n_children, size_t n_qstr, size_t n_obj,
    uint8_t *scratch) {
    bounded_reader_t r = {code, code + len, true};
    // Signature, read with the same grouping as the decoder but bounded.
    uint8_t z = r.byte();
    size_t n_state = (z >> 3) & 0xf;
    size_t n_args = z & 3;
    unsigned n = 0;
    while ((z & 0x80) && r.ok) {
        z = r.byte();
        n_state |= ov_bc_put_bits((z >> 4) & 3, 4 + 2 * n);
        n_args += ov_bc_put_bits((z >> 2) & 1, 2 + n) + ov_bc_put_bits((z >> 3) & 1, n);
        if (++n > 16) {
            return "signature too long";
        }
    }
    n_state += 1;
    if (!r.ok) {
        return "truncated prelude";
    }
    if (n_state > 0xffff) {
        return "frame too large";
    }
    size_t n_info = 0;
    size_t n_cell = 0;
    n = 0;
    do {
        z = r.byte();
        n_cell |= ov_bc_put_bits(z & 1, n);
        n_info |= ov_bc_put_bits((z >> 1) & 0x3f, 6 * n);
        if (++n > 6) {
            return "size field too long";
        }
    } while ((z & 0x80) && r.ok);
    if (!r.ok || n_info > (size_t)(r.end - r.p) || n_cell > (size_t)(r.end - r.p) - n_info) {
        return "code info outside the block";
    }
    const uint8_t *info_end = r.p + n_info;
    bounded_reader_t info = {r.p, info_end, true};
    for (size_t i = 0; i <= n_args; ++i) { // the block name, then the parameter names
        if (info.uint() >= n_qstr || !info.ok) {
            return "bad name in code info";
        }
    }
    for (size_t i = 0; i < n_cell; ++i) {
        if (info_end[i] >= n_state) {
            return "cell outside the frame";
        }
    }
    const uint8_t *ops = info_end + n_cell;
    const uint8_t *end = code + len;
    if (ops >= end) {
        return "no bytecode";
    }
    size_t bc_len = (size_t)(end - ops);
    if (scratch != nullptr) {
        for (size_t i = 0; i < (bc_len + 7) / 8; ++i) {
            scratch[i] = 0;
        }
    }
    // Pass 0 checks operands and marks instruction starts; pass 1 checks jump targets.
    for (int pass = 0; pass < (scratch != nullptr ? 2 : 1); ++pass) {
        uint8_t last = 0;
        for (bounded_reader_t b = {ops, end, true}; b.p < end;) {
            size_t at = (size_t)(b.p - ops);
            uint8_t op = b.byte();
            last = op;
            const ov_bc_opcode_info_t *oi = &ov_bc_opcode_info.e[op];
            if (oi->name == nullptr) {
                return "not an instruction";
            }
            if (pass == 0 && scratch != nullptr) {
                scratch[at / 8] |= (uint8_t)(1 << (at % 8));
            }
            intptr_t target = -1;
            switch (oi->format) {
                case OV_BC_FMT_NONE:
                    break;
                case OV_BC_FMT_Q:
                    if (b.uint() >= n_qstr) {
                        return "name index out of range";
                    }
                    break;
                case OV_BC_FMT_O:
                    if (b.uint() >= n_obj) {
                        return "constant index out of range";
                    }
                    break;
                case OV_BC_FMT_C:
                case OV_BC_FMT_CB:
                    if (b.uint() >= n_children) {
                        return "child index out of range";
                    }
                    if (oi->format == OV_BC_FMT_CB && b.byte() >= n_state) {
                        return "too many cells";
                    }
                    break;
                case OV_BC_FMT_L:
                    if (b.uint() >= n_state) {
                        return "local outside the frame";
                    }
                    break;
                case OV_BC_FMT_U:
                case OV_BC_FMT_S:
                    (void)b.uint();
                    break;
                case OV_BC_FMT_JS:
                case OV_BC_FMT_JSB:
                case OV_BC_FMT_JU: {
                    uint8_t j0 = b.byte();
                    size_t raw = j0 & 0x7f;
                    if (j0 & 0x80) {
                        raw |= (size_t)b.byte() << 7;
                    }
                    intptr_t off = (intptr_t)raw;
                    if (oi->format != OV_BC_FMT_JU) {
                        off -= (j0 & 0x80) ? 0x4000 : 0x40;
                    }
                    target = (intptr_t)(b.p - ops) + off;
                    if (oi->format == OV_BC_FMT_JSB) {
                        (void)b.byte();
                    }
                    break;
                }
            }
            if (!b.ok) {
                return "instruction runs past the end";
            }
            if (target != -1 || oi->format == OV_BC_FMT_JS || oi->format == OV_BC_FMT_JU || oi->format == OV_BC_FMT_JSB) {
                if (target < 0 || (size_t)target >= bc_len) {
                    return "jump outside the bytecode";
                }
                if (pass == 1 && !(scratch[target / 8] & (1 << (target % 8)))) {
                    return "jump into an instruction";
                }
            }
        }
        if (!is_terminator(last)) {
            return "bytecode falls off the end";
        }
    }
    return nullptr;
}
