// Binary values: every element type in both byte orders against CPython's struct module,
// range checks, binary16 conversion, native alignment and the array element accessors.
#include <math.h>
#include <stdio.h>

#include <fstream>
#include <sstream>

#include "py/binary.h"
#include "tests/unit/types/types_fixture.h"

// Stores typed values into small buffers, compares the bytes as hex text and reads many of them
// back as objects. The stream-style calls take a pointer that they move past the value, so a test
// must set it back before reading what it wrote; the array accessors take an index instead.
// raised_by turns an exception into text, empty when nothing was raised, which lets one comparison
// cover both success and failure.
class BinaryTest : public TypesTest {};

// An int object for a decimal text (small, or big through 64-bit constructors).
static ov_obj_t int_from_text(const std::string &s) {
    // Negative text is parsed as signed and the rest as unsigned, so the whole span from
    // -9223372036854775808 to 18446744073709551615 can be read. A signed parse alone would throw
    // on the upper half.
    if (s[0] == '-') {
        long long v = std::stoll(s);
        return OV_SMALL_INT_FITS(v) ? OV_OBJ_NEW_SMALL_INT(v) : ov_obj_new_int_from_ll(v);
    }
    unsigned long long v = std::stoull(s);
    return v <= (unsigned long long)OV_SMALL_INT_MAX ? OV_OBJ_NEW_SMALL_INT(v) : ov_obj_new_int_from_ull(v);
}

// Digits come out in lower case with no separators, so expected texts must be written the same
// way.
static std::string hex_of(const uint8_t *p, size_t n) {
    std::string out;
    char b[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(b, sizeof(b), "%02x", p[i]);
        out += b;
    }
    return out;
}

TEST_F(BinaryTest, EveryTypeInBothByteOrdersMatchesStruct) {
    std::ifstream in(BINARY_CASES_FILE);
    ASSERT_TRUE(in.good());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // A line such as "> h i 258 0102" stores the integer 258 as a big-endian two-byte value.
        // Any kind other than "i" makes a float.
        std::istringstream ls(line);
        std::string mode, type, kind, value, hex;
        ls >> mode >> type >> kind >> value >> hex;
        ov_obj_t v = kind == "i" ? int_from_text(value) : ov_obj_new_float(std::stof(value));
        uint8_t buf[8] = {0};
        uint8_t *p = buf;
        std::string err = raised_by([&] { ov_binary_set_val(mode[0], type[0], v, buf, &p); });
        ASSERT_EQ(err, "") << line;
        // Two hex digits stand for one byte, so half the text's length is the distance the pointer
        // must have moved.
        ASSERT_EQ((size_t)(p - buf), hex.size() / 2) << line;
        EXPECT_EQ(hex_of(buf, hex.size() / 2), hex) << line;
        // The store left p after the value; reading has to start again at the front.
        p = buf;
        ov_obj_t back = ov_binary_get_val(mode[0], type[0], buf, &p);
        EXPECT_TRUE(ov_obj_equal(back, v)) << line << " read back as " << obj_text(back);
        n++;
    }
    EXPECT_GT(n, 100);
}

TEST_F(BinaryTest, IntegersOutsideTheirFieldRaiseAndWriteNothing) {
    struct {
        char type;
        // The lambdas capture nothing and so convert to plain function pointers; each object is
        // made just before its store.
        ov_obj_t (*make)();
        const char *error;
    } cases[] = {
        {'h', [] { return OV_OBJ_NEW_SMALL_INT(40000); }, "OverflowError: value must fit in 2 byte(s)"},
        {'H', [] { return OV_OBJ_NEW_SMALL_INT(-1); }, "OverflowError: value must fit in 2 byte(s)"},
        {'b', [] { return OV_OBJ_NEW_SMALL_INT(128); }, "OverflowError: value must fit in 1 byte(s)"},
        {'B', [] { return OV_OBJ_NEW_SMALL_INT(256); }, "OverflowError: value must fit in 1 byte(s)"},
        {'i', [] { return ov_obj_new_int_from_ll(1ll << 31); }, "OverflowError: value must fit in 4 byte(s)"},
        {'I', [] { return ov_obj_new_int_from_ll(1ll << 31); }, ""},
        {'I', [] { return ov_obj_new_int_from_ll(1ll << 32); }, "OverflowError: value must fit in 4 byte(s)"},
        {'Q', [] { return OV_OBJ_NEW_SMALL_INT(-1); }, "OverflowError: value must fit in 8 byte(s)"},
        {'q', [] { return ov_obj_new_int_from_ull(1ull << 63); }, "OverflowError: value must fit in 8 byte(s)"},
        {'i', [] { return ov_obj_new_float(1.5f); }, "TypeError: can't convert float to int"},
        {'f', [] { return ov_const_none; }, "TypeError: can't convert NoneType to float"},
    };
    for (auto &c : cases) {
        uint8_t buf[8];
        // The fill pattern would reveal a store that wrote some bytes before raising.
        memset(buf, 0xaa, sizeof(buf));
        uint8_t *p = buf;
        ov_obj_t v = c.make();
        EXPECT_EQ(raised_by([&] { ov_binary_set_val('<', c.type, v, buf, &p); }), c.error) << c.type;
        // The row with an empty error succeeds, since 2^31 fits the unsigned 'I' though not the
        // signed 'i', and so its buffer does change.
        if (*c.error) {
            EXPECT_EQ(hex_of(buf, 8), "aaaaaaaaaaaaaaaa") << c.type;
        }
    }
}

