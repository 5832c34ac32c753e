// Text formatting: `%` on str and bytes, and str.format with its field specifications.
#include <math.h>
#include <stdlib.h>

#include "py/formatfloat.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/unicode.h"

// ---- Shared field printers ---------------------------------------------------------------------

static bool is_int_like(ov_obj_t o) {
    // Bools count as integers here, so %c accepts them and format_with_spec sends them down its
    // integer branch.
    return ov_obj_is_small_int(o) || ov_obj_is_bool(o) || ov_obj_is_type(o, &ov_type_int);
}

// Inserts the grouping character every three digits of the integer part of a formatted
// number (after its sign, before its point or exponent).
static int group_digits(char *buf, int len, size_t size, char sep) {
    // A leading sign is stepped over so that it is not counted as a digit when the groups are
    // measured.
    int start = (buf[0] == '-' || buf[0] == '+' || buf[0] == ' ') ? 1 : 0;
    int end = start;
    // The scan stops at the first non-digit, which may be a point, an exponent letter or the text
    // of an infinity or NaN. For those last two n is 0 and the buffer is returned unchanged.
    while (end < len && buf[end] >= '0' && buf[end] <= '9') {
        end++;
    }
    int n = end - start;
    // Three digits need no separator, four need one ((4 - 1) / 3 = 1) and seven need two ((7 - 1)
    // / 3 = 2).
    int extra = n > 3 ? (n - 1) / 3 : 0;
    // If the longer text would not fit in size, the number is left ungrouped instead of
    // overrunning buf. The returned length is then the old one.
    if (extra == 0 || (size_t)(len + extra) >= size) {
        return len;
    }
    // The tail has to move before the digits do, because the digit copy writes over its old place.
    // The extra byte carries the terminating NUL along.
    memmove(buf + end + extra, buf + end, (size_t)(len - end) + 1);
    // Copy the digits right to left, adding a separator after every third.
    int src = end - 1;
    int dst = end + extra - 1;
    // For "12345.5", extra is 1 and ".5" has moved right by one. The loop writes 5, 4, 3, then the
    // separator at k = 3, then 2 and 1, giving "12,345.5" with a comma as sep.
    for (int k = 0; src >= start; k++) {
        if (k > 0 && k % 3 == 0) {
            buf[dst--] = sep;
        }
        buf[dst--] = buf[src--];
    }
    return len + extra;
}

// A float without a type but with a precision: 'g' that keeps a digit after the point in
// fixed notation, so it turns to exponent form one digit earlier than 'g' would.
static int format_float_untyped(ov_float_t f, char *buf, int prec, char sign) {
    // A precision of 0 is treated as one significant digit, which also keeps the prec - 1 passed
    // below from going negative.
    if (prec < 1) {
        prec = 1;
    }
    // Infinities and NaN have no exponent to read and no zeros to trim, so they are formatted
    // directly.
    if (!isfinite(f)) {
        return ov_format_float(f, buf, 33, 'g', prec, sign);
    }
    // The exponent after rounding to prec digits.
    int len = ov_format_float(f, buf, 33, 'e', prec - 1, sign);
    // The exponent is read back from the formatted text because rounding can raise it: 9.99 with
    // prec 2 becomes "1.0e+01", so exp is 1 and not 0.
    const char *e = strchr(buf, 'e');
    int exp = e != nullptr ? atoi(e + 1) : 0;
    // With prec 3, 12.5 has exp 1 and stays in fixed notation, while 125.0 has exp 2, which
    // reaches prec - 1, and becomes "1.25e+02".
    if (exp < -4 || exp >= prec - 1) {
        // Exponent form without trailing zeros in the digits.
        char *mant_end = strchr(buf, 'e');
        char *p = mant_end;
        // Zeros are trimmed only when there is a point, so the backward loop stops at the point at
        // the latest. "1.50e+02" becomes "1.5e+02", and "1.00e+02" loses its point too and becomes
        // "1e+02".
        if (strchr(buf, '.') != nullptr) {
            while (p[-1] == '0') {
                p--;
            }
            if (p[-1] == '.') {
                p--;
            }
        }
        // Source and target can overlap, hence memmove. The extra byte moves the NUL.
        memmove(p, mant_end, strlen(mant_end) + 1);
        return (int)strlen(buf);
    }
    // This many decimals keeps prec significant digits in total: prec 3 with exp 1 gives one
    // decimal. The test above ensures exp < prec - 1, so the count is at least 1.
    len = ov_format_float(f, buf, 33, 'f', prec - 1 - exp, sign);
    if (strchr(buf, '.') != nullptr) {
        // "2.50" is cut to "2.5" and "2.00" to "2". In the second case print_float_field puts the
        // ".0" back when always_point is set.
        while (buf[len - 1] == '0') {
            len--;
        }
        if (buf[len - 1] == '.') {
            len--;
        }
        buf[len] = '\0';
    }
    return len;
}

