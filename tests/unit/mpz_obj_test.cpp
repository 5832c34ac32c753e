// The big-integer side of int through its C interface: the generated CPython cases again,
// now as objects (small and big representations mixed), plus conversions and errors.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/int_heap.h"

#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objint.h"

namespace {

// Runs integer operations through the object layer's C functions and checks the value, the error
// text and whether the result is a small int or an object. Operands are built from hex text by mk,
// results go back to text through fmt, and raised turns an exception into a string that can be
// compared. The table test reads case lines from a file and hands their words to run_case,
// repeating each line with different operand representations. The other tests fix the edges by
// hand: the small-int limits, word conversions, buffer sizes, byte order and rounding.
class MpzObj : public IntHeapTest {};

// An int object from hex text; `big` keeps the object form even for small values, as the
// results of unary operators and of 64-bit sources may.
ov_obj_t mk(const std::string &hex, bool big = false) {
    bool neg = !hex.empty() && hex[0] == '-';
    // Adding the bool skips the minus sign when there is one; the sign is passed on separately as
    // neg.
    const char *s = hex.c_str() + neg;
    if (!big) {
        // This route gives a small int when the value fits, and it moves s past the digits it
        // reads.
        return ov_obj_new_int_from_str_len(&s, hex.size() - neg, neg, 16);
    }
    // Filling the mpz directly skips the reduction to a small int, so even 0 or 5 stays an object.
    ov_obj_int_t *o = ov_obj_int_new_mpz();
    mpz_set_from_str(&o->mpz, s, hex.size() - neg, neg, 16);
    return OV_OBJ_FROM_PTR(o);
}

std::string fmt(ov_obj_t o, int base = 16, const char *prefix = "", char comma = 0, char base_char = 'a') {
    // Eight bytes are too few for many results, such as the 11 characters of -1073741824, so this
    // helper also exercises the formatter's switch to a larger buffer.
    char small[8];
    char *buf = small;
    size_t size = sizeof(small), n;
    char *s = ov_obj_int_formatted(&buf, &size, &n, o, base, prefix, base_char, comma);
    // The text is copied before the buffer it may point into is freed.
    std::string r(s, n);
    // The reported length must agree with the terminator, which also shows that the text holds no
    // early zero byte.
    EXPECT_EQ(strlen(s), n);
    // A changed pointer means the formatter allocated a replacement, which the caller owns; the
    // stack array must not be freed.
    if (buf != small) {
        m_free(buf);
    }
    return r;
}

bool in_small_range(const std::string &hex) {
    bool neg = hex[0] == '-';
    std::string mag = hex.substr(neg);
    // More than eight hex digits cannot be a small int, and leaving here keeps std::stoll from
    // throwing on very long numbers. This relies on the text having no leading zeros.
    if (mag.size() > 8) return false;
    long long v = std::stoll(mag, nullptr, 16);
    if (neg) v = -v;
    // The range is not symmetric: -40000000 is inside it, while 40000000 is one past the maximum.
    return v >= OV_SMALL_INT_MIN && v <= OV_SMALL_INT_MAX;
}

// The exception a call raised, as "Type: message", or "" when it returned.
template <typename F>
std::string raised(F f) {
    nlr_buf_t nlr;
    // nlr_push returns 0 on the first pass and comes back with a nonzero value when f raises.
    // After a normal return the handler must be popped, or a later raise would jump into a frame
    // that has ended.
    if (nlr_push(&nlr) == 0) {
        f();
        nlr_pop();
        return "";
    }
    ov_obj_t exc = (ov_obj_t)nlr.ret_val;
    std::string text;
    // The printer hands over pieces of text, so the callback appends each one to the string behind
    // the data pointer.
    ov_print_t sink = {&text, [](void *d, const char *s, size_t n) { ((std::string *)d)->append(s, n); }};
    ov_obj_print_helper(&sink, exc, PRINT_STR);
    return std::string(ov_obj_get_type_str(exc)) + ": " + text;
}

// Runs of whitespace count as one separator, so an empty field vanishes and shortens the result,
// and a blank line gives an empty vector.
std::vector<std::string> split(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Maps the operation names in the case file to operators whose cases share one layout: name, left,
// right, expected result.
struct {
    const char *name;
    ov_binary_op_t op;
} const ops[] = {
    {"add", OV_BINARY_OP_ADD}, {"sub", OV_BINARY_OP_SUBTRACT}, {"mul", OV_BINARY_OP_MULTIPLY},
    {"and", OV_BINARY_OP_AND}, {"or", OV_BINARY_OP_OR}, {"xor", OV_BINARY_OP_XOR},
    {"pow", OV_BINARY_OP_POWER}, {"shl", OV_BINARY_OP_LSHIFT}, {"shr", OV_BINARY_OP_RSHIFT},
};

// One table line with both operands in the given representations; "" when all agrees.
std::string run_case(const std::vector<std::string> &w, bool big_l, bool big_r) {
    const std::string &name = w[0];
    for (auto &o : ops) {
        if (name != o.name) continue;
        // shift counts are written in hex too
        ov_obj_t r = ov_obj_int_binary_op(o.op, mk(w[1], big_l), mk(w[2], big_r));
        if (fmt(r) != w[3]) return "got " + fmt(r);
        // The value alone is not enough: a result must be a small int exactly when it fits the
        // range, even if both operands were objects.
        if (ov_obj_is_small_int(r) != in_small_range(w[3])) return "not normalised";
        // the in-place form computes the same
        ov_binary_op_t inpl = (ov_binary_op_t)(o.op - (OV_BINARY_OP_OR - OV_BINARY_OP_INPLACE_OR));
        // The in-place operator is found by the distance between OR and its in-place form, which
        // works only while both groups list these operators in the same order. Operands are built
        // afresh, so the first call cannot affect this one.
        ov_obj_t ri = ov_obj_int_binary_op(inpl, mk(w[1], big_l), mk(w[2], big_r));
        return fmt(ri) == w[3] ? "" : "in-place got " + fmt(ri);
    }
    // Quotient and remainder are checked through the two separate operators and again through the
    // tuple, so the three paths must agree. The line holds the quotient in w[3] and the remainder
    // in w[4].
    if (name == "divmod") {
        ov_obj_t a = mk(w[1], big_l), b = mk(w[2], big_r);
        ov_obj_t q = ov_obj_int_binary_op(OV_BINARY_OP_FLOOR_DIVIDE, a, b);
        ov_obj_t m = ov_obj_int_binary_op(OV_BINARY_OP_MODULO, a, b);
        if (fmt(q) != w[3] || fmt(m) != w[4]) return "got " + fmt(q) + " " + fmt(m);
        ov_obj_t t = ov_obj_int_binary_op(OV_BINARY_OP_DIVMOD, a, b);
        ov_obj_t *items;
        size_t n;
        ov_obj_tuple_get(t, &n, &items);
        if (n != 2 || fmt(items[0]) != w[3] || fmt(items[1]) != w[4]) return "divmod tuple differs";
        return "";
    }
    // The expected value is a sign. With -1, less must be true while equal and greater-or-equal
    // are false; with 0, less is false and the other two are true.
    if (name == "cmp") {
        ov_obj_t a = mk(w[1], big_l), b = mk(w[2], big_r);
        int want = std::stoi(w[3]);
        bool lt = ov_obj_int_binary_op(OV_BINARY_OP_LESS, a, b) == ov_const_true;
        bool eq = ov_obj_int_binary_op(OV_BINARY_OP_EQUAL, a, b) == ov_const_true;
        bool ge = ov_obj_int_binary_op(OV_BINARY_OP_MORE_EQUAL, a, b) == ov_const_true;
        return (lt == (want < 0) && eq == (want == 0) && ge == (want >= 0)) ? "" : "comparison differs";
    }
    if (name == "not") {
        ov_obj_t r = ov_obj_int_unary_op(OV_UNARY_OP_INVERT, mk(w[1], big_l));
        // Only the value is compared, because a unary result may stay an object even when it would
        // fit a small int.
        return fmt(r) == w[2] ? "" : "got " + fmt(r);
    }
    if (name == "str") {
        ov_obj_t a = mk(w[1], big_l);
        // The expected words are decimal, octal, binary and upper-case hex, in that order.
        if (fmt(a, 10) != w[2] || fmt(a, 8) != w[3] || fmt(a, 2) != w[4] || fmt(a, 16, "", 0, 'A') != w[5]) {
            return "got " + fmt(a, 10) + " " + fmt(a, 8) + " " + fmt(a, 2) + " " + fmt(a, 16, "", 0, 'A');
        }
        return "";
    }
    if (name == "grp") {
        ov_obj_t a = mk(w[1], big_l);
        // Decimal digits are grouped in threes with commas, hex digits in fours with underscores.
        return fmt(a, 10, "", ',') == w[2] && fmt(a, 16, "", '_') == w[3] ? "" : "got " + fmt(a, 10, "", ',') + " " + fmt(a, 16, "", '_');
    }
    if (name == "tobytes") {
        ov_obj_t a = mk(w[1], big_l);
        size_t n = std::stoul(w[2]);
        // The operand is checked as a signed value of n bytes. The overflow check runs before the
        // conversion, and a value that does not fit ends the case with a comparison of the
        // message.
        std::string err = raised([&] { ov_obj_int_buffer_overflow_check(a, n, true); });
        bool fits = err.empty();
        if (fits != (w[3] == "1")) return "overflow check said " + (fits ? std::string("fits") : err);
        if (!fits) {
            return err == "OverflowError: value must fit in " + std::to_string(n) + " byte(s)" ? "" : "message " + err;
        }
        // One extra byte filled with 0xaa follows the n requested bytes, so a write past the end
        // shows up as a changed guard.
        std::vector<byte> buf(n + 1, 0xaa);
        // The false argument selects little-endian order, so the low byte comes first in the
        // expected hex.
        ov_obj_int_to_bytes_impl(a, false, n, buf.data());
        std::string got;
        char h[3];
        for (size_t i = 0; i < n; ++i) {
            snprintf(h, sizeof h, "%02x", buf[i]);
            got += h;
        }
        // With n equal to 0 the expected byte string is empty and split drops it, so a missing
        // fifth word stands for no bytes.
        if (got != (w.size() > 4 ? w[4] : "")) return "bytes got " + got;
        if (buf[n] != 0xaa) return "wrote past the end";
        // Reading back takes no signedness argument, so the two's complement bytes of a negative
        // number would not return the same value; those cases skip the round trip.
        if (ov_obj_int_sign(a) >= 0) {
            ov_obj_t back = ov_obj_int_from_bytes_impl(false, n, buf.data());
            if (ov_obj_int_binary_op(OV_BINARY_OP_EQUAL, back, a) != ov_const_true) return "from_bytes got " + fmt(back);
        }
        return "";
    }
    // An unrecognised name counts as a failure, so a new kind of case in the file cannot be passed
    // over silently.
    return "unknown case";
}

TEST_F(MpzObj, MatchesCPythonWithSmallAndBigRepresentations) {
    std::ifstream in(MPZ_CASES_FILE);
    // Without this stop, a missing file would give no lines and the test would pass having checked
    // nothing.
    ASSERT_TRUE(in.good()) << MPZ_CASES_FILE;
    std::string line;
    size_t failures = 0, n = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> w = split(line);
        if (w.empty()) continue;
        ++n;
        // normal forms, and every small value held as an object
        for (int rep = 0; rep < 3; ++rep) {
            // Representation 0 uses normal forms, 1 makes the left operand an object, and 2 makes
            // both operands objects.
            std::string err;
            std::string exc = raised([&] { err = run_case(w, rep >= 1, rep == 2); });
            // An exception leaves run_case before it can return a text, so the exception text
            // takes its place as the failure.
            if (!exc.empty()) err = "raised " + exc;
            // The counter goes up only for failing runs, and only the first 20 are printed; the
            // final check on the total still catches the rest.
            if (!err.empty() && ++failures <= 20) {
                ADD_FAILURE() << line << " (representation " << rep << ")\n    " << err;
            }
        }
        // Results pile up on the collected heap, so it is swept every 64 cases, between lines,
        // when no operand is needed any more.
        if (n % 64 == 0) gc_collect();
    }
    EXPECT_EQ(failures, 0u);
}

TEST_F(MpzObj, RepresentationBoundaries) {
    EXPECT_TRUE(ov_obj_is_small_int(ov_obj_new_int(OV_SMALL_INT_MAX)));
    EXPECT_TRUE(ov_obj_is_small_int(ov_obj_new_int(OV_SMALL_INT_MIN)));
    // The limits are -0x40000000 and 0x3fffffff, so one step past either still fits a 32-bit word
    // but needs an object.
    EXPECT_FALSE(ov_obj_is_small_int(ov_obj_new_int(OV_SMALL_INT_MAX + 1)));
    EXPECT_FALSE(ov_obj_is_small_int(ov_obj_new_int(OV_SMALL_INT_MIN - 1)));
    EXPECT_TRUE(ov_obj_is_small_int(ov_obj_new_int_from_uint(0x3fffffff)));
    // The unsigned source must keep its top bit as magnitude; read as signed, this would print -1.
    EXPECT_EQ(fmt(ov_obj_new_int_from_uint(0xffffffff), 10), "4294967295");
    // 64-bit sources always give objects, whatever the value
    EXPECT_FALSE(ov_obj_is_small_int(ov_obj_new_int_from_ll(5)));
    // The magnitude 2**63 does not fit a signed 64-bit integer, so negating the source in that
    // type would overflow.
    EXPECT_EQ(fmt(ov_obj_new_int_from_ll(INT64_MIN), 10), "-9223372036854775808");
    EXPECT_EQ(fmt(ov_obj_new_int_from_ull(UINT64_MAX), 10), "18446744073709551615");
    // (2**30) - 1 comes back small
    ov_obj_t r = ov_obj_int_binary_op(OV_BINARY_OP_SUBTRACT, mk("40000000"), OV_OBJ_NEW_SMALL_INT(1));
    // Comparing the handles themselves checks both the value and that the result is a small int.
    EXPECT_EQ(r, OV_OBJ_NEW_SMALL_INT(0x3fffffff));
    // unary results stay objects; equality and hashing do not care
    ov_obj_t neg = ov_obj_int_unary_op(OV_UNARY_OP_NEGATIVE, mk("40000000"));
    EXPECT_FALSE(ov_obj_is_small_int(neg));
    EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_EQUAL, neg, OV_OBJ_NEW_SMALL_INT(OV_SMALL_INT_MIN)), ov_const_true);
    // An object and a small int that compare equal must hash alike, or a lookup could miss the
    // key.
    EXPECT_EQ(ov_obj_int_unary_op(OV_UNARY_OP_HASH, neg), OV_OBJ_NEW_SMALL_INT(OV_SMALL_INT_MIN));
    // The hash keeps the low bits of the value: 2**40 has none set there and gives 0, while
    // -(2**40 + 7) gives -7.
    EXPECT_EQ(ov_obj_int_unary_op(OV_UNARY_OP_HASH, mk("10000000000")), OV_OBJ_NEW_SMALL_INT(0));
    EXPECT_EQ(ov_obj_int_unary_op(OV_UNARY_OP_HASH, mk("-10000000007")), OV_OBJ_NEW_SMALL_INT(-7));
}

