// The printf engine behind every message and printed value, padding and number printing,
// and the standard print sinks.
#include "py/ovprint.h"

#include "py/formatfloat.h"
#include "py/ovhal.h"

static void plat_print_strn(void *env, const char *str, size_t len) {
    (void)env;
    ov_hal_stdout_tx_strn_cooked(str, len);
}

const ov_print_t ov_plat_print = {NULL, plat_print_strn};
const ov_print_t ov_sys_stdout_print = {NULL, plat_print_strn};

static const char pad_spaces[] = "                ";
static const char pad_zeroes[] = "0000000000000000";

int ov_print_str(const ov_print_t *print, const char *str) {
    size_t len = strlen(str);
    if (len) {
        print->print_strn(print->data, str, len);
    }
    return (int)len;
}

// Writes n fill characters; with a grouping separator and zero fill, the zeros carry the
// separator after every `group` digits (3 in decimal, 4 in the other bases) counted from the
// right end of the whole field. A number never starts with a separator: where one would come
// first, a zero goes before it and the field is one wider.
static int print_fill(const ov_print_t *print, char fill, int n, int flags, int digits_after, int group) {
    int total = 0;
    // The separator is kept in the flag bits from PF_FLAG_SEP_POS up; zero there means no
    // grouping. digits_after counts the text to the right with its own separators included, so the
    // positions carry on from it in step.
    char sep = (char)(flags >> PF_FLAG_SEP_POS);
    if (fill == '0' && sep) {
        int period = group + 1;
        // With group 3 the period is 4. One fill place before "123" gives 1 + 3 = 4, so a zero is
        // put out first and the result is "0,123", one wider than asked. Four places give 7, no
        // extra zero, and "000,123".
        if ((n + digits_after) % period == 0) {
            print->print_strn(print->data, "0", 1);
            total++;
        }
        for (int i = 0; i < n; i++) {
            int pos = n - i + digits_after;  // position counted from the right, 1-based
            if (pos % period == 0) {
                print->print_strn(print->data, &sep, 1);
            } else {
                print->print_strn(print->data, "0", 1);
            }
            total++;
        }
        return total;
    }
    const char *block = fill == ' ' ? pad_spaces : fill == '0' ? pad_zeroes : NULL;
    while (n > 0) {
        if (block != NULL) {
            int k = n > 16 ? 16 : n;
            print->print_strn(print->data, block, (size_t)k);
            n -= k;
            total += k;
        } else {
            print->print_strn(print->data, &fill, 1);
            n--;
            total++;
        }
    }
    return total;
}

// Pads str to width bytes and returns the bytes written, which can exceed width when grouped zero
// fill adds a leading zero. Text as long as width or longer is printed whole, never cut. Centring
// takes priority over left adjustment, and neither flag means right adjustment.
int ov_print_strn(const ov_print_t *print, const char *str, size_t len, int flags, char fill, int width) {
    int left_pad = 0;
    int right_pad = 0;
    int pad = width - (int)len;
    if (pad > 0) {
        if (flags & PF_FLAG_CENTER_ADJUST) {
            // Integer division gives the odd place to the right side: "abc" in width 8 has 5 to
            // share, 2 on the left and 3 on the right.
            left_pad = pad / 2;
            right_pad = pad - left_pad;
        } else if (flags & PF_FLAG_LEFT_ADJUST) {
            right_pad = pad;
        } else {
            left_pad = pad;
        }
    }
    int total = 0;
    if (left_pad > 0) {
        total += print_fill(print, fill, left_pad, flags, (int)len, 3);
    }
    if (len) {
        print->print_strn(print->data, str, len);
        total += (int)len;
    }
    if (right_pad > 0) {
        // The separator bits are cleared because characters after the text are plain fill; with
        // them kept, zero fill would be broken up by separators.
        total += print_fill(print, fill, right_pad, flags & ~(0xff << PF_FLAG_SEP_POS), 0, 3);
    }
    return total;
}