// A float field: sign per flags, '%' appended for ADD_PERCENT, ".0" appended when always_point
// is set and the text would read as an integer, digit grouping from the flags; "="
// alignment pads between sign and digits.
static void print_float_field(const ov_print_t *print, ov_float_t f, char fmt, int flags, char fill, int width,
    int prec, bool always_point) {
    // The formatters are given 33 bytes. The remaining room is for a ".0", the separators, a
    // percent sign and the NUL.
    char buf[48];
    // '+' wins when both sign flags are set, which can happen in % formatting because its flags
    // may be combined.
    char sign = (flags & PF_FLAG_SHOW_SIGN) ? '+' : (flags & PF_FLAG_SPACE_SIGN) ? ' ' : '\0';
    // fmt 'r': no type with a precision.
    int len = fmt == 'r' ? format_float_untyped(f, buf, prec, sign) : ov_format_float(f, buf, 33, fmt, prec, sign);
    // The letter n in the set catches both infinities and NaN, so they do not get a ".0". Text
    // that already has a point or an exponent is left alone as well, while "3" becomes "3.0".
    if (always_point && strpbrk(buf, ".eEnN") == nullptr) {
        buf[len++] = '.';
        buf[len++] = '0';
        buf[len] = '\0';
    }
    if (flags & PF_FLAG_SHOW_COMMA) {
        // The separator character travels in the flag bits from PF_FLAG_SEP_POS upwards. One byte
        // less than the buffer is offered so that a percent sign still fits after grouping.
        len = group_digits(buf, len, sizeof(buf) - 1, (char)(flags >> PF_FLAG_SEP_POS));
    }
    if (flags & PF_FLAG_ADD_PERCENT) {
        buf[len++] = '%';
    }
    buf[len] = '\0';
    const char *s = buf;
    // The sign goes out first and is taken off the width, so the fill lands between it and the
    // digits. For -3.5 with width 8 and fill '0', '-' is printed and "3.5" is padded to 7, giving
    // "-00003.5".
    if ((flags & PF_FLAG_PAD_AFTER_SIGN) && (buf[0] == '-' || buf[0] == '+' || buf[0] == ' ')) {
        print->print_strn(print->data, buf, 1);
        s++;
        len--;
        width--;
    }
    if (fill == '0' && (flags & PF_FLAG_PAD_AFTER_SIGN) && (flags & PF_FLAG_SHOW_COMMA)) {
        // The zeros are grouped as more digits of the integer part.
        char sep = (char)(flags >> PF_FLAG_SEP_POS);
        int int_len = 0;
        // Separators count as part of the integer part, since grouping has already been done. In
        // "1,234.5" int_len is 5 and the remaining ".5" is two characters.
        while (int_len < len && ((s[int_len] >= '0' && s[int_len] <= '9') || s[int_len] == sep)) {
            int_len++;
        }
        // The mask drops the flags below PF_FLAG_SEP_POS and keeps the separator character. The
        // width is reduced by the fraction, exponent or percent sign printed next: with width 10
        // and "1,234.5", the integer part is padded to 8.
        ov_print_strn(print, s, (size_t)int_len, flags & ~((1 << PF_FLAG_SEP_POS) - 1), fill, width - (len - int_len));
        print->print_strn(print->data, s + int_len, (size_t)(len - int_len));
        return;
    }
    ov_print_strn(print, s, (size_t)len, flags & (PF_FLAG_LEFT_ADJUST | PF_FLAG_CENTER_ADJUST), fill, width);
}

// A text field truncated to prec code points (bytes for byte strings).
static void print_text_field(const ov_print_t *print, const byte *s, size_t len, bool unicode, int flags, char fill,
    int width, int prec) {
    // A negative prec means no limit, while 0 leaves an empty text that is still padded to the
    // width.
    if (prec >= 0) {
        const byte *p = s;
        const byte *top = s + len;
        // The count is in characters, so prec 3 on the UTF-8 text "héllo" keeps four bytes.
        for (int i = 0; i < prec && p < top; i++) {
            p = unicode ? utf8_next_char(p) : p + 1;
        }
        // Stepping over a multi-byte character may carry p beyond the data, so it is pulled back
        // before the length is computed.
        if (p > top) {
            p = top;
        }
        len = (size_t)(p - s);
    }
    // Padding counts characters, not bytes.
    if (unicode && width > 0) {
        // The printer below is given a length in bytes, so the width grows by the bytes that are
        // not characters of their own. For "é" (two bytes) in width 5 it becomes 6, which leaves
        // four fill characters.
        width += (int)(len - utf8_charlen(s, len));
    }
    ov_print_strn(print, (const char *)s, len, flags, fill, width);
}

