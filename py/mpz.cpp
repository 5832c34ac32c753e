// Arbitrary-precision integer arithmetic on 16-bit digits (sign and magnitude).
// Digit storage comes from the collected heap as plain (unscanned) data.

#include "py/mpz.h"

#include <string.h>

#include "py/misc.h"

// Works on magnitudes stored least significant digit first, with the sign kept apart in neg. The
// mpn_ functions handle bare digit arrays and leave room for the result to their caller; the mpz_
// functions reserve that room with mpz_need_dig, call them, then set len and neg. Comparisons
// depend on two rules: the top stored digit is not zero, and zero has len 0 and neg 0. Since
// mpz_need_dig can replace dig, digit pointers are read after it, which lets a destination also be
// an operand.
#define DIG_BASE ((mpz_dbl_dig_t)1 << MPZ_DIG_SIZE)

static mpz_dig_t *dig_alloc(size_t n) {
    return (mpz_dig_t *)m_malloc_without_collect(n * sizeof(mpz_dig_t));
}

static void dig_free(mpz_dig_t *dig) {
    m_free(dig);
}

static inline size_t max_size(size_t a, size_t b) {
    return a > b ? a : b;
}

// Leading zero bits of a non-zero digit.
static inline unsigned int dig_clz(mpz_dig_t d) {
    // __builtin_clz counts in a 32-bit word, so the 16 bits above the digit are taken off: digit 1
    // gives 31 - 16 = 15. The builtin is undefined for zero.
    return (unsigned int)__builtin_clz(d) - (32 - MPZ_DIG_SIZE);
}

/******************************************************************************/
// Digit arrays

size_t mpn_remove_trailing_zeros(const mpz_dig_t *dig, size_t len) {
    // High-order zeros sit at the end of the array: {5, 0, 0} gives length 1, and all zeros give
    // 0, the form of the number zero.
    while (len > 0 && dig[len - 1] == 0) {
        --len;
    }
    return len;
}

int mpn_cmp(const mpz_dig_t *idig, size_t ilen, const mpz_dig_t *jdig, size_t jlen) {
    // A longer array counts as larger without a look at its digits, which holds only while neither
    // has a zero top digit.
    if (ilen != jlen) {
        return ilen < jlen ? -1 : 1;
    }
    for (size_t i = ilen; i-- > 0;) {
        if (idig[i] != jdig[i]) {
            return idig[i] < jdig[i] ? -1 : 1;
        }
    }
    return 0;
}

// Needs jlen >= klen and room for jlen + 1 digits in idig, which may be jdig or kdig because each
// position is read before it is written. The extra digit is used only on a final carry: 0xffff + 1
// gives {0, 1} and returns 2.
size_t mpn_add(mpz_dig_t *idig, const mpz_dig_t *jdig, size_t jlen, const mpz_dig_t *kdig, size_t klen) {
    mpz_dbl_dig_t carry = 0;
    size_t i = 0;
    for (; i < klen; ++i) {
        carry += (mpz_dbl_dig_t)jdig[i] + kdig[i];
        idig[i] = (mpz_dig_t)carry;
        carry >>= MPZ_DIG_SIZE;
    }
    for (; i < jlen; ++i) {
        carry += jdig[i];
        idig[i] = (mpz_dig_t)carry;
        carry >>= MPZ_DIG_SIZE;
    }
    if (carry != 0) {
        idig[i++] = (mpz_dig_t)carry;
    }
    return i;
}

// Needs j to be at least k in value, as a borrow left at the end is dropped. For {0, 1} - {1} the
// low digit becomes 0xffff with borrow -1, the next becomes 0, and the length shrinks to 1.
size_t mpn_sub(mpz_dig_t *idig, const mpz_dig_t *jdig, size_t jlen, const mpz_dig_t *kdig, size_t klen) {
    mpz_dbl_dig_signed_t borrow = 0;
    size_t i = 0;
    for (; i < klen; ++i) {
        borrow += (mpz_dbl_dig_signed_t)jdig[i] - (mpz_dbl_dig_signed_t)kdig[i];
        idig[i] = (mpz_dig_t)borrow;
        borrow >>= MPZ_DIG_SIZE; // arithmetic: 0 or -1
    }
    for (; i < jlen; ++i) {
        borrow += jdig[i];
        idig[i] = (mpz_dig_t)borrow;
        borrow >>= MPZ_DIG_SIZE;
    }
    return mpn_remove_trailing_zeros(idig, jlen);
}

