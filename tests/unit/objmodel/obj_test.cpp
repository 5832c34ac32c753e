// The object word (small ints, floats, interned strings, immediates) and the generic
// helpers: type-of, truth, equality, index normalisation, printing, tuples.
#include "support.h"

#include <cmath>
#include <cstring>

#include "py/objlist.h"

class ObjTest : public CoreTest {};

// JSON printing goes through the JSON printer's sink, which carries the separators that
// containers write between items and between a key and its value.
static std::string print_json_to_string(ov_obj_t o, const char *item_separator, const char *key_separator) {
    Capture c;
    // The base printer is copied into the sink, but its data pointer still refers to c.text, so
    // the output lands in c and c has to outlive the print call.
    ov_print_ext_t sink = {c.print, item_separator, key_separator};
    ov_obj_print_helper(&sink.base, o, PRINT_JSON);
    return c.text;
}

// Copying the bytes keeps sign, exponent and payload as they are and avoids the undefined
// behaviour of reading a float through an integer pointer. Comparing patterns also lets NaN and
// -0.0 be checked, which == on floats can't do.
static uint32_t bits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}
static float from_bits(uint32_t b) {
    float f;
    memcpy(&f, &b, 4);
    return f;
}

// In the non-NaN rows the word is the pattern plus 0x80800000, modulo 2^32, with the low two bits
// replaced by binary 10. For 1.0, 0x3f800000 + 0x80800000 = 0xc0000000, giving 0xc0000002. Two
// mantissa bits are lost, so 0.1 comes back as 0x3dcccccf instead of 0x3dcccccd. The NaN rows
// share one word, 0x00400002, whatever their sign or payload.
TEST_F(ObjTest, FloatWordsEncodeAndDecodeAsFixed) {
    struct {
        uint32_t in;       // bit pattern of the float
        uint32_t word;     // its object word
        uint32_t decoded;  // bit pattern read back
    } cases[] = {
        {0x3f800000, 0xc0000002, 0x3f800000},  // 1.0
        {0x3dcccccd, 0xbe4cccce, 0x3dcccccf},  // 0.1
        {0xc0200000, 0x40a00002, 0xc0200000},  // -2.5
        {0x00000000, 0x80800002, 0x00000000},  // 0.0
        {0x80000000, 0x00800002, 0x80000000},  // -0.0
        {0xff800000, 0x80000002, 0xff800000},  // -inf
        {0x7f800000, 0x00000002, 0x7f800000},  // +inf
        {0x7fc00000, 0x00400002, 0x7fc00000},  // quiet NaN
        {0xffc00000, 0x00400002, 0x7fc00000},  // negative NaN
        {0x7f800001, 0x00400002, 0x7fc00000},  // signalling NaN
        {0x7fbfffff, 0x00400002, 0x7fc00000},  // NaN with another payload
    };
    for (const auto &c : cases) {
        ov_obj_t w = ov_obj_new_float(from_bits(c.in));
        EXPECT_EQ((uint32_t)w, c.word) << std::hex << c.in;
        EXPECT_TRUE(ov_obj_is_float(w));
        // A word must match exactly one kind; if two tests accepted the same pattern, type lookup
        // would depend on the order in which they are tried.
        EXPECT_FALSE(ov_obj_is_qstr(w) || ov_obj_is_small_int(w) || ov_obj_is_obj(w));
        EXPECT_EQ(bits(ov_obj_float_get(w)), c.decoded) << std::hex << c.in;
        EXPECT_EQ(ov_obj_get_type(w), &ov_type_float);
    }
}

// The bounds are -2^30 and 2^30 - 1. One step beyond either end must be refused, because a value
// that doesn't fit would lose its top bit in the word.
TEST_F(ObjTest, SmallIntRangeIsThirtyOneBits) {
    EXPECT_TRUE(OV_SMALL_INT_FITS(-1073741824));
    EXPECT_TRUE(OV_SMALL_INT_FITS(1073741823));
    EXPECT_FALSE(OV_SMALL_INT_FITS(-1073741825));
    EXPECT_FALSE(OV_SMALL_INT_FITS(1073741824));
    for (ov_int_t v : {(ov_int_t)-1073741824, (ov_int_t)-1, (ov_int_t)0, (ov_int_t)1073741823}) {
        ov_obj_t w = OV_OBJ_NEW_SMALL_INT(v);
        EXPECT_TRUE(ov_obj_is_small_int(w));
        EXPECT_EQ(OV_OBJ_SMALL_INT_VALUE(w), v);
        EXPECT_EQ(ov_obj_get_type(w), &ov_type_int);
    }
}

