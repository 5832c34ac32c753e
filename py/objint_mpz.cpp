// The big-integer side of `int`: objects holding an mpz, their operators, the conversions to
// and from machine words, floats, text and bytes, and the methods of the type.

#include <string.h>

#include "py/objexcept.h"
#include "py/objint.h"
#include "py/runtime.h"

// Long multiplications let the background work (display, USB, audio) run after every row.
void (*mpz_background_work)(void) = background_callback_run_all;

/******************************************************************************/
// Objects

ov_obj_int_t *ov_obj_int_new_mpz(void) {
    ov_obj_int_t *o = ov_obj_malloc(ov_obj_int_t, &ov_type_int);
    mpz_init_zero(&o->mpz);
    return o;
}

// A small integer when the value is in the small range, else the object itself.
static ov_obj_t int_normalise(ov_obj_int_t *o) {
    ov_int_t v;
    if (mpz_as_int_checked(&o->mpz, &v) && OV_SMALL_INT_FITS(v)) {
        // nobody else has seen the object yet: give its memory back at once
        mpz_deinit(&o->mpz);
        m_free(o);
        return OV_OBJ_NEW_SMALL_INT(v);
    }
    return OV_OBJ_FROM_PTR(o);
}

// The mpz of an int; a small int is put in the caller's stack number (no allocation).
static const mpz_t *int_get_mpz(ov_obj_t o, mpz_t *temp, mpz_dig_t *temp_dig) {
    if (ov_obj_is_small_int(o)) {
        mpz_init_fixed_from_int(temp, temp_dig, MPZ_NUM_DIG_FOR_INT, OV_OBJ_SMALL_INT_VALUE(o));
        return temp;
    }
    return &((ov_obj_int_t *)OV_OBJ_TO_PTR(o))->mpz;
}

// A big integer of at most 64 bits keeps its digits in its own allocation, after the
// record: one allocation instead of two, in as many blocks. Nothing writes to an int once
// it is made, so the fixed digits never need to grow.
static ov_obj_t int_new_from_magnitude(unsigned long long u, bool neg) {
    ov_obj_int_t *o = (ov_obj_int_t *)ov_obj_malloc_helper(
        sizeof(ov_obj_int_t) + MPZ_NUM_DIG_FOR_LL * sizeof(mpz_dig_t), &ov_type_int);
    mpz_dig_t *dig = (mpz_dig_t *)(o + 1);
    size_t n = 0;
    while (u != 0) {
        dig[n++] = (mpz_dig_t)u;
        u >>= MPZ_DIG_SIZE;
    }
    o->mpz.neg = neg && n != 0;
    o->mpz.fixed_dig = 1;
    o->mpz.alloc = MPZ_NUM_DIG_FOR_LL;
    o->mpz.len = n;
    o->mpz.dig = dig;
    return OV_OBJ_FROM_PTR(o);
}

ov_obj_t ov_obj_new_int(ov_int_t value) {
    if (OV_SMALL_INT_FITS(value)) {
        return OV_OBJ_NEW_SMALL_INT(value);
    }
    return int_new_from_magnitude(value < 0 ? -(unsigned long long)value : (unsigned long long)value, value < 0);
}

ov_obj_t ov_obj_new_int_from_uint(ov_uint_t value) {
    if (value <= (ov_uint_t)OV_SMALL_INT_MAX) {
        return OV_OBJ_NEW_SMALL_INT(value);
    }
    return int_new_from_magnitude(value, false);
}

ov_obj_t ov_obj_new_int_from_ll(long long val) {
    return int_new_from_magnitude(val < 0 ? -(unsigned long long)val : (unsigned long long)val, val < 0);
}

ov_obj_t ov_obj_new_int_from_ull(unsigned long long val) {
    return int_new_from_magnitude(val, false);
}

ov_obj_t ov_obj_new_int_from_float(ov_float_t val) {
    if (val != val) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("can't convert %s to int"), "NaN");
    }
    if (val - val != 0.0f) {
        ov_raise_OverflowError_varg(OV_ERROR_TEXT("can't convert %s to int"), "inf");
    }
    // 2**30 - 1 is not a single-precision value: compare against the powers of two
    if (val >= -1073741824.0f && val < 1073741824.0f) {
        return OV_OBJ_NEW_SMALL_INT((ov_int_t)val);
    }
    ov_obj_int_t *o = ov_obj_int_new_mpz();
    mpz_set_from_float(&o->mpz, val);
    return OV_OBJ_FROM_PTR(o);
}

