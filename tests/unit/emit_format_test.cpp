// Byte-exact checks of the code-block encodings shared with the interpreter and module files.
#include <gtest/gtest.h>

#include <vector>

#include "py/bc.h"

namespace {

std::vector<uint8_t> uint_bytes(size_t v) {
    std::vector<uint8_t> out;
    // The encoder asks the callback for exactly the room it needs and writes there. The lambda
    // captures nothing so that it can serve as a plain function pointer, and the vector travels
    // through env.
    ov_encode_uint(&out, [](void *env, size_t n) -> uint8_t * {
        auto *o = static_cast<std::vector<uint8_t> *>(env);
        o->resize(n);
        return o->data();
    }, v);
    return out;
}

std::vector<uint8_t> sint_bytes(intptr_t v) {
    // The length is computed separately and must match what the encoder writes, since the buffer
    // is not grown afterwards.
    std::vector<uint8_t> out(ov_encode_sint_len(v));
    ov_encode_sint(out.data(), v);
    return out;
}

std::vector<uint8_t> sig_bytes(const ov_bc_signature_t &s) {
    // With a null destination the encoder just counts, so the same code measures first and writes
    // second.
    std::vector<uint8_t> out(ov_bc_encode_signature(nullptr, &s));
    ov_bc_encode_signature(out.data(), &s);
    return out;
}

} // namespace

// Integers are stored in groups of seven bits, highest group first, with the top bit set on all
// but the last byte. For 300 = 2 * 128 + 44 that gives 0x82, 0x2c.
TEST(EmitFormat, VarLenIntegers) {
    struct { size_t v; std::vector<uint8_t> bytes; } ucases[] = {
        {0, {0x00}}, {127, {0x7f}}, {128, {0x81, 0x00}}, {300, {0x82, 0x2c}},
        {0xffffffffu, {0x8f, 0xff, 0xff, 0xff, 0x7f}},
    };
    for (auto &c : ucases) {
        EXPECT_EQ(uint_bytes(c.v), c.bytes) << c.v;
        const uint8_t *p = c.bytes.data();
        EXPECT_EQ(ov_decode_uint(&p), c.v);
        // The decoder must stop exactly behind the number, because the next field starts there;
        // skipping has to agree with decoding.
        EXPECT_EQ(p, c.bytes.data() + c.bytes.size());
        EXPECT_EQ(ov_decode_uint_skip(c.bytes.data()), c.bytes.data() + c.bytes.size());
    }
    // Bit 6 of the first byte is the sign, so one byte holds -64 to 63. 64 needs a leading group
    // of zero, as 0x40 alone means -64. For -1000 the first group is -8 and the second 24: -8 *
    // 128 + 24.
    struct { intptr_t v; std::vector<uint8_t> bytes; } scases[] = {
        {0, {0x00}}, {63, {0x3f}}, {64, {0x80, 0x40}}, {-1, {0x7f}}, {-64, {0x40}},
        {-65, {0xff, 0x3f}}, {-1000, {0xf8, 0x18}}, {48, {0x30}}, {-17, {0x6f}},
        {INT32_MAX, {0x87, 0xff, 0xff, 0xff, 0x7f}}, {INT32_MIN, {0xf8, 0x80, 0x80, 0x80, 0x00}},
    };
    for (auto &c : scases) {
        EXPECT_EQ(sint_bytes(c.v), c.bytes) << c.v;
        const uint8_t *p = c.bytes.data();
        EXPECT_EQ(ov_decode_sint(&p), c.v);
        EXPECT_EQ(p, c.bytes.data() + c.bytes.size());
    }
}

TEST(EmitFormat, SignatureRoundTrip) {
    // The first byte holds n_state - 1 in four bits, n_exc_stack in one and n_pos_args in two, so
    // 16, 1 and 3 just fit as 0x7f. State 17 stores 16, whose fifth bit moves to a second byte as
    // 0x10. Later bytes carry one scope flag bit apiece, lowest first, which is why flags 0x0e
    // need four of them in the last case.
    struct { ov_bc_signature_t sig; std::vector<uint8_t> bytes; } cases[] = {
        {{1, 0, 0, 0, 0, 0}, {0x00}},
        {{17, 0, 0, 0, 0, 0}, {0x80, 0x10}},
        {{16, 1, 0, 3, 0, 0}, {0x7f}},
        {{2, 0, OV_SCOPE_FLAG_GENERATOR, 0, 0, 0}, {0x88, 0x40}},
        // def f(a, b=1, *args, c, d=2, **kw): 2 positional, 2 keyword-only, 1 default
        {{7, 0, 0x0e, 2, 2, 1}, {0xb2, 0x81, 0xc8, 0xc0, 0x40}},
    };
    for (auto &c : cases) {
        EXPECT_EQ(sig_bytes(c.sig), c.bytes);
        const uint8_t *p = c.bytes.data();
        ov_bc_signature_t d;
        ov_bc_decode_signature(&p, &d);
        EXPECT_EQ(p, c.bytes.data() + c.bytes.size());
        EXPECT_EQ(d.n_state, c.sig.n_state);
        EXPECT_EQ(d.n_exc_stack, c.sig.n_exc_stack);
        EXPECT_EQ(d.scope_flags, c.sig.scope_flags);
        EXPECT_EQ(d.n_pos_args, c.sig.n_pos_args);
        EXPECT_EQ(d.n_kwonly_args, c.sig.n_kwonly_args);
        EXPECT_EQ(d.n_def_pos_args, c.sig.n_def_pos_args);
    }
    // Large counts survive too.
    ov_bc_signature_t big = {65535, 300, 0x1f, 255, 255, 255};
    auto b = sig_bytes(big);
    const uint8_t *p = b.data();
    ov_bc_signature_t d;
    ov_bc_decode_signature(&p, &d);
    EXPECT_EQ(d.n_state, 65535u);
    EXPECT_EQ(d.n_exc_stack, 300u);
    EXPECT_EQ(d.scope_flags, 0x1fu);
    EXPECT_EQ(d.n_pos_args + d.n_kwonly_args + d.n_def_pos_args, 765u);
}