TEST_F(ObjTest, ImmediatesAndStringsHaveTheirTypes) {
    // The three constants are compared as raw numbers, so a change of the immediate encoding shows
    // up here even if the type lookups still agree with each other.
    EXPECT_EQ((uint32_t)ov_const_none, 0x0eu);
    EXPECT_EQ((uint32_t)ov_const_false, 0x1eu);
    EXPECT_EQ((uint32_t)ov_const_true, 0x3eu);
    EXPECT_EQ(ov_obj_get_type(ov_const_none), &ov_type_NoneType);
    EXPECT_EQ(ov_obj_get_type(ov_const_false), &ov_type_bool);
    EXPECT_EQ(ov_obj_get_type(ov_const_true), &ov_type_bool);
    // Interned strings with both values of bit 4 of the word.
    EXPECT_EQ(ov_obj_get_type(OV_OBJ_NEW_QSTR(OV_QSTR_print)), &ov_type_str);
    EXPECT_EQ(ov_obj_get_type(OV_OBJ_NEW_QSTR(OV_QSTR_len)), &ov_type_str);
    // The largest 19-bit id, 524287, has no text interned for it, so the type has to come from the
    // word alone.
    EXPECT_EQ(ov_obj_get_type(OV_OBJ_NEW_QSTR((1u << 19) - 1)), &ov_type_str);
    EXPECT_EQ(ov_obj_get_type(ov_const_empty_tuple), &ov_type_tuple);
    EXPECT_STREQ(ov_obj_get_type_str(ov_const_none), "NoneType");
}

TEST_F(ObjTest, PrintingOfTheCoreValues) {
    struct {
        ov_obj_t o;
        ov_print_kind_t kind;
        const char *text;
    } cases[] = {
        {ov_const_none, PRINT_STR, "None"},
        {ov_const_none, PRINT_JSON, "null"},
        {ov_const_true, PRINT_REPR, "True"},
        {ov_const_false, PRINT_JSON, "false"},
        {ov_const_ellipsis, PRINT_REPR, "Ellipsis"},
        {ov_const_notimplemented, PRINT_STR, "NotImplemented"},
        {ov_const_empty_tuple, PRINT_REPR, "()"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(print_to_string(c.o, c.kind), c.text);
    }
    // The same two items serve the one-item and two-item tuples. A single item needs the trailing
    // comma, and the tuple prints its items as repr even under PRINT_STR, hence the quotes around
    // a.
    ov_obj_t items[2] = {OV_OBJ_NEW_SMALL_INT(1), test_str("a")};
    EXPECT_EQ(print_to_string(ov_obj_new_tuple(1, items), PRINT_REPR), "(1,)");
    EXPECT_EQ(print_to_string(ov_obj_new_tuple(2, items), PRINT_STR), "(1, 'a')");
    EXPECT_EQ(print_json_to_string(ov_obj_new_tuple(2, items), ", ", ": "), "[1, a]");
    EXPECT_EQ(print_json_to_string(ov_obj_new_tuple(2, items), ",", ":"), "[1,a]");
    // No print slot: the type name in angle brackets.
    EXPECT_EQ(print_to_string(OV_OBJ_FROM_PTR(ov_obj_malloc_helper(16, &ov_type_list)), PRINT_STR), "<list>");
    // A type without the JSON flag refuses to print as JSON.
    ov_obj_t exc = catch_exception([] { print_to_string(ov_const_ellipsis, PRINT_JSON); });
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "TypeError: can't convert  to json");
}

TEST_F(ObjTest, PendingInterruptSkipsOnlyConsoleOutput) {
    OV_STATE_THREAD(ov_pending_exception) = OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_kbd_exception));
    // Text built in a buffer stays whole.
    EXPECT_EQ(print_to_string(ov_const_true, PRINT_STR), "True");
    testing::internal::CaptureStdout();
    ov_obj_print(ov_const_true, PRINT_STR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The pending exception is cleared before the test ends, so that console output after this
    // point isn't skipped as well.
    OV_STATE_THREAD(ov_pending_exception) = OV_OBJ_NULL;
}