// -1 is all ones in either byte order, so the value 1 is what shows that big-endian puts the low
// byte last. The same eight 0xff bytes then read as 2^64-1 through 'Q' and as -1 through 'q'.
TEST_F(BinaryTest, SixtyFourBitPatterns) {
    uint8_t buf[8];
    struct {
        char mode, type;
        ov_obj_t (*make)();
        const char *hex;
    } cases[] = {
        {'<', 'q', [] { return OV_OBJ_NEW_SMALL_INT(-1); }, "ffffffffffffffff"},
        {'>', 'q', [] { return OV_OBJ_NEW_SMALL_INT(-1); }, "ffffffffffffffff"},
        {'>', 'q', [] { return OV_OBJ_NEW_SMALL_INT(1); }, "0000000000000001"},
        {'<', 'Q', [] { return ov_obj_new_int_from_ull(~0ull); }, "ffffffffffffffff"},
    };
    for (auto &c : cases) {
        uint8_t *p = buf;
        ov_binary_set_val(c.mode, c.type, c.make(), buf, &p);
        EXPECT_EQ(hex_of(buf, 8), c.hex);
    }
    memset(buf, 0xff, 8);
    uint8_t *p = buf;
    EXPECT_EQ(obj_text(ov_binary_get_val('<', 'Q', buf, &p)), "18446744073709551615");
    p = buf;
    EXPECT_EQ(obj_text(ov_binary_get_val('>', 'q', buf, &p)), "-1");
}

TEST_F(BinaryTest, HalfPrecisionEdges) {
    struct {
        float f;
        uint16_t h;
    } cases[] = {
        {1.0f, 0x3c00}, {65504.0f, 0x7bff}, {65520.0f, 0x7c00}, {1e-8f, 0x0000}, {-1e-8f, 0x8000},
        {INFINITY, 0x7c00}, {-INFINITY, 0xfc00}, {NAN, 0x7e00}, {-2.0f, 0xc000}, {6.1035156e-05f, 0x0400},
        {5.9604645e-08f, 0x0001}, {1e6f, 0x7c00}, {0.333333f, 0x3555},
    };
    for (auto &c : cases) {
        EXPECT_EQ(ov_binary_float_to_half(c.f), c.h) << c.f;
    }
    // Subnormal halves count in steps of 2^-24, so 0x0001 is one step and 0x03ff is 1023 of them.
    EXPECT_EQ(ov_binary_half_to_float(0x0001), ldexpf(1, -24));
    EXPECT_EQ(ov_binary_half_to_float(0x03ff), ldexpf(1023, -24));
    uint8_t buf[2];
    uint8_t *p = buf;
    ov_binary_set_val('<', 'e', ov_obj_new_float(1.0f), buf, &p);
    EXPECT_EQ(hex_of(buf, 2), "003c");
}

TEST_F(BinaryTest, EveryHalfValueSurvivesARoundTrip) {
    // The counter is wider than 16 bits because a uint16_t would wrap to 0 and never reach the
    // limit.
    for (uint32_t h = 0; h < 0x10000; h++) {
        // An exponent of all ones with a nonzero fraction is a NaN. Many bit patterns mean NaN, so
        // an exact match is asked only of the other values.
        bool nan = (h & 0x7c00) == 0x7c00 && (h & 0x3ff) != 0;
        if (!nan) {
            ASSERT_EQ(ov_binary_float_to_half(ov_binary_half_to_float((uint16_t)h)), h);
        }
    }
}

