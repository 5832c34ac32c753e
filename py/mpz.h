// Arbitrary-precision integers: sign and magnitude over 16-bit digits, least significant first.
// The big-integer object (py/objint.h) holds one of these inline; the runtime uses stack ones.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/obj.h"

typedef uint16_t mpz_dig_t;
typedef uint32_t mpz_dbl_dig_t;
typedef int32_t mpz_dbl_dig_signed_t;

#define MPZ_DIG_SIZE (16)
#define MPZ_DIG_MASK ((mpz_dig_t)0xffff)

// Digits needed to hold any machine word or any 64-bit value: the sizes of stack numbers.
#define MPZ_NUM_DIG_FOR_INT ((sizeof(ov_int_t) * 8 + MPZ_DIG_SIZE - 1) / MPZ_DIG_SIZE)
#define MPZ_NUM_DIG_FOR_LL ((sizeof(long long) * 8 + MPZ_DIG_SIZE - 1) / MPZ_DIG_SIZE)

// Invariant: when len > 0, dig[len - 1] != 0; zero has len 0 and is never negative.
typedef struct _mpz_t {
    size_t neg : 1;
    size_t fixed_dig : 1; // dig belongs to the caller: never reallocated or freed
    size_t alloc : 30;
    size_t len;
    mpz_dig_t *dig;
} mpz_t;

// Run once per digit row of a long multiplication, so that background work (display, USB,
// audio) keeps going during big computations; null means nothing to run. The int type binds
// it to the background-work runner; the work must not touch the operands.
extern void (*mpz_background_work)(void);

// Life.
void mpz_init_zero(mpz_t *z);
void mpz_init_from_int(mpz_t *z, ov_int_t val);
void mpz_init_fixed_from_int(mpz_t *z, mpz_dig_t *dig, size_t dig_alloc, ov_int_t val);
void mpz_deinit(mpz_t *z);
mpz_t *mpz_clone(const mpz_t *src);
void mpz_free(mpz_t *z);
void mpz_need_dig(mpz_t *z, size_t need);

// Setting.
void mpz_set(mpz_t *dest, const mpz_t *src);
void mpz_set_from_int(mpz_t *z, ov_int_t val);
void mpz_set_from_ll(mpz_t *z, long long val, bool is_signed);
void mpz_set_from_float(mpz_t *z, float src);
size_t mpz_set_from_str(mpz_t *z, const char *str, size_t len, bool neg, unsigned int base);
void mpz_set_from_bytes(mpz_t *z, bool big_endian, size_t len, const uint8_t *buf);

// Arithmetic; dest may be one of the operands.
static inline bool mpz_is_zero(const mpz_t *z) {
    return z->len == 0;
}
int mpz_cmp(const mpz_t *lhs, const mpz_t *rhs);
void mpz_abs_inpl(mpz_t *dest, const mpz_t *z);
void mpz_neg_inpl(mpz_t *dest, const mpz_t *z);
void mpz_not_inpl(mpz_t *dest, const mpz_t *z);
void mpz_shl_inpl(mpz_t *dest, const mpz_t *lhs, size_t rhs);
void mpz_shr_inpl(mpz_t *dest, const mpz_t *lhs, size_t rhs);
void mpz_add_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
void mpz_sub_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
void mpz_and_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
void mpz_or_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
void mpz_xor_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
void mpz_mul_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
void mpz_pow_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
// Floor division: the remainder has the divisor's sign. A zero divisor gives 0 and 0 (callers
// raise before calling). dest_quo and dest_rem must differ.
void mpz_divmod_inpl(mpz_t *dest_quo, mpz_t *dest_rem, const mpz_t *lhs, const mpz_t *rhs);

// Reading.
ov_int_t mpz_hash(const mpz_t *z);
bool mpz_as_int_checked(const mpz_t *z, ov_int_t *value);
bool mpz_as_bytes(const mpz_t *z, bool big_endian, bool as_signed, size_t len, uint8_t *buf);
float mpz_as_float(const mpz_t *z);
size_t mpz_bit_length(const mpz_t *z);
// Writes "-", prefix and the digits, NUL-terminated, into str (sized by ov_int_format_size);
// returns the length without the NUL. comma 0 means no grouping.
size_t mpz_as_str_inpl(const mpz_t *z, unsigned int base, const char *prefix, char base_char, char comma, char *str);

// Digit arrays (magnitudes); each returns the length of its result without high zero digits.
size_t mpn_remove_trailing_zeros(const mpz_dig_t *dig, size_t len);
int mpn_cmp(const mpz_dig_t *idig, size_t ilen, const mpz_dig_t *jdig, size_t jlen);
// i = j + k with jlen >= klen; i has room for jlen + 1 digits and may be j or k.
size_t mpn_add(mpz_dig_t *idig, const mpz_dig_t *jdig, size_t jlen, const mpz_dig_t *kdig, size_t klen);
// i = j - k with j >= k; i has room for jlen digits and may be j or k.
size_t mpn_sub(mpz_dig_t *idig, const mpz_dig_t *jdig, size_t jlen, const mpz_dig_t *kdig, size_t klen);
// i = j >> n; i may be j.
size_t mpn_shr(mpz_dig_t *idig, const mpz_dig_t *jdig, size_t jlen, size_t n);