// The printed form of an object as a text field.
static void print_obj_field(const ov_print_t *print, ov_obj_t arg, ov_print_kind_t kind, bool unicode, int flags,
    char fill, int width, int prec) {
    // A str printed as itself needs no temporary copy. Its repr does, because quotes and escapes
    // change the text.
    if (kind == PRINT_STR && ov_obj_is_str(arg)) {
        GET_STR_DATA_LEN(arg, d, l);
        print_text_field(print, d, l, unicode, flags, fill, width, prec);
        return;
    }
    // The whole text is built first, since truncation and padding depend on its length.
    ov_str_builder_t text;
    ov_str_builder_init(&text);
    ov_obj_print_helper(&text.print, arg, kind);
    print_text_field(print, (const byte *)text.vstr.buf, text.vstr.len, unicode, flags, fill, width, prec);
    // The builder may still be using its fixed buffer, which is not released through vstr_clear.
    if (!text.vstr.fixed_buf) {
        vstr_clear(&text.vstr);
    }
}

// The UTF-8 text of code point c; ValueError outside the Unicode range, as chr() does.
static size_t char_text(ov_int_t c, byte *buf) {
    if (c < 0 || c > 0x10ffff) {
        ov_raise_ValueError(OV_ERROR_TEXT("chr() arg not in range(0x110000)"));
    }
    // An encoded code point takes up to four bytes, so buf must have room for four. The return
    // value is the number written.
    return ov_utf8_encode((unichar)c, buf);
}

// An integer field. The printf engine lays out sign, prefix, zero fill and grouping; the
// cases it does not cover ("=" alignment with another fill character, zeros as a plain fill
// of an explicitly right-aligned field, and the "0o" prefix) are composed here from its digits.
static void print_int_field(const ov_print_t *print, ov_obj_t x, int base, char base_char, int flags, char fill,
    int width, int prec) {
    bool octal_letter = base == 8 && (flags & PF_FLAG_SHOW_PREFIX);
    bool sign_aware = (flags & PF_FLAG_PAD_AFTER_SIGN) != 0;
    // This is the case of "{:>05}": fill is '0' but the zeros go before the sign, so -5 prints as
    // "000-5". With fill '0' and no alignment flag, the direct call below would be asked for
    // something else.
    bool plain_zero_fill = fill == '0' && !sign_aware && !(flags & (PF_FLAG_LEFT_ADJUST | PF_FLAG_CENTER_ADJUST));
    if (!octal_letter && !(sign_aware && fill != '0') && !plain_zero_fill) {
        ov_print_ov_int(print, x, base, base_char, flags, fill, width, prec);
        return;
    }
    vstr_t digits;
    ov_print_t dprint;
    vstr_init_print(&digits, 16, &dprint);
    // The mask keeps grouping and its separator but removes sign, prefix and alignment. With width
    // 0 the result is bare digits, possibly after a '-', and the rest is added here.
    ov_print_ov_int(&dprint, x, base, base_char, flags & (PF_FLAG_SHOW_COMMA | ~((1 << PF_FLAG_SEP_POS) - 1)), ' ', 0, prec);
    const char *d = digits.buf;
    size_t dl = digits.len;
    // The head holds at most a sign, a '0' and a base letter.
    char head[4];
    size_t hl = 0;
    // The minus is moved from the digits to the head so that the prefix can come between them: -8
    // in octal with a prefix is "-0o" followed by "10".
    if (dl > 0 && d[0] == '-') {
        head[hl++] = '-';
        d++;
        dl--;
    } else if (flags & PF_FLAG_SHOW_SIGN) {
        head[hl++] = '+';
    } else if (flags & PF_FLAG_SPACE_SIGN) {
        head[hl++] = ' ';
    }
    // The alternate form of a decimal number adds nothing.
    if ((flags & PF_FLAG_SHOW_PREFIX) && base != 10) {
        head[hl++] = '0';
        head[hl++] = base == 2 ? 'b' : base == 8 ? 'o' : (base_char == 'A' ? 'X' : 'x');
    }
    // The fill needed is what the head and digits leave free. "-0o10" in width 8 leaves 3, so zero
    // filling after the sign gives "-0o00010".
    int pad = width - (int)(hl + dl);
    if (sign_aware) {
        print->print_strn(print->data, head, hl);
        // Printing an empty string with a width emits just the fill characters.
        ov_print_strn(print, "", 0, 0, fill, pad);
        print->print_strn(print->data, d, dl);
    } else {
        // Head and digits are joined first so that the fill surrounds them as one piece and does
        // not split the sign or prefix from the number.
        vstr_t all;
        ov_print_t aprint;
        vstr_init_print(&all, hl + dl + 1, &aprint);
        vstr_add_strn(&all, head, hl);
        vstr_add_strn(&all, d, dl);
        ov_print_strn(print, all.buf, all.len, flags & (PF_FLAG_LEFT_ADJUST | PF_FLAG_CENTER_ADJUST), fill, width);
        vstr_clear(&all);
    }
    vstr_clear(&digits);
}

// A width or precision written in digits; one that does not fit an int is refused.
static int parse_count(const byte **ps, const byte *top) {
    int n = 0;
    // The caller's cursor moves with each digit taken and ends on the first non-digit. If there is
    // no digit, it stays put and the result is 0.
    for (const byte *s = *ps; s < top && unichar_isdigit(*s); s++, *ps = s) {
        // The check comes before the multiplication, so n * 10 + 9 stays within INT32_MAX and the
        // signed arithmetic cannot overflow.
        if (n > (INT32_MAX - 9) / 10) {
            ov_raise_ValueError(OV_ERROR_TEXT("too many decimal digits in format string"));
        }
        n = n * 10 + (*s - '0');
    }
    return n;
}