ov_obj_t ov_obj_new_int_from_str_len(const char **str, size_t len, bool neg, unsigned int base) {
    ov_obj_int_t *o = ov_obj_int_new_mpz();
    size_t n = mpz_set_from_str(&o->mpz, *str, len, neg, base);
    *str += n;
    return int_normalise(o);
}

/******************************************************************************/
// Reading values

OV_NORETURN static void raise_word_overflow(void) {
    ov_raise_OverflowError_varg(OV_ERROR_TEXT("overflow converting long int to machine word"));
}

ov_int_t ov_obj_int_get_truncated(ov_obj_t self_in) {
    if (ov_obj_is_small_int(self_in)) {
        return OV_OBJ_SMALL_INT_VALUE(self_in);
    }
    return mpz_hash(&((ov_obj_int_t *)OV_OBJ_TO_PTR(self_in))->mpz);
}

ov_int_t ov_obj_int_get_checked(ov_obj_t self_in) {
    if (ov_obj_is_small_int(self_in)) {
        return OV_OBJ_SMALL_INT_VALUE(self_in);
    }
    ov_int_t v;
    if (!mpz_as_int_checked(&((ov_obj_int_t *)OV_OBJ_TO_PTR(self_in))->mpz, &v)) {
        raise_word_overflow();
    }
    return v;
}

ov_uint_t ov_obj_int_get_uint_checked(ov_obj_t self_in) {
    if (ov_obj_is_small_int(self_in)) {
        if (OV_OBJ_SMALL_INT_VALUE(self_in) < 0) {
            raise_word_overflow();
        }
        return (ov_uint_t)OV_OBJ_SMALL_INT_VALUE(self_in);
    }
    const mpz_t *z = &((ov_obj_int_t *)OV_OBJ_TO_PTR(self_in))->mpz;
    if (z->neg || mpz_bit_length(z) > 8 * sizeof(ov_uint_t)) {
        raise_word_overflow();
    }
    return (ov_uint_t)mpz_hash(z);
}

int ov_obj_int_sign(ov_obj_t self_in) {
    if (ov_obj_is_small_int(self_in)) {
        ov_int_t v = OV_OBJ_SMALL_INT_VALUE(self_in);
        return (v > 0) - (v < 0);
    }
    const mpz_t *z = &((ov_obj_int_t *)OV_OBJ_TO_PTR(self_in))->mpz;
    return z->neg ? -1 : z->len != 0;
}

ov_float_t ov_obj_int_as_float_impl(ov_obj_t self_in) {
    if (ov_obj_is_small_int(self_in)) {
        return (ov_float_t)OV_OBJ_SMALL_INT_VALUE(self_in);
    }
    return mpz_as_float(&((ov_obj_int_t *)OV_OBJ_TO_PTR(self_in))->mpz);
}

/******************************************************************************/
// Operators

ov_obj_t ov_obj_int_unary_op(ov_unary_op_t op, ov_obj_t o_in) {
    mpz_dig_t tdig[MPZ_NUM_DIG_FOR_INT];
    mpz_t temp;
    const mpz_t *z = int_get_mpz(o_in, &temp, tdig);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(z->len != 0);
        case OV_UNARY_OP_HASH:
            // keeps the low 31 bits, as the small int of the same value hashes
            return OV_OBJ_NEW_SMALL_INT(mpz_hash(z));
        case OV_UNARY_OP_POSITIVE:
        case OV_UNARY_OP_INT_MAYBE:
            return o_in;
        case OV_UNARY_OP_NEGATIVE: {
            ov_obj_int_t *o = ov_obj_int_new_mpz();
            mpz_neg_inpl(&o->mpz, z);
            return OV_OBJ_FROM_PTR(o);
        }
        case OV_UNARY_OP_INVERT: {
            ov_obj_int_t *o = ov_obj_int_new_mpz();
            mpz_not_inpl(&o->mpz, z);
            return OV_OBJ_FROM_PTR(o);
        }
        case OV_UNARY_OP_ABS: {
            if (!z->neg) {
                return o_in;
            }
            ov_obj_int_t *o = ov_obj_int_new_mpz();
            mpz_abs_inpl(&o->mpz, z);
            return OV_OBJ_FROM_PTR(o);
        }
        default:
            return OV_OBJ_NULL;
    }
}

