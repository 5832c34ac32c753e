// The big-integer object and the int helpers beyond the ones py/obj.h declares: text
// formatting, the methods of `int`, and the floor division/modulo of small integers.
#pragma once

#include "py/mpz.h"
#include "py/obj.h"

// A big integer; it may hold a value of the small range (results of unary operators and of
// 64-bit sources), which every operation accepts.
typedef struct _ov_obj_int_t {
    ov_obj_base_t base;
    mpz_t mpz;
} ov_obj_int_t;

static_assert(sizeof(ov_obj_int_t) == 16, "a big integer fills one heap block");

// A new big-integer object holding zero.
ov_obj_int_t *ov_obj_int_new_mpz(void);

// Bytes needed to format an integer of num_bits bits in base (2 to 36) with prefix, sign,
// grouping characters (comma 0: none) and the NUL.
size_t ov_int_format_size(size_t num_bits, int base, const char *prefix, char comma);

// Formats an int (small or big) into *buf, which is replaced by a heap buffer when it is too
// small (*buf and *buf_size then change; the caller frees a buffer that is not its own).
// Returns the start of the text inside the buffer and its length in *fmt_size.
char *ov_obj_int_formatted(char **buf, size_t *buf_size, size_t *fmt_size, ov_obj_t self_in,
    int base, const char *prefix, char base_char, char comma);

// Floor division and modulo of small-integer values; the divisor is not zero.
ov_int_t ov_small_int_floor_divide(ov_int_t num, ov_int_t denom);
ov_int_t ov_small_int_modulo(ov_int_t dividend, ov_int_t divisor);

// Methods of `int`, for its locals table.
OV_DECLARE_CONST_FUN_OBJ_1(ov_int_bit_length_obj);
OV_DECLARE_CONST_FUN_OBJ_KW(ov_int_to_bytes_obj);
OV_DECLARE_CONST_FUN_OBJ_KW(ov_int_from_bytes_fun_obj);
extern const ov_rom_obj_static_class_method_t ov_int_from_bytes_obj;  // the class method
