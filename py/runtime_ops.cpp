// Operator dispatch: small integers inline, then the operand types' slots with the in-place
// and reflected retries, and the special-method names the messages and classes use.
#include "py/objint.h"
#include "py/runtime.h"

// Evaluates unary and binary operators on runtime objects. Small integers are computed directly in
// machine arithmetic, and results that do not fit go to the integer type; other operands are
// offered to the slot functions of their types. A null result means "not answered": it moves a
// binary operation from the left operand's slot to the plain form of an in-place operator, then to
// the right operand's reflected form, and finally to a TypeError. The name tables are indexed by
// operator number.
const qstr ov_unary_op_method_name[OV_UNARY_OP_NUM_RUNTIME] = {
    OV_QSTR___pos__, OV_QSTR___neg__, OV_QSTR___invert__, OV_QSTR_, OV_QSTR___bool__, OV_QSTR___len__,
    OV_QSTR___hash__, OV_QSTR___abs__, OV_QSTR___int__, OV_QSTR___float__, OV_QSTR___complex__, OV_QSTR_,
};

// Three blocks list the same thirteen operators in the same order: in-place from index 9, plain
// from 22, reflected from 37. The dispatch moves between blocks by adding a fixed distance, so a
// -= b is tried as 15, then 28, then 43. An operator added to one block needs its counterpart in
// the others.
const qstr ov_binary_op_method_name[OV_BINARY_OP_NUM_RUNTIME] = {
    OV_QSTR___lt__, OV_QSTR___gt__, OV_QSTR___eq__, OV_QSTR___le__, OV_QSTR___ge__, OV_QSTR___ne__,
    OV_QSTR_, OV_QSTR_, OV_QSTR_,
    // In-place forms: only += and -= have their own names; the others retry the plain form.
    OV_QSTR_, OV_QSTR_, OV_QSTR_, OV_QSTR_, OV_QSTR_, OV_QSTR___iadd__, OV_QSTR___isub__,
    OV_QSTR_, OV_QSTR_, OV_QSTR_, OV_QSTR_, OV_QSTR_, OV_QSTR_,
    OV_QSTR___or__, OV_QSTR___xor__, OV_QSTR___and__, OV_QSTR___lshift__, OV_QSTR___rshift__,
    OV_QSTR___add__, OV_QSTR___sub__, OV_QSTR___mul__, OV_QSTR___matmul__, OV_QSTR___floordiv__,
    OV_QSTR___truediv__, OV_QSTR___mod__, OV_QSTR___pow__,
    OV_QSTR___divmod__, OV_QSTR___contains__,
    OV_QSTR___ror__, OV_QSTR___rxor__, OV_QSTR___rand__, OV_QSTR___rlshift__, OV_QSTR___rrshift__,
    OV_QSTR___radd__, OV_QSTR___rsub__, OV_QSTR___rmul__, OV_QSTR___rmatmul__, OV_QSTR___rfloordiv__,
    OV_QSTR___rtruediv__, OV_QSTR___rmod__, OV_QSTR___rpow__,
};

// ---- Unary --------------------------------------------------------------------------------------

ov_obj_t ov_unary_op(ov_unary_op_t op, ov_obj_t arg) {
    if (op == OV_UNARY_OP_NOT) {
        return ov_obj_new_bool(!ov_obj_is_true(arg));
    }
    const ov_obj_type_t *type;
    if (ov_obj_is_small_int(arg)) {
        ov_int_t v = OV_OBJ_SMALL_INT_VALUE(arg);
        switch (op) {
            case OV_UNARY_OP_BOOL:
                return ov_obj_new_bool(v != 0);
            case OV_UNARY_OP_HASH:
            case OV_UNARY_OP_POSITIVE:
            case OV_UNARY_OP_INT_MAYBE:
                return arg;
            case OV_UNARY_OP_ABS:
                if (v >= 0) {
                    return arg;
                }
                OV_FALLTHROUGH
            case OV_UNARY_OP_NEGATIVE:
                // -(-2**30) leaves the small range.
                return ov_obj_new_int(-v);
            case OV_UNARY_OP_INVERT:
                // ~v equals -v - 1, which maps the range -2**30 to 2**30 - 1 onto itself, so the
                // result needs no range check.
                return OV_OBJ_NEW_SMALL_INT(~v);
            default:
                type = &ov_type_int;
                goto not_handled;
        }
    }
    if (op == OV_UNARY_OP_HASH) {
        if (ov_obj_is_qstr(arg)) {
            return OV_OBJ_NEW_SMALL_INT(qstr_hash(OV_OBJ_QSTR_VALUE(arg)));
        }
        if (ov_obj_is_str_or_bytes(arg)) {
            return OV_OBJ_NEW_SMALL_INT(ov_obj_str_get_hash(arg));
        }
    }
    type = ov_obj_get_type(arg);
    if (OV_OBJ_TYPE_HAS_SLOT(type, unary_op)) {
        ov_obj_t result = OV_OBJ_TYPE_GET_SLOT(type, unary_op)(op, arg);
        if (result != OV_OBJ_NULL) {
            return result;
        }
    } else if (op == OV_UNARY_OP_HASH) {
        // A type with no unary slot hashes by identity, from the object's handle. A type that has
        // the slot but returns null for HASH misses this default and ends in the TypeError below.
        return OV_OBJ_NEW_SMALL_INT((ov_uint_t)arg);
    }
not_handled:
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_const_true;
        case OV_UNARY_OP_INT_MAYBE:
        case OV_UNARY_OP_FLOAT_MAYBE:
        case OV_UNARY_OP_COMPLEX_MAYBE:
            // These conversions report failure with null instead of raising, so the caller has to
            // check. A small integer asked for FLOAT_MAYBE also ends here.
            return OV_OBJ_NULL;
        default:
            ov_raise_TypeError_varg(OV_ERROR_TEXT("unsupported type for %q: '%s'"), ov_unary_op_method_name[op],
                (const char *)qstr_str(type->name));
    }
}