// i = j << n; i has room for jlen + n/16 + 1 digits and may be j (the walk goes top down).
static size_t mpn_shl(mpz_dig_t *idig, const mpz_dig_t *jdig, size_t jlen, size_t n) {
    size_t n_whole = n / MPZ_DIG_SIZE;
    unsigned int n_part = n % MPZ_DIG_SIZE;
    size_t ilen = jlen + n_whole + 1;
    mpz_dbl_dig_t d = 0;
    // idig[k + n_whole + 1] gets the high part of jdig[k] and the low part of jdig[k + 1]
    for (size_t k = jlen; k-- > 0;) {
        // d keeps just the last two digits read. With n_part 0 the shift by 16 in the next line
        // picks the higher of them unchanged, so whole-digit shifts need no case of their own.
        d = (d << MPZ_DIG_SIZE) | jdig[k];
        idig[k + n_whole + 1] = (mpz_dig_t)(d >> (MPZ_DIG_SIZE - n_part));
    }
    idig[n_whole] = (mpz_dig_t)(d << n_part);
    for (size_t k = 0; k < n_whole; ++k) {
        idig[k] = 0;
    }
    return mpn_remove_trailing_zeros(idig, ilen);
}

// Walks from the low digit up, so idig may be jdig: later steps read only positions above the one
// just written. Bits shifted out are lost; mpz_shr_inpl corrects the rounding for negative
// numbers.
size_t mpn_shr(mpz_dig_t *idig, const mpz_dig_t *jdig, size_t jlen, size_t n) {
    size_t n_whole = n / MPZ_DIG_SIZE;
    unsigned int n_part = n % MPZ_DIG_SIZE;
    if (n_whole >= jlen) {
        return 0;
    }
    size_t ilen = jlen - n_whole;
    for (size_t k = 0; k < ilen; ++k) {
        mpz_dbl_dig_t d = jdig[k + n_whole];
        if (k + n_whole + 1 < jlen) {
            d |= (mpz_dbl_dig_t)jdig[k + n_whole + 1] << MPZ_DIG_SIZE;
        }
        idig[k] = (mpz_dig_t)(d >> n_part);
    }
    return mpn_remove_trailing_zeros(idig, ilen);
}

// i = j * k; i has jlen + klen zeroed digits and is neither j nor k.
static size_t mpn_mul(mpz_dig_t *idig, const mpz_dig_t *jdig, size_t jlen, const mpz_dig_t *kdig, size_t klen) {
    for (size_t y = 0; y < klen; ++y) {
        mpz_dbl_dig_t carry = 0;
        mpz_dbl_dig_t kd = kdig[y];
        mpz_dig_t *row = idig + y;
        for (size_t x = 0; x < jlen; ++x) {
            // at most 0xfffe0001 + 0xffff + 0xffff: fits 32 bits
            carry += (mpz_dbl_dig_t)row[x] + jdig[x] * kd;
            row[x] = (mpz_dig_t)carry;
            carry >>= MPZ_DIG_SIZE;
        }
        // Row y is the first to reach this position, so the carry is stored rather than added.
        row[jlen] = (mpz_dig_t)carry;
        if (mpz_background_work != nullptr) {
            mpz_background_work();
        }
    }
    return mpn_remove_trailing_zeros(idig, jlen + klen);
}

// dig = dig * mul + add in place; returns the new length, or len + 1 with the carry in dig[len]
// (the caller guarantees room).
static size_t mpn_mul_dig_add_dig(mpz_dig_t *dig, size_t len, mpz_dig_t mul, mpz_dig_t add) {
    mpz_dbl_dig_t carry = add;
    for (size_t i = 0; i < len; ++i) {
        carry += (mpz_dbl_dig_t)dig[i] * mul;
        dig[i] = (mpz_dig_t)carry;
        carry >>= MPZ_DIG_SIZE;
    }
    if (carry != 0) {
        dig[len++] = (mpz_dig_t)carry;
    }
    return len;
}

// Divides dig by d in place (top digit down); returns the remainder. *len is updated.
static mpz_dig_t mpn_div_dig(mpz_dig_t *dig, size_t *len, mpz_dig_t d) {
    mpz_dbl_dig_t rem = 0;
    for (size_t i = *len; i-- > 0;) {
        // rem is below d on entry, so the quotient of this two-digit value fits one digit. d must
        // not be zero.
        rem = (rem << MPZ_DIG_SIZE) | dig[i];
        dig[i] = (mpz_dig_t)(rem / d);
        rem %= d;
    }
    *len = mpn_remove_trailing_zeros(dig, *len);
    return (mpz_dig_t)rem;
}

// Bitwise operations on infinite two's-complement numbers. Each operand is complemented on the
// fly when negative (complement of the magnitude plus one, the carry running across digits),
// the shorter one sign-extended; a negative result is converted back the same way. j is the
// longer operand; i has room for jlen + 1 digits and may be j or k.
typedef enum { BITWISE_AND, BITWISE_OR, BITWISE_XOR } bitwise_op_t;

