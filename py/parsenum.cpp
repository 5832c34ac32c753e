// Number literals: integers of any base (big ones handed to the integer layer) and single-precision
// decimals, used by the parser and by int(), float(), complex() and the data-format modules.
#include "py/parsenum.h"

#include <math.h>
#include <string.h>

#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/unicode.h"

// A malformed literal in source is a SyntaxError at the lexer's line; from int() or float() a ValueError.
static OV_NORETURN void raise_exc(ov_obj_t exc, ov_lexer_t *lex) {
    if (lex != nullptr) {
        ((ov_obj_base_t *)OV_OBJ_TO_PTR(exc))->type = &ov_type_SyntaxError;
        ov_obj_exception_add_traceback(exc, lex->source_name, lex->tok_line, OV_QSTRnull);
    }
    nlr_raise(exc);
}

static bool is_space(char c) {
    return unichar_isspace((byte)c);
}

static const char *skip_space(const char *str, const char *top) {
    while (str < top && is_space(*str)) {
        str++;
    }
    return str;
}

// The value of c as a digit (0-9, then letters of either case as 10 to 35), or 36 for anything else.
static unsigned int digit_value(char c) {
    byte b = (byte)c;
    if (b >= '0' && b <= '9') {
        return b - '0';
    }
    b |= 0x20;
    if (b >= 'a' && b <= 'z') {
        return b - 'a' + 10;
    }
    return 36;
}

size_t ov_parse_num_base(const char *str, size_t len, int *base) {
    if (len >= 1 && str[0] == '0') {
        char c = len >= 2 ? (char)(str[1] | 0x20) : 0;
        int prefix_base = c == 'x' ? 16 : c == 'o' ? 8 : c == 'b' ? 2 : 0;
        if (prefix_base != 0 && (*base == 0 || *base == prefix_base)) {
            *base = prefix_base;
            return 2;
        }
        if (prefix_base == 0 && *base == 0) {
            // Python forbids leading zeros: only more zeros may follow.
            *base = 1;
            return 0;
        }
    }
    if (*base == 0) {
        *base = 10;
    }
    return 0;
}

ov_obj_t ov_parse_num_integer(const char *str_in, size_t len, int base, ov_lexer_t *lex) {
    const char *str = str_in;
    const char *top = str + len;

    if (base != 0 && (base < 2 || base > 36)) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be %d-%d"), OV_QSTR_base, 2, 36);
    }
    int requested_base = base;

    str = skip_space(str, top);
    bool neg = false;
    if (str < top && (*str == '+' || *str == '-')) {
        neg = *str == '-';
        str++;
    }
    str += ov_parse_num_base(str, top - str, &base);

    // Accumulate in a machine word while the value is a small int; bigger ones start again in the
    // integer layer.  Base 1 (a leading 0) accepts only zeros.
    const char *digits_start = str;
    bool any_digit = false;
    ov_int_t value = 0;
    ov_obj_t result = OV_OBJ_NULL;
    for (; str < top; ++str) {
        if (*str == '_') {
            continue;
        }
        unsigned int dig = digit_value(*str);
        if (dig >= (unsigned int)(base == 1 ? 1 : base)) {
            break;
        }
        any_digit = true;
        long long next = (long long)value * base + dig;
        if (next > OV_SMALL_INT_MAX + (neg ? 1LL : 0LL)) {
            const char *s2 = digits_start;
            result = ov_obj_new_int_from_str_len(&s2, top - digits_start, neg, (unsigned int)base);
            str = s2;
            break;
        }
        value = (ov_int_t)next;
    }
    if (!any_digit) {
        goto value_error;
    }
    if (result == OV_OBJ_NULL) {
        result = OV_OBJ_NEW_SMALL_INT(neg ? -value : value);
    }

    // Only white space may follow.
    str = skip_space(str, top);
    if (str != top) {
        goto value_error;
    }
    return result;

value_error:
    raise_exc(ov_obj_new_exception_msg_varg(&ov_type_ValueError,
                  OV_ERROR_TEXT("invalid syntax for integer with base %d"), requested_base),
        lex);
}

float ov_decimal_exp(float x, int e) {
    if (e == 0 || x == 0) {
        return x;
    }
    uint32_t bits;
    memcpy(&bits, &x, sizeof(bits));
    int field = (int)((bits >> 23) & 0xff);
    if (field == 0xff) {
        return x; // inf and nan stay
    }
    if (field == 0) {
        // Subnormal: make it normal first (exact), and scale that much less.
        x *= 8388608.0f; // 2 ** 23
        memcpy(&bits, &x, sizeof(bits));
        field = (int)((bits >> 23) & 0xff) - 23;
    }
    // Multiply by 2 ** e through the exponent field.  Out of its range the result is out of the
    // float's range as well (5 ** e only moves it further), so it saturates instead of wrapping.
    long long new_field = (long long)field + e;
    if (new_field >= 0xff) {
        return copysignf(INFINITY, x);
    }
    if (new_field <= 0) {
        return copysignf(0.0f, x);
    }
    bits = (bits & ~((uint32_t)0xff << 23)) | ((uint32_t)new_field << 23);
    memcpy(&x, &bits, sizeof(bits));
    if (e < 0 && e >= -10) {
        // 5 ** 10 is exact in a float: one rounding only.
        static const float pow5[] = {1.0f, 5.0f, 25.0f, 125.0f, 625.0f, 3125.0f, 15625.0f, 78125.0f,
            390625.0f, 1953125.0f, 9765625.0f};
        return x / pow5[-e];
    }
    return x * powf(5.0f, (float)e);
}