TEST(EmitFormat, SizeField) {
    // The first byte holds six bits of n_info above one bit of n_cell, and later bytes continue
    // both: 5 and 1 give 5 << 1 | 1 = 0x0b. Either count can force a second byte: 64 overflows
    // n_info, and 2 overflows n_cell.
    struct { size_t n_info, n_cell; std::vector<uint8_t> bytes; } cases[] = {
        {0, 0, {0x00}}, {5, 1, {0x0b}}, {63, 0, {0x7e}}, {64, 0, {0x80, 0x02}}, {3, 2, {0x86, 0x01}},
    };
    for (auto &c : cases) {
        std::vector<uint8_t> out(ov_bc_encode_size(nullptr, c.n_info, c.n_cell));
        ov_bc_encode_size(out.data(), c.n_info, c.n_cell);
        EXPECT_EQ(out, c.bytes);
        const uint8_t *p = out.data();
        size_t i, n;
        ov_bc_decode_size(&p, &i, &n);
        EXPECT_EQ(i, c.n_info);
        EXPECT_EQ(n, c.n_cell);
    }
}

TEST(EmitFormat, LineTableLookup) {
    // (b 3, l 1), (b 0, l 300 via two-byte form), (b 31, l 0), (b 2, l 2)
    const uint8_t table[] = {0x23, 0x90, 0x2c, 0x1f, 0x42};
    const uint8_t *end = table + sizeof table;
    struct { size_t offset, line; } cases[] = {
        {0, 1}, {2, 1}, {3, 302}, {33, 302}, {34, 302}, {36, 304}, {1000, 304},
    };
    for (auto &c : cases) {
        EXPECT_EQ(ov_bc_get_source_line(table, end, c.offset), c.line) << c.offset;
    }
    // A truncated two-byte entry at the end is ignored, not read past.
    const uint8_t cut[] = {0x21, 0x90};
    EXPECT_EQ(ov_bc_get_source_line(cut, cut + 2, 5), 2u);
}

// Unlike the variable-length integers, two-byte jump operands put the low seven bits first. A
// signed short form is biased by 0x40, so 0x7f is 63 and 0x00 is -64; the long form is biased by
// 0x4000.
TEST(EmitFormat, JumpOperandsAndSizes) {
    // JUMP +63 short, JUMP +63 as long form, JUMP -64, unsigned 200, UNWIND_JUMP with extra byte.
    const uint8_t j1[] = {OV_BC_JUMP, 0x7f};
    const uint8_t j2[] = {OV_BC_JUMP, 0xbf, 0x80};
    const uint8_t j3[] = {OV_BC_JUMP, 0x00};
    const uint8_t j4[] = {OV_BC_FOR_ITER, 0xc8, 0x01};
    const uint8_t j5[] = {OV_BC_UNWIND_JUMP, 0x40, 0x81};
    const uint8_t *p = j1 + 1;
    EXPECT_EQ(ov_bc_decode_jump_signed(&p), 63);
    p = j2 + 1;
    EXPECT_EQ(ov_bc_decode_jump_signed(&p), 63);
    EXPECT_EQ(p, j2 + 3);
    p = j3 + 1;
    EXPECT_EQ(ov_bc_decode_jump_signed(&p), -64);
    p = j4 + 1;
    // 0x48 + (1 << 7) = 72 + 128 = 200, with no bias for the unsigned form.
    EXPECT_EQ(ov_bc_decode_jump_unsigned(&p), 200u);
    EXPECT_EQ(ov_bc_opcode_size(j1), 2u);
    EXPECT_EQ(ov_bc_opcode_size(j2), 3u);
    EXPECT_EQ(ov_bc_opcode_size(j4), 3u);
    // 0x40 is a complete short offset of 0 and 0x81 is the extra byte; its set top bit must not be
    // taken for a continuation.
    EXPECT_EQ(ov_bc_opcode_size(j5), 3u);
    // The operand 0x81, 0x00 is the single number 128, followed by a count of 2. Two closed-over
    // values leave the stack and the closure goes on, for a net -1.
    const uint8_t mc[] = {OV_BC_MAKE_CLOSURE, 0x81, 0x00, 0x02};
    EXPECT_EQ(ov_bc_opcode_size(mc), 4u);
    EXPECT_EQ(ov_bc_stack_effect(mc), -1);
    // The operand decodes to 4 * 128 + 1 = 0x201: positional count in the low byte, keyword count
    // above it. A keyword takes two stack slots, its name and its value, hence the 4.
    const uint8_t call[] = {OV_BC_CALL_METHOD_VAR_KW, 0x84, 0x01}; // 1 positional, 2 keywords
    EXPECT_EQ(ov_bc_stack_effect(call), -(1 + 4) - 2);
    // The low two bits of the operand select the kind of comprehension; a dict store takes a key
    // and a value off the stack.
    const uint8_t comp[] = {OV_BC_STORE_COMP, (5 + 1) << 2 | OV_BC_STORE_COMP_DICT};
    EXPECT_EQ(ov_bc_stack_effect(comp), -2);
}

