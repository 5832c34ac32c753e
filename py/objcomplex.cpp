// The `complex` type: a pair of single-precision floats kept whole on the heap. Integer and
// float arithmetic with a complex right operand is computed here too.
#include <math.h>

#include "py/ovprint.h"
#include "py/parsenum.h"
#include "py/runtime.h"

typedef struct _ov_obj_complex_t {
    ov_obj_base_t base;
    ov_float_t real;
    ov_float_t imag;
} ov_obj_complex_t;

// Each call allocates a new object. Nothing here changes one after it is built, which lets other
// functions hand an existing complex back as their result.
ov_obj_t ov_obj_new_complex(ov_float_t real, ov_float_t imag) {
    ov_obj_complex_t *o = ov_obj_malloc(ov_obj_complex_t, &ov_type_complex);
    o->real = real;
    o->imag = imag;
    return OV_OBJ_FROM_PTR(o);
}

void ov_obj_complex_get(ov_obj_t self_in, ov_float_t *real, ov_float_t *imag) {
    const ov_obj_complex_t *self = OV_OBJ_TO_PTR(self_in);
    *real = self->real;
    *imag = self->imag;
}

static void complex_print(const ov_print_t *print, ov_obj_t o_in, ov_print_kind_t kind) {
    (void)kind;
    const ov_obj_complex_t *o = OV_OBJ_TO_PTR(o_in);
    // A zero real part, negative zero included, is left out along with the parentheses: 2j, not
    // (0+2j).
    if (o->real == 0) {
        ov_print_float(print, o->imag, 'g', 0, '\0', 0, 99);
        ov_print_str(print, "j");
        return;
    }
    ov_print_str(print, "(");
    ov_print_float(print, o->real, 'g', 0, '\0', 0, 99);
    // The forced sign doubles as the separator between the parts, as in (1+2j) or (1-2j).
    ov_print_float(print, o->imag, 'g', PF_FLAG_SHOW_SIGN, '\0', 0, 99);
    ov_print_str(print, "j)");
}

static ov_obj_t complex_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type_in;
    ov_arg_check_num(n_args, n_kw, 0, 2, false);
    if (n_args == 0) {
        return ov_obj_new_complex(0, 0);
    }
    if (n_args == 1) {
        // Text goes to the number parser, which may return its own object; the numeric conversions
        // below are for non-string arguments.
        if (ov_obj_is_str(args[0])) {
            size_t len;
            const char *s = ov_obj_str_get_data(args[0], &len);
            return ov_parse_num_decimal(s, len, true, true, NULL);
        }
        if (ov_obj_is_type(args[0], &ov_type_complex)) {
            // Being immutable, the argument itself can serve as the result.
            return args[0];
        }
        ov_float_t real, imag;
        ov_obj_get_complex(args[0], &real, &imag);
        return ov_obj_new_complex(real, imag);
    }
    // With two arguments the result is first + second * j, where either may itself be complex. For
    // (a+bj) and (c+dj) that is (a-d) + (b+c)j, so complex(1, 2j) has a=1, b=0, c=0, d=2 and gives
    // -1+0j.
    ov_float_t a, b;
    if (ov_obj_is_type(args[0], &ov_type_complex)) {
        ov_obj_complex_get(args[0], &a, &b);
    } else {
        a = ov_obj_get_float(args[0]);
        b = 0;
    }
    if (ov_obj_is_type(args[1], &ov_type_complex)) {
        ov_float_t c, d;
        ov_obj_complex_get(args[1], &c, &d);
        return ov_obj_new_complex(a - d, b + c);
    }
    // A real second argument has d = 0, so it only adds to the imaginary part.
    return ov_obj_new_complex(a, b + ov_obj_get_float(args[1]));
}

static ov_obj_t complex_unary_op(ov_unary_op_t op, ov_obj_t o_in) {
    const ov_obj_complex_t *o = OV_OBJ_TO_PTR(o_in);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(o->real != 0 || o->imag != 0);
        case OV_UNARY_OP_HASH:
            return OV_OBJ_NEW_SMALL_INT((ov_int_t)o->real ^ (ov_int_t)o->imag);
        case OV_UNARY_OP_POSITIVE:
            return o_in;
        case OV_UNARY_OP_NEGATIVE:
            return ov_obj_new_complex(-o->real, -o->imag);
        case OV_UNARY_OP_ABS:
            // The magnitude is a plain float, not a complex: 3+4j gives sqrt(9 + 16) = 5.
            return ov_obj_new_float(sqrtf(o->real * o->real + o->imag * o->imag));
        default:
            return OV_OBJ_NULL;
    }
}

static ov_obj_t complex_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    const ov_obj_complex_t *lhs = OV_OBJ_TO_PTR(lhs_in);
    // Shares the routine that takes the left operand as two floats, so a left operand that isn't a
    // complex object needs no temporary one.
    return ov_obj_complex_binary_op(op, lhs->real, lhs->imag, rhs_in);
}