TEST_F(ObjTest, TruthAndLength) {
    EXPECT_FALSE(ov_obj_is_true(ov_const_none));
    EXPECT_FALSE(ov_obj_is_true(OV_OBJ_NEW_SMALL_INT(0)));
    EXPECT_TRUE(ov_obj_is_true(OV_OBJ_NEW_SMALL_INT(-3)));
    EXPECT_FALSE(ov_obj_is_true(ov_const_empty_tuple));
    ov_obj_t one = OV_OBJ_NEW_SMALL_INT(1);
    EXPECT_TRUE(ov_obj_is_true(ov_obj_new_tuple(1, &one)));
    // Neither a BOOL answer nor a length: true.
    EXPECT_TRUE(ov_obj_is_true(ov_const_ellipsis));
    // The length comes back as an object, so it is compared with a small-int word and not with a
    // plain number.
    EXPECT_EQ(ov_obj_len(ov_obj_new_tuple(1, &one)), OV_OBJ_NEW_SMALL_INT(1));
    ov_obj_t exc = catch_exception([] { ov_obj_len(ov_const_none); });
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "TypeError: object of type 'NoneType' has no len()");
}

TEST_F(ObjTest, EqualityRules) {
    ov_obj_t nan = ov_obj_new_float(NAN);
    EXPECT_FALSE(ov_obj_equal(nan, nan));  // float is not reflexive
    ov_obj_t s = test_str("abc");
    EXPECT_TRUE(ov_obj_equal(s, s));
    // One side is a heap object and the other an interned word, so identity can't decide and the
    // texts are compared. The next case, a proper prefix, must fail on length.
    EXPECT_TRUE(ov_obj_equal(test_str("print"), OV_OBJ_NEW_QSTR(OV_QSTR_print)));
    EXPECT_FALSE(ov_obj_equal(test_str("prin"), OV_OBJ_NEW_QSTR(OV_QSTR_print)));
    // Small int on the left: only the float type is asked.
    EXPECT_TRUE(ov_obj_equal(OV_OBJ_NEW_SMALL_INT(1), ov_obj_new_float(1.0f)));
    EXPECT_FALSE(ov_obj_equal(OV_OBJ_NEW_SMALL_INT(1), OV_OBJ_NEW_SMALL_INT(2)));
    // Not-equal must give the inverse of the mixed int and float comparison: 1 equals 1.0, so the
    // answer is the false object.
    EXPECT_EQ(ov_obj_equal_not_equal(OV_BINARY_OP_NOT_EQUAL, OV_OBJ_NEW_SMALL_INT(1), ov_obj_new_float(1.0f)),
        ov_const_false);
    // Unrelated types that accept no other type: equal only when identical.
    ov_obj_t a = OV_OBJ_FROM_PTR(ov_obj_malloc_helper(16, &ov_type_list));
    ov_obj_t b = OV_OBJ_FROM_PTR(ov_obj_malloc_helper(16, &ov_type_list));
    EXPECT_TRUE(ov_obj_equal(a, a));
    EXPECT_FALSE(ov_obj_equal(a, b));
    EXPECT_FALSE(ov_obj_equal(a, ov_const_none));
}

// With length 5, a negative index first has 5 added: -2 becomes 3 and -1 becomes 4. Slice bounds
// are then clamped to 0..5, so -100 gives 0 and 7 gives 5. Plain indices must end in 0..4, so 5
// and -6 raise.
TEST_F(ObjTest, IndexNormalisation) {
    struct {
        int index;
        bool is_slice;
        int expect;  // -1: IndexError
    } cases[] = {
        {-100, true, 0}, {7, true, 5}, {-2, true, 3}, {2, false, 2}, {-1, false, 4}, {5, false, -1}, {-6, false, -1},
    };
    for (const auto &c : cases) {
        size_t r = 0;
        ov_obj_t exc = catch_exception([&] { r = ov_get_index(&ov_type_tuple, 5, OV_OBJ_NEW_SMALL_INT(c.index), c.is_slice); });
        if (c.expect < 0) {
            EXPECT_EQ(print_to_string(exc, PRINT_EXC), "IndexError: index out of range") << c.index;
        } else {
            // The null check shows that r was really written by the call; r starts at 0, which is
            // also the right answer for index -100.
            EXPECT_EQ(exc, OV_OBJ_NULL);
            EXPECT_EQ(r, (size_t)c.expect) << c.index;
        }
    }
    ov_obj_t exc = catch_exception([] { ov_get_index(&ov_type_tuple, 5, ov_const_none, false); });
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "TypeError: tuple indices must be integers, not NoneType");
}