// Types whose multiplication by an int repeats them, so that `n * seq` can be `seq * n`.
static bool is_repeatable_sequence(ov_obj_t o) {
    if (!ov_obj_is_obj(o) || o == OV_OBJ_NULL) {
        const ov_obj_type_t *t = ov_obj_get_type(o);
        return t == &ov_type_str; // interned strings
    }
    const ov_obj_type_t *t = ((ov_obj_base_t *)OV_OBJ_TO_PTR(o))->type;
    ov_binary_op_fun_t f = OV_OBJ_TYPE_GET_SLOT_OR_NULL(t, binary_op);
    return f != nullptr
           && (f == OV_OBJ_TYPE_GET_SLOT_OR_NULL(&ov_type_str, binary_op)
               || f == OV_OBJ_TYPE_GET_SLOT_OR_NULL(&ov_type_tuple, binary_op)
               || f == OV_OBJ_TYPE_GET_SLOT_OR_NULL(&ov_type_list, binary_op));
}

ov_obj_t ov_obj_int_binary_op_extra_cases(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    if (ov_obj_is_bool(rhs_in)) {
        return ov_obj_int_binary_op(op, lhs_in, OV_OBJ_NEW_SMALL_INT(rhs_in == ov_const_true));
    }
    if ((op == OV_BINARY_OP_MULTIPLY || op == OV_BINARY_OP_INPLACE_MULTIPLY) && is_repeatable_sequence(rhs_in)) {
        ov_binary_op_fun_t f = OV_OBJ_TYPE_GET_SLOT(ov_obj_get_type(rhs_in), binary_op);
        return f(OV_BINARY_OP_MULTIPLY, rhs_in, lhs_in);
    }
    return OV_OBJ_NULL;
}

// The int inside an instance of a user subclass of int, or null for anything else.
static ov_obj_t int_subclass_native(ov_obj_t o) {
    if (!ov_obj_is_obj(o) || o == OV_OBJ_NULL
        || !(((ov_obj_base_t *)OV_OBJ_TO_PTR(o))->type->flags & OV_TYPE_FLAG_INSTANCE_TYPE)) {
        return OV_OBJ_NULL;
    }
    return ov_obj_cast_to_native_base(o, OV_OBJ_FROM_PTR(&ov_type_int));
}

// A shift count: a machine word that is not negative.
static size_t shift_count(const mpz_t *z) {
    ov_int_t n;
    if (!mpz_as_int_checked(z, &n)) {
        raise_word_overflow();
    }
    if (n < 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("negative shift count"));
    }
    return (size_t)n;
}

// Operands that fit 64 bits (magnitude below 2**63), the usual overflow of a small-int sum or
// product and the values of 64-bit hashing and random-number arithmetic, are worked in
// 64-bit arithmetic: no digit loops and no temporary numbers. True when z is one of them.
static bool int_get_short(const mpz_t *z, long long *value) {
    size_t len = z->len;
    if (len > 4 || (len == 4 && (z->dig[3] & 0x8000))) {
        return false;
    }
    unsigned long long v = 0;
    for (size_t i = len; i-- > 0;) {
        v = (v << MPZ_DIG_SIZE) | z->dig[i];
    }
    *value = z->neg ? -(long long)v : (long long)v;
    return true;
}

static ov_obj_t int_from_ll(long long v) {
    if (OV_SMALL_INT_FITS(v)) {
        return OV_OBJ_NEW_SMALL_INT((ov_int_t)v);
    }
    return ov_obj_new_int_from_ll(v);
}

