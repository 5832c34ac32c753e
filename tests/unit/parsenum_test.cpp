// Number literals as int(), float() and complex() read them: bases, signs, big values, decimal
// scaling at the ends of the float range.
#include <math.h>

#include "py/parsenum.h"
#include "tests/unit/parse_fixture.h"

namespace {

// Runs the number readers on plain strings and compares printed text or float values. The helpers
// catch what the readers raise and turn it into a description, so good and bad inputs can share a
// table or a comparison. The scaling test goes one level lower and calls ov_decimal_exp directly
// over a wide range of exponents.
class ParseNumTest : public InterpreterTest {};

// Sets up no handler of its own; its callers run it inside their protected region, so an exception
// raised while printing is turned into text as well.
std::string repr(ov_obj_t o) {
    std::string out;
    ov_print_t print = {&out, parse_test_print_to_string};
    ov_obj_print_helper(&print, o, PRINT_REPR);
    return out;
}

std::string int_text(const std::string &s, int base) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        // With no lexer given, bad input raises ValueError without a line, where the parser
        // reports the same message as a SyntaxError with one.
        std::string out = repr(ov_parse_num_integer(s.data(), s.size(), base, nullptr));
        nlr_pop();
        return out;
    }
    return describe_exception((ov_obj_t)nlr.ret_val);
}

// The float value, or NAN with *error set when parsing raised.
float float_value(const std::string &s, std::string *error = nullptr) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        // Both flags are false, so an imaginary suffix is refused and the result is a plain float
        // object.
        ov_obj_t o = ov_parse_num_decimal(s.data(), s.size(), false, false, nullptr);
        nlr_pop();
        return ov_obj_float_get(o);
    }
    if (error != nullptr) {
        *error = describe_exception((ov_obj_t)nlr.ret_val);
    }
    return NAN;
}