static void complex_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    if (dest[0] != OV_OBJ_NULL) {
        return;  // immutable
    }
    const ov_obj_complex_t *self = OV_OBJ_TO_PTR(self_in);
    // An unknown name leaves dest as it came, with dest[0] null.
    if (attr == OV_QSTR_real) {
        dest[0] = ov_obj_new_float(self->real);
    } else if (attr == OV_QSTR_imag) {
        dest[0] = ov_obj_new_float(self->imag);
    }
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_complex, OV_QSTR_complex, OV_TYPE_FLAG_EQ_NOT_REFLEXIVE | OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE,
    make_new, complex_make_new,
    print, complex_print,
    unary_op, complex_unary_op,
    binary_op, complex_binary_op,
    attr, complex_attr);

// Computes (a+bj) op rhs. The right operand may be anything that converts to a complex; if it
// doesn't, null reports the operation as unsupported.
ov_obj_t ov_obj_complex_binary_op(ov_binary_op_t op, ov_float_t a, ov_float_t b, ov_obj_t rhs_in) {
    ov_float_t c, d;
    if (!ov_obj_get_complex_maybe(rhs_in, &c, &d)) {
        return OV_OBJ_NULL;
    }
    // In-place operators are folded onto the plain ones by a constant offset, since a complex
    // can't be changed in place. This needs both operator ranges from OR to POWER to be listed in
    // the same order.
    if (op >= OV_BINARY_OP_INPLACE_OR && op <= OV_BINARY_OP_INPLACE_POWER) {
        op = (ov_binary_op_t)(op + (OV_BINARY_OP_OR - OV_BINARY_OP_INPLACE_OR));
    }
    switch (op) {
        case OV_BINARY_OP_EQUAL:
            return ov_obj_new_bool(a == c && b == d);
        case OV_BINARY_OP_ADD:
            return ov_obj_new_complex(a + c, b + d);
        case OV_BINARY_OP_SUBTRACT:
            return ov_obj_new_complex(a - c, b - d);
        case OV_BINARY_OP_MULTIPLY:
            // (1+2j) * (3+4j) gives 1*3 - 2*4 = -5 and 1*4 + 2*3 = 10.
            return ov_obj_new_complex(a * c - b * d, a * d + b * c);
        case OV_BINARY_OP_FLOOR_DIVIDE:
            ov_raise_TypeError(OV_ERROR_TEXT("can't truncate-divide a complex number"));
        case OV_BINARY_OP_TRUE_DIVIDE: {
            // A real divisor scales both parts directly; it is also the case in which a zero
            // divisor is caught.
            if (d == 0) {
                if (c == 0) {
                    ov_raise_msg(&ov_type_ZeroDivisionError, OV_ERROR_TEXT("complex divide by zero"));
                }
                return ov_obj_new_complex(a / c, b / c);
            }
            // Dividing by dj swaps the parts and negates one: (4+2j) / 2j is 2/2 = 1 and -4/2 =
            // -2, so 1-2j.
            if (c == 0) {
                return ov_obj_new_complex(b / d, -a / d);
            }
            // Multiplies by the reciprocal of the divisor, its conjugate over its squared
            // magnitude. For (1+2j) / (3+4j), mag2 is 25, rc 0.12 and rd -0.16, which gives
            // 0.44+0.08j.
            ov_float_t mag2 = c * c + d * d;
            ov_float_t rc = c / mag2, rd = -d / mag2;
            return ov_obj_new_complex(a * rc - b * rd, a * rd + b * rc);
        }
        case OV_BINARY_OP_POWER: {
            ov_float_t r = sqrtf(a * a + b * b);
            // A zero base has no logarithm, so it is settled before logf: exponent 0 gives 1, a
            // positive real exponent gives 0, and negative or complex exponents raise.
            if (r == 0) {
                if (d == 0 && c >= 0) {
                    return ov_obj_new_complex(c == 0 ? 1 : 0, b);
                }
                ov_raise_msg(&ov_type_ZeroDivisionError, OV_ERROR_TEXT("0.0 to a complex power"));
            }
            // Polar form: with the base as exp(l + theta*j), the power is exp((l + theta*j) * (c +
            // d*j)), where m is the magnitude and phi the angle. For 1j ** 2, l is 0 and theta is
            // pi/2, so m is 1 and phi is pi, giving about -1.
            ov_float_t l = logf(r);
            ov_float_t theta = atan2f(b, a);
            ov_float_t m = expf(c * l - theta * d);
            ov_float_t phi = d * l + c * theta;
            return ov_obj_new_complex(m * cosf(phi), m * sinf(phi));
        }
        default:
            return OV_OBJ_NULL;
    }
}