// The operators on short operands, with floor division's signs and two's-complement bitwise
// results (which for values of 64 bits are those of unbounded integers); null where the
// operator, the operand or the result is not for this path (the digit code then handles or
// reports it: negative shift counts, overflow).
static ov_obj_t int_short_binary_op(ov_binary_op_t op, long long a, long long b) {
    long long r;
    switch (op) {
        case OV_BINARY_OP_ADD:
            return __builtin_add_overflow(a, b, &r) ? OV_OBJ_NULL : int_from_ll(r);
        case OV_BINARY_OP_SUBTRACT:
            return __builtin_sub_overflow(a, b, &r) ? OV_OBJ_NULL : int_from_ll(r);
        case OV_BINARY_OP_MULTIPLY:
            return __builtin_mul_overflow(a, b, &r) ? OV_OBJ_NULL : int_from_ll(r);
        case OV_BINARY_OP_FLOOR_DIVIDE:
        case OV_BINARY_OP_MODULO:
            if (a == (int32_t)a && b == (int32_t)b && b != -1) {
                // One-word operands (a 31-bit value that left the small range): the word
                // division, not the 64-bit library routine.
                int32_t q = (int32_t)a / (int32_t)b, m = (int32_t)a % (int32_t)b;
                if (m != 0 && ((m < 0) != (b < 0))) {
                    q -= 1;
                    m += (int32_t)b;
                }
                return int_from_ll(op == OV_BINARY_OP_MODULO ? m : q);
            }
            if (op == OV_BINARY_OP_MODULO) {
                r = a % b;
                if (r != 0 && ((r < 0) != (b < 0))) {
                    r += b;
                }
                return int_from_ll(r);
            }
            // |a| < 2**63: the quotient cannot overflow
            r = a / b;
            if ((a % b != 0) && ((a < 0) != (b < 0))) {
                r--;
            }
            return int_from_ll(r);
        case OV_BINARY_OP_AND:
            return int_from_ll(a & b);
        case OV_BINARY_OP_OR:
            return int_from_ll(a | b);
        case OV_BINARY_OP_XOR:
            return int_from_ll(a ^ b);
        case OV_BINARY_OP_LSHIFT:
            if (b < 0 || b >= 63 || a > (INT64_MAX >> b) || a < (INT64_MIN >> b)) {
                return OV_OBJ_NULL;
            }
            return int_from_ll((long long)((unsigned long long)a << b));
        case OV_BINARY_OP_RSHIFT:
            if (b < 0) {
                return OV_OBJ_NULL;
            }
            return int_from_ll(a >> (b > 63 ? 63 : b));  // arithmetic: floor, as for big ints
        default:
            return OV_OBJ_NULL;
    }
}

// The value of a small int, or of a big int that fits 64 bits; false for anything else.
static inline bool int_obj_get_short(ov_obj_t o, long long *value) {
    if (ov_obj_is_small_int(o)) {
        *value = OV_OBJ_SMALL_INT_VALUE(o);
        return true;
    }
    return ov_obj_is_type(o, &ov_type_int) && int_get_short(&((ov_obj_int_t *)OV_OBJ_TO_PTR(o))->mpz, value);
}

// Both operands short: the arithmetic, bitwise and comparison operators straight from the
// objects, without number temporaries; null for the rest (and where the short road does not
// hold), which the digit code below then handles or reports.
static ov_obj_t int_short_op_of_objects(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    long long a, b;
    if (!int_obj_get_short(lhs_in, &a) || !int_obj_get_short(rhs_in, &b)) {
        return OV_OBJ_NULL;
    }
    // != stays with the generic equality test, as for every int (it answers for both).
    if (op != OV_BINARY_OP_NOT_EQUAL) {
        if (ov_obj_t r = ov_compare_values(op, a, b)) {
            return r;
        }
    }
    if (op >= OV_BINARY_OP_INPLACE_OR && op <= OV_BINARY_OP_INPLACE_POWER) {
        op = (ov_binary_op_t)(op + (OV_BINARY_OP_OR - OV_BINARY_OP_INPLACE_OR));
    }
    if (b == 0 && (op == OV_BINARY_OP_FLOOR_DIVIDE || op == OV_BINARY_OP_MODULO)) {
        return OV_OBJ_NULL;  // raised below
    }
    return int_short_binary_op(op, a, b);
}