TEST_F(MpzObj, MixedComparisonsAndSmallPrintingDoNotAllocate) {
    // The big operand is made before the first heap reading, so its own storage is not counted as
    // growth.
    ov_obj_t big = mk("123456789abcdef0123");
    gc_info_t before, after;
    gc_info(&before);
    // the small operand lives in a two-digit number on the stack
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_LESS, big, OV_OBJ_NEW_SMALL_INT(i)), ov_const_false);
        EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_MORE, OV_OBJ_NEW_SMALL_INT(-i), big), ov_const_false);
    }
    std::string text;
    ov_print_t sink = {&text, [](void *d, const char *s, size_t n) { ((std::string *)d)->append(s, n); }};
    ov_obj_int_print(&sink, OV_OBJ_NEW_SMALL_INT(OV_SMALL_INT_MIN), PRINT_STR);
    gc_info(&after);
    EXPECT_EQ(after.used, before.used);
    EXPECT_EQ(text, "-1073741824");
}

TEST_F(MpzObj, UnaryOperators) {
    ov_obj_t p = mk("123456789abcdef"), m = mk("-123456789abcdef"), z = mk("0", true);
    // Handles are compared here, so a no-op must return the very same object and not an equal
    // copy.
    EXPECT_EQ(ov_obj_int_unary_op(OV_UNARY_OP_POSITIVE, p), p);
    EXPECT_EQ(ov_obj_int_unary_op(OV_UNARY_OP_INT_MAYBE, m), m);
    EXPECT_EQ(ov_obj_int_unary_op(OV_UNARY_OP_ABS, p), p);
    EXPECT_EQ(fmt(ov_obj_int_unary_op(OV_UNARY_OP_ABS, m)), "123456789abcdef");
    EXPECT_EQ(fmt(m), "-123456789abcdef") << "abs must copy, not change its operand";
    // Zero must not pick up a sign, which would print as -0.
    EXPECT_EQ(fmt(ov_obj_int_unary_op(OV_UNARY_OP_NEGATIVE, z)), "0");
    EXPECT_EQ(ov_obj_int_unary_op(OV_UNARY_OP_BOOL, z), ov_const_false);
    EXPECT_EQ(ov_obj_int_unary_op(OV_UNARY_OP_BOOL, m), ov_const_true);
    // A null object means that the operator is not supported for this type; nothing is raised.
    EXPECT_EQ(ov_obj_int_unary_op(OV_UNARY_OP_LEN, p), OV_OBJ_NULL);
    EXPECT_EQ(ov_obj_int_unary_op(OV_UNARY_OP_FLOAT_MAYBE, p), OV_OBJ_NULL);
}

