// The argument validators every binding uses: what they accept, what they return, and the
// exact messages of what they refuse.
#include <cmath>
#include <functional>
#include <string>

#include "py/runtime.h"
#include "tests/unit/vm_fixture.h"

namespace {

// Checks the validators by running each call inside a callable and comparing what came of it, as
// one line of text, with the line expected. outcome() catches a raise and prints the exception
// into a string through append_text. Returned values are checked inside the callable by EXPECT_EQ,
// which records a mismatch without raising, so "ok" says only that nothing was raised. The
// fixture's interpreter must be up before the tests make a qstr or an object.
void append_text(void *data, const char *str, size_t len) {
    ((std::string *)data)->append(str, len);
}

// "ok" when fn returns, else "Type: message" of what it raised.
std::string outcome(const std::function<void()> &fn) {
    std::string out = "ok";
    nlr_buf_t nlr;
    // nlr_push gives 0 when it is first called; a raise inside fn comes back to this same point
    // with another value and so takes the else branch.
    if (nlr_push(&nlr) == 0) {
        fn();
        nlr_pop();
    } else {
        ov_obj_t exc = (ov_obj_t)nlr.ret_val;
        out = qstr_str(ov_obj_get_type(exc)->name);
        out += ": ";
        // The print appends to out through the data pointer, so the message lands right after the
        // "Type: " already there.
        ov_print_t print = {&out, append_text};
        ov_obj_print_helper(&print, exc, PRINT_STR);
    }
    return out;
}

// Adds nothing to VmTest but gives these tests a suite name of their own.
class ArgValidateTest : public VmTest {};

TEST_F(ArgValidateTest, RangesLengthsAndIndexes) {
    qstr x = qstr_from_str("x");
    // Bounds are inclusive: 10 passes a minimum of 10 and 9 does not. A range message joins its
    // limits with a dash, so -3 to 3 reads "-3-3". NAN has its own case because it compares false
    // with both limits, so a test for "below min or above max" alone would let it pass.
    // OV_OBJ_NULL stands for an argument not given and yields the default, 2.5 here. True counts
    // as the int 1, while a float is refused even where an int is wanted.
    struct {
        std::function<void()> fn;
        const char *expected;
    } cases[] = {
        {[&] { EXPECT_EQ(ov_arg_validate_int_min(10, 10, x), 10); }, "ok"},
        {[&] { ov_arg_validate_int_min(9, 10, x); }, "ValueError: x must be >= 10"},
        {[&] { EXPECT_EQ(ov_arg_validate_int_range(-3, -3, 3, x), -3); }, "ok"},
        {[&] { ov_arg_validate_int_range(4, -3, 3, x); }, "ValueError: x must be -3-3"},
        {[&] { ov_arg_validate_float_range(1.5f, 0, 1, x); }, "ValueError: x must be 0-1"},
        {[&] { ov_arg_validate_float_range(NAN, 0, 1, x); }, "ValueError: x must be 0-1"},
        {[&] { EXPECT_EQ(ov_arg_validate_obj_float_range(OV_OBJ_NEW_SMALL_INT(1), 0, 1, x), 1.0f); }, "ok"},
        {[&] { ov_arg_validate_obj_float_range(OV_OBJ_NEW_QSTR(x), 0, 1, x); },
            "TypeError: x must be of type float, not str"},
        {[&] { EXPECT_EQ(ov_arg_validate_obj_float_non_negative(OV_OBJ_NULL, 2.5f, x), 2.5f); }, "ok"},
        {[&] { ov_arg_validate_obj_float_non_negative(ov_obj_new_float(-0.5f), 1.0f, x); },
            "ValueError: x must be >= 0"},
        {[&] { EXPECT_EQ(ov_arg_validate_length_range(3, 1, 3, x), 3u); }, "ok"},
        {[&] { ov_arg_validate_length_range(4, 1, 3, x); }, "ValueError: x length must be 1-3"},
        {[&] { ov_arg_validate_length_min(0, 1, x); }, "ValueError: x length must be >= 1"},
        {[&] { ov_arg_validate_length(2, 3, x); }, "ValueError: x length must be 3"},
        {[&] { EXPECT_EQ(ov_arg_validate_index_range(0, 0, 7, x), 0); }, "ok"},
        {[&] { ov_arg_validate_index_range(8, 0, 7, x); }, "IndexError: x out of range"},
        {[&] { ov_arg_validate_type_int(ov_obj_new_float(1.5f), x); }, "TypeError: x must be of type int, not float"},
        {[&] { EXPECT_EQ(ov_arg_validate_type_int(ov_const_true, x), 1); }, "ok"},
        {[&] { ov_arg_error_invalid(x); }, "ValueError: Invalid x"},
        {[&] { ov_arg_error_unimpl_kw(); },
            "NotImplementedError: keyword argument(s) not implemented - use normal args instead"},
    };
    // The expected text names the case when one fails, and EXPECT_EQ lets the remaining cases
    // still run.
    for (auto &c : cases) {
        EXPECT_EQ(outcome(c.fn), c.expected);
    }
}

TEST_F(ArgValidateTest, TypesAreMatchedExactly) {
    qstr x = qstr_from_str("x");
    ov_obj_t list = ov_obj_new_list(0, nullptr);
    // class Sub(list): an instance of a subclass is not a list here.
    ov_obj_t bases = ov_obj_new_tuple(1, (const ov_obj_t[]){OV_OBJ_FROM_PTR(&ov_type_list)});
    // These are the arguments of Python's three-argument type(name, bases, dict), with an empty
    // dict as the class body.
    ov_obj_t type_args[3] = {OV_OBJ_NEW_QSTR(qstr_from_str("Sub")), bases, ov_obj_new_dict(0)};
    ov_obj_t sub_type = ov_call_function_n_kw(OV_OBJ_FROM_PTR(&ov_type_type), 3, 0, type_args);
    ov_obj_t sub = ov_call_function_0(sub_type);

    // The inner check holds the validator to returning the very object it was given, not a copy or
    // a converted one.
    EXPECT_EQ(outcome([&] { EXPECT_EQ(ov_arg_validate_type(list, &ov_type_list, x), list); }), "ok");
    EXPECT_EQ(outcome([&] { ov_arg_validate_type(sub, &ov_type_list, x); }), "TypeError: x must be of type list, not Sub");
    EXPECT_EQ(outcome([&] { ov_arg_validate_type(ov_const_none, &ov_type_list, x); }),
        "TypeError: x must be of type list, not NoneType");
    // None passes only through the _or_none form; the plain form just above refuses the same
    // value.
    EXPECT_EQ(outcome([&] { ov_arg_validate_type_or_none(ov_const_none, &ov_type_list, x); }), "ok");
    EXPECT_EQ(outcome([&] { ov_arg_validate_type_or_none(OV_OBJ_NEW_SMALL_INT(5), &ov_type_list, x); }),
        "TypeError: x must be of type list or None, not int");
    // Interned strings and small ints have no object of their own, and are still str and int.
    ov_obj_t interned = OV_OBJ_NEW_QSTR(qstr_from_str("abc"));
    const char *text = "a text that is no interned name, made at run time";
    // Built from characters at run time, this string is a heap object, while the one above is a
    // qstr packed into the object word; both forms must pass as str.
    ov_obj_t long_str = ov_obj_new_str(text, strlen(text));
    EXPECT_EQ(outcome([&] { EXPECT_EQ(ov_arg_validate_type(interned, &ov_type_str, x), interned); }), "ok");
    EXPECT_EQ(outcome([&] { EXPECT_EQ(ov_arg_validate_type(long_str, &ov_type_str, x), long_str); }), "ok");
    EXPECT_EQ(outcome([&] { ov_arg_validate_type_or_none(interned, &ov_type_str, x); }), "ok");
    EXPECT_EQ(outcome([&] { ov_arg_validate_type(OV_OBJ_NEW_SMALL_INT(5), &ov_type_int, x); }), "ok");
    EXPECT_EQ(outcome([&] { ov_arg_validate_type(interned, &ov_type_bytes, x); }),
        "TypeError: x must be of type bytes, not str");
}

}  // namespace
