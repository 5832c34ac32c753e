// The disassembler: prints a raw code and its children as prelude facts and one line per
// instruction, for developers and for tests that pin the emitted code.
#include "py/bc.h"
#include "py/emitglue.h"
#include "py/ovprint.h"

// Prints compiled code as text: the frame sizes and argument counts, argument names, cells and
// line table, then one line per instruction, and after that the children, indented one step
// deeper. The instruction printer returns the address of the next instruction, so the listing
// stays in step as long as each format consumes exactly its operand bytes. Constant indexes print
// as names or values when the module tables cover them, and as bare numbers otherwise. Both name
// arrays are indexed by opcode minus the first opcode of the block, so their order must match the
// encoding.
static const char *const binary_op_names[OV_BC_BINARY_OP_MULTI_NUM] = {
    "LESS", "MORE", "EQUAL", "LESS_EQUAL", "MORE_EQUAL", "NOT_EQUAL", "IN", "IS", "EXCEPTION_MATCH",
    "INPLACE_OR", "INPLACE_XOR", "INPLACE_AND", "INPLACE_LSHIFT", "INPLACE_RSHIFT", "INPLACE_ADD",
    "INPLACE_SUBTRACT", "INPLACE_MULTIPLY", "INPLACE_MAT_MULTIPLY", "INPLACE_FLOOR_DIVIDE",
    "INPLACE_TRUE_DIVIDE", "INPLACE_MODULO", "INPLACE_POWER",
    "OR", "XOR", "AND", "LSHIFT", "RSHIFT", "ADD", "SUBTRACT", "MULTIPLY", "MAT_MULTIPLY",
    "FLOOR_DIVIDE", "TRUE_DIVIDE", "MODULO", "POWER",
};

static const char *const unary_op_names[OV_BC_UNARY_OP_MULTI_NUM] = {"POSITIVE", "NEGATIVE", "INVERT", "NOT"};

static void print_qstr_index(const ov_print_t *print, size_t idx, const ov_module_constants_t *cm, size_t n_qstr) {
    if (cm != nullptr && idx < n_qstr) {
        ov_printf(print, "%s", qstr_str(cm->qstr_table[idx]));
    } else {
        ov_printf(print, "q%u", (unsigned)idx);
    }
}

