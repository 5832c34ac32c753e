// Float text conversion: correctly rounded digits against CPython, the shortest form that
// reads back as the same float, buffer limits, and float printing.
#include <math.h>

#include <fstream>
#include <sstream>

#include "py/formatfloat.h"
#include "py/parsenum.h"
#include "tests/unit/types/types_fixture.h"

// Turns floats into text and checks the digits against a table, the shortest form by parsing it
// back, and the buffer limits with a guard byte. fmt wraps the formatter for most tests and also
// checks that the returned length matches the text; from_bits builds floats from exact bit
// patterns. Objects hold slightly less precision than a float, which affects what counts as the
// same value.
class FloatFormatTest : public TypesTest {};

static float from_bits(uint32_t u) {
    float f;
    // Copying the bytes keeps the exact pattern, where a numeric conversion would turn the integer
    // into a float of similar value.
    memcpy(&f, &u, sizeof(f));
    return f;
}

static std::string fmt(float f, char c, int prec, char sign = '\0') {
    char buf[33];
    int n = ov_format_float(f, buf, sizeof(buf), c, prec, sign);
    EXPECT_EQ((size_t)n, strlen(buf));
    return buf;
}

TEST_F(FloatFormatTest, RoundedDigitsMatchCPython) {
    std::ifstream in(FLOAT_CASES_FILE);
    ASSERT_TRUE(in.good());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string bits, f, text;
        int prec;
        // In "3dcccccd f 2 0.10" the first field is the float's bits in hex, followed by the
        // format letter, the precision and the expected text.
        ls >> bits >> f >> prec >> text;
        EXPECT_EQ(fmt(from_bits((uint32_t)std::stoul(bits, nullptr, 16)), f[0], prec), text) << line;
        n++;
    }
    EXPECT_GT(n, 2000);
}

TEST_F(FloatFormatTest, ShortestFormReadsBackAsTheSameFloat) {
    // Every text must parse (with the system's own parser) to the same float object.
    uint32_t state = 12345;
    for (int i = 0; i < 20000; i++) {
        state = state * 1103515245u + 12345u;
        // The shift binds tighter than the xor. The sequence has a fixed start, so a failure
        // repeats on every run.
        uint32_t bits = state ^ (state >> 7) << 9;
        float f = from_bits(bits);
        if (!isfinite(f)) {
            continue;
        }
        std::string s = fmt(f, 'g', OV_FLOAT_PREC_SHORTEST);
        ov_obj_t back = ov_parse_num_decimal(s.data(), s.size(), false, false, nullptr);
        // Compares the object words, not the numbers, so a lost minus sign on zero would fail here
        // although -0 == 0.
        ASSERT_EQ(back, ov_obj_new_float(f)) << s << " for bits " << std::hex << bits;
    }
}

TEST_F(FloatFormatTest, ShortestAndSpecialTexts) {
    struct {
        float f;
        const char *text;
    } cases[] = {
        {0.1f, "0.1"}, {100.0f, "100"}, {1e20f, "1e+20"}, {1e16f, "1e+16"}, {1e15f, "1000000000000000"},
        {1e-5f, "1e-05"}, {0.0001f, "0.0001"}, {1.0f / 3, "0.3333333"}, {-0.0f, "-0"}, {0.0f, "0"},
        {INFINITY, "inf"}, {-INFINITY, "-inf"}, {NAN, "nan"}, {3.4e38f, "3.4e+38"}, {1.5f, "1.5"},
        {123456789.0f, "123456790"}, {16777216.0f, "16777220"},  // same float object: the word drops two mantissa bits
    };
    for (auto &c : cases) {
        EXPECT_EQ(fmt(c.f, 'g', OV_FLOAT_PREC_SHORTEST), c.text) << c.text;
    }
    EXPECT_EQ(fmt(2.5f, 'f', 2, '+'), "+2.50");
    EXPECT_EQ(fmt(2.5f, 'e', 1, ' '), " 2.5e+00");
    // A NaN's own sign is not shown, but the '+' asked for is; a capital format letter gives
    // capital text.
    EXPECT_EQ(fmt(-NAN, 'F', 2, '+'), "+NAN");
    EXPECT_EQ(fmt(INFINITY, 'E', 2), "INF");
    // 1e-40 is subnormal, and the nearest float is about 9.99995e-41, just low enough to round
    // down at four decimals.
    EXPECT_EQ(fmt(1e-40f, 'e', 4), "9.9999e-41");
    // Rounding 9.9999 carries through every digit and adds one before the point.
    EXPECT_EQ(fmt(9.9999f, 'f', 2), "10.00");
    EXPECT_EQ(fmt(999999.5f, 'g', 6), "1e+06");
    // A tie goes to the even digit, so 0.5 gives 0.
    EXPECT_EQ(fmt(0.5f, 'f', 0), "0");
    // Nine significant digits are produced and the rest is filled with zeros.
    EXPECT_EQ(fmt(0.1f, 'f', 20), "0.10000000100000000000");
}

TEST_F(FloatFormatTest, OutputNeverPassesTheBuffer) {
    // A large %f falls back to exponent form; long precisions are cut to what fits.
    for (size_t size : {8u, 12u, 20u, 33u}) {
        char buf[40];
        // The largest size tried is 33 of 40 bytes, so buf[size] is always a filler byte that must
        // survive.
        memset(buf, 'Z', sizeof(buf));
        for (float f : {3.4e38f, -1e30f, 1.0f / 3, 1e-30f, -123456.0f}) {
            for (char c : {'e', 'f', 'g'}) {
                for (int prec : {0, 6, 30, OV_FLOAT_PREC_SHORTEST}) {
                    int n = ov_format_float(f, buf, size, c, prec, '+');
                    ASSERT_LT((size_t)n, size);
                    ASSERT_EQ(buf[n], '\0');
                    ASSERT_EQ(buf[size], 'Z');
                }
            }
        }
    }
    char buf[33];
    ov_format_float(1e30f, buf, sizeof(buf), 'f', 6, '\0');
    // 31 digits fit in 33 bytes but six decimals do not, so they are dropped. 3.4e38 would need 39
    // digits and takes the exponent form.
    EXPECT_STREQ(buf, "1000000020000000000000000000000");
    ov_format_float(3.4e38f, buf, sizeof(buf), 'f', 6, '\0');
    EXPECT_STREQ(buf, "3.4e+38");
}

TEST_F(FloatFormatTest, FloatObjectsPrintWithAPoint) {
    struct {
        float f;
        // Whole numbers gain ".0" here, unlike in the raw formatter; texts with an exponent, inf
        // and nan do not.
        const char *text;
    } cases[] = {{1.0f, "1.0"}, {100.0f, "100.0"}, {1e20f, "1e+20"}, {-2.5f, "-2.5"}, {INFINITY, "inf"}, {NAN, "nan"}, {1e15f, "1000000000000000.0"}};
    for (auto &c : cases) {
        EXPECT_EQ(obj_text(ov_obj_new_float(c.f)), c.text);
    }
}