TEST_F(MpzObj, MachineWordConversions) {
    EXPECT_EQ(ov_obj_int_get_checked(mk("7fffffff", true)), 0x7fffffff);
    EXPECT_EQ(ov_obj_int_get_checked(mk("-7fffffff", true)), -0x7fffffff);
    // (objects are made outside the raising calls: a raise skips C++ destructors)
    ov_obj_t min32 = mk("-80000000"), over = mk("100000000"), m1 = mk("-1");
    // The checked conversion accepts magnitudes up to 0x7fffffff on both sides, so -0x80000000 is
    // refused although a 32-bit word could hold it.
    EXPECT_EQ(raised([&] { ov_obj_int_get_checked(min32); }),
        "OverflowError: overflow converting long int to machine word");
    // Truncation keeps the low 32 bits: 0x0123456789abcdef leaves 0x89abcdef, which is negative as
    // a signed word.
    EXPECT_EQ(ov_obj_int_get_truncated(mk("123456789abcdef")), (ov_int_t)0x89abcdef);
    EXPECT_EQ(ov_obj_int_get_truncated(mk("-1")), -1);
    EXPECT_EQ(ov_obj_int_get_uint_checked(mk("ffffffff")), 0xffffffffu);
    EXPECT_NE(raised([&] { ov_obj_int_get_uint_checked(over); }), "");
    EXPECT_NE(raised([&] { ov_obj_int_get_uint_checked(m1); }), "");
    EXPECT_EQ(ov_obj_int_sign(mk("-10000000000")), -1);
    EXPECT_EQ(ov_obj_int_sign(mk("0", true)), 0);
    // The operand is 2**100, which a float holds exactly, so an exact comparison is valid.
    EXPECT_EQ(ov_obj_int_as_float_impl(mk("10000000000000000000000000")), 0x1p100f);
}

