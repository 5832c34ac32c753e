// Number literals: integers of any base and size, and single-precision decimals with imaginary parts.
// Shared by the parser, int(), float(), complex() and the data-format modules.
#pragma once

#include <stddef.h>

#include "py/lexer.h"
#include "py/obj.h"

// An int object (small or big).  base 0 takes the base from the prefix; otherwise 2 to 36.
// With a lexer a malformed literal raises SyntaxError at the lexer's line, without one ValueError.
ov_obj_t ov_parse_num_integer(const char *str, size_t len, int base, ov_lexer_t *lex);
// Settles the base (0 means from the prefix; a leading 0 without prefix gives 1, so that only
// zeros follow) and returns the number of prefix characters consumed.
size_t ov_parse_num_base(const char *str, size_t len, int *base);
// A float object, or a complex one when an imaginary part is met or complex is forced.
ov_obj_t ov_parse_num_decimal(const char *str, size_t len, bool allow_imag, bool force_complex, ov_lexer_t *lex);
// x times 10 to the e, with the binary exponent adjusted directly; saturates to inf or 0.
float ov_decimal_exp(float x, int e);
