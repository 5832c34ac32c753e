// Text conversion of single-precision floats: the core of %e/%f/%g, format() and float repr.
#ifndef OV_PY_FORMATFLOAT_H
#define OV_PY_FORMATFLOAT_H

#include <stddef.h>

// Precision value asking for the shortest text that reads back as the same float object.
#define OV_FLOAT_PREC_SHORTEST (99)

// Writes f into buf (NUL-terminated, at most buf_size - 1 characters) and returns the length.
// fmt is one of 'e' 'E' 'f' 'F' 'g' 'G'; prec < 0 means 6; sign is '+', ' ' or '\0' and is
// written in front of non-negative numbers ("-" is always written for negative ones).
// buf_size must be at least 8; 33 bytes hold every conversion the printers ask for.
int ov_format_float(float f, char *buf, size_t buf_size, char fmt, int prec, char sign);

#endif