// ---- % formatting -------------------------------------------------------------------------------

ov_obj_t ov_obj_str_modulo(const ov_obj_type_t *type, const byte *fmt, size_t fmt_len, ov_obj_t args) {
    // Any type other than str is handled as bytes, and the result is then created with that same
    // type.
    bool is_bytes = type != &ov_type_str;
    // A single value that is not a tuple is treated as an array of one element, by pointing items
    // at the parameter itself.
    size_t n_args = 1;
    ov_obj_t *items = &args;
    ov_obj_t dict = OV_OBJ_NULL;
    // Tuples and tuple-derived native types (named tuples) give the arguments.
    if (ov_obj_is_obj(args) && OV_OBJ_TYPE_GET_SLOT_OR_NULL(ov_obj_get_type(args), iter) == (const void *)ov_obj_tuple_getiter) {
        ov_obj_tuple_get(args, &n_args, &items);
    } else if (ov_obj_is_dict_or_ordereddict(args)) {
        // n_args stays 1 and items still points at the dict, so a plain %s without a key prints
        // the whole dict.
        dict = args;
    }
    size_t arg_i = 0;

    ov_str_builder_t out;
    ov_str_builder_init(&out);
    const ov_print_t &print = out.print;
    const byte *str = fmt;
    const byte *top = fmt + fmt_len;
    while (str < top) {
        if (*str != '%') {
            const byte *run = str;
            while (str < top && *str != '%') {
                str++;
            }
            ov_str_builder_add(&out, (const char *)run, (size_t)(str - run));
            continue;
        }
        if (++str >= top) {
            ov_raise_ValueError(OV_ERROR_TEXT("incomplete format"));
        }
        // "%%" is recognised only directly after the first '%', before any flags or width, and
        // consumes no argument.
        if (*str == '%') {
            ov_str_builder_add_byte(&out, '%');
            str++;
            continue;
        }
        ov_obj_t arg = OV_OBJ_NULL;
        if (*str == '(') {
            if (dict == OV_OBJ_NULL) {
                ov_raise_TypeError(OV_ERROR_TEXT("format needs a dict"));
            }
            const byte *key = ++str;
            // The key runs to the first ')', so nested parentheses are not balanced.
            while (str < top && *str != ')') {
                str++;
            }
            if (str >= top) {
                ov_raise_ValueError(OV_ERROR_TEXT("incomplete format key"));
            }
            ov_obj_t k = ov_obj_new_str((const char *)key, (size_t)(str - key));
            arg = ov_obj_dict_get(dict, k);
            str++;
        }
        int flags = 0;
        char fill = ' ';
        bool alt = false;
        // Flags may come in any order and be repeated. Zeros are taken here, before the width: in
        // "%05d" the '0' is a flag and the width is 5.
        for (; str < top; str++) {
            if (*str == '-') {
                flags |= PF_FLAG_LEFT_ADJUST;
            } else if (*str == '+') {
                flags |= PF_FLAG_SHOW_SIGN;
            } else if (*str == ' ') {
                flags |= PF_FLAG_SPACE_SIGN;
            } else if (*str == '#') {
                alt = true;
            } else if (*str == '0') {
                fill = '0';
                flags |= PF_FLAG_PAD_AFTER_SIGN;
            } else {
                break;
            }
        }
        // Takes the next positional argument (after a key, the dict itself has none).
        auto next_arg = [&]() -> ov_obj_t {
            if (arg_i >= n_args) {
                ov_raise_TypeError(OV_ERROR_TEXT("format string needs more arguments"));
            }
            return items[arg_i++];
        };
        int width = 0;
        if (str < top && *str == '*') {
            // Width and precision given as '*' are taken from the arguments before the value:
            // "%*d" with (5, 42) uses 5 as width and 42 as the number.
            width = (int)ov_obj_get_int(next_arg());
            // A negative width from an argument means left alignment with its absolute value.
            if (width < 0) {
                flags |= PF_FLAG_LEFT_ADJUST;
                width = -width;
            }
            str++;
        } else {
            width = parse_count(&str, top);
        }
        // -1 means that no precision was given. A '.' without digits after it gives 0, because
        // parse_count returns 0 there.
        int prec = -1;
        if (str < top && *str == '.') {
            prec = 0;
            if (++str < top && *str == '*') {
                prec = (int)ov_obj_get_int(next_arg());
                str++;
            } else {
                prec = parse_count(&str, top);
            }
        }
        if (str >= top) {
            ov_raise_ValueError(OV_ERROR_TEXT("incomplete format"));
        }
        // Left alignment cancels zero fill, since zeros after the digits would change the number:
        // "%-05d" of 42 is "42" and three spaces. This has to follow the width, because a negative
        // '*' can set the flag too.
        if (flags & PF_FLAG_LEFT_ADJUST) {
            fill = ' ';
            flags &= ~PF_FLAG_PAD_AFTER_SIGN;
        }
        // The value is fetched after any '*' arguments. A keyed field already has its value and
        // takes nothing here.
        if (arg == OV_OBJ_NULL) {
            arg = next_arg();
        }
        byte conv = *str++;
        switch (conv) {
            case 'c': {
                byte buf[4];
                size_t n;
                if (is_bytes ? ov_obj_is_type(arg, &ov_type_bytes) : ov_obj_is_str(arg)) {
                    size_t len;
                    const byte *s = ov_str_data_len(arg, &len);
                    // The length is measured in characters for str and in bytes for bytes, so a
                    // single multi-byte character is accepted in a str format.
                    if (ov_str_char_len(is_bytes ? &ov_type_bytes : &ov_type_str, s, len) != 1) {
                        ov_raise_TypeError(OV_ERROR_TEXT("%%c needs int or char"));
                    }
                    print_text_field(&print, s, len, !is_bytes, flags & PF_FLAG_LEFT_ADJUST, ' ', width, -1);
                    break;
                }
                if (!is_int_like(arg)) {
                    ov_raise_TypeError(OV_ERROR_TEXT("%%c needs int or char"));
                }
                ov_int_t c = ov_obj_get_int(arg);
                if (is_bytes) {
                    // A bytes result can hold just one byte per %c, so the range is 0 to 255
                    // instead of the Unicode range checked by char_text.
                    if (c < 0 || c > 255) {
                        ov_raise_msg(&ov_type_OverflowError, OV_ERROR_TEXT("%c arg not in range(256)"));
                    }
                    buf[0] = (byte)c;
                    n = 1;
                } else {
                    n = char_text(c, buf);
                }
                print_text_field(&print, buf, n, !is_bytes, flags & PF_FLAG_LEFT_ADJUST, ' ', width, -1);
                break;
            }
            case 'd':
            case 'i':
            case 'u':
                // A float is converted to an integer first, so that print_int_field gets an
                // integer object.
                if (ov_obj_is_float(arg)) {
                    arg = ov_obj_new_int_from_float(ov_obj_float_get(arg));
                }
                print_int_field(&print, arg, 10, 'a', flags, fill, width, prec);
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
                // always_point is false, so no ".0" is added to a whole number here, unlike an
                // untyped float field of str.format.
                print_float_field(&print, ov_obj_get_float(arg), (char)conv, flags, fill, width, prec, false);
                break;
            case 'o':
                print_int_field(&print, arg, 8, 'a', flags | (alt ? PF_FLAG_SHOW_PREFIX : 0), fill, width, prec);
                break;
            case 'x':
            case 'X':
                // 'X' - 'A' is 23, so 'x' maps to 'a' and 'X' to 'A'. The result selects the case
                // of the hex digits and of the prefix letter.
                print_int_field(&print, arg, 16, (char)(conv - ('X' - 'A')), flags | (alt ? PF_FLAG_SHOW_PREFIX : 0), fill, width, prec);
                break;
            case 'r':
            case 's': {
                // Bytes under %s in a bytes format are inserted raw. Through the general path
                // below they would appear in their printed form.
                if (is_bytes && conv == 's' && ov_obj_is_type(arg, &ov_type_bytes)) {
                    GET_STR_DATA_LEN(arg, d, l);
                    print_text_field(&print, d, l, false, flags & PF_FLAG_LEFT_ADJUST, ' ', width, prec);
                    break;
                }
                print_obj_field(&print, arg, conv == 'r' ? PRINT_REPR : PRINT_STR, !is_bytes, flags & PF_FLAG_LEFT_ADJUST,
                    ' ', width, prec);
                break;
            }
            default:
                // str has already passed the conversion character, so one is subtracted to get its
                // index: for "%y" the reported index is 1.
                ov_raise_ValueError_varg(OV_ERROR_TEXT("unsupported format character '%c' (0x%x) at index %d"),
                    conv, conv, (int)(str - 1 - fmt));
        }
    }
    // Unused arguments are an error, so a format without fields fails for a single non-dict value
    // as well. A dict is exempt because keyed fields do not advance arg_i.
    if (dict == OV_OBJ_NULL && arg_i != n_args) {
        ov_raise_TypeError(OV_ERROR_TEXT("format string didn't convert all arguments"));
    }
    return ov_str_builder_finish(&out, is_bytes ? type : &ov_type_str, false);
}