// Base 0 takes the base from the prefix and refuses "012", while base 10 reads "010" as 10. In
// base 16 "0b1" is the digits b and 1: 11 * 16 + 1 = 177. 1073741823 is 2^30 - 1, the largest
// integer the parser tests show outside const(); the cases step across it and across its negative
// counterpart.
TEST_F(ParseNumTest, Integers) {
    struct {
        const char *s;
        int base;
        const char *want;
    } cases[] = {
        {"  -12  ", 0, "-12"},
        {"+0x1f", 0, "31"},
        {"0X1F", 16, "31"},
        {"1f", 16, "31"},
        {"0b1", 16, "177"}, // not a prefix for base 16
        {"0o17", 8, "15"},
        {"z", 36, "35"},
        {"1_0", 10, "10"},
        {"000", 0, "0"},
        {"010", 10, "10"},
        {"1073741823", 10, "1073741823"},
        {"-1073741824", 10, "-1073741824"},
        {"1073741824", 10, "1073741824"},
        {"-1073741825", 10, "-1073741825"},
        {"123456789012345678901234567890", 0, "123456789012345678901234567890"},
        {"-0xffffffffffffffffff", 0, "-4722366482869645213695"},
        {"", 10, "ValueError: invalid syntax for integer with base 10"},
        {" - 1", 10, "ValueError: invalid syntax for integer with base 10"},
        {"0x", 0, "ValueError: invalid syntax for integer with base 0"},
        {"012", 0, "ValueError: invalid syntax for integer with base 0"},
        {"12a", 10, "ValueError: invalid syntax for integer with base 10"},
        {"1 2", 10, "ValueError: invalid syntax for integer with base 10"},
        {"2", 2, "ValueError: invalid syntax for integer with base 2"},
        {"1", 1, "ValueError: base must be 2-36"},
        {"1", 37, "ValueError: base must be 2-36"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(int_text(c.s, c.base), c.want) << c.s << " base " << c.base;
    }
}

TEST_F(ParseNumTest, Decimals) {
    struct {
        const char *s;
        float want;
    } cases[] = {
        {"1.5", 1.5f},
        {"  -2.5e3  ", -2500.0f},
        {"1_000.25", 1000.25f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1E3", 1000.0f},
        {"0.000001", 1e-6f},
        {"123456789012345678901234567890", 1.2345679e29f},
        {"0.1234567890123456789", 0.12345679f},
        {"3.4028e38", 3.4028e38f},
        {"1e-45", 1e-45f},
        {"inf", INFINITY},
        {"-Infinity", -INFINITY},
        {"1e5000", INFINITY},
        {"1e129", INFINITY},
        {"3e127", INFINITY},
        {"1e39", INFINITY},
        {"1e-128", 0.0f},
        {"1e-5000", 0.0f},
    };
    for (const auto &c : cases) {
        // EXPECT_FLOAT_EQ accepts results within 4 units in the last place and also matches equal
        // infinities.
        EXPECT_FLOAT_EQ(float_value(c.s), c.want) << c.s;
    }
    // -0.0 compares equal to 0.0, so only signbit can show that the sign survived the underflow.
    EXPECT_TRUE(signbit(float_value("-1e-128")));
    EXPECT_TRUE(isnan(float_value("nan")));
    EXPECT_TRUE(isnan(float_value("-NaN")));
}

TEST_F(ParseNumTest, MalformedDecimals) {
    for (const char *s : {"", " ", ".", "e5", "1e", "1e+", "-1E-", "1.5x", "1..5", "infx", "j", "1j", "--1"}) {
        // The string starts empty, so an input that is accepted leaves it empty and fails the
        // comparison.
        std::string error;
        float_value(s, &error);
        EXPECT_EQ(error, "ValueError: invalid syntax for number") << s;
    }
}

TEST_F(ParseNumTest, PowerOfTenScalingNeverWraps) {
    // Across the whole exponent range the value only grows with the exponent and is never nan.
    for (float m : {1.0f, 3.0f, 9.0f, 4294967295.0f}) {
        float prev = 0.0f;
        for (int e = -400; e <= 400; ++e) {
            float v = ov_decimal_exp(m, e);
            ASSERT_FALSE(isnan(v)) << m << "e" << e;
            // Equality is allowed because neighbouring exponents share a value at both ends, 0 and
            // infinity.
            ASSERT_GE(v, prev) << m << "e" << e;
            prev = v;
        }
        // prev now holds the value for exponent 400, far above the float maximum of about 3.4e38.
        EXPECT_EQ(prev, INFINITY);
        EXPECT_EQ(ov_decimal_exp(m, -400), 0.0f);
        EXPECT_EQ(ov_decimal_exp(-m, 400), -INFINITY);
    }
    // Zero must stay zero: multiplying it by an infinite power of ten would give nan.
    EXPECT_EQ(ov_decimal_exp(0.0f, 1000), 0.0f);
    EXPECT_EQ(ov_decimal_exp(1.0f, 1 << 30), INFINITY);
    EXPECT_EQ(ov_decimal_exp(1.0f, -(1 << 30)), 0.0f);
}

TEST_F(ParseNumTest, ImaginaryAndComplex) {
    // allow_imag admits the j suffix, and force_complex makes even a real input a complex object,
    // so "1.5" prints as (1.5+0j).
    auto text = [](const char *s, bool allow_imag, bool force_complex) {
        nlr_buf_t nlr;
        if (nlr_push(&nlr) == 0) {
            std::string out = repr(ov_parse_num_decimal(s, strlen(s), allow_imag, force_complex, nullptr));
            nlr_pop();
            return out;
        }
        return describe_exception((ov_obj_t)nlr.ret_val);
    };
    EXPECT_EQ(text("2j", true, false), "2j");
    EXPECT_EQ(text("1.5", true, true), "(1.5+0j)");
    EXPECT_EQ(text("1+2j", true, true), "(1+2j)");
    EXPECT_EQ(text(" -1.5-2.5J ", true, true), "(-1.5-2.5j)");
    // A bare j counts as 1j here, though the malformed cases above refuse it when allow_imag is
    // false.
    EXPECT_EQ(text("j", true, true), "1j");
    EXPECT_EQ(text("-j", true, true), "-1j");
    // After a real part, the second number must carry the j.
    EXPECT_EQ(text("1+2", true, true), "ValueError: invalid syntax for number");
    EXPECT_EQ(text("1+2jj", true, true), "ValueError: invalid syntax for number");
}

} // namespace