ov_obj_t ov_obj_int_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    if (ov_obj_t r = int_short_op_of_objects(op, lhs_in, rhs_in)) {
        return r;
    }
    mpz_dig_t ldig[MPZ_NUM_DIG_FOR_INT], rdig[MPZ_NUM_DIG_FOR_INT];
    mpz_t ltemp, rtemp;
    const mpz_t *zl = int_get_mpz(lhs_in, &ltemp, ldig);
    const mpz_t *zr;
    if (ov_obj_is_int(rhs_in)) {
        zr = int_get_mpz(rhs_in, &rtemp, rdig);
    } else if (ov_obj_t native = int_subclass_native(rhs_in)) {
        zr = int_get_mpz(native, &rtemp, rdig);
    } else if (ov_obj_is_float(rhs_in)) {
        return ov_obj_float_binary_op(op, mpz_as_float(zl), rhs_in);
    } else if (ov_obj_is_type(rhs_in, &ov_type_complex)) {
        return ov_obj_complex_binary_op(op, mpz_as_float(zl), 0, rhs_in);
    } else {
        return ov_obj_int_binary_op_extra_cases(op, lhs_in, rhs_in);
    }

    if (op == OV_BINARY_OP_TRUE_DIVIDE || op == OV_BINARY_OP_INPLACE_TRUE_DIVIDE) {
        if (zr->len == 0) {
            ov_raise_ZeroDivisionError();
        }
        return ov_obj_new_float(mpz_as_float(zl) / mpz_as_float(zr));
    }

    if (op >= OV_BINARY_OP_INPLACE_OR && op <= OV_BINARY_OP_INPLACE_POWER) {
        // an int is immutable: the in-place forms compute what the plain ones do
        op = (ov_binary_op_t)(op + (OV_BINARY_OP_OR - OV_BINARY_OP_INPLACE_OR));
    }

    if ((op >= OV_BINARY_OP_OR && op <= OV_BINARY_OP_POWER) || op == OV_BINARY_OP_DIVMOD) {
        if (op == OV_BINARY_OP_MAT_MULTIPLY) {
            return OV_OBJ_NULL;
        }
        if ((op == OV_BINARY_OP_FLOOR_DIVIDE || op == OV_BINARY_OP_MODULO || op == OV_BINARY_OP_DIVMOD) && zr->len == 0) {
            ov_raise_ZeroDivisionError();
        }
        if (op == OV_BINARY_OP_POWER && zr->neg) {
            return ov_obj_float_binary_op(op, mpz_as_float(zl), rhs_in);
        }
        ov_obj_int_t *res = ov_obj_int_new_mpz();
        switch (op) {
            case OV_BINARY_OP_OR:
                mpz_or_inpl(&res->mpz, zl, zr);
                break;
            case OV_BINARY_OP_XOR:
                mpz_xor_inpl(&res->mpz, zl, zr);
                break;
            case OV_BINARY_OP_AND:
                mpz_and_inpl(&res->mpz, zl, zr);
                break;
            case OV_BINARY_OP_LSHIFT:
                mpz_shl_inpl(&res->mpz, zl, shift_count(zr));
                break;
            case OV_BINARY_OP_RSHIFT:
                mpz_shr_inpl(&res->mpz, zl, shift_count(zr));
                break;
            case OV_BINARY_OP_ADD:
                mpz_add_inpl(&res->mpz, zl, zr);
                break;
            case OV_BINARY_OP_SUBTRACT:
                mpz_sub_inpl(&res->mpz, zl, zr);
                break;
            case OV_BINARY_OP_MULTIPLY:
                mpz_mul_inpl(&res->mpz, zl, zr);
                break;
            case OV_BINARY_OP_FLOOR_DIVIDE: {
                mpz_t rem;
                mpz_init_zero(&rem);
                mpz_divmod_inpl(&res->mpz, &rem, zl, zr);
                mpz_deinit(&rem);
                break;
            }
            case OV_BINARY_OP_MODULO: {
                mpz_t quo;
                mpz_init_zero(&quo);
                mpz_divmod_inpl(&quo, &res->mpz, zl, zr);
                mpz_deinit(&quo);
                break;
            }
            case OV_BINARY_OP_POWER:
                mpz_pow_inpl(&res->mpz, zl, zr);
                break;
            case OV_BINARY_OP_DIVMOD: {
                ov_obj_int_t *rem = ov_obj_int_new_mpz();
                mpz_divmod_inpl(&res->mpz, &rem->mpz, zl, zr);
                ov_obj_t tuple[2] = {OV_OBJ_FROM_PTR(res), OV_OBJ_FROM_PTR(rem)};
                return ov_obj_new_tuple(2, tuple);
            }
            default:
                return OV_OBJ_NULL;
        }
        return int_normalise(res);
    }

    int c = mpz_cmp(zl, zr);
    switch (op) {
        case OV_BINARY_OP_LESS:
            return ov_obj_new_bool(c < 0);
        case OV_BINARY_OP_MORE:
            return ov_obj_new_bool(c > 0);
        case OV_BINARY_OP_EQUAL:
            return ov_obj_new_bool(c == 0);
        case OV_BINARY_OP_LESS_EQUAL:
            return ov_obj_new_bool(c <= 0);
        case OV_BINARY_OP_MORE_EQUAL:
            return ov_obj_new_bool(c >= 0);
        default:
            return OV_OBJ_NULL;
    }
}

