// Reading and writing the parts of a code block: variable-length integers, the prelude
// (signature, sizes, code info, cells), line-number tables, and instruction lengths.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/bc0.h"

// Scope flags stored in the prelude (five bits).
#define OV_SCOPE_FLAG_GENERATOR (0x01)
#define OV_SCOPE_FLAG_VARKEYWORDS (0x02)
#define OV_SCOPE_FLAG_VARARGS (0x04)
#define OV_SCOPE_FLAG_DEFKWARGS (0x08)
#define OV_SCOPE_FLAG_ASYNC (0x10)
#define OV_SCOPE_FLAG_ALL_SIG (0x1f)

// The counts packed into a code block's signature bytes.
typedef struct _ov_bc_signature_t {
    size_t n_state;        // locals plus maximum value-stack depth, at least 1
    size_t n_exc_stack;
    size_t scope_flags;    // OV_SCOPE_FLAG_* bits
    size_t n_pos_args;
    size_t n_kwonly_args;
    size_t n_def_pos_args;
} ov_bc_signature_t;

// Everything the prelude says, with pointers into the code block.
typedef struct _ov_bytecode_prelude_t {
    ov_bc_signature_t sig;
    size_t n_info;                  // bytes of the code-info block
    size_t n_cell;                  // number of cell bytes
    const uint8_t *code_info;       // start of the code-info block: the name index
    size_t qstr_block_name_idx;     // function name, as an index into the qstr table
    const uint8_t *arg_names;       // n_pos_args + n_kwonly_args uint qstr indices
    const uint8_t *line_info;       // line-number table
    const uint8_t *line_info_top;   // end of the code-info block
    const uint8_t *cells;           // n_cell local numbers
    const uint8_t *opcodes;         // first instruction
} ov_bytecode_prelude_t;

// Variable-length unsigned integers: 7-bit groups, most significant first, bit 7 set on all
// bytes but the last. The encoder asks allocator(env, n) for the n bytes it writes (the
// allocator may return null to only count) and returns n.
size_t ov_encode_uint(void *env, uint8_t *(*allocator)(void *env, size_t n), size_t val);
size_t ov_encode_uint_len(size_t val);
// Inline: the interpreter decodes operands with these, and a call taking ip's address would
// keep ip in memory for the whole loop.
static inline size_t ov_decode_uint(const uint8_t **ptr) {
    const uint8_t *p = *ptr;
    uint8_t b = *p++;
    size_t v = b & 0x7f;
    while (__builtin_expect(b & 0x80, 0)) {  // most values are one byte
        b = *p++;
        v = (v << 7) | (b & 0x7f);
    }
    *ptr = p;
    return v;
}
size_t ov_decode_uint_value(const uint8_t *ptr);
const uint8_t *ov_decode_uint_skip(const uint8_t *ptr);

// Signed variable-length integers: two's complement 7-bit groups, bit 6 of the first byte is the sign.
size_t ov_encode_sint_len(intptr_t val);
size_t ov_encode_sint(uint8_t *buf, intptr_t val); // buf may be null to count
static inline intptr_t ov_decode_sint(const uint8_t **ptr) {
    const uint8_t *p = *ptr;
    uintptr_t v = (*p & 0x40) ? (uintptr_t)-1 : 0;
    uint8_t b;
    do {
        b = *p++;
        v = (v << 7) | (b & 0x7f);
    } while (b & 0x80);
    *ptr = p;
    return (intptr_t)v;
}

// Signature and size fields. The encoders write into buf (or only count when buf is null)
// and return the number of bytes.
size_t ov_bc_encode_signature(uint8_t *buf, const ov_bc_signature_t *sig);
size_t ov_bc_encode_size(uint8_t *buf, size_t n_info, size_t n_cell);

// Shifting a bit group into place; groups beyond the word are dropped, which only happens
// for damaged code blocks and must not be undefined behaviour.
static inline size_t ov_bc_put_bits(size_t value, unsigned shift) {
    return shift < sizeof(size_t) * 8 ? value << shift : 0;
}