// For -0xffff & -2 the low digits become 1 and 0xfffe, whose AND is 0; converting that back gives
// 0 with a carry. In the extra digit both operands are 0xffff, the AND complements to 0 and the
// carry makes it 1, so the result is -0x10000, one digit longer than either operand.
static size_t mpn_bitwise(mpz_dig_t *idig, const mpz_dig_t *jdig, size_t jlen, bool jneg,
    const mpz_dig_t *kdig, size_t klen, bool kneg, bitwise_op_t op, bool ineg) {
    mpz_dbl_dig_t jcarry = jneg, kcarry = kneg, icarry = ineg;
    mpz_dbl_dig_t jmask = jneg ? MPZ_DIG_MASK : 0, kmask = kneg ? MPZ_DIG_MASK : 0;
    mpz_dbl_dig_t imask = ineg ? MPZ_DIG_MASK : 0;
    // one digit beyond the longer operand holds what the sign extension contributes
    for (size_t x = 0; x <= jlen; ++x) {
        mpz_dbl_dig_t jd = x < jlen ? jdig[x] : 0;
        mpz_dbl_dig_t kd = x < klen ? kdig[x] : 0;
        jcarry += (jd ^ jmask) & MPZ_DIG_MASK;
        kcarry += (kd ^ kmask) & MPZ_DIG_MASK;
        mpz_dbl_dig_t a = jcarry & MPZ_DIG_MASK, b = kcarry & MPZ_DIG_MASK;
        jcarry >>= MPZ_DIG_SIZE;
        kcarry >>= MPZ_DIG_SIZE;
        mpz_dbl_dig_t r = op == BITWISE_AND ? (a & b) : op == BITWISE_OR ? (a | b) : (a ^ b);
        icarry += (r ^ imask) & MPZ_DIG_MASK;
        idig[x] = (mpz_dig_t)icarry;
        icarry >>= MPZ_DIG_SIZE;
    }
    return mpn_remove_trailing_zeros(idig, jlen + 1);
}

/******************************************************************************/
// Life

void mpz_init_zero(mpz_t *z) {
    z->neg = 0;
    z->fixed_dig = 0;
    z->alloc = 0;
    z->len = 0;
    z->dig = nullptr;
}

void mpz_init_from_int(mpz_t *z, ov_int_t val) {
    mpz_init_zero(z);
    mpz_set_from_int(z, val);
}

// The array stays the caller's and must last as long as z uses it; fixed_dig makes mpz_deinit
// leave it alone. If a later result outgrows it, mpz_need_dig moves the number to the heap, and
// then mpz_deinit has something to free.
void mpz_init_fixed_from_int(mpz_t *z, mpz_dig_t *dig, size_t dig_alloc, ov_int_t val) {
    z->neg = 0;
    z->fixed_dig = 1;
    z->alloc = dig_alloc;
    z->len = 0;
    z->dig = dig;
    mpz_set_from_int(z, val);
}

void mpz_deinit(mpz_t *z) {
    if (z != nullptr && !z->fixed_dig && z->dig != nullptr) {
        dig_free(z->dig);
        z->dig = nullptr;
        z->alloc = 0;
    }
}

// Reserves at least need digits, and no fewer than 2, while keeping the present value; len and neg
// are not touched. It adds no spare room for later growth, and it may change z->dig, so no digit
// pointer may be held across the call.
void mpz_need_dig(mpz_t *z, size_t need) {
    need = max_size(need, 2);
    if (z->dig != nullptr && z->alloc >= need) {
        return;
    }
    if (z->fixed_dig) {
        // The caller's storage is too small: move to the heap, leaving the caller's array as is.
        mpz_dig_t *dig = dig_alloc(need);
        memcpy(dig, z->dig, z->len * sizeof(mpz_dig_t));
        z->dig = dig;
        z->fixed_dig = 0;
    } else if (z->dig == nullptr) {
        z->dig = dig_alloc(need);
    } else {
        z->dig = (mpz_dig_t *)m_realloc(z->dig, need * sizeof(mpz_dig_t));
    }
    z->alloc = need;
}

mpz_t *mpz_clone(const mpz_t *src) {
    mpz_t *z = (mpz_t *)m_malloc(sizeof(mpz_t));
    // Has to come first: mpz_set goes through mpz_need_dig, which reads dig, alloc and fixed_dig.
    // The clone thus owns heap digits even when src uses fixed ones.
    mpz_init_zero(z);
    mpz_set(z, src);
    return z;
}

void mpz_free(mpz_t *z) {
    if (z != nullptr) {
        mpz_deinit(z);
        m_free(z);
    }
}

/******************************************************************************/
// Setting

void mpz_set(mpz_t *dest, const mpz_t *src) {
    if (dest == src) {
        return;
    }
    mpz_need_dig(dest, src->len);
    dest->neg = src->neg;
    dest->len = src->len;
    if (src->len > 0) {
        memcpy(dest->dig, src->dig, src->len * sizeof(mpz_dig_t));
    }
}

// Magnitude from an unsigned 64-bit value.
static void set_magnitude_ull(mpz_t *z, unsigned long long u) {
    mpz_need_dig(z, MPZ_NUM_DIG_FOR_LL);
    size_t n = 0;
    while (u != 0) {
        z->dig[n++] = (mpz_dig_t)u;
        u >>= MPZ_DIG_SIZE;
    }
    z->len = n;
}

