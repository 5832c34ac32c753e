// The printf engine used for every message and printed value, and the standard sinks.
//
// Conversions: flags "-+ 0", a width, a precision (".n" or ".*"), an ignored "l", then
// d u x X p P c s q (an interned string by id) S (a compressed message, ov_rom_error_text_t)
// b ("true"/"false") e E f F g G (a double, formatted in single precision). Any other
// character after "%" is printed as it is.
#ifndef OV_PY_OVPRINT_H
#define OV_PY_OVPRINT_H

#include <stdarg.h>

#include "py/obj.h"
#include "py/objexcept.h"

// Flags of ov_print_strn, ov_print_ov_int and ov_print_float (the numbered ones are fixed).
#define PF_FLAG_LEFT_ADJUST (0x001)
#define PF_FLAG_SHOW_SIGN (0x002)
#define PF_FLAG_SPACE_SIGN (0x004)
#define PF_FLAG_NO_TRAILZ (0x008)
#define PF_FLAG_SHOW_PREFIX (0x010)
#define PF_FLAG_SHOW_COMMA (0x020)
#define PF_FLAG_ADD_PERCENT (64)          // float: append "%"
#define PF_FLAG_SHOW_OCTAL_LETTER (128)   // int: "0o" rather than "0" for the octal prefix
#define PF_FLAG_ALWAYS_DECIMAL (256)      // float: append ".0" to a text that reads like an int
#define PF_FLAG_CENTER_ADJUST (0x200)
#define PF_FLAG_PAD_AFTER_SIGN (0x400)    // "=" alignment: sign and prefix before the padding
#define PF_FLAG_SEP_POS (16)  // bits from here up hold the digit-group separator character

// Platform output (console, with "\n" turned into "\r\n") and Python's sys.stdout.
extern const ov_print_t ov_plat_print;
extern const ov_print_t ov_sys_stdout_print;

int ov_print_str(const ov_print_t *print, const char *str);
int ov_print_strn(const ov_print_t *print, const char *str, size_t len, int flags, char fill, int width);
int ov_print_float(const ov_print_t *print, ov_float_t f, char fmt, int flags, char fill, int width, int prec);
// Prints an int object (small or big) in base 2..36.
int ov_print_ov_int(const ov_print_t *print, ov_obj_t x, int base, int base_char, int flags, char fill, int width, int prec);
// Prints a machine integer; the conversion core of %d/%u/%x.
int ov_print_int(const ov_print_t *print, ov_uint_t x, bool sgn, int base, int base_char, int flags, char fill, int width);

int ov_printf(const ov_print_t *print, const char *fmt, ...);
int ov_vprintf(const ov_print_t *print, const char *fmt, va_list args);
int ov_cprintf(const ov_print_t *print, ov_rom_error_text_t fmt, ...);
int ov_vcprintf(const ov_print_t *print, ov_rom_error_text_t fmt, va_list args);

// printf-style output to the platform console (debug and supervisor messages).
int ov_plat_printf(const char *fmt, ...);

#endif