// ---- Field specifications -------------------------------------------------------------------------

static bool is_align(byte c) {
    return c == '<' || c == '>' || c == '=' || c == '^';
}

// Because this does not return, the default cases that call it need no break.
[[noreturn]] static void raise_unknown_code(byte type, ov_obj_t arg) {
    ov_raise_ValueError_varg(OV_ERROR_TEXT("unknown format code '%c' for object of type '%q'"), type,
        ov_obj_get_type_qstr(arg));
}

// Formats one value by a spec ([[fill]align][sign][#][0][width][grouping][.precision][type]).
static void format_with_spec(const ov_print_t *print, ov_obj_t arg, const byte *spec, size_t spec_len) {
    const byte *s = spec;
    const byte *top = spec + spec_len;
    char fill = '\0';
    byte align = 0;
    // The second character is tested first, so an alignment character can itself be the fill: in
    // "<^8" the fill is '<' and the field is centred.
    if (top - s >= 2 && is_align(s[1])) {
        fill = (char)s[0];
        align = s[1];
        s += 2;
    } else if (s < top && is_align(s[0])) {
        align = s[0];
        s++;
    }
    byte sign = 0;
    if (s < top && (*s == '+' || *s == '-' || *s == ' ')) {
        // '-' sets no flag later, but it is still remembered so that the 'c' type and text values
        // can refuse any sign.
        sign = *s++;
    }
    bool alt = false;
    if (s < top && *s == '#') {
        alt = true;
        s++;
    }
    bool numeric = is_int_like(arg) || ov_obj_is_float(arg);
    // A leading '0' gives way to an explicit fill or alignment: "*<05" keeps '*' and '<'. Text has
    // no sign to pad after, so "05" on "ab" keeps the default left alignment and gives "ab000".
    if (s < top && *s == '0') {
        if (fill == '\0') {
            fill = '0';
        }
        if (align == 0 && numeric) {
            align = '=';
        }
        s++;
    }
    int width = s < top && unichar_isdigit(*s) ? parse_count(&s, top) : -1;
    byte grouping = 0;
    if (s < top && (*s == ',' || *s == '_')) {
        grouping = *s++;
    }
    int prec = -1;
    if (s < top && *s == '.') {
        prec = 0;
        s++;
        // Unlike in % formatting, a '.' must be followed by at least one digit.
        if (s >= top || !unichar_isdigit(*s)) {
            ov_raise_ValueError(OV_ERROR_TEXT("invalid format specifier"));
        }
        prec = parse_count(&s, top);
    }
    byte type = 0;
    // Any letter is accepted at this point. Whether it suits the value is decided in the branches
    // below, which know the argument's type.
    if (s < top && unichar_isalpha(*s)) {
        type = *s++;
    } else if (s < top && *s == '%') {
        type = *s++;
    }
    // Each part is tried once and in order, so anything left over is either misplaced or unknown.
    if (s < top) {
        ov_raise_ValueError(OV_ERROR_TEXT("invalid format specifier"));
    }
    if (fill == '\0') {
        fill = ' ';
    }
    int flags = 0;
    if (sign == '+') {
        flags |= PF_FLAG_SHOW_SIGN;
    } else if (sign == ' ') {
        flags |= PF_FLAG_SPACE_SIGN;
    }
    // Without an alignment, text goes left. Numbers get no alignment flag.
    if (align == '<' || (align == 0 && !numeric)) {
        flags |= PF_FLAG_LEFT_ADJUST;
    } else if (align == '^') {
        flags |= PF_FLAG_CENTER_ADJUST;
    } else if (align == '=') {
        flags |= PF_FLAG_PAD_AFTER_SIGN;
    }
    if (grouping != 0) {
        // The separator character is stored above the flag bits, where print_float_field reads it
        // back for group_digits.
        flags |= PF_FLAG_SHOW_COMMA | (grouping << PF_FLAG_SEP_POS);
    }
    if (width < 0) {
        width = 0;
    }

    if (is_int_like(arg)) {
        // base stays 0 for the float types, and that is what lets an integer argument fall through
        // to the float branch below.
        int base = 0;
        char base_char = 'a';
        switch (type) {
            case 0:
            case 'd':
            case 'n':
                base = 10;
                break;
            case 'b':
                base = 2;
                break;
            case 'o':
                base = 8;
                break;
            case 'x':
                base = 16;
                break;
            case 'X':
                base = 16;
                base_char = 'A';
                break;
            case 'c': {
                if (sign != 0) {
                    ov_raise_ValueError(OV_ERROR_TEXT("sign not allowed with integer format specifier 'c'"));
                }
                byte buf[4];
                size_t n = char_text(ov_obj_get_int(arg), buf);
                print_text_field(print, buf, n, true, flags & (PF_FLAG_LEFT_ADJUST | PF_FLAG_CENTER_ADJUST), fill, width, -1);
                return;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case '%':
                // Replacing arg with a float makes the test after this block succeed, so 7 with
                // ".1f" is handled just as 7.0 would be.
                arg = ov_obj_new_float(ov_obj_get_float(arg));
                break;
            default:
                raise_unknown_code(type, arg);
        }
        if (base != 0) {
            if (alt) {
                flags |= PF_FLAG_SHOW_PREFIX;
            }
            print_int_field(print, arg, base, base_char, flags, fill, width, -1);
            return;
        }
    }

    if (ov_obj_is_float(arg)) {
        ov_float_t f = ov_obj_float_get(arg);
        bool always_point = false;
        switch (type) {
            case 0:
                // Like 'g', but with the shortest digits unless a precision is given, and
                // always with a fraction part in fixed notation.
                type = prec < 0 ? 'g' : 'r';
                always_point = true;
                if (prec < 0) {
                    prec = OV_FLOAT_PREC_SHORTEST;
                }
                break;
            case 'n':
                type = 'g';
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
                break;
            case '%':
                type = 'f';
                // The value is scaled before rounding, so the precision applies to the percentage:
                // 0.256 with ".1%" gives "25.6%".
                f *= 100;
                flags |= PF_FLAG_ADD_PERCENT;
                break;
            default:
                raise_unknown_code(type, arg);
        }
        // The default of 6 is set after the switch, so an untyped float keeps its shortest form.
        // That relies on OV_FLOAT_PREC_SHORTEST not being negative.
        if (prec < 0) {
            prec = 6;
        }
        print_float_field(print, f, (char)type, flags, fill, width, prec, always_point);
        return;
    }

    // Everything else as text.
    if (align == '=') {
        ov_raise_ValueError(OV_ERROR_TEXT("'=' alignment not allowed in string format specifier"));
    }
    if (sign != 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("sign not allowed in string format specifier"));
    }
    if (type != 0 && type != 's') {
        raise_unknown_code(type, arg);
    }
    if (ov_obj_is_str(arg)) {
        GET_STR_DATA_LEN(arg, d, l);
        print_text_field(print, d, l, true, flags, fill, width, prec);
        return;
    }
    print_obj_field(print, arg, PRINT_STR, true, flags, fill, width, prec);
}