// ---- Small integers -------------------------------------------------------------------------------

// Redoes an operation whose small-integer result would overflow in the integer type's own
// arithmetic (which reads small operands in place).
static ov_obj_t redo_big(ov_binary_op_t op, ov_int_t lhs, ov_obj_t rhs) {
    return ov_obj_int_binary_op(op, OV_OBJ_NEW_SMALL_INT(lhs), rhs);
}

// Null when the operation is not one of the integer operators.
ov_obj_t ov_small_int_binary_op(ov_binary_op_t op, ov_int_t a, ov_int_t b) {
    // Integers are immutable, so an in-place operator can be folded into its plain form.
    if (op >= OV_BINARY_OP_INPLACE_OR && op <= OV_BINARY_OP_INPLACE_POWER) {
        op = (ov_binary_op_t)(op + (OV_BINARY_OP_OR - OV_BINARY_OP_INPLACE_OR));
    }
    switch (op) {
        case OV_BINARY_OP_LESS:
        case OV_BINARY_OP_MORE:
        case OV_BINARY_OP_LESS_EQUAL:
        case OV_BINARY_OP_MORE_EQUAL:
        case OV_BINARY_OP_EQUAL:
        case OV_BINARY_OP_NOT_EQUAL:
            return ov_compare_values(op, a, b);
        case OV_BINARY_OP_OR:
            return OV_OBJ_NEW_SMALL_INT(a | b);
        case OV_BINARY_OP_XOR:
            return OV_OBJ_NEW_SMALL_INT(a ^ b);
        case OV_BINARY_OP_AND:
            return OV_OBJ_NEW_SMALL_INT(a & b);
        case OV_BINARY_OP_LSHIFT:
            if (b < 0) {
                ov_raise_ValueError(OV_ERROR_TEXT("negative shift count"));
            }
            // From 31 on, any non-zero value leaves the 31-bit range (MIN >> 31 is -1, yet
            // -1 << 31 does not fit), so those counts always go to the big integer.
            if (b >= 31 || a > (OV_SMALL_INT_MAX >> b) || a < (OV_SMALL_INT_MIN >> b)) {
                // The test shifts the limits down rather than a up, so it cannot overflow itself.
                // With b = 4 the largest a that passes is 67108863, giving 1073741808; 67108864
                // would give 2**30, one past the small maximum, and comes here.
                return redo_big(op, a, OV_OBJ_NEW_SMALL_INT(b));
            }
            return OV_OBJ_NEW_SMALL_INT(a << b);
        case OV_BINARY_OP_RSHIFT:
            if (b < 0) {
                ov_raise_ValueError(OV_ERROR_TEXT("negative shift count"));
            }
            // Shifting a 32-bit word by 32 or more is undefined in C++. Larger counts are cut to
            // 31, which leaves just the sign: 5 >> 40 gives 0, -5 >> 40 gives -1.
            return OV_OBJ_NEW_SMALL_INT(a >> (b >= 32 ? 31 : b));
        case OV_BINARY_OP_ADD:
            return ov_obj_new_int(a + b);  // two 31-bit values cannot overflow the word
        case OV_BINARY_OP_SUBTRACT:
            return ov_obj_new_int(a - b);
        case OV_BINARY_OP_MULTIPLY: {
            long long p = (long long)a * (long long)b;  // two 31-bit values fit 62 bits
            // 40000 * 40000 = 1600000000 is past the small range but fits the 32-bit word, so
            // ov_obj_new_int can take it. 50000 * 50000 = 2500000000 does not fit and needs the
            // 64-bit constructor.
            if (p < INT32_MIN || p > INT32_MAX) {
                return ov_obj_new_int_from_ll(p);
            }
            return ov_obj_new_int((ov_int_t)p);
        }
        case OV_BINARY_OP_FLOOR_DIVIDE:
            if (b == 0) {
                ov_raise_ZeroDivisionError();
            }
            // The quotient can leave the small range: -2**30 // -1 is 2**30. A remainder is
            // smaller in magnitude than b, so the modulo cases pack it directly.
            return ov_obj_new_int(ov_small_int_floor_divide(a, b));
        case OV_BINARY_OP_MODULO:
            if (b == 0) {
                ov_raise_ZeroDivisionError();
            }
            return OV_OBJ_NEW_SMALL_INT(ov_small_int_modulo(a, b));
        case OV_BINARY_OP_TRUE_DIVIDE:
            if (b == 0) {
                ov_raise_ZeroDivisionError();
            }
            return ov_obj_new_float((ov_float_t)a / (ov_float_t)b);
        case OV_BINARY_OP_POWER: {
            if (b < 0) {
                return ov_obj_float_binary_op(op, (ov_float_t)a, OV_OBJ_NEW_SMALL_INT(b));
            }
            // Square and multiply, one bit of e per round. For 3 ** 5 (binary 101) result becomes
            // 3, base goes to 9 and then 81, and the last bit gives 243. Both factors stay within
            // 32 bits, so the 64-bit products cannot overflow. A zero exponent skips the loop and
            // gives 1.
            long long result = 1, base = a;
            ov_int_t e = b;
            while (e > 0) {
                if (e & 1) {
                    result *= base;
                    if (result < INT32_MIN || result > INT32_MAX) {
                        return redo_big(op, a, OV_OBJ_NEW_SMALL_INT(b));
                    }
                }
                e >>= 1;
                // Stop before a square that nothing will use: for 50000 ** 1 it would exceed 32
                // bits and send a fitting result to redo_big.
                if (e == 0) {
                    break;
                }
                base *= base;
                if (base < INT32_MIN || base > INT32_MAX) {
                    return redo_big(op, a, OV_OBJ_NEW_SMALL_INT(b));
                }
            }
            return ov_obj_new_int((ov_int_t)result);
        }
        case OV_BINARY_OP_DIVMOD: {
            if (b == 0) {
                ov_raise_ZeroDivisionError();
            }
            ov_obj_t items[2] = {
                ov_obj_new_int(ov_small_int_floor_divide(a, b)),
                OV_OBJ_NEW_SMALL_INT(ov_small_int_modulo(a, b)),
            };
            return ov_obj_new_tuple(2, items);
        }
        default:
            // Besides identity, membership and exception matching, matrix multiplication also gets
            // null, as integers have no such operation.
            return OV_OBJ_NULL;
    }
}