TEST_F(MpzObj, FromFloat) {
    // Conversion cuts toward zero, so -3.99 gives -3. The two values of magnitude 2**30 differ in
    // form because only the negative one is a small int. The long decimals are the exact value of
    // the float nearest to 1e20.
    struct {
        float f;
        const char *dec;
        bool small;
    } cases[] = {
        {3.99f, "3", true}, {-3.99f, "-3", true}, {-1073741824.0f, "-1073741824", true},
        {1073741824.0f, "1073741824", false}, {1e20f, "100000002004087734272", false},
        {-1e20f, "-100000002004087734272", false}, {0.25f, "0", true},
    };
    for (auto &c : cases) {
        ov_obj_t o = ov_obj_new_int_from_float(c.f);
        EXPECT_EQ(fmt(o, 10), c.dec) << c.f;
        EXPECT_EQ(ov_obj_is_small_int(o), c.small) << c.f;
    }
    EXPECT_EQ(raised([] { ov_obj_new_int_from_float(__builtin_nanf("")); }), "ValueError: can't convert NaN to int");
    EXPECT_EQ(raised([] { ov_obj_new_int_from_float(__builtin_inff()); }), "OverflowError: can't convert inf to int");
    EXPECT_EQ(raised([] { ov_obj_new_int_from_float(-__builtin_inff()); }), "OverflowError: can't convert inf to int");
}