// Text of str(arg) or repr(arg) as a str object.
static ov_obj_t text_of(ov_obj_t arg, ov_print_kind_t kind) {
    // A str is returned as the same object, without a copy.
    if (kind == PRINT_STR && ov_obj_is_str(arg)) {
        return arg;
    }
    ov_str_builder_t b;
    ov_str_builder_init(&b);
    ov_obj_print_helper(&b.print, arg, kind);
    return ov_str_builder_finish(&b, &ov_type_str, true);
}

// ---- str.format ------------------------------------------------------------------------------------

[[noreturn]] static void raise_unmatched(byte c) {
    ov_raise_ValueError_varg(OV_ERROR_TEXT("unmatched '%c' in format"), c);
}

// The end of a replacement field that starts after its '{': the matching '}' (nested fields inside
// its format part count), or null.
static const byte *field_end(const byte *s, const byte *top) {
    // The opening brace is already counted. In "{0:{1}}" the inner '{' raises depth to 2, the
    // first '}' lowers it to 1 and the last one reaches 0.
    int depth = 1;
    for (; s < top; s++) {
        if (*s == '{') {
            depth++;
        } else if (*s == '}' && --depth == 0) {
            return s;
        }
    }
    return nullptr;
}

// Automatic field numbering is shared by the fields nested in a spec.
typedef struct {
    ov_int_t auto_index;  // next automatic index; -1 once a field was numbered manually
    // Set by the first "{}" field. A numbered field after that raises.
    bool auto_used;
} format_state_t;