void mpz_set_from_int(mpz_t *z, ov_int_t val) {
    // the fixed stack numbers hold MPZ_NUM_DIG_FOR_INT digits: enough for any machine word
    mpz_need_dig(z, MPZ_NUM_DIG_FOR_INT);
    // Negating after the cast to unsigned keeps the most negative value defined: -2**31 gives the
    // magnitude 0x80000000, stored as {0, 0x8000}.
    ov_uint_t u = val < 0 ? -(ov_uint_t)val : (ov_uint_t)val;
    size_t n = 0;
    while (u != 0) {
        z->dig[n++] = (mpz_dig_t)u;
        u >>= MPZ_DIG_SIZE;
    }
    z->len = n;
    z->neg = val < 0;
}

void mpz_set_from_ll(mpz_t *z, long long val, bool is_signed) {
    // With is_signed false the same bits are read as unsigned, so -1 becomes 2**64 - 1.
    bool neg = is_signed && val < 0;
    unsigned long long u = neg ? -(unsigned long long)val : (unsigned long long)val;
    set_magnitude_ull(z, u);
    z->neg = neg;
}

void mpz_set_from_float(mpz_t *z, float src) {
    uint32_t bits;
    memcpy(&bits, &src, sizeof(bits));
    bool neg = (bits >> 31) != 0;
    int exp = (int)((bits >> 23) & 0xff);
    uint32_t frac = bits & 0x7fffff;
    if (exp == 0xff || exp < 127) {
        // infinities and NaN are refused by the callers; |src| < 1 truncates to 0
        z->len = 0;
        z->neg = 0;
        return;
    }
    if (exp == 127) {
        mpz_set_from_int(z, neg ? -1 : 1);
        return;
    }
    // Puts back the implicit leading bit and treats the 24-bit significand as an integer to be
    // scaled. For 2.5, exp is 128, sig 0xa00000 and shift -22, and sig >> 22 is 2.
    uint32_t sig = frac | (1u << 23);
    int shift = exp - 127 - 23;
    if (shift <= 0) {
        set_magnitude_ull(z, sig >> -shift);
    } else {
        set_magnitude_ull(z, sig);
        mpz_shl_inpl(z, z, (size_t)shift);
    }
    z->neg = neg && z->len != 0;
}

// Multiplies the number so far by base and adds the next digit. It stops at the first character
// that is not a digit of base and returns how many were consumed, so bad input shows as a result
// below len: "12x" in base 10 stores 12 and returns 2. Underscores are skipped wherever they
// stand, and an empty text gives zero.
size_t mpz_set_from_str(mpz_t *z, const char *str, size_t len, bool neg, unsigned int base) {
    mpz_need_dig(z, len * 8 / MPZ_DIG_SIZE + 1);
    z->len = 0;
    z->neg = 0;
    size_t i = 0;
    for (; i < len; ++i) {
        unsigned char c = (unsigned char)str[i];
        if (c == '_') {
            continue;
        }
        unsigned int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'A' && c <= 'Z') {
            v = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 10;
        } else {
            break;
        }
        if (v >= base) {
            break;
        }
        if (z->len == z->alloc) {
            mpz_need_dig(z, z->len + 1);
        }
        z->len = mpn_mul_dig_add_dig(z->dig, z->len, (mpz_dig_t)base, (mpz_dig_t)v);
    }
    z->neg = neg && z->len != 0;
    return i;
}

void mpz_set_from_bytes(mpz_t *z, bool big_endian, size_t len, const uint8_t *buf) {
    mpz_need_dig(z, (len + 1) / 2);
    size_t n = 0;
    for (size_t i = 0; i < len; i += 2) {
        // byte i counted from the least significant end
        const uint8_t *lo = big_endian ? buf + len - 1 - i : buf + i;
        mpz_dig_t d = *lo;
        // An odd len leaves the top digit with one byte: the big-endian bytes 01 02 03 give the
        // digits 0x0203 and 0x0001.
        if (i + 1 < len) {
            d |= (mpz_dig_t)(big_endian ? lo[-1] : lo[1]) << 8;
        }
        z->dig[n++] = d;
    }
    z->len = mpn_remove_trailing_zeros(z->dig, n);
    z->neg = 0;
}

/******************************************************************************/
// Arithmetic

int mpz_cmp(const mpz_t *lhs, const mpz_t *rhs) {
    // Relies on zero having neg 0; a zero marked negative would compare as less than zero.
    if (lhs->neg != rhs->neg) {
        return lhs->neg ? -1 : 1;
    }
    int c = mpn_cmp(lhs->dig, lhs->len, rhs->dig, rhs->len);
    return lhs->neg ? -c : c;
}

void mpz_abs_inpl(mpz_t *dest, const mpz_t *z) {
    mpz_set(dest, z);
    dest->neg = 0;
}

void mpz_neg_inpl(mpz_t *dest, const mpz_t *z) {
    mpz_set(dest, z);
    dest->neg = dest->len != 0 && !z->neg;
}

