// Float to text: correctly rounded digits for %e/%f/%g and the shortest text that reads back
// as the same float object (the repr of floats).
#include "py/formatfloat.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "py/parsenum.h"

// A float has at most 9 significant decimal digits worth printing; positions after those are
// written as zeros.
#define MAX_SIG_DIGITS (9)
// The shortest form writes up to this many integer digits before switching to exponent form.
#define SHORTEST_EXP_LIMIT (16)

static uint32_t float_bits(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    return u;
}

// Exact powers of ten as doubles up to 1e22; beyond that two factors are combined.
static double pow10_d(int k) {
    static const double tab[23] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double r = 1.0;
    while (k > 22) {
        r *= 1e22;
        k -= 22;
    }
    return r * tab[k];
}

// v / 10^L with the fewest roundings: a power up to 1e22 is exact, so the quotient or product
// is rounded once.
static double scale_by_pow10(double v, int L) {
    if (L >= 0) {
        return L <= 22 ? v / pow10_d(L) : v / pow10_d(22) / pow10_d(L - 22);
    }
    return -L <= 22 ? v * pow10_d(-L) : v * pow10_d(22) * pow10_d(-L - 22);
}

// Decimal exponent of the first significant digit of v > 0: 10^X <= v < 10^(X+1).
static int decimal_exponent(double v) {
    int e2;
    frexp(v, &e2);
    int x = (int)floor((e2 - 1) * 0.30102999566398);
    while (x > -330 && scale_by_pow10(v, x) < 1.0) {
        x--;
    }
    while (scale_by_pow10(v, x + 1) >= 1.0) {
        x++;
    }
    return x;
}

// The float that the number parser builds from the digits m times 10^e (trailing zeros are
// not digits to it): the round-trip check uses the parser's own scaling, so that printed
// floats read back as the same value.
static float read_back(uint32_t m, int e) {
    while (m != 0 && m % 10 == 0) {
        m /= 10;
        e++;
    }
    return ov_decimal_exp((float)m, e);
}

// Two floats are the same float object when they agree in all but the two lowest mantissa bits
// (the object word does not keep those).
static bool same_object_value(float a, float b) {
    return (float_bits(a) & ~3u) == (float_bits(b) & ~3u);
}

// Digits of v > 0 rounded at the decimal position L (the last digit is worth 10^L).
// Returns the integer m and updates *x (first digit's exponent) when rounding carries.
// ndig_max limits the significant digits: L is raised when needed.
typedef struct {
    uint32_t m;  // significant digits as an integer (at most 9 digits)
    int x;       // exponent of the first digit
    int last;    // exponent of the last digit held in m
} digits_t;

static int ndigits(uint32_t m) {
    int n = 1;
    while (m >= 10) {
        m /= 10;
        n++;
    }
    return n;
}

static digits_t round_at(double v, int x, int L) {
    if (L < x - (MAX_SIG_DIGITS - 1)) {
        L = x - (MAX_SIG_DIGITS - 1);
    }
    digits_t d = {0, x, L};
    if (L > x + 1) {
        return d;  // below half a unit of the last place
    }
    d.m = (uint32_t)nearbyint(scale_by_pow10(v, L));
    if (d.m == 0) {
        return d;
    }
    // A carry (9.96 -> 10.0) adds a leading digit; keep at most 9 (the carry leaves zeros).
    int nd = ndigits(d.m);
    if (nd > MAX_SIG_DIGITS) {
        d.m /= 10;
        d.last++;
        nd--;
    }
    d.x = d.last + nd - 1;
    return d;
}

// Writes the digit of m at decimal position p, or '0' outside the held digits.
static char digit_at(const digits_t *d, const char *dig, int p) {
    if (d->m == 0 || p > d->x || p < d->last) {
        return '0';
    }
    return dig[d->x - p];
}

typedef struct {
    char *buf;
    size_t size;
    size_t len;
} out_t;

static void put(out_t *o, char c) {
    if (o->len + 1 < o->size) {
        o->buf[o->len++] = c;
    }
}