// Each replacement field is split into name, conversion and spec, its argument is looked up, and
// the value is printed before scanning goes on. Output goes straight to print, so text ahead of a
// bad field has already been written when the error is raised.
static void format_helper(format_state_t *st, const ov_print_t *print, const byte *fmt, size_t fmt_len, size_t n_args,
    const ov_obj_t *args, ov_map_t *kwargs) {
    OV_STACK_CHECK();  // specs may nest fields in fields
    const byte *s = fmt;
    const byte *top = fmt + fmt_len;
    while (s < top) {
        byte c = *s;
        if (c == '}') {
            if (s + 1 < top && s[1] == '}') {
                print->print_strn(print->data, "}", 1);
                s += 2;
                continue;
            }
            raise_unmatched('}');
        }
        if (c != '{') {
            const byte *run = s;
            while (s < top && *s != '{' && *s != '}') {
                s++;
            }
            print->print_strn(print->data, (const char *)run, (size_t)(s - run));
            continue;
        }
        // "{{" has to be tested before looking for the field's end, or its second brace would be
        // taken for a nested field.
        if (s + 1 < top && s[1] == '{') {
            print->print_strn(print->data, "{", 1);
            s += 2;
            continue;
        }
        const byte *end = field_end(s + 1, top);
        if (end == nullptr) {
            raise_unmatched('{');
        }
        const byte *name = s + 1;
        const byte *p = name;
        while (p < end && *p != '!' && *p != ':') {
            p++;
        }
        const byte *name_end = p;
        byte conversion = 0;
        if (p < end && *p == '!') {
            p++;
            if (p >= end || (*p != 'r' && *p != 's')) {
                ov_raise_ValueError(OV_ERROR_TEXT("bad conversion specifier"));
            }
            conversion = *p++;
            if (p < end && *p != ':') {
                ov_raise_ValueError(OV_ERROR_TEXT("expected ':' after format specifier"));
            }
        }
        // Both "{}" and "{:}" leave spec_len at 0 and so take the plain path without a spec.
        const byte *spec = nullptr;
        size_t spec_len = 0;
        if (p < end && *p == ':') {
            spec = p + 1;
            spec_len = (size_t)(end - spec);
        }

        // The argument.
        for (const byte *q = name; q < name_end; q++) {
            if (*q == '.' || *q == '[') {
                ov_raise_NotImplementedError(OV_ERROR_TEXT("attributes not supported"));
            }
        }
        // An empty name is not a number. It selects automatic numbering instead.
        bool all_digits = name != name_end;
        for (const byte *q = name; q < name_end; q++) {
            all_digits = all_digits && unichar_isdigit(*q);
        }
        ov_obj_t arg;
        if (name == name_end) {
            if (st->auto_index < 0) {
                ov_raise_ValueError(OV_ERROR_TEXT("can't switch from manual field specification to automatic field numbering"));
            }
            st->auto_used = true;
            if ((size_t)st->auto_index >= n_args) {
                ov_raise_IndexError_varg(OV_ERROR_TEXT("%q index out of range"), OV_QSTR_tuple);
            }
            // The outer argument is taken before its spec is expanded, so in "{:{}}" the value is
            // args[0] and the width is args[1].
            arg = args[st->auto_index++];
        } else if (all_digits) {
            if (st->auto_used) {
                ov_raise_ValueError(OV_ERROR_TEXT("can't switch from automatic field numbering to manual field specification"));
            }
            // From here on an automatic field raises, including one nested in a spec.
            st->auto_index = -1;
            size_t idx = 0;
            // The loop stops as soon as idx exceeds n_args, so a long number cannot overflow: with
            // two arguments, "99999" stops after its first 9 and is refused below.
            for (const byte *q = name; q < name_end && idx <= n_args; q++) {
                idx = idx * 10 + (*q - '0');
            }
            if (idx >= n_args) {
                ov_raise_IndexError_varg(OV_ERROR_TEXT("%q index out of range"), OV_QSTR_tuple);
            }
            arg = args[idx];
        } else {
            ov_obj_t key = ov_obj_new_str_via_qstr((const char *)name, (size_t)(name_end - name));
            // Without keyword arguments the lookup is skipped, and the name is reported through
            // the same KeyError as an unknown key.
            ov_map_elem_t *e = kwargs == nullptr ? nullptr : ov_map_lookup(kwargs, key, OV_MAP_LOOKUP);
            if (e == nullptr) {
                ov_raise_type_arg(&ov_type_KeyError, key);
            }
            arg = e->value;
        }

        if (conversion != 0) {
            // After a conversion the value is a str, so the spec is applied under the text rules:
            // "{!r:>5}" works on a number, but "{!r:d}" raises.
            arg = text_of(arg, conversion == 'r' ? PRINT_REPR : PRINT_STR);
        }
        if (spec_len == 0) {
            if (ov_obj_is_str(arg)) {
                GET_STR_DATA_LEN(arg, d, l);
                print->print_strn(print->data, (const char *)d, l);
            } else {
                ov_obj_print_helper(print, arg, PRINT_STR);
            }
        } else {
            // Nested fields inside the format field are formatted first.
            bool nested = memchr(spec, '{', spec_len) != nullptr;
            // Looking for '{' is enough. A '}' without a partner inside the spec would already
            // have ended the field in field_end.
            if (nested) {
                ov_str_builder_t spec_text;
                ov_str_builder_init(&spec_text);
                // Passing the same st lets nested fields continue the numbering of the outer
                // format. The result is a finished spec, which is parsed once and not expanded
                // again.
                format_helper(st, &spec_text.print, spec, spec_len, n_args, args, kwargs);
                format_with_spec(print, arg, (const byte *)spec_text.vstr.buf, spec_text.vstr.len);
                if (!spec_text.vstr.fixed_buf) {
                    vstr_clear(&spec_text.vstr);
                }
            } else {
                format_with_spec(print, arg, spec, spec_len);
            }
        }
        s = end + 1;
    }
}

void ov_obj_str_format_print(const ov_print_t *print, const byte *fmt, size_t fmt_len, size_t n_args,
    const ov_obj_t *args, ov_map_t *kwargs) {
    // The numbering state lives for one call, so each format string starts again at argument 0.
    format_state_t st = {0, false};
    format_helper(&st, print, fmt, fmt_len, n_args, args, kwargs);
}

// Adapts vstr_add_strn to the print_strn callback, whose data pointer is the target vstr here.
static void vstr_print_strn(void *data, const char *str, size_t len) {
    vstr_add_strn((vstr_t *)data, str, len);
}

void ov_obj_str_format_helper(vstr_t *vstr, const byte *fmt, size_t fmt_len, size_t n_args, const ov_obj_t *args,
    ov_map_t *kwargs) {
    // The printer only borrows the caller's vstr. The formatted text is appended to what it
    // already holds.
    ov_print_t print = {vstr, vstr_print_strn};
    ov_obj_str_format_print(&print, fmt, fmt_len, n_args, args, kwargs);
}