// dest = x + y with the signs given separately (subtraction passes y's sign inverted).
static void add_signed(mpz_t *dest, const mpz_t *x, bool xneg, const mpz_t *y, bool yneg) {
    // mpn_sub needs the larger magnitude first, so the operands and their signs trade places if
    // necessary. The result then takes the sign of the larger: 3 + (-5) becomes 5 - 3 with the
    // sign of -5, giving -2.
    if (mpn_cmp(x->dig, x->len, y->dig, y->len) < 0) {
        const mpz_t *t = x;
        x = y;
        y = t;
        bool tn = xneg;
        xneg = yneg;
        yneg = tn;
    }
    if (xneg == yneg) {
        mpz_need_dig(dest, x->len + 1);
        dest->len = mpn_add(dest->dig, x->dig, x->len, y->dig, y->len);
    } else {
        mpz_need_dig(dest, x->len);
        dest->len = mpn_sub(dest->dig, x->dig, x->len, y->dig, y->len);
    }
    dest->neg = xneg && dest->len != 0;
}

void mpz_add_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    add_signed(dest, lhs, lhs->neg, rhs, rhs->neg);
}

void mpz_sub_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    add_signed(dest, lhs, lhs->neg, rhs, rhs->len != 0 && !rhs->neg);
}

// dest = z + 1 on the magnitude (sign kept).
static void magnitude_inc(mpz_t *dest) {
    static const mpz_dig_t one = 1;
    mpz_need_dig(dest, dest->len + 1);
    // Zero has no digits, and mpn_add needs its first operand to be at least as long as the
    // second.
    if (dest->len == 0) {
        dest->dig[0] = 1;
        dest->len = 1;
    } else {
        dest->len = mpn_add(dest->dig, dest->dig, dest->len, &one, 1);
    }
}

void mpz_not_inpl(mpz_t *dest, const mpz_t *z) {
    // ~x == -x - 1
    static const mpz_dig_t one = 1;
    bool neg = z->neg;
    mpz_set(dest, z);
    if (neg) {
        // -6 becomes 5 by taking 1 from the magnitude, and 5 becomes -6 by adding 1. A negative
        // number has a non-zero magnitude, so there is always 1 to take.
        dest->len = mpn_sub(dest->dig, dest->dig, dest->len, &one, 1);
        dest->neg = 0;
    } else {
        magnitude_inc(dest);
        dest->neg = 1;
    }
}

void mpz_shl_inpl(mpz_t *dest, const mpz_t *lhs, size_t rhs) {
    if (lhs->len == 0 || rhs == 0) {
        mpz_set(dest, lhs);
        return;
    }
    bool neg = lhs->neg;
    mpz_need_dig(dest, lhs->len + rhs / MPZ_DIG_SIZE + 1);
    dest->len = mpn_shl(dest->dig, lhs->dig, lhs->len, rhs);
    dest->neg = neg;
}

void mpz_shr_inpl(mpz_t *dest, const mpz_t *lhs, size_t rhs) {
    if (lhs->len == 0 || rhs == 0) {
        mpz_set(dest, lhs);
        return;
    }
    bool neg = lhs->neg;
    // Worked out before the shift, which overwrites these digits when dest is lhs. For -5 >> 1 the
    // magnitude 5 becomes 2, the lost 1 raises it to 3, and the result is -3.
    bool lost_one = false;
    if (neg) {
        // rounding toward minus infinity: any 1 shifted out bumps the magnitude
        size_t n_whole = rhs / MPZ_DIG_SIZE;
        for (size_t i = 0; i < n_whole && i < lhs->len && !lost_one; ++i) {
            lost_one = lhs->dig[i] != 0;
        }
        if (!lost_one && n_whole < lhs->len) {
            lost_one = (lhs->dig[n_whole] & ((1u << (rhs % MPZ_DIG_SIZE)) - 1)) != 0;
        }
    }
    mpz_need_dig(dest, lhs->len);
    dest->len = mpn_shr(dest->dig, lhs->dig, lhs->len, rhs);
    if (lost_one) {
        magnitude_inc(dest);
    }
    dest->neg = neg && dest->len != 0;
}

static void bitwise(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs, bitwise_op_t op) {
    // mpn_bitwise wants the longer operand as j; the swap cannot change the result because all
    // three operations are symmetric.
    if (lhs->len < rhs->len) {
        const mpz_t *t = lhs;
        lhs = rhs;
        rhs = t;
    }
    bool jneg = lhs->neg, kneg = rhs->neg;
    // The result's sign is the operation applied to the operands' sign bits: -1 ^ 5 is negative,
    // -1 & 5 is not.
    bool ineg = op == BITWISE_AND ? (jneg && kneg) : op == BITWISE_OR ? (jneg || kneg) : (jneg != kneg);
    mpz_need_dig(dest, lhs->len + 1);
    dest->len = mpn_bitwise(dest->dig, lhs->dig, lhs->len, jneg, rhs->dig, rhs->len, kneg, op, ineg);
    dest->neg = ineg && dest->len != 0;
}

void mpz_and_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    bitwise(dest, lhs, rhs, BITWISE_AND);
}