// Fixed notation with `frac` digits after the point; strip removes trailing fraction zeros.
static void emit_fixed(out_t *o, const digits_t *d, const char *dig, int frac, bool strip) {
    int top = d->m != 0 && d->x > 0 ? d->x : 0;
    for (int p = top; p >= 0; p--) {
        put(o, digit_at(d, dig, p));
    }
    if (frac > 0) {
        size_t dot = o->len;
        put(o, '.');
        for (int p = -1; p >= -frac; p--) {
            put(o, digit_at(d, dig, p));
        }
        if (strip) {
            while (o->len > dot + 1 && o->buf[o->len - 1] == '0') {
                o->len--;
            }
            if (o->len == dot + 1) {
                o->len = dot;
            }
        }
    }
}

static void emit_exp(out_t *o, const digits_t *d, const char *dig, int frac, bool strip, bool upper) {
    int x = d->m == 0 ? 0 : d->x;
    put(o, digit_at(d, dig, x));
    if (frac > 0) {
        size_t dot = o->len;
        put(o, '.');
        for (int i = 1; i <= frac; i++) {
            put(o, digit_at(d, dig, x - i));
        }
        if (strip) {
            while (o->len > dot + 1 && o->buf[o->len - 1] == '0') {
                o->len--;
            }
            if (o->len == dot + 1) {
                o->len = dot;
            }
        }
    }
    put(o, upper ? 'E' : 'e');
    put(o, x < 0 ? '-' : '+');
    unsigned ax = (unsigned)(x < 0 ? -x : x);
    if (ax >= 100) {
        put(o, (char)('0' + ax / 100));
    }
    put(o, (char)('0' + ax / 10 % 10));
    put(o, (char)('0' + ax % 10));
}

static void digits_text(const digits_t *d, char dig[12]) {
    char tmp[12];
    int n = 0;
    uint32_t m = d->m;
    do {
        tmp[n++] = (char)('0' + m % 10);
        m /= 10;
    } while (m != 0);
    for (int i = 0; i < n; i++) {
        dig[i] = tmp[n - 1 - i];
    }
    dig[n] = '\0';
}

// Does the candidate read back as f? On success, fixes its first digit's exponent (the
// candidate may have gained or lost a digit).
static bool reads_back(digits_t *c, float f) {
    if (c->m == 0 || !same_object_value(read_back(c->m, c->last), fabsf(f))) {
        return false;
    }
    c->x = c->last + ndigits(c->m) - 1;
    return true;
}

// The first digit count whose correctly rounded text reads back as f. The parser's scaling
// is not exact for large exponents, so neighbours of the rounded digits are tried as well,
// a wider range at the full digit count.
static digits_t shortest_digits(float f, double v, int x) {
    for (int n = 1; n <= MAX_SIG_DIGITS; n++) {
        digits_t d = round_at(v, x, x - n + 1);
        int reach = n == MAX_SIG_DIGITS ? 64 : 1;
        for (int k = 0; k <= reach; k++) {
            for (int sgn = -1; sgn <= 1; sgn += 2) {
                digits_t c = d;
                int64_t m = (int64_t)c.m + sgn * k;
                if (m <= 0 || m > 999999999) {
                    continue;
                }
                c.m = (uint32_t)m;
                if (reads_back(&c, f)) {
                    return c;
                }
                if (k == 0) {
                    break;
                }
            }
        }
    }
    return round_at(v, x, x - (MAX_SIG_DIGITS - 1));
}