TEST_F(MpzObj, ParsingAdvancesPastTheDigits) {
    const char *text = "123456789012345678901234567890_000 rest";
    const char *s = text;
    // The length covers the whole text, so the parser itself must stop at the space. It accepts
    // the underscore between digits, and the sign comes from the true argument.
    ov_obj_t o = ov_obj_new_int_from_str_len(&s, strlen(text), true, 10);
    EXPECT_EQ(fmt(o, 10), "-123456789012345678901234567890000");
    EXPECT_STREQ(s, " rest");
}

TEST_F(MpzObj, Errors) {
    ov_obj_t big = mk("10000000000");
    ov_obj_t zero = OV_OBJ_NEW_SMALL_INT(0);
    for (ov_binary_op_t op : {OV_BINARY_OP_FLOOR_DIVIDE, OV_BINARY_OP_MODULO, OV_BINARY_OP_DIVMOD,
             OV_BINARY_OP_TRUE_DIVIDE, OV_BINARY_OP_INPLACE_MODULO}) {
        // The operator number is added to the failure message to tell the loop rounds apart.
        EXPECT_EQ(raised([&] { ov_obj_int_binary_op(op, big, zero); }), "ZeroDivisionError: division by zero") << op;
    }
    EXPECT_EQ(raised([&] { ov_obj_int_binary_op(OV_BINARY_OP_LSHIFT, big, OV_OBJ_NEW_SMALL_INT(-1)); }),
        "ValueError: negative shift count");
    ov_obj_t huge = mk("-10000000000");
    // This count is negative as well, but it is too large for a machine word, so the conversion
    // error is reported and not the negative-count error.
    EXPECT_EQ(raised([&] { ov_obj_int_binary_op(OV_BINARY_OP_RSHIFT, OV_OBJ_NEW_SMALL_INT(1), huge); }),
        "OverflowError: overflow converting long int to machine word");
    EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_MAT_MULTIPLY, big, big), OV_OBJ_NULL);
    // Not-equal gives null here too, although equal is supported, so a caller cannot expect a
    // boolean from it. The same null answers an operand that is not a number.
    EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_NOT_EQUAL, big, big), OV_OBJ_NULL);
    EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_ADD, big, ov_const_none), OV_OBJ_NULL);
}