// One instruction at ip; returns the next. Offsets of jump targets are printed relative to
// the start of the bytecode, like the instruction offsets.
const uint8_t *ov_showbc_instruction(const ov_print_t *print, const uint8_t *ip, const uint8_t *code_start,
    const ov_module_constants_t *cm, size_t n_qstr, size_t n_obj) {
    uint8_t op = *ip;
    const ov_bc_opcode_info_t *info = &ov_bc_opcode_info.e[op];
    const uint8_t *p = ip + 1;
    if (info->name == nullptr) {
        ov_printf(print, "<invalid 0x%02x>", op);
        // An unknown opcode is stepped over as a single byte, so the listing goes on, though its
        // operands, if it had some, are then read as instructions.
        return p;
    }
    ov_printf(print, "%s", info->name);
    if (op >= OV_BC_LOAD_CONST_SMALL_INT_MULTI && op < OV_BC_LOAD_CONST_SMALL_INT_MULTI + 64) {
        // The value is packed into the opcode byte, offset by 0x80, so a byte below 0x80 in this
        // block prints a negative number.
        ov_printf(print, " %d", (int)op - 0x80);
    } else if (op >= OV_BC_LOAD_FAST_MULTI && op < OV_BC_LOAD_FAST_MULTI + OV_BC_FAST_MULTI_NUM) {
        ov_printf(print, " %d", op - OV_BC_LOAD_FAST_MULTI);
    } else if (op >= OV_BC_STORE_FAST_MULTI && op < OV_BC_STORE_FAST_MULTI + OV_BC_FAST_MULTI_NUM) {
        ov_printf(print, " %d", op - OV_BC_STORE_FAST_MULTI);
    } else if (op >= OV_BC_UNARY_OP_MULTI && op < OV_BC_UNARY_OP_MULTI + OV_BC_UNARY_OP_MULTI_NUM) {
        ov_printf(print, " %s", unary_op_names[op - OV_BC_UNARY_OP_MULTI]);
    } else if (op >= OV_BC_BINARY_OP_MULTI && op < OV_BC_BINARY_OP_MULTI + OV_BC_BINARY_OP_MULTI_NUM) {
        ov_printf(print, " %s", binary_op_names[op - OV_BC_BINARY_OP_MULTI]);
    }
    switch (info->format) {
        case OV_BC_FMT_NONE:
            break;
        case OV_BC_FMT_Q:
            ov_printf(print, " ");
            print_qstr_index(print, ov_decode_uint(&p), cm, n_qstr);
            break;
        case OV_BC_FMT_U: {
            size_t u = ov_decode_uint(&p);
            if (op >= OV_BC_CALL_FUNCTION && op <= OV_BC_CALL_METHOD_VAR_KW) {
                // Two counts share one number, with the positional count in the low byte: u =
                // 0x0203 prints n=3 kw=2.
                ov_printf(print, " n=%u kw=%u", (unsigned)(u & 0xff), (unsigned)((u >> 8) & 0xff));
            } else if (op == OV_BC_UNPACK_EX) {
                ov_printf(print, " %u %u", (unsigned)(u & 0xff), (unsigned)((u >> 8) & 0xff));
            } else if (op == OV_BC_STORE_COMP) {
                static const char *const kinds[] = {"list", "dict", "set", "?"};
                // The low two bits pick the kind and the rest is a separate number: u = 9 prints
                // "dict 2". The fourth entry keeps the index in bounds when both bits are set.
                ov_printf(print, " %s %u", kinds[u & 3], (unsigned)(u >> 2));
            } else {
                ov_printf(print, " %u", (unsigned)u);
            }
            break;
        }
        case OV_BC_FMT_S:
            ov_printf(print, " %d", (int)ov_decode_sint(&p));
            break;
        case OV_BC_FMT_C:
            ov_printf(print, " child%u", (unsigned)ov_decode_uint(&p));
            break;
        case OV_BC_FMT_CB: {
            // Decoded in its own statement because the cell count follows it in the stream, and
            // C++ does not fix the order in which call arguments are evaluated.
            unsigned c = (unsigned)ov_decode_uint(&p);
            ov_printf(print, " child%u cells=%u", c, *p++);
            break;
        }
        case OV_BC_FMT_O: {
            size_t idx = ov_decode_uint(&p);
            ov_printf(print, " ");
            if (cm != nullptr && idx < n_obj) {
                ov_obj_print_helper(print, cm->obj_table[idx], PRINT_REPR);
            } else {
                ov_printf(print, "o%u", (unsigned)idx);
            }
            break;
        }
        case OV_BC_FMT_L:
            ov_printf(print, " %u", (unsigned)ov_decode_uint(&p));
            break;
        case OV_BC_FMT_JS: {
            intptr_t off = ov_bc_decode_jump_signed(&p);
            // The offset counts from the byte after the jump operand, where decoding leaves p, so
            // the decode must come before this sum. With the operand ending at offset 13, off = -5
            // prints 8.
            ov_printf(print, " %d", (int)(p - code_start + off));
            break;
        }
        case OV_BC_FMT_JU: {
            size_t off = ov_bc_decode_jump_unsigned(&p);
            ov_printf(print, " %d", (int)(p - code_start + (intptr_t)off));
            break;
        }
        case OV_BC_FMT_JSB: {
            intptr_t off = ov_bc_decode_jump_signed(&p);
            uint8_t levels = *p++;
            // p has moved past the levels byte, but the offset still counts from the end of the
            // jump operand, hence the - 1.
            ov_printf(print, " %d levels=%u%s", (int)(p - 1 - code_start + off), levels & 0x7f,
                (levels & OV_BC_UNWIND_JUMP_DROP_ITER) ? " iter" : "");
            break;
        }
    }
    return p;
}

static void indent(const ov_print_t *print, unsigned depth) {
    for (unsigned i = 0; i < depth; ++i) {
        ov_printf(print, "  ");
    }
}

