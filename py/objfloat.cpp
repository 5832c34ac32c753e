// The float type: single-precision values packed in the object word, their arithmetic and
// their shortest printed form.
#include <math.h>

#include "py/formatfloat.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/ovprint.h"
#include "py/parsenum.h"
#include "py/runtime.h"

// Complex numbers are an optional part of the core; without them a negative base with a
// fractional exponent gives nan, as the C library does.
#pragma weak ov_obj_complex_binary_op

// Float repr: the shortest text that reads back as the same float, with ".0" added when it
// would otherwise look like an integer.
static void float_print(const ov_print_t *print, ov_obj_t o_in, ov_print_kind_t kind) {
    (void)kind;
    // The formatter is told of 33 of the 36 bytes; the other three leave room for the '.', '0' and
    // terminator appended below.
    char buf[36];
    int len = ov_format_float(ov_obj_float_get(o_in), buf, 33, 'g', OV_FLOAT_PREC_SHORTEST, '\0');
    // 'n' catches both nan and inf, 'e' an exponent, so only plain digits gain the suffix: "3"
    // becomes "3.0".
    if (strpbrk(buf, ".en") == nullptr) {
        buf[len++] = '.';
        buf[len++] = '0';
        buf[len] = '\0';
    }
    print->print_strn(print->data, buf, (size_t)len);
}

static ov_obj_t float_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    ov_arg_check_num(n_args, n_kw, 0, 1, false);
    if (n_args == 0) {
        return ov_obj_new_float(0);
    }
    ov_obj_t arg = args[0];
    if (ov_obj_is_float(arg)) {
        return arg;
    }
    ov_buffer_info_t bi;
    // bi is filled only if the buffer request is reached, which strings and bytes skip by
    // short-circuit; the lines below therefore test the argument's kind again before touching bi.
    if (ov_obj_is_str_or_bytes(arg) || (!ov_obj_is_small_int(arg) && ov_get_buffer(arg, &bi, OV_BUFFER_READ))) {
        size_t len;
        const byte *s = ov_obj_is_str_or_bytes(arg) ? ov_str_data_len(arg, &len) : (const byte *)bi.buf;
        if (!ov_obj_is_str_or_bytes(arg)) {
            len = bi.len;
        }
        return ov_parse_num_decimal((const char *)s, len, false, false, nullptr);
    }
    return ov_obj_new_float(ov_obj_get_float(arg));
}

// Hash of an integral value must match the int of the same value.
static ov_obj_t float_hash(ov_float_t f) {
    // nan and the infinities must be dealt with before the integer conversions below, which have
    // no result for them.
    if (isnan(f)) {
        return OV_OBJ_NEW_SMALL_INT(0);
    }
    if (isinf(f)) {
        return OV_OBJ_NEW_SMALL_INT(f > 0 ? 314159 : -314159);
    }
    // Dropping the fraction makes 1.5 hash like 1; equality still tells the two apart.
    ov_float_t t = truncf(f);
    // From -2^30 up to but excluding 2^30 the cast is exact. -0.0 becomes 0 here, so it hashes
    // like 0.0, to which it compares equal.
    if (t >= -1073741824.0f && t < 1073741824.0f) {
        return OV_OBJ_NEW_SMALL_INT((ov_int_t)t);
    }
    return ov_unary_op(OV_UNARY_OP_HASH, ov_obj_new_int_from_float(t));
}

static ov_obj_t float_unary_op(ov_unary_op_t op, ov_obj_t o_in) {
    ov_float_t f = ov_obj_float_get(o_in);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(f != 0);
        case OV_UNARY_OP_HASH:
            return float_hash(f);
        case OV_UNARY_OP_POSITIVE:
            return o_in;
        case OV_UNARY_OP_NEGATIVE:
            return ov_obj_new_float(-f);
        case OV_UNARY_OP_ABS:
            // signbit rather than f < 0, so that -0.0 gives 0.0.
            return signbit(f) ? ov_obj_new_float(-f) : o_in;
        default:
            return OV_OBJ_NULL;
    }
}

// Floor division and modulo by the same routine: mod takes the sign of the divisor.
static void float_divmod(ov_float_t a, ov_float_t b, ov_float_t *pdiv, ov_float_t *pmod) {
    // fmodf takes the sign of a, so a remainder whose sign differs from b's is moved by one
    // divisor. For -7 and 2: mod is -1 and div -3, then corrected to 1 and -4.
    ov_float_t mod = fmodf(a, b);
    ov_float_t div = (a - mod) / b;
    if (mod == 0) {
        mod = copysignf(0, b);
    } else if ((mod < 0) != (b < 0)) {
        mod += b;
        div -= 1;
    }
    ov_float_t floordiv;
    if (div != 0) {
        floordiv = floorf(div);
        // div should be integral already, but rounding can leave it just under the true value:
        // 2.9999998 floors to 2, and the difference above 0.5 restores 3.
        if (div - floordiv > 0.5f) {
            floordiv += 1;
        }
    } else {
        // A zero quotient keeps the sign of a / b, so -0.0 // 2.0 is -0.0.
        floordiv = copysignf(0, a / b);
    }
    *pdiv = floordiv;
    *pmod = mod;
}

