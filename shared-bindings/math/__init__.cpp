// The math module: the C library's single-precision functions over Python numbers. Arguments
// go through the float conversion (ints and floats), results are packed into the object word.
#include <math.h>

#include "py/runtime.h"

// Exposes the C single-precision math functions to Python through a constant module table. Most
// functions are stamped out by four macros that convert the arguments to float, call the library
// and box the result as a float, int or bool. The functions written by hand below them need a
// domain check, an extra argument, a pair of results or a scale factor. Float results go through
// math_float, and domain failures in sqrt and log go through math_error. The extern declaration
// gives the const module object external linkage.
extern const ov_obj_module_t ov_module_math;

// The float word of a constant, as ov_obj_new_float packs it, for the read-only table.
static constexpr ov_rom_obj_t math_rom_float(float f) {
    // Unsigned arithmetic is needed, since the addition may wrap modulo 2^32. For 1.0f the bits
    // are 0x3F800000; tagging the two low bits with 2 gives 0x3F800002, and adding 0x80800000
    // gives 0xC0000002.
    uint32_t b = __builtin_bit_cast(uint32_t, f);
    // The tag replaces the two lowest mantissa bits, so a constant can differ slightly from its
    // literal: pi, 0x40490FDB, keeps only 0x40490FD8 of its own bits. Any change to the packing in
    // ov_obj_new_float must be repeated here.
    return (ov_rom_obj_t)(((b & ~(uint32_t)3) | 2) + 0x80800000u);
}

// It does not return, so callers can go straight on to the library call after their check without
// an else branch.
OV_NORETURN static void math_error(void) {
    ov_raise_ValueError(OV_ERROR_TEXT("math domain error"));
}

// Single point where float results are boxed, used by the macros and by the handwritten functions
// alike.
static ov_obj_t math_float(ov_float_t f) {
    return ov_obj_new_float(f);
}