// ---- Binary ---------------------------------------------------------------------------------------

static bool exception_match_class_or_tuple(ov_obj_t exc, ov_obj_t rhs, bool *supported) {
    *supported = true;
    if (ov_obj_is_exception_type(rhs)) {
        return ov_obj_exception_match(exc, (const ov_obj_type_t *)OV_OBJ_TO_PTR(rhs));
    }
    if (ov_obj_is_type(rhs, &ov_type_tuple)) {
        const ov_obj_tuple_t *t = OV_OBJ_TO_PTR(rhs);
        bool matched = false;
        for (size_t i = 0; i < t->len; i++) {
            // Items are checked even after a match: with (ValueError, 5) a ValueError matches the
            // first item, yet the 5 makes the whole tuple unsupported and the caller raises
            // TypeError. An empty tuple is supported and matches nothing.
            if (!ov_obj_is_exception_type(t->items[i])) {
                *supported = false;
                return false;
            }
            if (!matched && ov_obj_exception_match(exc, (const ov_obj_type_t *)OV_OBJ_TO_PTR(t->items[i]))) {
                matched = true;
            }
        }
        return matched;
    }
    *supported = false;
    return false;
}

ov_obj_t ov_binary_op(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs) {
    // Two small ints first (the callers from native code, sorting and summing, pass these
    // most): every operator but identity, membership and exception matching is answered
    // here, and those get null and go the way below.
    if (ov_obj_is_small_int(lhs) && ov_obj_is_small_int(rhs)) {
        ov_obj_t res = ov_small_int_binary_op(op, OV_OBJ_SMALL_INT_VALUE(lhs), OV_OBJ_SMALL_INT_VALUE(rhs));
        if (res != OV_OBJ_NULL) {
            return res;
        }
    }
    if (op == OV_BINARY_OP_IS) {
        return ov_obj_new_bool(lhs == rhs);
    }
    if (op == OV_BINARY_OP_EQUAL || op == OV_BINARY_OP_NOT_EQUAL) {
        return ov_obj_equal_not_equal(op, lhs, rhs);
    }
    if (op == OV_BINARY_OP_EXCEPTION_MATCH) {
        bool supported;
        bool matched = exception_match_class_or_tuple(lhs, rhs, &supported);
        if (!supported) {
            goto unsupported;
        }
        return ov_obj_new_bool(matched);
    }

    if (ov_obj_is_small_int(lhs)) {
        ov_int_t a = OV_OBJ_SMALL_INT_VALUE(lhs);
        if (ov_obj_is_small_int(rhs)) {
            ov_obj_t res = ov_small_int_binary_op(op, a, OV_OBJ_SMALL_INT_VALUE(rhs));
            if (res != OV_OBJ_NULL) {
                return res;
            }
            // Only membership can still succeed: it raises that an int is not iterable.
            if (op == OV_BINARY_OP_IN) {
                goto contains;
            }
            goto unsupported;
        }
        // A float or complex on the right computes the result itself, with the integer converted
        // to float. Null here raises at once, without a reflected retry.
        if (ov_obj_is_float(rhs)) {
            ov_obj_t res = ov_obj_float_binary_op(op, (ov_float_t)a, rhs);
            if (res == OV_OBJ_NULL) {
                goto unsupported;
            }
            return res;
        }
        if (ov_obj_is_type(rhs, &ov_type_complex)) {
            ov_obj_t res = ov_obj_complex_binary_op(op, (ov_float_t)a, 0, rhs);
            if (res == OV_OBJ_NULL) {
                goto unsupported;
            }
            return res;
        }
    }

    if (op == OV_BINARY_OP_IN) {
    contains:
        // Membership becomes CONTAINS with the container on the left, so the slot lookup below
        // asks the container's type and not the item's.
        op = OV_BINARY_OP_CONTAINS;
        ov_obj_t t = lhs;
        lhs = rhs;
        rhs = t;
        if (ov_obj_is_small_int(lhs)) {
            goto iterate_contains;
        }
    }

    {
        const ov_obj_type_t *type = ov_obj_get_type(lhs);
    generic:
        if (OV_OBJ_TYPE_HAS_SLOT(type, binary_op)) {
            ov_obj_t res = OV_OBJ_TYPE_GET_SLOT(type, binary_op)(op, lhs, rhs);
            if (res != OV_OBJ_NULL) {
                return res;
            }
        }
        if (op >= OV_BINARY_OP_INPLACE_OR && op <= OV_BINARY_OP_INPLACE_POWER) {
            op = (ov_binary_op_t)(op + (OV_BINARY_OP_OR - OV_BINARY_OP_INPLACE_OR));
            // This repeats at most once, because the folded operator lies outside the in-place
            // range. The left type is thus asked for both forms before the right one.
            goto generic;
        }
        if (op >= OV_BINARY_OP_OR && op <= OV_BINARY_OP_POWER) {
            const ov_obj_type_t *rtype = ov_obj_get_type(rhs);
            if (OV_OBJ_TYPE_HAS_SLOT(rtype, binary_op)) {
                // The right type's slot gets its own object first: for 1 - x it receives
                // REVERSE_SUBTRACT, x, 1. op itself stays unchanged, so the TypeError below names
                // the plain form, __sub__ and not __rsub__.
                ov_binary_op_t rop = (ov_binary_op_t)(op + (OV_BINARY_OP_REVERSE_OR - OV_BINARY_OP_OR));
                ov_obj_t res = OV_OBJ_TYPE_GET_SLOT(rtype, binary_op)(rop, rhs, lhs);
                if (res != OV_OBJ_NULL) {
                    return res;
                }
            }
        }
    }

    if (op == OV_BINARY_OP_CONTAINS) {
    iterate_contains:
        // Walk any iterable: this also raises its not-iterable TypeError.
        ov_obj_iter_buf_t iter_buf;
        ov_obj_t iter = ov_getiter(lhs, &iter_buf);
        ov_obj_t item;
        // The first equal item ends the walk and leaves the rest unread. An empty iterable gives
        // false; an endless one without a match does not return.
        while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
            if (ov_obj_equal(item, rhs)) {
                return ov_const_true;
            }
        }
        return ov_const_false;
    }

unsupported:
    ov_raise_TypeError_varg(OV_ERROR_TEXT("unsupported types for %q: '%q', '%q'"), ov_binary_op_method_name[op],
        (qstr)ov_obj_get_type_qstr(lhs), (qstr)ov_obj_get_type_qstr(rhs));
}