// The decoders are inline: every call of a bytecode function reads its prelude.
static inline void ov_bc_decode_signature(const uint8_t **ip, ov_bc_signature_t *sig) {
    uint8_t z = *(*ip)++;
    size_t S = (z >> 3) & 0xf;
    size_t E = (z >> 2) & 1;
    size_t F = 0;
    size_t A = z & 3;
    size_t K = 0;
    size_t D = 0;
    for (unsigned n = 0; z & 0x80; ++n) {
        z = *(*ip)++;
        F |= ov_bc_put_bits((z >> 6) & 1, n);
        S |= ov_bc_put_bits((z >> 4) & 3, 4 + 2 * n);
        K |= ov_bc_put_bits((z >> 3) & 1, n);
        A |= ov_bc_put_bits((z >> 2) & 1, 2 + n);
        E |= ov_bc_put_bits((z >> 1) & 1, 1 + n);
        D |= ov_bc_put_bits(z & 1, n);
    }
    sig->n_state = S + 1;
    sig->n_exc_stack = E;
    sig->scope_flags = F;
    sig->n_pos_args = A;
    sig->n_kwonly_args = K;
    sig->n_def_pos_args = D;
}

static inline void ov_bc_decode_size(const uint8_t **ip, size_t *n_info, size_t *n_cell) {
    uint8_t z = *(*ip)++;
    size_t C = z & 1;
    size_t I = (z >> 1) & 0x3f;
    for (unsigned n = 1; z & 0x80; ++n) {
        z = *(*ip)++;
        C |= ov_bc_put_bits(z & 1, n);
        I |= ov_bc_put_bits((z >> 1) & 0x3f, 6 * n);
    }
    *n_info = I;
    *n_cell = C;
}

// Just the first two counts (for frame allocation), advancing *ip past the signature.
// Decoded in place: a call decodes it first, and most small functions have the one-byte form.
static inline void ov_bc_decode_n_state(const uint8_t **ip, size_t *n_state, size_t *n_exc_stack) {
    uint8_t z = **ip;
    if (!(z & 0x80)) {
        *ip += 1;
        *n_state = ((z >> 3) & 0xf) + 1;
        *n_exc_stack = (z >> 2) & 1;
        return;
    }
    ov_bc_signature_t sig;
    ov_bc_decode_signature(ip, &sig);
    *n_state = sig.n_state;
    *n_exc_stack = sig.n_exc_stack;
}

// Decodes a whole prelude starting at the code block's first byte.
void ov_bc_prelude_decode(const uint8_t *code, ov_bytecode_prelude_t *prelude);

// Line-number table. An entry advances (bytecode offset, line) by (b, l); the table starts
// at offset 0, line 1.
#define OV_BC_LINE_ONE_BYTE_MAX_B (31)
#define OV_BC_LINE_ONE_BYTE_MAX_L (3)
#define OV_BC_LINE_TWO_BYTE_MAX_B (15)
#define OV_BC_LINE_TWO_BYTE_MAX_L (2047)
size_t ov_bc_get_source_line(const uint8_t *line_info, const uint8_t *line_info_top, size_t bc_offset);

// Jump operands: the offset is relative to the byte after the operand.
intptr_t ov_bc_decode_jump_signed(const uint8_t **ip);
size_t ov_bc_decode_jump_unsigned(const uint8_t **ip);

// Length in bytes of the instruction at ip (opcode and operands). Bytes that are not
// instructions count as length 1.
size_t ov_bc_opcode_size(const uint8_t *ip);

// Net value-stack change of the instruction at ip, as the emitter accounts it.
int ov_bc_stack_effect(const uint8_t *ip);

// Structural check of a code block that came from outside (a module file) or from the
// compiler: every read stays inside the len bytes, the prelude's parts fit, every opcode is
// an instruction, name, constant, child and local operands lie within the given table sizes,
// jump targets lie inside the bytecode and the last instruction does not fall off the end.
// With a scratch buffer of (len + 7) / 8 bytes jump targets must also start an instruction.
// Returns null when the block is sound, else a short description of the first fault.
const char *ov_bc_verify(const uint8_t *code, size_t len, size_t n_children, size_t n_qstr, size_t n_obj,
    uint8_t *scratch);