/******************************************************************************/
// Text

// floor(log2(base)) for bases 2 to 36: digits needed per bit, rounded so that the size is an
// upper bound (one spare character covers the rounding for exact powers of two).
static const uint8_t log_base2_floor[] = {
    0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5,
    5, 5, 5, 5,
};

size_t ov_int_format_size(size_t num_bits, int base, const char *prefix, char comma) {
    if (base < 2 || base > 36) {
        return 0;
    }
    size_t num_digits = num_bits / log_base2_floor[base - 1];
    size_t num_commas = comma ? (base == 10 ? (num_digits + 1) / 3 : (num_digits + 1) / 4) : 0;
    size_t prefix_len = prefix ? strlen(prefix) : 0;
    return num_digits + num_commas + prefix_len + 3; // sign, NUL, one spare
}

char *ov_obj_int_formatted(char **buf, size_t *buf_size, size_t *fmt_size, ov_obj_t self_in,
    int base, const char *prefix, char base_char, char comma) {
    if (base < 2 || base > 36) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be %d-%d"), OV_QSTR_base, 2, 36);
    }
    bool small = ov_obj_is_small_int(self_in);
    const mpz_t *z = small ? nullptr : &((ov_obj_int_t *)OV_OBJ_TO_PTR(self_in))->mpz;
    size_t num_bits = small ? 8 * sizeof(ov_int_t) : MPZ_DIG_SIZE * z->len;
    size_t needed = ov_int_format_size(num_bits, base, prefix, comma);
    if (needed > *buf_size) {
        *buf = (char *)m_malloc_without_collect(needed);
        *buf_size = needed;
    }
    if (!small) {
        *fmt_size = mpz_as_str_inpl(z, (unsigned int)base, prefix, base_char, comma, *buf);
        return *buf;
    }
    // right to left from the end of the buffer
    ov_int_t v = OV_OBJ_SMALL_INT_VALUE(self_in);
    ov_uint_t u = v < 0 ? -(ov_uint_t)v : (ov_uint_t)v;
    char *end = *buf + *buf_size - 1;
    char *b = end;
    *b = '\0';
    unsigned int group = base == 10 ? 3 : 4;
    unsigned int in_group = 0;
    do {
        if (comma && in_group == group) {
            *--b = comma;
            in_group = 0;
        }
        unsigned int d = (unsigned int)(u % (ov_uint_t)base);
        u /= (ov_uint_t)base;
        *--b = (char)(d < 10 ? '0' + d : base_char - 10 + d);
        ++in_group;
    } while (u != 0);
    if (prefix != nullptr) {
        size_t n = strlen(prefix);
        b -= n;
        memcpy(b, prefix, n);
    }
    if (v < 0) {
        *--b = '-';
    }
    *fmt_size = (size_t)(end - b);
    return b;
}