int ov_format_float(float f, char *buf, size_t buf_size, char fmt, int prec, char sign) {
    out_t o = {buf, buf_size, 0};
    if (buf_size == 0) {
        return 0;
    }
    bool upper = fmt >= 'A' && fmt <= 'Z';
    char lfmt = (char)(upper ? fmt + ('a' - 'A') : fmt);
    if (lfmt != 'e' && lfmt != 'f') {
        lfmt = 'g';
    }
    if (isnan(f)) {
        if (sign) {
            put(&o, sign);
        }
        const char *s = upper ? "NAN" : "nan";
        for (; *s; s++) {
            put(&o, *s);
        }
        buf[o.len] = '\0';
        return (int)o.len;
    }
    if (signbit(f)) {
        put(&o, '-');
    } else if (sign) {
        put(&o, sign);
    }
    if (isinf(f)) {
        const char *s = upper ? "INF" : "inf";
        for (; *s; s++) {
            put(&o, *s);
        }
        buf[o.len] = '\0';
        return (int)o.len;
    }
    size_t room = buf_size - 1 - o.len;  // characters left for the number itself
    double v = fabs((double)f);
    int x = v == 0 ? 0 : decimal_exponent(v);
    bool shortest = prec == OV_FLOAT_PREC_SHORTEST;
    if (prec < 0) {
        prec = 6;
    }
    digits_t d;
    char dig[12];
    int frac = 0;
    bool use_exp = false;
    bool strip = false;

    if (shortest) {
        if (v == 0) {
            d.m = 0;
            d.x = 0;
            d.last = 0;
        } else {
            d = shortest_digits(f, v, x);
        }
        use_exp = d.m != 0 && (d.x < -4 || d.x >= SHORTEST_EXP_LIMIT);
        int nd = d.m == 0 ? 1 : d.x - d.last + 1;
        frac = use_exp ? nd - 1 : (d.last < 0 ? -d.last : 0);
        strip = true;
    } else if (lfmt == 'f') {
        // Fixed notation when the integer part fits; otherwise as %g.
        int int_digits = x >= 0 ? x + 1 : 1;
        if ((size_t)int_digits + 1 > room) {
            lfmt = 'g';
        } else {
            if ((size_t)(int_digits + 1 + prec) > room) {
                prec = (int)room - int_digits - 1;
            }
            if (v == 0) {
                d.m = 0;
                d.x = 0;
                d.last = 0;
            } else {
                d = round_at(v, x, -prec);
                if (d.x >= int_digits && prec > 0 && (size_t)(d.x + 2 + prec) > room) {
                    // A carry added an integer digit and the text no longer fits.
                    prec--;
                    d = round_at(v, x, -prec);
                }
            }
            frac = prec;
            use_exp = false;
        }
    }
    if (!shortest && lfmt == 'e') {
        // d.ddd...e+XX: the exponent takes at least 4 characters.
        if ((size_t)(prec + 2 + 5) > room) {
            prec = (int)room - 7;
            if (prec < 0) {
                prec = 0;
            }
        }
        d = v == 0 ? digits_t{0, 0, 0} : round_at(v, x, x - prec);
        if (v != 0 && d.x != x) {
            // The carry made one more leading digit: keep prec digits after the point.
            d = round_at(v, d.x, d.x - prec);
        }
        frac = prec;
        use_exp = true;
    } else if (!shortest && lfmt == 'g') {
        int p = prec == 0 ? 1 : prec;
        if (v == 0) {
            d = digits_t{0, 0, 0};
        } else {
            d = round_at(v, x, x - p + 1);
        }
        int dx = d.m == 0 ? 0 : d.x;
        use_exp = dx < -4 || dx >= p;
        frac = use_exp ? p - 1 : p - 1 - dx;
        if (!use_exp && (size_t)((dx >= 0 ? dx + 1 : 1) + 1 + frac) > room) {
            frac = (int)room - (dx >= 0 ? dx + 1 : 1) - 1;
        }
        if (use_exp && (size_t)(frac + 2 + 5) > room) {
            frac = (int)room - 7;
        }
        if (frac < 0) {
            frac = 0;
        }
        strip = true;
    }
    digits_text(&d, dig);
    if (use_exp) {
        emit_exp(&o, &d, dig, frac, strip, upper);
    } else {
        emit_fixed(&o, &d, dig, frac, strip);
    }
    buf[o.len] = '\0';
    return (int)o.len;
}