// The number body: digits with one '.', an optional exponent.  Returns the end of the body, or
// null when it is malformed (an exponent marker without digits at the very end).  *any_digit tells
// whether the mantissa had a digit at all.
static const char *parse_float_body(const char *str, const char *top, float *out, bool *any_digit) {
    enum { PARSE_INT, PARSE_FRAC, PARSE_EXP } state = PARSE_INT;
    const uint32_t m_limit = 429496727; // 10 * m + 9 still fits 32 bits
    uint32_t m = 0;
    long long adj = 0;
    long long pending_int_zeros = 0;
    long long pending_frac_zeros = 0;
    uint32_t exp_val = 0;
    bool exp_neg = false;
    *any_digit = false;

    for (; str < top; ++str) {
        char c = *str;
        if (c >= '0' && c <= '9') {
            unsigned int dig = c - '0';
            if (state == PARSE_EXP) {
                if (exp_val <= 107374180) {
                    exp_val = exp_val * 10 + dig;
                }
                continue;
            }
            *any_digit = true;
            if (dig == 0 || m > m_limit) {
                if (state == PARSE_INT) {
                    pending_int_zeros += 1;
                } else {
                    pending_frac_zeros += 1;
                }
                continue;
            }
            for (; pending_int_zeros > 0; --pending_int_zeros) {
                if (m <= m_limit) {
                    m *= 10;
                } else {
                    adj += 1;
                }
            }
            for (; pending_frac_zeros > 0; --pending_frac_zeros) {
                if (m <= m_limit) {
                    m *= 10;
                    adj -= 1;
                }
            }
            if (m <= m_limit) {
                m = m * 10 + dig;
                if (state == PARSE_FRAC) {
                    adj -= 1;
                }
            } else if (state == PARSE_INT) {
                adj += 1;
            }
        } else if (c == '.' && state == PARSE_INT) {
            state = PARSE_FRAC;
        } else if ((c | 0x20) == 'e' && state != PARSE_EXP) {
            state = PARSE_EXP;
            if (str + 1 < top && (str[1] == '+' || str[1] == '-')) {
                exp_neg = str[1] == '-';
                str++;
            }
            if (str + 1 == top) {
                return nullptr; // "1e", "1e+" and "1e-"
            }
        } else if (c == '_') {
            continue;
        } else {
            break;
        }
    }

    long long e = pending_int_zeros + adj + (exp_neg ? -(long long)exp_val : (long long)exp_val);
    // Far beyond any float's range either way; keeps the sum inside an int.
    e = OV_MAX(OV_MIN(e, 1LL << 30), -(1LL << 30));
    *out = ov_decimal_exp((float)m, (int)e);
    return str;
}

static bool match_word(const char *str, const char *top, const char *word) {
    size_t n = strlen(word);
    if ((size_t)(top - str) < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if ((str[i] | 0x20) != word[i]) {
            return false;
        }
    }
    return true;
}

ov_obj_t ov_parse_num_decimal(const char *str, size_t len, bool allow_imag, bool force_complex, ov_lexer_t *lex) {
    const char *top = str + len;
    float real = 0.0f, imag = 0.0f;
    bool have_real = false, have_imag = false;

    for (int part = 0; part < 2; ++part) {
        str = skip_space(str, top);
        bool neg = false;
        if (str < top && (*str == '+' || *str == '-')) {
            neg = *str == '-';
            str++;
        }
        float val;
        bool any_digit = false;
        if (match_word(str, top, "inf")) {
            str += match_word(str, top, "infinity") ? 8 : 3;
            val = INFINITY;
            any_digit = true;
        } else if (match_word(str, top, "nan")) {
            str += 3;
            val = NAN;
            any_digit = true;
        } else {
            str = parse_float_body(str, top, &val, &any_digit);
            if (str == nullptr) {
                goto value_error;
            }
        }
        bool is_imag = false;
        if (allow_imag && str < top && (*str | 0x20) == 'j') {
            str++;
            is_imag = true;
            if (!any_digit) {
                val = 1.0f; // a bare j
                any_digit = true;
            }
        }
        if (!any_digit) {
            goto value_error;
        }
        if (neg) {
            val = -val;
        }
        if (is_imag) {
            imag = val;
            have_imag = true;
            break;
        }
        if (part == 1) {
            goto value_error; // a second part must be imaginary
        }
        real = val;
        have_real = true;
        if (!force_complex || skip_space(str, top) == top) {
            break;
        }
    }

    str = skip_space(str, top);
    if (str != top) {
        goto value_error;
    }
    if (have_imag || force_complex) {
        return ov_obj_new_complex(real, imag);
    }
    (void)have_real;
    return ov_obj_new_float(real);

value_error:
    raise_exc(ov_obj_new_exception_msg(&ov_type_ValueError, OV_ERROR_TEXT("invalid syntax for number")), lex);
}