// Prints sign/prefix and digits with the padding rules shared by machine and object ints:
// zero fill without left/centre adjustment pads between the sign and the digits.
static int print_number(const ov_print_t *print, const char *sign_prefix, size_t sp_len, const char *digits,
    size_t d_len, int flags, char fill, int width, int prec, int base) {
    int total = 0;
    int zeros = 0;
    // prec is a minimum digit count. A negative one, meaning none was given, stays below d_len and
    // adds no zeros.
    if (prec > (int)d_len) {
        zeros = prec - (int)d_len;
    }
    if (fill == '0' && !(flags & (PF_FLAG_LEFT_ADJUST | PF_FLAG_CENTER_ADJUST))) {
        // "-" and "42" in width 6 leave room for 3 zeros, printed as "-00042". The larger of
        // precision and room wins. Setting width to 0 then keeps the outer padding below from
        // being added a second time.
        int room = width - (int)sp_len - (int)d_len;
        if (room > zeros) {
            zeros = room;
        }
        width = 0;
        fill = ' ';
    }
    int len = (int)sp_len + zeros + (int)d_len;
    int pad = width - len;
    int left = 0, right = 0;
    if (pad > 0) {
        if (flags & PF_FLAG_CENTER_ADJUST) {
            left = pad / 2;
            right = pad - left;
        } else if (flags & PF_FLAG_LEFT_ADJUST) {
            right = pad;
        } else {
            left = pad;
        }
    }
    if (left) {
        total += print_fill(print, fill, left, 0, 0, 3);
    }
    if (sp_len) {
        print->print_strn(print->data, sign_prefix, sp_len);
        total += (int)sp_len;
    }
    if (zeros) {
        total += print_fill(print, '0', zeros, flags, (int)d_len, base == 10 ? 3 : 4);
    }
    if (d_len) {
        print->print_strn(print->data, digits, d_len);
        total += (int)d_len;
    }
    if (right) {
        total += print_fill(print, fill, right, 0, 0, 3);
    }
    return total;
}

// x carries the raw bits; sgn tells whether to read them as signed. base_char, 'a' or 'A' in the
// calls here, sets the case of digits above 9 and of the prefix letter. The sign flags have no
// effect on unsigned values.
int ov_print_int(const ov_print_t *print, ov_uint_t x, bool sgn, int base, int base_char, int flags, char fill,
    int width) {
    char sign = 0;
    if (sgn) {
        if ((ov_int_t)x < 0) {
            sign = '-';
            // Negating in the unsigned type also works for the most negative value, whose
            // magnitude does not fit the signed type.
            x = -x;
        } else if (flags & PF_FLAG_SHOW_SIGN) {
            sign = '+';
        } else if (flags & PF_FLAG_SPACE_SIGN) {
            sign = ' ';
        }
    }
    char buf[40];
    // Digits come out lowest first, so the buffer is filled from its end backwards and b ends up
    // at the highest digit.
    char *b = buf + sizeof(buf);
    if (x == 0) {
        *--b = '0';
    } else {
        while (x != 0) {
            int c = (int)(x % (ov_uint_t)base);
            x /= (ov_uint_t)base;
            *--b = (char)(c < 10 ? c + '0' : c - 10 + base_char);
        }
    }
    char prefix[4];
    size_t pl = 0;
    if (sign) {
        prefix[pl++] = sign;
    }
    if (flags & PF_FLAG_SHOW_PREFIX) {
        if (base == 2 || base == 8 || base == 16) {
            prefix[pl++] = '0';
            // Subtracting 'a' shifts the letter to the case of base_char: 'A' + 'x' - 'a' is 'X'.
            prefix[pl++] = (char)(base == 2 ? base_char + 'b' - 'a' : base == 8 ? base_char + 'o' - 'a' : base_char + 'x' - 'a');
        }
    }
    return print_number(print, prefix, pl, b, (size_t)(buf + sizeof(buf) - b), flags, fill, width, 0, base);
}