void mpz_or_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    bitwise(dest, lhs, rhs, BITWISE_OR);
}

void mpz_xor_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    bitwise(dest, lhs, rhs, BITWISE_XOR);
}

void mpz_mul_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    if (lhs->len == 0 || rhs->len == 0) {
        mpz_set_from_int(dest, 0);
        return;
    }
    // mpn_mul writes dest while still reading its operands, so an operand that is dest is copied
    // first. For a square of dest, one copy serves as both.
    mpz_t *lhs_copy = nullptr, *rhs_copy = nullptr;
    if (lhs == dest) {
        lhs = lhs_copy = mpz_clone(lhs);
        if (rhs == dest) {
            rhs = lhs;
        }
    } else if (rhs == dest) {
        rhs = rhs_copy = mpz_clone(rhs);
    }
    mpz_need_dig(dest, lhs->len + rhs->len);
    memset(dest->dig, 0, (lhs->len + rhs->len) * sizeof(mpz_dig_t));
    dest->len = mpn_mul(dest->dig, lhs->dig, lhs->len, rhs->dig, rhs->len);
    dest->neg = lhs->neg != rhs->neg;
    mpz_free(lhs_copy);
    mpz_free(rhs_copy);
}

void mpz_pow_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    // x ** 0 is 1 for every x, zero included, so the exponent is looked at first
    if (rhs->len == 0) {
        mpz_set_from_int(dest, 1);
        return;
    }
    if (lhs->len == 0 || rhs->neg) {
        mpz_set_from_int(dest, 0);
        return;
    }
    // Binary exponentiation on copies, so dest may be either operand. For 3 ** 5, dest becomes 3,
    // x goes to 9 and then 81, and the last bit gives 3 * 81 = 243.
    mpz_t *x = mpz_clone(lhs);
    mpz_t *n = mpz_clone(rhs);
    mpz_set_from_int(dest, 1);
    while (n->len != 0) {
        if (n->dig[0] & 1) {
            mpz_mul_inpl(dest, dest, x);
        }
        n->len = mpn_shr(n->dig, n->dig, n->len, 1);
        if (n->len != 0) {
            mpz_mul_inpl(x, x, x);
        }
    }
    mpz_free(x);
    mpz_free(n);
}

// Long division of magnitudes: num (nlen digits, room for nlen + 1) becomes the remainder and
// quo (room for nlen - dlen + 1 digits) the quotient; den has dlen >= 2 digits and is normalised
// (top bit set); num was shifted by the same amount.
static void mpn_div_long(mpz_dig_t *num, size_t *num_len, const mpz_dig_t *den, size_t dlen, mpz_dig_t *quo, size_t *quo_len) {
    size_t nlen = *num_len;
    num[nlen] = 0; // the shifted numerator's extra top digit
    mpz_dbl_dig_t dtop = den[dlen - 1], dnext = den[dlen - 2];
    size_t qlen = nlen - dlen + 1;
    for (size_t j = qlen; j-- > 0;) {
        // estimate from the top two remainder digits, refined with the second divisor digit
        mpz_dbl_dig_t top = ((mpz_dbl_dig_t)num[j + dlen] << MPZ_DIG_SIZE) | num[j + dlen - 1];
        mpz_dbl_dig_t qhat = top / dtop;
        mpz_dbl_dig_t rhat = top % dtop;
        // The first test keeps qhat to one digit before the product is formed, so the product
        // cannot overflow. With divisor digits 0x8000, 0xffff and remainder digits 0x8000, 0, 0
        // (top first), qhat starts at 0x10000 and drops to 0xffff, then 0xfffe. There rhat reaches
        // DIG_BASE, and the loop must end because shifting rhat would overflow.
        while (qhat >= DIG_BASE || qhat * dnext > ((rhat << MPZ_DIG_SIZE) | num[j + dlen - 2])) {
            --qhat;
            rhat += dtop;
            if (rhat >= DIG_BASE) {
                break;
            }
        }
        // subtract qhat * den from num[j .. j + dlen]
        mpz_dbl_dig_t mcarry = 0;
        mpz_dbl_dig_signed_t borrow = 0;
        for (size_t i = 0; i < dlen; ++i) {
            mcarry += qhat * den[i];
            borrow += (mpz_dbl_dig_signed_t)num[j + i] - (mpz_dbl_dig_signed_t)(mcarry & MPZ_DIG_MASK);
            num[j + i] = (mpz_dig_t)borrow;
            borrow >>= MPZ_DIG_SIZE;
            mcarry >>= MPZ_DIG_SIZE;
        }
        borrow += (mpz_dbl_dig_signed_t)num[j + dlen] - (mpz_dbl_dig_signed_t)mcarry;
        num[j + dlen] = (mpz_dig_t)borrow;
        borrow >>= MPZ_DIG_SIZE;
        // the estimate can be one too large: add the divisor back while the borrow remains
        while (borrow != 0) {
            --qhat;
            mpz_dbl_dig_t carry = 0;
            for (size_t i = 0; i < dlen; ++i) {
                carry += (mpz_dbl_dig_t)num[j + i] + den[i];
                num[j + i] = (mpz_dig_t)carry;
                carry >>= MPZ_DIG_SIZE;
            }
            carry += num[j + dlen];
            num[j + dlen] = (mpz_dig_t)carry;
            // The carry out of the top digit cancels the borrow of -1 and ends the loop.
            borrow += (mpz_dbl_dig_signed_t)(carry >> MPZ_DIG_SIZE);
        }
        quo[j] = (mpz_dig_t)qhat;
    }
    *quo_len = mpn_remove_trailing_zeros(quo, qlen);
    *num_len = mpn_remove_trailing_zeros(num, dlen);
}