TEST_F(ObjTest, TuplesAndItemArrays) {
    // A zero-length request returns the shared constant, so empty tuples can be compared by
    // identity and the null item pointer isn't read.
    EXPECT_EQ(ov_obj_new_tuple(0, nullptr), ov_const_empty_tuple);
    ov_obj_t items[3] = {OV_OBJ_NEW_SMALL_INT(1), OV_OBJ_NEW_SMALL_INT(2), OV_OBJ_NEW_SMALL_INT(3)};
    ov_obj_t t = ov_obj_new_tuple(3, items);
    size_t len;
    ov_obj_t *got;
    ov_obj_get_array(t, &len, &got);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(got[2], items[2]);
    // OV_OBJ_SENTINEL as the third argument asks for a load. Another object there, such as None
    // below, is a value to store, which a tuple refuses.
    EXPECT_EQ(ov_obj_subscr(t, OV_OBJ_NEW_SMALL_INT(-1), OV_OBJ_SENTINEL), items[2]);
    ov_obj_t exc = catch_exception([&] { ov_obj_subscr(t, OV_OBJ_NEW_SMALL_INT(0), ov_const_none); });
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "TypeError: 'tuple' object doesn't support item assignment");
    exc = catch_exception([&] { ov_obj_get_array_fixed_n(t, 2, &got); });
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "ValueError: requested length 2 but object has length 3");
    exc = catch_exception([] {
        size_t l;
        ov_obj_t *g;
        ov_obj_get_array(ov_const_none, &l, &g);
    });
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "TypeError: object 'NoneType' isn't a tuple or list");
    // Equal tuples hash alike; tuple(tuple) is the same object; iteration visits every item.
    ov_obj_t u = ov_obj_new_tuple(3, items);
    EXPECT_EQ(ov_obj_tuple_hash(t), ov_obj_tuple_hash(u));
    // The tuple itself is the single positional argument, so &t doubles as a one-element argument
    // array.
    EXPECT_EQ(ov_obj_tuple_make_new(&ov_type_tuple, 1, 0, &t), t);
    ov_obj_t it = ov_obj_generic_subscript_getiter(t, nullptr);
    int n = 0;
    // The iterator is driven through its own iternext field, just as ov_iternext does. The end is
    // marked by OV_OBJ_STOP_ITERATION and not by a null object, and n counts the items seen.
    for (ov_obj_t x; (x = ((ov_obj_polymorph_iter_t *)it)->iternext(it)) != OV_OBJ_STOP_ITERATION;) {
        EXPECT_EQ(x, items[n++]);
    }
    EXPECT_EQ(n, 3);
}

TEST_F(ObjTest, BoolConstructionAndObject) {
    ov_obj_t zero = OV_OBJ_NEW_SMALL_INT(0);
    ov_make_new_fun_t bool_new = OV_OBJ_TYPE_GET_SLOT(&ov_type_bool, make_new);
    // With no arguments the result is false and the null argument pointer must not be read.
    EXPECT_EQ(bool_new(&ov_type_bool, 0, 0, nullptr), ov_const_false);
    EXPECT_EQ(bool_new(&ov_type_bool, 1, 0, &zero), ov_const_false);
    ov_obj_t two[2] = {zero, zero};
    ov_obj_t exc = catch_exception([&] { bool_new(&ov_type_bool, 2, 0, two); });
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "TypeError: function expected at most 1 arguments, got 2");
    ov_obj_t o = ov_obj_object_new();
    EXPECT_EQ(ov_obj_get_type(o), &ov_type_object);
    EXPECT_EQ(print_to_string(o, PRINT_STR), "<object>");
}