// The integer formatter of the int type (small and big values); weak so that printing links
// without it, falling back to machine integers.
char *ov_obj_int_formatted(char **buf, size_t *buf_size, size_t *fmt_size, ov_obj_t self_in, int base,
    const char *prefix, char base_char, char comma) __attribute__((weak));

int ov_print_ov_int(const ov_print_t *print, ov_obj_t x, int base, int base_char, int flags, char fill, int width,
    int prec) {
    if (!ov_obj_is_int(x)) {
        x = ov_obj_new_int(ov_obj_get_int(x));
    }
    char comma = (char)(flags >> PF_FLAG_SEP_POS);
    // A weak function that was not linked has the address NULL, which this test and the one
    // further down rely on.
    if (ov_obj_is_small_int(x) && comma == 0 && ov_obj_int_formatted == NULL) {
        ov_int_t v = OV_OBJ_SMALL_INT_VALUE(x);
        return ov_print_int(print, (ov_uint_t)v, true, base, base_char, flags, fill, prec > width ? prec : width);
    }
    char prefix[4];
    size_t pl = 0;
    // The sign is taken out first and kept in the prefix, so that print_number can put zeros
    // between it and the digits.
    bool neg = ov_obj_is_small_int(x) ? OV_OBJ_SMALL_INT_VALUE(x) < 0 : ov_obj_int_sign(x) < 0;
    if (neg) {
        prefix[pl++] = '-';
    } else if (flags & PF_FLAG_SHOW_SIGN) {
        prefix[pl++] = '+';
    } else if (flags & PF_FLAG_SPACE_SIGN) {
        prefix[pl++] = ' ';
    }
    if (flags & PF_FLAG_SHOW_PREFIX) {
        if (base == 2) {
            prefix[pl++] = '0';
            prefix[pl++] = (char)(base_char + 'b' - 'a');
        } else if (base == 8) {
            prefix[pl++] = '0';
            if (flags & PF_FLAG_SHOW_OCTAL_LETTER) {
                prefix[pl++] = (char)(base_char + 'o' - 'a');
            }
        } else if (base == 16) {
            prefix[pl++] = '0';
            prefix[pl++] = (char)(base_char + 'x' - 'a');
        }
    }
    // Small values without grouping need no big-integer formatter.
    if (ov_obj_int_formatted == NULL || (comma == 0 && ov_obj_is_small_int(x))) {
        ov_int_t v = ov_obj_get_int(x);
        // The minus is applied after the conversion to unsigned, so the most negative value does
        // not overflow. The loop below runs at least once, which gives "0" for zero.
        ov_uint_t u = v < 0 ? -(ov_uint_t)v : (ov_uint_t)v;
        char dbuf[40];
        char *b = dbuf + sizeof(dbuf);
        do {
            int c = (int)(u % (ov_uint_t)base);
            u /= (ov_uint_t)base;
            *--b = (char)(c < 10 ? c + '0' : c - 10 + base_char);
        } while (u != 0);
        return print_number(print, prefix, pl, b, (size_t)(dbuf + sizeof(dbuf) - b), flags, fill, width, prec, base);
    }
    char stack_buf[sizeof(ov_int_t) * 4];
    char *buf = stack_buf;
    size_t buf_size = sizeof(stack_buf);
    size_t fmt_size = 0;
    // The formatter may swap buf for a heap block and update buf_size; the comparison with
    // stack_buf below then tells that it has to be freed. No prefix is passed, as it is already
    // built above.
    char *str = ov_obj_int_formatted(&buf, &buf_size, &fmt_size, x, base, NULL, (char)base_char, comma);
    if (fmt_size > 0 && *str == '-') {
        str++;
        fmt_size--;
    }
    int len = print_number(print, prefix, pl, str, fmt_size, flags, fill, width, prec, base);
    if (buf != stack_buf) {
        m_del(char, buf, buf_size);
    }
    return len;
}