static void print_raw_code(const ov_print_t *print, const ov_raw_code_t *rc, const ov_module_constants_t *cm,
    size_t n_qstr, size_t n_obj, unsigned depth) {
    if (rc->kind != OV_CODE_BYTECODE) {
        indent(print, depth);
        ov_printf(print, "(no code)\n");
        return;
    }
    ov_bytecode_prelude_t p;
    ov_bc_prelude_decode(rc->fun_data, &p);
    indent(print, depth);
    ov_printf(print, "code ");
    print_qstr_index(print, p.qstr_block_name_idx, cm, n_qstr);
    ov_printf(print, ": n_state=%u n_exc_stack=%u flags=0x%02x pos=%u kwonly=%u def=%u\n",
        (unsigned)p.sig.n_state, (unsigned)p.sig.n_exc_stack, (unsigned)p.sig.scope_flags,
        (unsigned)p.sig.n_pos_args, (unsigned)p.sig.n_kwonly_args, (unsigned)p.sig.n_def_pos_args);
    const uint8_t *a = p.arg_names;
    if (p.sig.n_pos_args + p.sig.n_kwonly_args > 0) {
        indent(print, depth);
        ov_printf(print, "  args:");
        for (size_t i = 0; i < p.sig.n_pos_args + p.sig.n_kwonly_args; ++i) {
            ov_printf(print, " ");
            print_qstr_index(print, ov_decode_uint(&a), cm, n_qstr);
        }
        ov_printf(print, "\n");
    }
    if (p.n_cell > 0) {
        indent(print, depth);
        ov_printf(print, "  cells:");
        for (size_t i = 0; i < p.n_cell; ++i) {
            ov_printf(print, " %u", p.cells[i]);
        }
        ov_printf(print, "\n");
    }
    // The line table as (bytecode offset, line) pairs where the line changes.
    indent(print, depth);
    ov_printf(print, "  lines:");
    {
        const uint8_t *li = p.line_info;
        size_t off = 0;
        size_t line = 1;
        while (li < p.line_info_top) {
            size_t b;
            size_t l;
            if (!(*li & 0x80)) {
                // Short entry: five bits of offset and two bits of line advance. 0x4a moves 10
                // bytes and 2 lines, so from 0:1 it prints 10:3.
                b = *li & 0x1f;
                l = (*li >> 5) & 3;
                li += 1;
            } else {
                // A long entry takes two bytes; one cut short by the end of the table is dropped,
                // not read past the top.
                if (li + 1 >= p.line_info_top) {
                    break;
                }
                b = *li & 0x0f;
                // Three bits of the first byte and all eight of the second give line steps up to
                // 2047: 0x93 0x05 moves 3 bytes and 0x105 = 261 lines.
                l = ((size_t)(*li & 0x70) << 4) | li[1];
                li += 2;
            }
            off += b;
            line += l;
            ov_printf(print, " %u:%u", (unsigned)off, (unsigned)line);
        }
    }
    ov_printf(print, "\n");
    const uint8_t *end = rc->fun_data + rc->fun_data_len;
    for (const uint8_t *ip = p.opcodes; ip < end;) {
        indent(print, depth);
        // Measured from p.opcodes, which is also passed as code_start, so these numbers can be
        // matched with the printed jump targets.
        unsigned off = (unsigned)(ip - p.opcodes);
        // The extra space lines up one-digit offsets with two-digit ones.
        ov_printf(print, off < 10 ? "   %u " : "  %u ", off);
        ip = ov_showbc_instruction(print, ip, p.opcodes, cm, n_qstr, n_obj);
        ov_printf(print, "\n");
    }
    for (size_t i = 0; i < rc->n_children; ++i) {
        // Null entries are skipped without output. Children are printed with the same constant
        // tables as their parent, since cm and its sizes are passed down unchanged.
        if (rc->children[i] != nullptr) {
            print_raw_code(print, rc->children[i], cm, n_qstr, n_obj, depth + 1);
        }
    }
}

void ov_raw_code_print(const ov_print_t *print, const ov_raw_code_t *rc, const ov_module_constants_t *cm,
    size_t n_qstr, size_t n_obj) {
    print_raw_code(print, rc, cm, n_qstr, n_obj, 0);
}