// The left operand arrives unboxed, so other code can use this with a value that is not a float
// object. A right operand that is neither convertible to float nor complex gives null, as does an
// unhandled operator.
ov_obj_t ov_obj_float_binary_op(ov_binary_op_t op, ov_float_t lhs_val, ov_obj_t rhs_in) {
    ov_float_t rhs_val;
    if (!ov_obj_get_float_maybe(rhs_in, &rhs_val)) {
        // Mixed arithmetic with a complex right operand is computed by the complex type.
        if (ov_obj_is_type(rhs_in, &ov_type_complex)) {
            // op is passed on before the remapping below, so the complex type receives in-place
            // and reverse operators unchanged.
            return ov_obj_complex_binary_op(op, lhs_val, 0, rhs_in);
        }
        return OV_OBJ_NULL;
    }
    // In-place and reverse operators are shifted onto the plain ones by a constant offset, which
    // requires the three enum ranges to list their operators in the same order.
    if (op >= OV_BINARY_OP_INPLACE_OR && op <= OV_BINARY_OP_INPLACE_POWER) {
        op = (ov_binary_op_t)(op + (OV_BINARY_OP_OR - OV_BINARY_OP_INPLACE_OR));
    } else if (op >= OV_BINARY_OP_REVERSE_OR && op <= OV_BINARY_OP_REVERSE_POWER) {
        op = (ov_binary_op_t)(op - (OV_BINARY_OP_REVERSE_OR - OV_BINARY_OP_OR));
        // In a reverse operator the float held here is the right operand: reverse subtract with
        // lhs_val 2 and rhs_in 5 must compute 5 - 2.
        ov_float_t t = lhs_val;
        lhs_val = rhs_val;
        rhs_val = t;
    }
    ov_float_t a = lhs_val;
    ov_float_t b = rhs_val;
    switch (op) {
        case OV_BINARY_OP_ADD:
            return ov_obj_new_float(a + b);
        case OV_BINARY_OP_SUBTRACT:
            return ov_obj_new_float(a - b);
        case OV_BINARY_OP_MULTIPLY:
            return ov_obj_new_float(a * b);
        case OV_BINARY_OP_TRUE_DIVIDE:
            // The test also matches -0.0; without it the division would yield inf or nan instead
            // of an exception.
            if (b == 0) {
                ov_raise_ZeroDivisionError();
            }
            return ov_obj_new_float(a / b);
        case OV_BINARY_OP_FLOOR_DIVIDE:
        case OV_BINARY_OP_MODULO:
        case OV_BINARY_OP_DIVMOD: {
            if (b == 0) {
                ov_raise_ZeroDivisionError();
            }
            ov_float_t div, mod;
            float_divmod(a, b, &div, &mod);
            if (op == OV_BINARY_OP_FLOOR_DIVIDE) {
                return ov_obj_new_float(div);
            }
            if (op == OV_BINARY_OP_MODULO) {
                return ov_obj_new_float(mod);
            }
            ov_obj_t items[2] = {ov_obj_new_float(div), ov_obj_new_float(mod)};
            return ov_obj_new_tuple(2, items);
        }
        case OV_BINARY_OP_POWER:
            // An exponent of -inf is let through to powf, which returns inf for it.
            if (a == 0 && b < 0 && isfinite(b)) {
                ov_raise_msg(&ov_type_ZeroDivisionError, OV_ERROR_TEXT("0.0 cannot be raised to a negative power"));
            }
            // isfinite keeps out a nan exponent, which differs from its own floor. Integral
            // exponents stay real: (-2.0) ** 3.0 is -8.0.
            if (a < 0 && b != floorf(b) && isfinite(b) && ov_obj_complex_binary_op != nullptr) {
                // A negative base with a fractional exponent has a complex result.
                return ov_obj_complex_binary_op(OV_BINARY_OP_POWER, a, 0, ov_obj_new_float(b));
            }
            return ov_obj_new_float(powf(a, b));
        case OV_BINARY_OP_LESS:
            return ov_obj_new_bool(a < b);
        case OV_BINARY_OP_MORE:
            return ov_obj_new_bool(a > b);
        case OV_BINARY_OP_EQUAL:
            return ov_obj_new_bool(a == b);
        case OV_BINARY_OP_LESS_EQUAL:
            return ov_obj_new_bool(a <= b);
        case OV_BINARY_OP_MORE_EQUAL:
            return ov_obj_new_bool(a >= b);
        default:
            return OV_OBJ_NULL;
    }
}

static ov_obj_t float_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    return ov_obj_float_binary_op(op, ov_obj_float_get(lhs_in), rhs_in);
}

// The not-reflexive flag matches the plain == above, under which nan differs from itself.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_float, OV_QSTR_float,
    OV_TYPE_FLAG_EQ_NOT_REFLEXIVE | OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE | OV_TYPE_FLAG_PRINT_JSON,
    make_new, float_make_new,
    print, float_print,
    unary_op, float_unary_op,
    binary_op, float_binary_op);