TEST(EmitFormat, OpcodeTableCoversExactlyTheInstructionBytes) {
    // Bytes that are not instructions, as the interpreter's default handler sees them.
    auto not_opcode = [](int b) {
        return b <= 0x0f || (b >= 0x1d && b <= 0x1f) || (b >= 0x38 && b <= 0x3f) || b == 0x41 ||
               (b >= 0x4c && b <= 0x4f) || b == 0x60 || b == 0x61 || (b >= 0x6a && b <= 0x6f) ||
               (b >= 0xd4 && b <= 0xd6) || b >= 0xfa;
    };
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(ov_bc_is_opcode((uint8_t)b), !not_opcode(b)) << std::hex << b;
    }
    // Ties the 0xfa bound above to the opcode constants: adding a binary operator moves the last
    // instruction byte and has to move that bound too.
    EXPECT_EQ(OV_BC_BINARY_OP_MULTI + OV_BC_BINARY_OP_MULTI_NUM - 1, 0xf9);
}

// The verifier returns null for a sound block and otherwise a message naming the first fault it
// meets, so these cases also pin which check fires.
TEST(EmitFormat, VerifierRejectsDamagedBlocks) {
    // A sound block: signature (n_state 2), size (n_info 2), name q0, one line entry, then
    // LOAD_NAME q1, POP_JUMP_IF_FALSE +1, LOAD_CONST_NONE, RETURN_VALUE.
    const std::vector<uint8_t> good = {0x08, 0x04, 0x00, 0x21, OV_BC_LOAD_NAME, 0x01, OV_BC_POP_JUMP_IF_FALSE, 0x41,
                                       OV_BC_LOAD_CONST_NONE, OV_BC_RETURN_VALUE};
    uint8_t scratch[8];
    EXPECT_EQ(ov_bc_verify(good.data(), good.size(), 0, 2, 0, scratch), nullptr);
    // In the first case 0x88 marks the signature as continued, so 0x04 is read as part of it and
    // 0x00 becomes a size with no code info, leaving no room for the name. 0x20 claims 16 bytes of
    // info in a ten-byte block. The jump of -3 counts from index 8 and lands on index 5, the
    // operand of LOAD_NAME.
    struct { const char *what; size_t at; int value; const char *fault; } cases[] = {
        {"signature swallows the size", 0, 0x88, "bad name in code info"},
        {"code info too long", 1, 0x20, "code info outside the block"},
        {"name index", 5, 0x05, "name index out of range"},
        {"not an instruction", 8, 0x00, "not an instruction"},
        {"jump past the end", 7, 0x7f, "jump outside the bytecode"},
        {"jump backwards out", 7, 0x00, "jump outside the bytecode"},
        {"jump into an operand", 7, 0x40 - 3, "jump into an instruction"},
        {"no terminator", 9, OV_BC_POP_TOP, "bytecode falls off the end"},
        {"truncated operand", 9, OV_BC_LOAD_NAME, "instruction runs past the end"},
    };
    for (auto &c : cases) {
        // Starts from the sound block again, so a case carries exactly one damaged byte.
        std::vector<uint8_t> bad = good;
        bad[c.at] = (uint8_t)c.value;
        const char *got = ov_bc_verify(bad.data(), bad.size(), 0, 2, 0, scratch);
        EXPECT_STREQ(got ? got : "(accepted)", c.fault) << c.what;
    }
    // Every truncation of the sound block is rejected without reading past it.
    for (size_t n = 0; n < good.size(); ++n) {
        // Copied to a vector of just n bytes, so the bytes cut off are not sitting behind the end.
        // At n = 0 data() may be null, and the length has to be checked before the first read.
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        EXPECT_NE(ov_bc_verify(cut.data(), cut.size(), 0, 2, 0, scratch), nullptr) << n;
    }
}