// Divides the magnitudes first and applies the signs at the end. dest_quo and dest_rem must be two
// different numbers, though either may also be an operand. A zero divisor stores 0 in both and
// reports nothing, so a caller that treats it as an error has to test for it.
void mpz_divmod_inpl(mpz_t *dest_quo, mpz_t *dest_rem, const mpz_t *lhs, const mpz_t *rhs) {
    if (rhs->len == 0) {
        mpz_set_from_int(dest_quo, 0);
        mpz_set_from_int(dest_rem, 0);
        return;
    }
    mpz_t *lhs_copy = nullptr, *rhs_copy = nullptr;
    if (lhs == dest_quo || lhs == dest_rem) {
        lhs = lhs_copy = mpz_clone(lhs);
    }
    // rhs is read once more by the floor correction, after both results are stored, so its copy
    // must live until the end.
    if (rhs == dest_quo || rhs == dest_rem) {
        rhs = rhs_copy = mpz_clone(rhs);
    }
    bool lneg = lhs->neg, rneg = rhs->neg;
    int c = mpn_cmp(lhs->dig, lhs->len, rhs->dig, rhs->len);
    if (c == 0) {
        mpz_set_from_int(dest_quo, 1);
        mpz_set_from_int(dest_rem, 0);
    } else if (c < 0) {
        mpz_set_from_int(dest_quo, 0);
        mpz_abs_inpl(dest_rem, lhs);
    } else if (rhs->len == 1) {
        // mpn_div_long reads the divisor's second digit, so one-digit divisors are handled
        // separately.
        mpz_set(dest_quo, lhs);
        mpz_dig_t r = mpn_div_dig(dest_quo->dig, &dest_quo->len, rhs->dig[0]);
        mpz_set_from_int(dest_rem, r);
    } else {
        // Scales both numbers so that the divisor's top bit is set, which keeps the digit
        // estimates in mpn_div_long close. The quotient is unaffected and the remainder is shifted
        // back below. A top digit of 1 gives a shift of 15.
        unsigned int shift = dig_clz(rhs->dig[rhs->len - 1]);
        mpz_dig_t *den = dig_alloc(rhs->len + 1);
        size_t dlen = shift ? mpn_shl(den, rhs->dig, rhs->len, shift) : rhs->len;
        if (!shift) {
            memcpy(den, rhs->dig, rhs->len * sizeof(mpz_dig_t));
        }
        // One extra digit takes the bits shifted out at the top, the other the zero that
        // mpn_div_long puts above them.
        mpz_need_dig(dest_rem, lhs->len + 2);
        size_t nlen = lhs->len;
        if (shift) {
            // keep every shifted digit, the top one may be zero
            mpn_shl(dest_rem->dig, lhs->dig, lhs->len, shift);
            nlen = lhs->len + 1;
        } else {
            memcpy(dest_rem->dig, lhs->dig, lhs->len * sizeof(mpz_dig_t));
        }
        mpz_need_dig(dest_quo, nlen - dlen + 1);
        size_t qlen;
        mpn_div_long(dest_rem->dig, &nlen, den, dlen, dest_quo->dig, &qlen);
        dest_quo->len = qlen;
        dest_rem->len = mpn_shr(dest_rem->dig, dest_rem->dig, nlen, shift);
        dig_free(den);
    }
    dest_quo->neg = 0;
    dest_rem->neg = lneg && dest_rem->len != 0;
    // -7 divided by 2 has magnitudes 3 and 1, signed -3 and -1 by now; the correction makes them
    // -4 and 1.
    if (lneg != rneg) {
        dest_quo->neg = dest_quo->len != 0;
        if (dest_rem->len != 0) {
            // floor: q - 1, r + d, so that the remainder takes the divisor's sign
            static const mpz_dig_t one = 1;
            mpz_t one_z = {0, 1, 1, 1, const_cast<mpz_dig_t *>(&one)};
            mpz_sub_inpl(dest_quo, dest_quo, &one_z);
            mpz_add_inpl(dest_rem, dest_rem, rhs);
        }
    }
    mpz_free(lhs_copy);
    mpz_free(rhs_copy);
}

/******************************************************************************/
// Reading

