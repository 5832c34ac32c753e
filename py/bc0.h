// The opcode set of the bytecode: one table from which the opcode enum, the disassembler's
// names, the operand formats and the stack effects are all generated.
#pragma once

#include <stdint.h>

// Operand formats. Q qstr-table index, U uint, S sint, C child index, CB child index then a
// raw byte, O object-table index, L local number, JS signed jump, JSB signed jump then a raw
// byte, JU unsigned jump.
enum ov_bc_format_t : uint8_t {
    OV_BC_FMT_NONE,
    OV_BC_FMT_Q,
    OV_BC_FMT_U,
    OV_BC_FMT_S,
    OV_BC_FMT_C,
    OV_BC_FMT_CB,
    OV_BC_FMT_O,
    OV_BC_FMT_L,
    OV_BC_FMT_JS,
    OV_BC_FMT_JSB,
    OV_BC_FMT_JU,
};

// Stack effect that depends on the operand; ov_bc_stack_effect() (py/bc.h) computes it.
#define OV_BC_STACK_VAR (-128)

// X(name, byte, operand format, net stack effect)
#define OV_BC_OPCODE_TABLE(X) \
    X(LOAD_CONST_STRING, 0x10, OV_BC_FMT_Q, 1) \
    X(LOAD_NAME, 0x11, OV_BC_FMT_Q, 1) \
    X(LOAD_GLOBAL, 0x12, OV_BC_FMT_Q, 1) \
    X(LOAD_ATTR, 0x13, OV_BC_FMT_Q, 0) \
    X(LOAD_METHOD, 0x14, OV_BC_FMT_Q, 1) \
    X(LOAD_SUPER_METHOD, 0x15, OV_BC_FMT_Q, -1) \
    X(STORE_NAME, 0x16, OV_BC_FMT_Q, -1) \
    X(STORE_GLOBAL, 0x17, OV_BC_FMT_Q, -1) \
    X(STORE_ATTR, 0x18, OV_BC_FMT_Q, -2) \
    X(DELETE_NAME, 0x19, OV_BC_FMT_Q, 0) \
    X(DELETE_GLOBAL, 0x1a, OV_BC_FMT_Q, 0) \
    X(IMPORT_NAME, 0x1b, OV_BC_FMT_Q, -1) \
    X(IMPORT_FROM, 0x1c, OV_BC_FMT_Q, 1) \
    X(MAKE_CLOSURE, 0x20, OV_BC_FMT_CB, OV_BC_STACK_VAR) \
    X(MAKE_CLOSURE_DEFARGS, 0x21, OV_BC_FMT_CB, OV_BC_STACK_VAR) \
    X(LOAD_CONST_SMALL_INT, 0x22, OV_BC_FMT_S, 1) \
    X(LOAD_CONST_OBJ, 0x23, OV_BC_FMT_O, 1) \
    X(LOAD_FAST_N, 0x24, OV_BC_FMT_L, 1) \
    X(LOAD_DEREF, 0x25, OV_BC_FMT_L, 1) \
    X(STORE_FAST_N, 0x26, OV_BC_FMT_L, -1) \
    X(STORE_DEREF, 0x27, OV_BC_FMT_L, -1) \
    X(DELETE_FAST, 0x28, OV_BC_FMT_L, 0) \
    X(DELETE_DEREF, 0x29, OV_BC_FMT_L, 0) \
    X(BUILD_TUPLE, 0x2a, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(BUILD_LIST, 0x2b, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(BUILD_MAP, 0x2c, OV_BC_FMT_U, 1) \
    X(BUILD_SET, 0x2d, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(BUILD_SLICE, 0x2e, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(STORE_COMP, 0x2f, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(UNPACK_SEQUENCE, 0x30, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(UNPACK_EX, 0x31, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(MAKE_FUNCTION, 0x32, OV_BC_FMT_C, 1) \
    X(MAKE_FUNCTION_DEFARGS, 0x33, OV_BC_FMT_C, -1) \
    X(CALL_FUNCTION, 0x34, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(CALL_FUNCTION_VAR_KW, 0x35, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(CALL_METHOD, 0x36, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(CALL_METHOD_VAR_KW, 0x37, OV_BC_FMT_U, OV_BC_STACK_VAR) \
    X(UNWIND_JUMP, 0x40, OV_BC_FMT_JSB, 0) \
    X(JUMP, 0x42, OV_BC_FMT_JS, 0) \
    X(POP_JUMP_IF_TRUE, 0x43, OV_BC_FMT_JS, -1) \
    X(POP_JUMP_IF_FALSE, 0x44, OV_BC_FMT_JS, -1) \
    X(JUMP_IF_TRUE_OR_POP, 0x45, OV_BC_FMT_JU, -1) \
    X(JUMP_IF_FALSE_OR_POP, 0x46, OV_BC_FMT_JU, -1) \
    X(SETUP_WITH, 0x47, OV_BC_FMT_JU, 2) \
    X(SETUP_EXCEPT, 0x48, OV_BC_FMT_JU, 0) \
    X(SETUP_FINALLY, 0x49, OV_BC_FMT_JU, 0) \
    X(POP_EXCEPT_JUMP, 0x4a, OV_BC_FMT_JU, 0) \
    X(FOR_ITER, 0x4b, OV_BC_FMT_JU, 1) \
    X(LOAD_CONST_FALSE, 0x50, OV_BC_FMT_NONE, 1) \
    X(LOAD_CONST_NONE, 0x51, OV_BC_FMT_NONE, 1) \
    X(LOAD_CONST_TRUE, 0x52, OV_BC_FMT_NONE, 1) \
    X(LOAD_NULL, 0x53, OV_BC_FMT_NONE, 1) \
    X(LOAD_BUILD_CLASS, 0x54, OV_BC_FMT_NONE, 1) \
    X(LOAD_SUBSCR, 0x55, OV_BC_FMT_NONE, -1) \
    X(STORE_SUBSCR, 0x56, OV_BC_FMT_NONE, -3) \
    X(DUP_TOP, 0x57, OV_BC_FMT_NONE, 1) \
    X(DUP_TOP_TWO, 0x58, OV_BC_FMT_NONE, 2) \
    X(POP_TOP, 0x59, OV_BC_FMT_NONE, -1) \
    X(ROT_TWO, 0x5a, OV_BC_FMT_NONE, 0) \
    X(ROT_THREE, 0x5b, OV_BC_FMT_NONE, 0) \
    X(WITH_CLEANUP, 0x5c, OV_BC_FMT_NONE, -2) \
    X(END_FINALLY, 0x5d, OV_BC_FMT_NONE, -1) \
    X(GET_ITER, 0x5e, OV_BC_FMT_NONE, 0) \
    X(GET_ITER_STACK, 0x5f, OV_BC_FMT_NONE, 3) \
    X(STORE_MAP, 0x62, OV_BC_FMT_NONE, -2) \
    X(RETURN_VALUE, 0x63, OV_BC_FMT_NONE, -1) \
    X(RAISE_LAST, 0x64, OV_BC_FMT_NONE, 0) \
    X(RAISE_OBJ, 0x65, OV_BC_FMT_NONE, -1) \
    X(RAISE_FROM, 0x66, OV_BC_FMT_NONE, -2) \
    X(YIELD_VALUE, 0x67, OV_BC_FMT_NONE, 0) \
    X(YIELD_FROM, 0x68, OV_BC_FMT_NONE, -1) \
    X(IMPORT_STAR, 0x69, OV_BC_FMT_NONE, -1)

// Ranges of one-byte opcodes whose operand lives in the opcode itself.
// X(name, first byte, count, net stack effect)
#define OV_BC_MULTI_TABLE(X) \
    X(LOAD_CONST_SMALL_INT_MULTI, 0x70, 64, 1) \
    X(LOAD_FAST_MULTI, 0xb0, 16, 1) \
    X(STORE_FAST_MULTI, 0xc0, 16, -1) \
    X(UNARY_OP_MULTI, 0xd0, 4, 0) \
    X(BINARY_OP_MULTI, 0xd7, 35, -1)

enum ov_bc_opcode_t : uint8_t {
#define OV_BC_X_ENUM(name, byte, fmt, stack) OV_BC_##name = byte,
    OV_BC_OPCODE_TABLE(OV_BC_X_ENUM)
#undef OV_BC_X_ENUM
#define OV_BC_X_ENUM(name, byte, count, stack) OV_BC_##name = byte,
    OV_BC_MULTI_TABLE(OV_BC_X_ENUM)
#undef OV_BC_X_ENUM
};

// Bias of the small int held in a LOAD_CONST_SMALL_INT_MULTI opcode: value = byte - 0x80.
#define OV_BC_LOAD_CONST_SMALL_INT_MULTI_EXCESS (16)
#define OV_BC_SMALL_INT_MULTI_MIN (-16)
#define OV_BC_SMALL_INT_MULTI_MAX (47)
#define OV_BC_FAST_MULTI_NUM (16)
#define OV_BC_UNARY_OP_MULTI_NUM (4)
#define OV_BC_BINARY_OP_MULTI_NUM (35)

// Bit 7 of the UNWIND_JUMP count byte: also drop a for-loop iterator (4 stack slots).
#define OV_BC_UNWIND_JUMP_DROP_ITER (0x80)

// Kinds in the low two bits of the STORE_COMP operand.
#define OV_BC_STORE_COMP_LIST (0)
#define OV_BC_STORE_COMP_DICT (1)
#define OV_BC_STORE_COMP_SET (2)

// Per-byte description of the whole opcode space, built at compile time from the tables above.
struct ov_bc_opcode_info_t {
    const char *name;     // null for bytes that are not instructions
    ov_bc_format_t format;
    int8_t stack;         // net effect, or OV_BC_STACK_VAR
};

namespace ov_bc_detail {
struct opcode_info_table_t {
    ov_bc_opcode_info_t e[256];
};
constexpr opcode_info_table_t make_opcode_info_table() {
    opcode_info_table_t t{};
    for (int i = 0; i < 256; ++i) {
        t.e[i] = {nullptr, OV_BC_FMT_NONE, 0};
    }
#define OV_BC_X_INFO(name, byte, fmt, stack) t.e[byte] = {#name, fmt, (int8_t)(stack)};
    OV_BC_OPCODE_TABLE(OV_BC_X_INFO)
#undef OV_BC_X_INFO
#define OV_BC_X_INFO(name, byte, count, stack) \
    for (int i = 0; i < (count); ++i) { \
        t.e[(byte) + i] = {#name, OV_BC_FMT_NONE, (int8_t)(stack)}; \
    }
    OV_BC_MULTI_TABLE(OV_BC_X_INFO)
#undef OV_BC_X_INFO
    return t;
}
} // namespace ov_bc_detail

inline constexpr ov_bc_detail::opcode_info_table_t ov_bc_opcode_info = ov_bc_detail::make_opcode_info_table();

static inline bool ov_bc_is_opcode(uint8_t byte) {
    return ov_bc_opcode_info.e[byte].name != nullptr;
}