TEST_F(MpzObj, BooleansCountAsZeroAndOne) {
    ov_obj_t big = mk("10000000000");
    EXPECT_EQ(fmt(ov_obj_int_binary_op(OV_BINARY_OP_ADD, big, ov_const_true)), "10000000001");
    // The product of an object and False must shrink to the small int 0.
    EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_MULTIPLY, big, ov_const_false), OV_OBJ_NEW_SMALL_INT(0));
    EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_MORE, big, ov_const_true), ov_const_true);
}

TEST_F(MpzObj, TrueDivisionIsSinglePrecision) {
    // The operands are 2**100 and 2**99, both beyond 64 bits but exact as floats, so the quotient
    // is exactly 2.
    ov_obj_t r = ov_obj_int_binary_op(OV_BINARY_OP_TRUE_DIVIDE, mk("10000000000000000000000000"), mk("8000000000000000000000000"));
    ASSERT_TRUE(ov_obj_is_float(r));
    EXPECT_EQ(ov_obj_float_get(r), 2.0f);
}

TEST_F(MpzObj, PowerOfZero) {
    ov_obj_t big_zero = mk("0", true);
    // Zero to the power zero is 1, also when both zeros are objects and cannot be recognised by
    // their handle.
    EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_POWER, big_zero, big_zero), OV_OBJ_NEW_SMALL_INT(1));
    EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_POWER, mk("10000000000"), OV_OBJ_NEW_SMALL_INT(0)), OV_OBJ_NEW_SMALL_INT(1));
    // An exponent of 2**40 is far too large for repeated multiplication, yet a zero base must
    // still give 0.
    EXPECT_EQ(ov_obj_int_binary_op(OV_BINARY_OP_POWER, OV_OBJ_NEW_SMALL_INT(0), mk("10000000000")), OV_OBJ_NEW_SMALL_INT(0));
}