ov_int_t mpz_hash(const mpz_t *z) {
    // the low 32 bits of the magnitude with the sign: a small-range value hashes as itself
    ov_uint_t h = 0;
    for (size_t i = z->len; i-- > 0;) {
        h = (h << MPZ_DIG_SIZE) | z->dig[i];
    }
    if (z->neg) {
        h = -h;
    }
    return (ov_int_t)h;
}

bool mpz_as_int_checked(const mpz_t *z, ov_int_t *value) {
    ov_uint_t val = 0;
    for (size_t i = z->len; i-- > 0;) {
        // Another digit may be appended only while the result stays within 31 bits. Magnitudes up
        // to 0x7fffffff pass with either sign, so -2**31 is refused; on failure *value is not
        // written.
        if (val > 0x7fff) {
            return false;
        }
        val = (val << MPZ_DIG_SIZE) | z->dig[i];
    }
    *value = z->neg ? -(ov_int_t)val : (ov_int_t)val;
    return true;
}

// Writes the low len bytes, in two's complement when z is negative, and fills buf even if the
// answer is false. That happens when a non-zero byte of the magnitude is left over or, with
// as_signed, when the top bit disagrees with the sign.
bool mpz_as_bytes(const mpz_t *z, bool big_endian, bool as_signed, size_t len, uint8_t *buf) {
    bool fits = true;
    unsigned int carry = z->neg; // +1 of the two's complement
    size_t out = 0;
    for (size_t i = 0; i < z->len; ++i) {
        mpz_dig_t d = z->dig[i];
        for (int half = 0; half < 2; ++half, d >>= 8) {
            unsigned int b = d & 0xff;
            if (out < len) {
                if (z->neg) {
                    b = (~b & 0xff) + carry;
                    carry = b >> 8;
                }
                buf[big_endian ? len - 1 - out : out] = (uint8_t)b;
                ++out;
            } else if (b != 0) {
                fits = false;
            }
        }
    }
    uint8_t fill = z->neg ? 0xff : 0x00;
    for (; out < len; ++out) {
        buf[big_endian ? len - 1 - out : out] = fill;
    }
    if (as_signed && len > 0) {
        uint8_t top = buf[big_endian ? 0 : len - 1];
        // 128 in one signed byte is 0x80, which would read back as -128, so it does not fit; -128
        // gives the same byte and does.
        if ((top >> 7) != (uint8_t)z->neg) {
            fits = false;
        }
    }
    return fits;
}

float mpz_as_float(const mpz_t *z) {
    float v = 0.0f;
    for (size_t i = z->len; i-- > 0;) {
        // Starts from the top digit; each step rounds to float, and a value beyond its range ends
        // as infinity.
        v = v * (float)DIG_BASE + (float)z->dig[i];
    }
    return z->neg ? -v : v;
}

size_t mpz_bit_length(const mpz_t *z) {
    if (z->len == 0) {
        return 0;
    }
    // 0x10000 has two digits and 15 leading zero bits, so the result is 32 - 15 = 17.
    return z->len * MPZ_DIG_SIZE - dig_clz(z->dig[z->len - 1]);
}

// No size is passed, so str must have room for the digits, separators, prefix, sign and
// terminator. The returned length leaves out the terminator, and a base outside 2 to 36 gives an
// empty text.
size_t mpz_as_str_inpl(const mpz_t *z, unsigned int base, const char *prefix, char base_char, char comma, char *str) {
    if (base < 2 || base > 36) {
        str[0] = '\0';
        return 0;
    }
    if (prefix == nullptr) {
        prefix = "";
    }
    char *s = str;
    if (z->len == 0) {
        while (*prefix) {
            *s++ = *prefix++;
        }
        *s++ = '0';
        *s = '\0';
        return (size_t)(s - str);
    }
    size_t len = z->len;
    mpz_dig_t *dig = dig_alloc(len);
    memcpy(dig, z->dig, len * sizeof(mpz_dig_t));
    unsigned int group = base == 10 ? 3 : 4;
    unsigned int in_group = 0;
    // digits come out least significant first; the whole text is reversed at the end
    while (len != 0) {
        mpz_dig_t v = mpn_div_dig(dig, &len, (mpz_dig_t)base);
        // A separator is written only when another digit follows, so none can end up in front:
        // 1234567 is built as 765,432,1 and reversed to 1,234,567.
        if (comma && in_group == group) {
            *s++ = comma;
            in_group = 0;
        }
        *s++ = (char)(v < 10 ? '0' + v : base_char - 10 + v);
        ++in_group;
    }
    dig_free(dig);
    // The prefix goes in backwards and the sign after it, so that the reversal yields sign, prefix
    // and digits, as in -0x1f.
    for (size_t n = strlen(prefix); n-- > 0;) {
        *s++ = prefix[n];
    }
    if (z->neg) {
        *s++ = '-';
    }
    size_t n = (size_t)(s - str);
    for (char *a = str, *b = s - 1; a < b; ++a, --b) {
        char t = *a;
        *a = *b;
        *b = t;
    }
    *s = '\0';
    return n;
}