void ov_obj_int_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    char stack_buf[16];
    char *buf = stack_buf;
    size_t buf_size = sizeof(stack_buf), fmt_size;
    char *str = ov_obj_int_formatted(&buf, &buf_size, &fmt_size, self_in, 10, nullptr, 'a', '\0');
    print->print_strn(print->data, str, fmt_size);
    if (buf != stack_buf) {
        m_free(buf);
    }
}

/******************************************************************************/
// Bytes

ov_obj_t ov_obj_int_from_bytes_impl(bool big_endian, size_t len, const byte *buf) {
    // a machine word while the value stays small, the big path once it may not
    ov_uint_t value = 0;
    for (size_t i = 0; i < len; ++i) {
        if (value >= ((ov_uint_t)1 << 22)) {
            ov_obj_int_t *o = ov_obj_int_new_mpz();
            mpz_set_from_bytes(&o->mpz, big_endian, len, buf);
            return OV_OBJ_FROM_PTR(o);
        }
        value = (value << 8) | buf[big_endian ? i : len - 1 - i];
    }
    return OV_OBJ_NEW_SMALL_INT(value);
}

void ov_obj_int_to_bytes_impl(ov_obj_t self_in, bool big_endian, size_t len, byte *buf) {
    if (!ov_obj_is_small_int(self_in)) {
        mpz_as_bytes(&((ov_obj_int_t *)OV_OBJ_TO_PTR(self_in))->mpz, big_endian, true, len, buf);
        return;
    }
    ov_int_t v = OV_OBJ_SMALL_INT_VALUE(self_in);
    memset(buf, v < 0 ? 0xff : 0x00, len);
    size_t n = len < sizeof(ov_int_t) ? len : sizeof(ov_int_t);
    ov_uint_t u = (ov_uint_t)v;
    for (size_t i = 0; i < n; ++i, u >>= 8) {
        buf[big_endian ? len - 1 - i : i] = (byte)u;
    }
}

OV_NORETURN static void raise_must_fit(size_t nbytes) {
    ov_raise_OverflowError_varg(OV_ERROR_TEXT("value must fit in %d byte(s)"), (int)nbytes);
}

void ov_small_int_buffer_overflow_check(ov_int_t val, size_t nbytes, bool is_signed) {
    if (val == 0) {
        return;
    }
    if (nbytes >= sizeof(ov_int_t)) {
        if (is_signed || val > 0) {
            return;
        }
    } else if (nbytes > 0) {
        ov_int_t edge = (ov_int_t)1 << (8 * nbytes - 1);
        if (is_signed ? (val >= -edge && val < edge) : (val > 0 && val < 2 * edge)) {
            return;
        }
    }
    raise_must_fit(nbytes);
}

void ov_obj_int_buffer_overflow_check(ov_obj_t self_in, size_t nbytes, bool is_signed) {
    if (ov_obj_is_small_int(self_in)) {
        ov_small_int_buffer_overflow_check(OV_OBJ_SMALL_INT_VALUE(self_in), nbytes, is_signed);
        return;
    }
    const mpz_t *z = &((ov_obj_int_t *)OV_OBJ_TO_PTR(self_in))->mpz;
    if (z->len == 0) {
        return;
    }
    size_t bits = mpz_bit_length(z);
    size_t room = 8 * nbytes;
    bool fits;
    if (!is_signed) {
        fits = !z->neg && bits <= room;
    } else if (!z->neg) {
        fits = bits < room;
    } else {
        // -2**(room - 1) still fits: a magnitude that is a power of two needs one bit less
        bool pow2 = (z->dig[z->len - 1] & (z->dig[z->len - 1] - 1)) == 0;
        for (size_t i = 0; pow2 && i + 1 < z->len; ++i) {
            pow2 = z->dig[i] == 0;
        }
        fits = (pow2 ? bits - 1 : bits) < room;
    }
    if (!fits) {
        raise_must_fit(nbytes);
    }
}

ov_obj_t ov_obj_int_bit_length_impl(ov_obj_t self_in) {
    if (ov_obj_is_small_int(self_in)) {
        ov_int_t v = OV_OBJ_SMALL_INT_VALUE(self_in);
        ov_uint_t u = v < 0 ? -(ov_uint_t)v : (ov_uint_t)v;
        return OV_OBJ_NEW_SMALL_INT(u == 0 ? 0 : 32 - __builtin_clz(u));
    }
    return ov_obj_new_int_from_uint(mpz_bit_length(&((ov_obj_int_t *)OV_OBJ_TO_PTR(self_in))->mpz));
}