int ov_print_float(const ov_print_t *print, ov_float_t f, char fmt, int flags, char fill, int width, int prec) {
    char buf[40];
    char sign = '\0';
    if (flags & PF_FLAG_SHOW_SIGN) {
        sign = '+';
    } else if (flags & PF_FLAG_SPACE_SIGN) {
        sign = ' ';
    }
    // Three bytes are held back for what may be appended: at most 36 characters from the
    // formatter, then ".0" and "%", make 39, and the closing zero byte fills the 40.
    int len = ov_format_float(f, buf, sizeof(buf) - 3, fmt, prec, sign);
    if (len < 0) {
        len = 0;
    }
    char *s = buf;
    if (flags & PF_FLAG_ALWAYS_DECIMAL) {
        // A '.' or an 'e' already marks a float, and the 'n' is found in both "inf" and "nan",
        // which must not become "inf.0".
        if (strpbrk(buf, ".en") == NULL && len < (int)sizeof(buf) - 3) {
            buf[len++] = '.';
            buf[len++] = '0';
            buf[len] = '\0';
        }
    }
    if ((flags & PF_FLAG_ADD_PERCENT) && len < (int)sizeof(buf) - 1) {
        buf[len++] = '%';
        buf[len] = '\0';
    }
    // "-1.5" in width 6 with zero fill: the sign goes out alone, the remaining "1.5" is padded to
    // 5, and the result is "-001.5". Padding the whole text would give "00-1.5".
    if ((flags & PF_FLAG_PAD_AFTER_SIGN) && (*s == '-' || *s == '+' || *s == ' ')) {
        print->print_strn(print->data, s, 1);
        return 1 + ov_print_strn(print, s + 1, (size_t)len - 1, flags, fill, width - 1);
    }
    return ov_print_strn(print, s, (size_t)len, flags, fill, width);
}

int ov_printf(const ov_print_t *print, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int ret = ov_vprintf(print, fmt, ap);
    va_end(ap);
    return ret;
}

int ov_plat_printf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int ret = ov_vprintf(&ov_plat_print, fmt, ap);
    va_end(ap);
    return ret;
}