TEST_F(BinaryTest, NativeModeAlignsFromTheRecordStart) {
    // The record starts at an odd address: alignment counts from the record, not memory.
    uint8_t mem[16] = {0};
    uint8_t *base = mem + 1;
    uint8_t *p = base;
    ov_binary_set_val('@', 'b', OV_OBJ_NEW_SMALL_INT(-1), base, &p);
    ov_binary_set_val('@', 'i', OV_OBJ_NEW_SMALL_INT(0x01020304), base, &p);
    // The byte takes offset 0, three bytes of padding bring the int to offset 4, and it ends at 8.
    // The hex below expects the native order to be little-endian.
    EXPECT_EQ(p - base, 8);
    EXPECT_EQ(hex_of(base, 8), "ff00000004030201");
    p = base + 1;
    // 'x' takes up a byte without storing the value, so the 9 must not appear.
    ov_binary_set_val('@', 'x', OV_OBJ_NEW_SMALL_INT(9), base, &p);
    EXPECT_EQ(base[1], 0);
    p = base;
    // This read only moves p to offset 1, so that the int read after it has to skip the padding by
    // itself. 16909060 is 0x01020304.
    ov_binary_get_val('@', 'b', base, &p);
    EXPECT_EQ(obj_text(ov_binary_get_val('@', 'i', base, &p)), "16909060");
}

TEST_F(BinaryTest, SizesAndBadTypecodes) {
    size_t align = 0;
    EXPECT_EQ(ov_binary_get_size('@', 'q', &align), 8u);
    EXPECT_EQ(align, 8u);
    // With an explicit byte order the values are packed, so the alignment falls to 1 while the
    // size stays 8.
    EXPECT_EQ(ov_binary_get_size('>', 'q', &align), 8u);
    EXPECT_EQ(align, 1u);
    EXPECT_EQ(ov_binary_get_size('@', OV_BYTEARRAY_TYPECODE, nullptr), 1u);
    // The bytearray code is accepted in native mode only. An unknown mode such as '!' gives the
    // same error as an unknown type.
    for (auto tc : {std::make_pair('<', (char)OV_BYTEARRAY_TYPECODE), std::make_pair('>', (char)OV_BYTEARRAY_TYPECODE),
             std::make_pair('@', ' '), std::make_pair('@', 'z'), std::make_pair('!', 'b')}) {
        EXPECT_EQ(raised_by([&] { ov_binary_get_size(tc.first, tc.second, nullptr); }), "ValueError: bad typecode");
    }
}

TEST_F(BinaryTest, ArrayElementAccessorsKeepEachTypesRange) {
    struct {
        char code;
        const char *lo, *hi, *bad;
    } cases[] = {
        {OV_BYTEARRAY_TYPECODE, "0", "255", "256"}, {'b', "-128", "127", "128"}, {'B', "0", "255", "-1"},
        {'h', "-32768", "32767", "32768"}, {'H', "0", "65535", "65536"}, {'i', "-2147483648", "2147483647", "2147483648"},
        {'I', "0", "4294967295", "-1"}, {'q', "-9223372036854775808", "9223372036854775807", "9223372036854775808"},
        {'Q', "0", "18446744073709551615", "-1"},
    };
    for (auto &c : cases) {
        size_t sz = ov_binary_get_size('@', c.code, nullptr);
        // Index 2 leaves room on both sides even for the widest types: an eight-byte item covers
        // bytes 16 to 23 of 32. The alignment suits direct access to such items.
        alignas(8) uint8_t mem[32] = {0};
        // The high limit is stored last, so it is the value that must survive the failed store
        // below.
        for (const char *v : {c.lo, c.hi}) {
            ov_obj_t o = int_from_text(v);
            ASSERT_EQ(raised_by([&] { ov_binary_set_val_array(c.code, mem, 2, o); }), "") << (int)c.code << v;
            EXPECT_EQ(obj_text(ov_binary_get_val_array(c.code, mem, 2)), v) << (int)c.code;
        }
        ov_obj_t bad = int_from_text(c.bad);
        EXPECT_NE(raised_by([&] { ov_binary_set_val_array(c.code, mem, 2, bad); }), "") << (int)c.code;
        EXPECT_EQ(obj_text(ov_binary_get_val_array(c.code, mem, 2)), c.hi) << "a failed store changed the item";
        for (size_t i = 0; i < sizeof(mem); i++) {
            // Only bytes from 2 * sz up to 3 * sz belong to the item; for 'h' those are bytes 4
            // and 5.
            if (i < 2 * sz || i >= 3 * sz) {
                ASSERT_EQ(mem[i], 0) << "a store touched a neighbour, code " << (int)c.code;
            }
        }
    }
    float fm[2] = {0, 0};
    ov_binary_set_val_array('f', fm, 1, OV_OBJ_NEW_SMALL_INT(3));
    EXPECT_EQ(fm[1], 3.0f);
    double dm[2] = {0, 0};
    // 0.5 here and 1.5 below are exact in each of these formats, so the results can be compared
    // without a tolerance.
    ov_binary_set_val_array('d', dm, 1, ov_obj_new_float(0.5f));
    EXPECT_EQ(dm[1], 0.5);
    uint16_t em[1];
    ov_binary_set_val_array('e', em, 0, ov_obj_new_float(1.5f));
    EXPECT_EQ(obj_text(ov_binary_get_val_array('e', em, 0)), "1.5");
}