TEST_F(MpzObj, FormattingBuffers) {
    // the caller's buffer is used when it is large enough, replaced when not
    char buf16[16];
    char *buf = buf16;
    size_t size = sizeof(buf16), n;
    char *s = ov_obj_int_formatted(&buf, &size, &n, OV_OBJ_NEW_SMALL_INT(OV_SMALL_INT_MIN), 10, nullptr, 'a', 0);
    // The 11 characters and the terminator fit in 16 bytes, so the pointer must not change.
    EXPECT_EQ(buf, buf16);
    EXPECT_EQ(std::string(s, n), "-1073741824");
    s = ov_obj_int_formatted(&buf, &size, &n, mk("-10000000000"), 2, "0b", 'a', '_');
    EXPECT_NE(buf, buf16);
    // The value 2**40 has 41 bits and takes three 16-bit digits, hence 48. The text needs 54
    // characters: a sign, the prefix, 41 digits and 10 separators.
    EXPECT_GE(size, ov_int_format_size(48, 2, "0b", '_'));
    EXPECT_EQ(std::string(s, n), "-0b1_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000");
    m_free(buf);
    // The sign goes before the prefix, and the base character 'A' selects upper-case digits.
    EXPECT_EQ(fmt(OV_OBJ_NEW_SMALL_INT(-255), 16, "0x", 0, 'A'), "-0xFF");
    EXPECT_EQ(fmt(OV_OBJ_NEW_SMALL_INT(1234567), 10, "", ','), "1,234,567");
    EXPECT_EQ(fmt(OV_OBJ_NEW_SMALL_INT(0), 8, "0o"), "0o0");
    EXPECT_EQ(fmt(mk("e8d4a51000"), 10, "", ','), "1,000,000,000,000");
    EXPECT_EQ(fmt(mk("10000000000"), 16, "", '_'), "100_0000_0000");
    EXPECT_EQ(fmt(mk("-10000000000"), 36), "-e13wu1og");
    // every size is an upper bound
    for (int base : {2, 3, 7, 8, 10, 16, 36}) {
        for (const char *hex : {"7fffffff", "-40000000", "ffffffffffffffffffff", "-1"}) {
            for (char comma : {'\0', ','}) {
                ov_obj_t o = mk(hex);
                // The size is worked out from storage width and not from the value: 32 bits for a
                // small int, 16 for each digit of an object.
                size_t bits = ov_obj_is_small_int(o) ? 32 : 16 * ((ov_obj_int_t *)OV_OBJ_TO_PTR(o))->mpz.len;
                // The comparison is strict, which leaves at least one byte for the terminator.
                EXPECT_LT(fmt(o, base, "0x", comma).size(), ov_int_format_size(bits, base, "0x", comma)) << hex << " " << base;
            }
        }
    }
}

TEST_F(MpzObj, BufferOverflowChecks) {
    // Zero bytes hold only the value 0. An unsigned field refuses negatives at any width, as with
    // -5 in 8 bytes, while a signed byte spans -128 to 127, so 128 needs a second one.
    struct {
        ov_int_t v;
        size_t n;
        bool is_signed, fits;
    } small[] = {
        {0, 0, false, true}, {0, 0, true, true}, {1, 0, false, false}, {-1, 0, true, false},
        {255, 1, false, true}, {256, 1, false, false}, {-1, 1, false, false}, {-128, 1, true, true},
        {-129, 1, true, false}, {127, 1, true, true}, {128, 1, true, false}, {40000, 2, true, false},
        {-1, 2, false, false}, {OV_SMALL_INT_MIN, 4, true, true}, {OV_SMALL_INT_MAX, 4, false, true},
        {-5, 8, false, false}, {0xffffff, 3, false, true}, {0x1000000, 3, false, false},
    };
    for (auto &c : small) {
        bool fits = raised([&] { ov_small_int_buffer_overflow_check(c.v, c.n, c.is_signed); }).empty();
        EXPECT_EQ(fits, c.fits) << c.v << " in " << c.n << (c.is_signed ? " signed" : " unsigned");
    }
    // The same edges at 4 and 8 bytes: 0x80000000 fits unsigned but not signed, and its negative
    // is the last value that fits signed.
    struct {
        const char *hex;
        size_t n;
        bool is_signed, fits;
    } big[] = {
        {"80000000", 4, false, true}, {"80000000", 4, true, false}, {"-80000000", 4, true, true},
        {"-80000001", 4, true, false}, {"ffffffffffffffff", 8, false, true}, {"10000000000000000", 8, false, false},
        {"-8000000000000000", 8, true, true}, {"-8000000000000001", 8, true, false}, {"-10000000000", 8, false, false},
        {"7fffffffffffffff", 8, true, true}, {"8000000000000000", 8, true, false},
    };
    for (auto &c : big) {
        // The object form is forced so that the rows reach the big-number check whatever their
        // size.
        ov_obj_t o = mk(c.hex, true);
        bool fits = raised([&] { ov_obj_int_buffer_overflow_check(o, c.n, c.is_signed); }).empty();
        EXPECT_EQ(fits, c.fits) << c.hex << " in " << c.n << (c.is_signed ? " signed" : " unsigned");
    }
}