// A round of the loop sends the literal text up to the next '%' in one piece, then parses and
// prints one conversion. The return value adds up the bytes reported by the print functions.
int ov_vprintf(const ov_print_t *print, const char *fmt, va_list args) {
    int chrs = 0;
    for (;;) {
        const char *f = fmt;
        while (*f != '\0' && *f != '%') {
            ++f;
        }
        if (f > fmt) {
            print->print_strn(print->data, fmt, (size_t)(f - fmt));
            chrs += (int)(f - fmt);
            fmt = f;
        }
        if (*fmt == '\0') {
            break;
        }
        ++fmt;  // the '%'

        int flags = 0;
        char fill = ' ';
        // Flags may come in any order. '0' is read here, so in "%05d" it sets the fill and the
        // width that follows is 5.
        for (;; ++fmt) {
            if (*fmt == '-') {
                flags |= PF_FLAG_LEFT_ADJUST;
            } else if (*fmt == '+') {
                flags |= PF_FLAG_SHOW_SIGN;
            } else if (*fmt == ' ') {
                flags |= PF_FLAG_SPACE_SIGN;
            } else if (*fmt == '0') {
                flags |= PF_FLAG_PAD_AFTER_SIGN;
                fill = '0';
            } else {
                break;
            }
        }
        int width = 0;
        for (; '0' <= *fmt && *fmt <= '9'; ++fmt) {
            width = width * 10 + *fmt - '0';
        }
        // -1 stands for no precision; a lone "." means 0, and a negative ".*" argument is raised
        // to 0. The precision is used for q, s and floats; the integer conversions do not look at
        // it.
        int prec = -1;
        if (*fmt == '.') {
            ++fmt;
            if (*fmt == '*') {
                ++fmt;
                prec = va_arg(args, int);
            } else {
                prec = 0;
                for (; '0' <= *fmt && *fmt <= '9'; ++fmt) {
                    prec = prec * 10 + *fmt - '0';
                }
            }
            if (prec < 0) {
                prec = 0;
            }
        }
        // The letter is skipped and the argument is still read as int or unsigned int, so a long
        // may be passed only where both have the same size.
        if (*fmt == 'l') {
            ++fmt;
        }
        if (*fmt == '\0') {
            break;
        }
        switch (*fmt) {
            case 'b':
                if (va_arg(args, int)) {
                    chrs += ov_print_strn(print, "true", 4, flags, fill, width);
                } else {
                    chrs += ov_print_strn(print, "false", 5, flags, fill, width);
                }
                break;
            case 'c': {
                byte str[4];
                size_t n = ov_utf8_encode((unichar)va_arg(args, int), str);
                chrs += ov_print_strn(print, (const char *)str, n, flags, fill, width);
                break;
            }
            case 'q': {
                qstr qst = va_arg(args, qstr);
                size_t len;
                const char *str = (const char *)qstr_data(qst, &len);
                if (prec >= 0 && (size_t)prec < len) {
                    len = (size_t)prec;
                }
                chrs += ov_print_strn(print, str, len, flags, fill, width);
                break;
            }
            case 's': {
                const char *str = va_arg(args, const char *);
                if (str == NULL) {
                    str = "(null)";
                }
                // strlen runs before the precision is applied, so the text must end in a zero byte
                // even when a precision limits it.
                size_t len = strlen(str);
                if (prec >= 0 && (size_t)prec < len) {
                    len = (size_t)prec;
                }
                chrs += ov_print_strn(print, str, len, flags, fill, width);
                break;
            }
            case 'S': {
                ov_rom_error_text_t msg = va_arg(args, ov_rom_error_text_t);
                char buf[256];  // a message is at most 255 bytes
                decompress(msg, buf);
                chrs += ov_print_strn(print, buf, strlen(buf), flags, fill, width);
                break;
            }
            case 'd':
                chrs += ov_print_int(print, (ov_uint_t)va_arg(args, int), true, 10, 'a', flags, fill, width);
                break;
            case 'u':
                chrs += ov_print_int(print, (ov_uint_t)va_arg(args, unsigned int), false, 10, 'a', flags, fill, width);
                break;
            case 'x':
                chrs += ov_print_int(print, (ov_uint_t)va_arg(args, unsigned int), false, 16, 'a', flags, fill, width);
                break;
            case 'X':
                chrs += ov_print_int(print, (ov_uint_t)va_arg(args, unsigned int), false, 16, 'A', flags, fill, width);
                break;
            case 'p':
            case 'P':
                chrs += ov_print_int(print, (ov_uint_t)va_arg(args, void *), false, 16, *fmt == 'p' ? 'a' : 'A',
                    flags, fill, width);
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G': {
                ov_float_t f = (ov_float_t)va_arg(args, double);
                chrs += ov_print_float(print, f, *fmt, flags, fill, width, prec);
                break;
            }
            default:
                // An unknown letter is printed itself, which is also how "%%" gives "%". No
                // argument is consumed for it, so later conversions keep their place.
                print->print_strn(print->data, fmt, 1);
                chrs += 1;
                break;
        }
        ++fmt;
    }
    return chrs;
}

int ov_cprintf(const ov_print_t *print, ov_rom_error_text_t fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int ret = ov_vcprintf(print, fmt, ap);
    va_end(ap);
    return ret;
}

int ov_vcprintf(const ov_print_t *print, ov_rom_error_text_t fmt, va_list args) {
    char buf[256];  // a message is at most 255 bytes
    // The message is expanded first and then used as the format, so a compressed message may hold
    // conversions like any other format.
    decompress(fmt, buf);
    return ov_vprintf(print, buf, args);
}