/******************************************************************************/
// Small-integer floor division and modulo (the runtime has ruled out a zero divisor)

ov_int_t ov_small_int_floor_divide(ov_int_t num, ov_int_t denom) {
    if (denom == -1) {
        return -num;
    }
    if (num < 0 && denom >= 0) {
        num += 1 - denom;
    } else if (num >= 0 && denom < 0) {
        num += -denom - 1;
    }
    return num / denom;
}

ov_int_t ov_small_int_modulo(ov_int_t dividend, ov_int_t divisor) {
    if (divisor == -1) {
        return 0;
    }
    ov_int_t r = dividend % divisor;
    if (r != 0 && ((r < 0) != (divisor < 0))) {
        r += divisor;
    }
    return r;
}

/******************************************************************************/
// Methods

static ov_obj_t int_bit_length(ov_obj_t self_in) {
    return ov_obj_int_bit_length_impl(self_in);
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_int_bit_length_obj, int_bit_length);

// The text of a str object or interned string equals the interned name q.
static bool str_is(ov_obj_t o, qstr q) {
    return o == OV_OBJ_NEW_QSTR(q) || (ov_obj_is_str(o) && ov_obj_str_equal(o, OV_OBJ_NEW_QSTR(q)));
}

// int.from_bytes(bytes, byteorder="big", *, signed=False); args[0] is the class.
static ov_obj_t int_from_bytes(size_t n_args, const ov_obj_t *args, ov_map_t *kw_args) {
    enum { ARG_bytes, ARG_byteorder, ARG_signed };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_bytes, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_byteorder, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_QSTR(OV_QSTR_big)}},
        {OV_QSTR_signed, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t vals[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, vals);
    if (vals[ARG_signed].u_bool) {
        ov_raise_NotImplementedError_varg(OV_ERROR_TEXT("%q=%q"), OV_QSTR_signed, OV_QSTR_True);
    }
    ov_obj_t order = vals[ARG_byteorder].u_obj;
    bool big_endian = !str_is(order, OV_QSTR_little);
    if (big_endian && !str_is(order, OV_QSTR_big)) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_byteorder);
    }
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(vals[ARG_bytes].u_obj, &bufinfo, OV_BUFFER_READ);
    return ov_obj_int_from_bytes_impl(big_endian, bufinfo.len, (const byte *)bufinfo.buf);
}
OV_DEFINE_CONST_FUN_OBJ_KW(ov_int_from_bytes_fun_obj, 1, int_from_bytes);
const ov_rom_obj_static_class_method_t ov_int_from_bytes_obj = {
    {&ov_type_classmethod}, OV_ROM_PTR(&ov_int_from_bytes_fun_obj)};

// to_bytes(length=1, byteorder="big", *, signed=False)
static ov_obj_t int_to_bytes(size_t n_args, const ov_obj_t *args, ov_map_t *kw_args) {
    enum { ARG_length, ARG_byteorder, ARG_signed };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_length, OV_ARG_INT, {.u_int = 1}},
        {OV_QSTR_byteorder, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_QSTR(OV_QSTR_big)}},
        {OV_QSTR_signed, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t vals[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, vals);
    ov_obj_t self = args[0];
    ov_int_t len = vals[ARG_length].u_int;
    if (len < 0) {
        ov_raise_ValueError(nullptr);
    }
    // anything but "little" counts as big
    bool big_endian = !str_is(vals[ARG_byteorder].u_obj, OV_QSTR_little);
    ov_obj_int_buffer_overflow_check(self, (size_t)len, vals[ARG_signed].u_bool);
    byte *data = (byte *)m_malloc_without_collect(len > 0 ? (size_t)len : 1);
    ov_obj_int_to_bytes_impl(self, big_endian, (size_t)len, data);
    ov_obj_t res = ov_obj_new_bytes(data, (size_t)len);
    m_free(data);
    return res;
}
OV_DEFINE_CONST_FUN_OBJ_KW(ov_int_to_bytes_obj, 1, int_to_bytes);