TEST_F(MpzObj, BytesInBothOrders) {
    byte buf[6];
    // The field is wider than a 32-bit word, so the upper bytes must repeat the sign: ff for -2,
    // and 00 for a positive value.
    ov_obj_int_to_bytes_impl(OV_OBJ_NEW_SMALL_INT(-2), true, 6, buf);
    EXPECT_EQ(0, memcmp(buf, "\xff\xff\xff\xff\xff\xfe", 6));
    ov_obj_int_to_bytes_impl(OV_OBJ_NEW_SMALL_INT(0x010203), false, 6, buf);
    EXPECT_EQ(0, memcmp(buf, "\x03\x02\x01\x00\x00\x00", 6));
    ov_obj_int_to_bytes_impl(mk("-10000000000"), true, 6, buf);
    // In six bytes, -2**40 is 2**48 - 2**40, which leaves ff in the top byte and zeros below it.
    EXPECT_EQ(0, memcmp(buf, "\xff\x00\x00\x00\x00\x00", 6));
    EXPECT_EQ(ov_obj_int_from_bytes_impl(false, 2, (const byte *)"\x01\x00"), OV_OBJ_NEW_SMALL_INT(1));
    EXPECT_EQ(ov_obj_int_from_bytes_impl(true, 2, (const byte *)"\x01\x00"), OV_OBJ_NEW_SMALL_INT(256));
    // With a length of zero the pointer is not read, so null is accepted and the result is 0.
    EXPECT_EQ(ov_obj_int_from_bytes_impl(true, 0, nullptr), OV_OBJ_NEW_SMALL_INT(0));
    EXPECT_EQ(ov_obj_int_from_bytes_impl(true, 4, (const byte *)"\x3f\xff\xff\xff"), OV_OBJ_NEW_SMALL_INT(0x3fffffff));
    ov_obj_t o = ov_obj_int_from_bytes_impl(true, 5, (const byte *)"\x00\x40\x00\x00\x00");
    // Five bytes with a leading zero hold 0x40000000, one past the small maximum, so an object is
    // required.
    EXPECT_FALSE(ov_obj_is_small_int(o));
    EXPECT_EQ(fmt(o), "40000000");
    // Size is judged by value and not by byte count: nine bytes with eight leading zeros still
    // give the small int 7.
    EXPECT_EQ(ov_obj_int_from_bytes_impl(true, 9, (const byte *)"\0\0\0\0\0\0\0\0\x07"), OV_OBJ_NEW_SMALL_INT(7));
}

TEST_F(MpzObj, BitLength) {
    // The length is that of the magnitude, without the sign: -256 needs 9 bits, -2**64 needs 65
    // and zero needs none.
    struct {
        ov_obj_t o;
        ov_int_t bits;
    } cases[] = {
        {OV_OBJ_NEW_SMALL_INT(0), 0}, {OV_OBJ_NEW_SMALL_INT(255), 8}, {OV_OBJ_NEW_SMALL_INT(-256), 9},
        {OV_OBJ_NEW_SMALL_INT(OV_SMALL_INT_MIN), 31}, {mk("40000000"), 31}, {mk("-10000000000000000"), 65},
        {mk("0", true), 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(ov_obj_int_bit_length_impl(c.o), OV_OBJ_NEW_SMALL_INT(c.bits)) << fmt(c.o);
    }
}

TEST_F(MpzObj, SmallFloorDivisionAndModulo) {
    // against exact floor arithmetic in 64 bits, across signs and the word's edges
    const ov_int_t vals[] = {0, 1, -1, 2, -2, 3, -3, 7, -7, 1000, -1000, OV_SMALL_INT_MAX, OV_SMALL_INT_MIN,
        OV_SMALL_INT_MAX - 1, OV_SMALL_INT_MIN + 1};
    for (ov_int_t a : vals) {
        for (ov_int_t b : vals) {
            if (b == 0) continue;
            // C++ division cuts toward zero. The 64-bit operands keep the minimum divided by -1,
            // which is 1073741824, exact even though it is past the small-int range.
            long long q = (long long)a / b, r = (long long)a % b;
            // A nonzero remainder whose sign differs from the divisor's means the quotient was
            // rounded up. For -7 and 2, C++ gives -3 and -1, and the correction gives -4 and 1.
            if (r != 0 && ((r < 0) != (b < 0))) {
                q -= 1;
                r += b;
            }
            EXPECT_EQ(ov_small_int_floor_divide(a, b), q) << a << " // " << b;
            EXPECT_EQ(ov_small_int_modulo(a, b), r) << a << " % " << b;
        }
    }
}

} // namespace