// One-argument functions straight from the library, with no domain checks.
#define MATH_FUN_1(py_name, c_name)                                 \
    static ov_obj_t math_##py_name(ov_obj_t x) {                  \
        return math_float(c_name(ov_obj_get_float(x)));            \
    }                                                               \
    static OV_DEFINE_CONST_FUN_OBJ_1(math_##py_name##_obj, math_##py_name)

// Both conversions finish before c_name runs, but C++ leaves open which argument is converted
// first, so with two bad arguments either may be the one reported.
#define MATH_FUN_2(py_name, c_name)                                     \
    static ov_obj_t math_##py_name(ov_obj_t x, ov_obj_t y) {          \
        return math_float(c_name(ov_obj_get_float(x), ov_obj_get_float(y))); \
    }                                                                   \
    static OV_DEFINE_CONST_FUN_OBJ_2(math_##py_name##_obj, math_##py_name)

// Rounding functions give ints; infinity and NaN raise as int(float) does.
#define MATH_FUN_1_TO_INT(py_name, c_name)                                  \
    static ov_obj_t math_##py_name(ov_obj_t x) {                          \
        return ov_obj_new_int_from_float(c_name(ov_obj_get_float(x)));     \
    }                                                                       \
    static OV_DEFINE_CONST_FUN_OBJ_1(math_##py_name##_obj, math_##py_name)

// Classifies the converted single, not the original object, so an int is judged by the float it
// turns into.
#define MATH_FUN_1_TO_BOOL(py_name, c_name)                               \
    static ov_obj_t math_##py_name(ov_obj_t x) {                        \
        return ov_obj_new_bool(c_name(ov_obj_get_float(x)));             \
    }                                                                     \
    static OV_DEFINE_CONST_FUN_OBJ_1(math_##py_name##_obj, math_##py_name)

// Each expansion defines a function and its math_<name>_obj, which the globals table refers to; a
// new function needs both an expansion and a table entry.
MATH_FUN_2(pow, powf);
MATH_FUN_1(exp, expf);
MATH_FUN_1(cos, cosf);
MATH_FUN_1(sin, sinf);
MATH_FUN_1(tan, tanf);
// Outside -1..1 the library gives NaN, so acos(2) returns NaN instead of raising; asin behaves the
// same way.
MATH_FUN_1(acos, acosf);
MATH_FUN_1(asin, asinf);
MATH_FUN_1(atan, atanf);
// The first argument is y and the second x, as in C: atan2(1, -1) is about 2.356, in the second
// quadrant.
MATH_FUN_2(atan2, atan2f);
// Rounds towards positive infinity: 2.1 gives 3 and -2.1 gives -2.
MATH_FUN_1_TO_INT(ceil, ceilf);
MATH_FUN_2(copysign, copysignf);
MATH_FUN_1(fabs, fabsf);
// Rounds towards negative infinity, so -2.1 gives -3, where trunc gives -2.
MATH_FUN_1_TO_INT(floor, floorf);
// The result takes the sign of the first argument, unlike Python's % operator: fmod(-7, 3) is -1,
// while -7 % 3 is 2.
MATH_FUN_2(fmod, fmodf);
MATH_FUN_1_TO_BOOL(isfinite, isfinite);
MATH_FUN_1_TO_BOOL(isinf, isinf);
MATH_FUN_1_TO_BOOL(isnan, isnan);
MATH_FUN_1_TO_INT(trunc, truncf);

static ov_obj_t math_sqrt(ov_obj_t x_in) {
    ov_float_t x = ov_obj_get_float(x_in);
    // NaN compares false here, so it passes the check and comes back as NaN.
    if (x < 0.0f) { // -0.0 is allowed and gives -0.0
        math_error();
    }
    return math_float(sqrtf(x));
}
static OV_DEFINE_CONST_FUN_OBJ_1(math_sqrt_obj, math_sqrt);

static ov_obj_t math_log(size_t n_args, const ov_obj_t *args) {
    ov_float_t x = ov_obj_get_float(args[0]);
    // Zero is refused along with negatives, as its logarithm would be minus infinity. NaN passes,
    // since the comparison is false.
    if (x <= 0.0f) {
        math_error();
    }
    ov_float_t l = logf(x);
    // With one argument the natural logarithm is returned as it is.
    if (n_args == 2) {
        ov_float_t base = ov_obj_get_float(args[1]);
        // Base 1 has logarithm 0 and would divide by zero. A base between 0 and 1 is allowed and
        // has a negative logarithm.
        if (base <= 0.0f || base == 1.0f) {
            math_error();
        }
        // Change of base: log(8, 2) is about 2.0794 / 0.6931, which is 3 up to single-precision
        // rounding.
        l /= logf(base);
    }
    return math_float(l);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(math_log_obj, 1, 2, math_log);

static ov_obj_t math_frexp(ov_obj_t x) {
    int exponent = 0;
    ov_float_t mantissa = frexpf(ov_obj_get_float(x), &exponent);
    ov_obj_t items[2] = {math_float(mantissa), ov_obj_new_int(exponent)};
    return ov_obj_new_tuple(2, items);
}
static OV_DEFINE_CONST_FUN_OBJ_1(math_frexp_obj, math_frexp);

static ov_obj_t math_ldexp(ov_obj_t x_in, ov_obj_t n_in) {
    ov_float_t x = ov_obj_get_float(x_in);
    // The exponent is read as a float, so a fractional one is accepted and later truncated towards
    // zero: ldexp(3, 2.9) uses 2 and gives 12.
    ov_float_t n = ov_obj_get_float(n_in);
    // Only NaN differs from itself. It must be caught first, because both range comparisons below
    // are false for NaN and it would reach the int cast.
    if (n != n) {
        return math_float(x * n); // a NaN exponent gives NaN
    }
    // Past +-1000 every finite single is already infinity or zero: clamp before converting,
    // since a float out of int range has no defined conversion.
    int e = n > 1000.0f ? 1000 : n < -1000.0f ? -1000 : (int)n;
    return math_float(ldexpf(x, e));
}
static OV_DEFINE_CONST_FUN_OBJ_2(math_ldexp_obj, math_ldexp);

// Both parts carry the sign of x and the fraction comes first: -2.5 gives (-0.5, -2.0). The whole
// part stays a float, unlike the result of trunc.
static ov_obj_t math_modf(ov_obj_t x) {
    ov_float_t integral;
    ov_float_t fraction = modff(ov_obj_get_float(x), &integral);
    ov_obj_t items[2] = {math_float(fraction), math_float(integral)};
    return ov_obj_new_tuple(2, items);
}
static OV_DEFINE_CONST_FUN_OBJ_1(math_modf_obj, math_modf);

static ov_obj_t math_radians(ov_obj_t x) {
    // The factor is pi / 180 in single precision, so 180 gives about 3.14159.
    return math_float(ov_obj_get_float(x) * 0.017453292f);
}
static OV_DEFINE_CONST_FUN_OBJ_1(math_radians_obj, math_radians);

static ov_obj_t math_degrees(ov_obj_t x) {
    // The factor is 180 / pi, the inverse of the one in math_radians up to rounding.
    return math_float(ov_obj_get_float(x) * 57.295776f);
}
static OV_DEFINE_CONST_FUN_OBJ_1(math_degrees_obj, math_degrees);

// The table is constant data, so e and pi are stored as packed words instead of objects made at
// run time.
static const ov_rom_map_elem_t math_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_math)},
    {OV_ROM_QSTR(OV_QSTR_e), math_rom_float(2.7182818f)},
    {OV_ROM_QSTR(OV_QSTR_pi), math_rom_float(3.14159265f)},
    {OV_ROM_QSTR(OV_QSTR_sqrt), OV_ROM_PTR(&math_sqrt_obj)},
    {OV_ROM_QSTR(OV_QSTR_pow), OV_ROM_PTR(&math_pow_obj)},
    {OV_ROM_QSTR(OV_QSTR_exp), OV_ROM_PTR(&math_exp_obj)},
    {OV_ROM_QSTR(OV_QSTR_log), OV_ROM_PTR(&math_log_obj)},
    {OV_ROM_QSTR(OV_QSTR_cos), OV_ROM_PTR(&math_cos_obj)},
    {OV_ROM_QSTR(OV_QSTR_sin), OV_ROM_PTR(&math_sin_obj)},
    {OV_ROM_QSTR(OV_QSTR_tan), OV_ROM_PTR(&math_tan_obj)},
    {OV_ROM_QSTR(OV_QSTR_acos), OV_ROM_PTR(&math_acos_obj)},
    {OV_ROM_QSTR(OV_QSTR_asin), OV_ROM_PTR(&math_asin_obj)},
    {OV_ROM_QSTR(OV_QSTR_atan), OV_ROM_PTR(&math_atan_obj)},
    {OV_ROM_QSTR(OV_QSTR_atan2), OV_ROM_PTR(&math_atan2_obj)},
    {OV_ROM_QSTR(OV_QSTR_ceil), OV_ROM_PTR(&math_ceil_obj)},
    {OV_ROM_QSTR(OV_QSTR_copysign), OV_ROM_PTR(&math_copysign_obj)},
    {OV_ROM_QSTR(OV_QSTR_fabs), OV_ROM_PTR(&math_fabs_obj)},
    {OV_ROM_QSTR(OV_QSTR_floor), OV_ROM_PTR(&math_floor_obj)},
    {OV_ROM_QSTR(OV_QSTR_fmod), OV_ROM_PTR(&math_fmod_obj)},
    {OV_ROM_QSTR(OV_QSTR_frexp), OV_ROM_PTR(&math_frexp_obj)},
    {OV_ROM_QSTR(OV_QSTR_ldexp), OV_ROM_PTR(&math_ldexp_obj)},
    {OV_ROM_QSTR(OV_QSTR_modf), OV_ROM_PTR(&math_modf_obj)},
    {OV_ROM_QSTR(OV_QSTR_isfinite), OV_ROM_PTR(&math_isfinite_obj)},
    {OV_ROM_QSTR(OV_QSTR_isinf), OV_ROM_PTR(&math_isinf_obj)},
    {OV_ROM_QSTR(OV_QSTR_isnan), OV_ROM_PTR(&math_isnan_obj)},
    {OV_ROM_QSTR(OV_QSTR_trunc), OV_ROM_PTR(&math_trunc_obj)},
    {OV_ROM_QSTR(OV_QSTR_radians), OV_ROM_PTR(&math_radians_obj)},
    {OV_ROM_QSTR(OV_QSTR_degrees), OV_ROM_PTR(&math_degrees_obj)},
};
static OV_DEFINE_CONST_DICT(math_module_globals, math_module_globals_table);

// The cast only drops const to fit the field type; the dict itself is constant and must not be
// written through this pointer.
const ov_obj_module_t ov_module_math = {{&ov_type_module}, (ov_obj_dict_t *)&math_module_globals};
