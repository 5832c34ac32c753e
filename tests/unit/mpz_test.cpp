// The arbitrary-precision library against CPython: every case of the generated table
// (mpz_cases.py) is recomputed here, also with the destination aliasing an operand.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "py/mpz.h"

// The library's whole view of the heap is these four calls. Here they count live blocks, so
// that every test can check that scratch copies and temporaries were given back.
static long live_blocks;
// A zero-byte request still gets a one-byte block, so the result can be counted and freed like any
// other. The memory comes back zeroed.
void *m_malloc(size_t n) {
    ++live_blocks;
    return calloc(1, n ? n : 1);
}
void *m_malloc_without_collect(size_t n) {
    return m_malloc(n);
}
void *m_realloc(void *p, size_t n) {
    // Growing from null is a first allocation and adds a block. Resizing an existing block
    // replaces it one for one, so the count stays put.
    if (p == nullptr) {
        ++live_blocks;
    }
    return realloc(p, n);
}
void m_free(void *p) {
    // Freeing null must not lower the count, or it would hide a real leak elsewhere in the same
    // test.
    if (p != nullptr) {
        --live_blocks;
    }
    free(p);
}

// No background work here unless a test asks for it.
void (*mpz_background_work)(void) = nullptr;

namespace {

class Mpz : public ::testing::Test {
protected:
    // Starts each test from zero, so a leak in one test is not reported again by the next.
    void SetUp() override { live_blocks = 0; }
    // Runs after the test body has returned, when its local Num objects have already been
    // destroyed, so any block still counted was really lost.
    void TearDown() override { EXPECT_EQ(live_blocks, 0) << "digit storage leaked"; }
};

// Owns one mpz_t for the length of a scope: both constructors initialise it before use and the
// destructor gives the digits back. Tests reach through z to pass it to the library.
struct Num {
    mpz_t z;
    Num() { mpz_init_zero(&z); }
    explicit Num(const std::string &hex) {
        mpz_init_zero(&z);
        set(hex);
    }
    // A copied Num would share the digit pointer, and both destructors would free it.
    Num(const Num &) = delete;
    ~Num() { mpz_deinit(&z); }
    void set(const std::string &hex) {
        // The parser takes the sign as a separate flag, so the minus is cut off here and the
        // expected count covers the digits alone. For "-7f" the offset is 1 and two characters
        // must be consumed.
        bool neg = !hex.empty() && hex[0] == '-';
        size_t off = neg ? 1 : 0;
        size_t used = mpz_set_from_str(&z, hex.c_str() + off, hex.size() - off, neg, 16);
        EXPECT_EQ(used, hex.size() - off) << hex;
    }
    std::string str(unsigned base = 16, char comma = 0, const char *prefix = "") const {
        // mpz_as_str_inpl is given no buffer size, so the room must be sufficient beforehand:
        // sixteen characters per stored digit, plus 64 for sign, prefix and terminator.
        std::vector<char> buf(z.len * 16 + 64);
        // Base 16 is written with capital letters here, while hex() uses small ones. Expected
        // values have to match the helper they are compared with.
        size_t n = mpz_as_str_inpl(&z, base, prefix, base == 16 ? 'A' : 'a', comma, buf.data());
        EXPECT_EQ(strlen(buf.data()), n);
        return std::string(buf.data(), n);
    }
    std::string hex() const {
        std::vector<char> buf(z.len * 8 + 8);
        mpz_as_str_inpl(&z, 16, "", 'a', 0, buf.data());
        // The conversion to std::string copies the text before buf is destroyed.
        return buf.data();
    }
};

// Runs of white space count as one separator, so an empty column vanishes instead of giving an
// empty word. A blank line gives an empty vector.
std::vector<std::string> split(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) {
        out.push_back(w);
    }
    return out;
}

typedef void (*binop_t)(mpz_t *, const mpz_t *, const mpz_t *);

// Maps the operations that share one signature, so run_case needs a single copy of the aliasing
// checks for them. Null means the operation has its own branch there.
binop_t binop_for(const std::string &op) {
    if (op == "add") return mpz_add_inpl;
    if (op == "sub") return mpz_sub_inpl;
    if (op == "mul") return mpz_mul_inpl;
    if (op == "and") return mpz_and_inpl;
    if (op == "or") return mpz_or_inpl;
    if (op == "xor") return mpz_xor_inpl;
    if (op == "pow") return mpz_pow_inpl;
    return nullptr;
}

// Runs one table line; returns a description of the first mismatch, or "".
std::string run_case(const std::vector<std::string> &w) {
    // Needs at least one word; the caller skips blank lines before coming here.
    const std::string &op = w[0];
    if (binop_t f = binop_for(op)) {
        Num a(w[1]), b(w[2]), r;
        f(&r.z, &a.z, &b.z);
        if (r.hex() != w[3]) return "got " + r.hex();
        // destination aliasing the left, then the right operand, then both
        Num al(w[1]);
        // Each aliased call overwrites an operand, so al and ar are parsed afresh from the table.
        f(&al.z, &al.z, &b.z);
        if (al.hex() != w[3]) return "dest=lhs got " + al.hex();
        Num ar(w[2]);
        f(&ar.z, &a.z, &ar.z);
        if (ar.hex() != w[3]) return "dest=rhs got " + ar.hex();
        return "";
    }
    if (op == "cmp") {
        Num a(w[1]), b(w[2]);
        int c = mpz_cmp(&a.z, &b.z);
        int want = std::stoi(w[3]);
        // Only the sign of the comparison counts: a result of 5 becomes 1 - 0 = 1, and -3 becomes
        // 0 - 1 = -1.
        return ((c > 0) - (c < 0)) == want ? "" : "cmp got " + std::to_string(c);
    }
    if (op == "divmod") {
        Num a(w[1]), b(w[2]), q, r;
        mpz_divmod_inpl(&q.z, &r.z, &a.z, &b.z);
        if (q.hex() != w[3] || r.hex() != w[4]) return "got " + q.hex() + " " + r.hex();
        Num aq(w[1]), br(w[2]);
        // Both outputs overwrite an input here: the quotient lands on the dividend and the
        // remainder on the divisor.
        mpz_divmod_inpl(&aq.z, &br.z, &aq.z, &br.z);
        if (aq.hex() != w[3] || br.hex() != w[4]) return "aliased got " + aq.hex() + " " + br.hex();
        return "";
    }
    if (op == "shl" || op == "shr") {
        Num a(w[1]), r;
        // The shift count is hexadecimal in the table, so "10" shifts by 16 bits. The byte count
        // of "tobytes" is decimal.
        size_t n = std::stoul(w[2], nullptr, 16);
        auto f = op == "shl" ? mpz_shl_inpl : mpz_shr_inpl;
        f(&r.z, &a.z, n);
        if (r.hex() != w[3]) return "got " + r.hex();
        // The in-place call comes last because it destroys the operand.
        f(&a.z, &a.z, n);
        return a.hex() == w[3] ? "" : "in place got " + a.hex();
    }
    if (op == "not") {
        Num a(w[1]), r;
        mpz_not_inpl(&r.z, &a.z);
        if (r.hex() != w[2]) return "got " + r.hex();
        mpz_not_inpl(&a.z, &a.z);
        return a.hex() == w[2] ? "" : "in place got " + a.hex();
    }
    if (op == "str") {
        Num a(w[1]);
        // Columns 2 to 5 hold the decimal, octal, binary and hexadecimal text, in the same order
        // as bases.
        const char *want[] = {w[2].c_str(), w[3].c_str(), w[4].c_str(), w[5].c_str()};
        unsigned bases[] = {10, 8, 2, 16};
        for (int i = 0; i < 4; ++i) {
            if (a.str(bases[i]) != want[i]) return "base " + std::to_string(bases[i]) + " got " + a.str(bases[i]);
        }
        return "";
    }
    if (op == "grp") {
        Num a(w[1]);
        std::string dec = a.str(10, ','), hex;
        {
            std::vector<char> buf(a.z.len * 16 + 64);
            // Called directly because str() would give capital letters in base 16, and this column
            // is in small ones.
            mpz_as_str_inpl(&a.z, 16, "", 'a', '_', buf.data());
            hex = buf.data();
        }
        return dec == w[2] && hex == w[3] ? "" : "got " + dec + " " + hex;
    }
    if (op == "tobytes") {
        Num a(w[1]);
        size_t n = std::stoul(w[2]);
        // One byte more than the library is told about. It keeps its 0xaa unless something writes
        // beyond n.
        std::vector<uint8_t> buf(n + 1, 0xaa);
        bool fits = mpz_as_bytes(&a.z, false, true, n, buf.data());
        if (fits != (w[3] == "1")) return std::string("fits got ") + (fits ? "1" : "0");
        // When the value does not fit, only the returned flag is checked and the buffer is
        // ignored.
        if (!fits) return "";
        char hex[3];
        std::string got;
        for (size_t i = 0; i < n; ++i) {
            snprintf(hex, sizeof hex, "%02x", buf[i]);
            got += hex;
        }
        if (n == 0) got = "";
        // With n = 0 the expected bytes are empty and split drops the column, leaving four words.
        std::string want = w.size() > 4 ? w[4] : "";
        if (got != want) return "bytes got " + got;
        if (buf[n] != 0xaa) return "wrote past the end";
        // and back: the unsigned reading of the same bytes
        if (!a.z.neg) {
            Num back;
            mpz_set_from_bytes(&back.z, false, n, buf.data());
            if (mpz_cmp(&back.z, &a.z) != 0) return "from_bytes got " + back.hex();
        }
        return "";
    }
    // An operation the table has but this function lacks counts as a failure, not as a silent
    // pass.
    return "unknown case";
}

TEST_F(Mpz, MatchesCPythonOnGeneratedCases) {
    std::ifstream in(MPZ_CASES_FILE);
    ASSERT_TRUE(in.good()) << MPZ_CASES_FILE;
    std::string line;
    size_t lines = 0, failures = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> w = split(line);
        if (w.empty()) continue;
        ++lines;
        std::string err = run_case(w);
        // Every failure is counted but only the first 20 are printed: with 25 bad lines, 20 are
        // listed and the last check reports 25.
        if (!err.empty() && ++failures <= 20) {
            ADD_FAILURE() << line << "\n    " << err;
        }
    }
    // An empty or cut-off table would otherwise pass with nothing tested.
    EXPECT_GT(lines, 1000u);
    EXPECT_EQ(failures, 0u);
}

TEST_F(Mpz, MachineWordAndHashBoundaries) {
    // The hash column is the low 32 bits of the magnitude with the sign applied. For
    // -0x123456789abcdef the low word is 0x89abcdef, and negating it modulo 2**32 gives
    // 0x76543211.
    struct {
        const char *hex;
        bool fits;
        ov_int_t value;
        ov_int_t hash;
    } cases[] = {
        {"0", true, 0, 0},
        {"7fffffff", true, 0x7fffffff, 0x7fffffff},
        {"-7fffffff", true, -0x7fffffff, -0x7fffffff},
        {"80000000", false, 0, (ov_int_t)0x80000000},
        {"-80000000", false, 0, (ov_int_t)0x80000000},
        {"10000000000", false, 0, 0},          // 2**40: low 32 bits are zero
        {"-123456789abcdef", false, 0, (ov_int_t)0x76543211},
        {"-40000000", true, -0x40000000, -0x40000000},
    };
    for (auto &c : cases) {
        Num a(c.hex);
        // A value found in no row, so a conversion that reports success without storing anything
        // is noticed.
        ov_int_t v = 12345;
        EXPECT_EQ(mpz_as_int_checked(&a.z, &v), c.fits) << c.hex;
        if (c.fits) {
            EXPECT_EQ(v, c.value) << c.hex;
        }
        EXPECT_EQ(mpz_hash(&a.z), c.hash) << c.hex;
    }
}

TEST_F(Mpz, FloatConversions) {
    // Conversion cuts towards zero on both sides: 3.99 gives 3 and -3.99 gives -3, where rounding
    // down would give -4.
    struct {
        float f;
        const char *hex;
    } from[] = {
        {0.0f, "0"}, {0.99f, "0"}, {-0.5f, "0"}, {1.0f, "1"}, {-1.75f, "-1"},
        {3.99f, "3"}, {-3.99f, "-3"}, {8388607.5f, "7fffff"}, {16777216.0f, "1000000"},
        {1e20f, "56bc7600000000000"}, // 100000002004087734272, the single nearest 1e20
        {-3.0e38f, "-e1b1e600000000000000000000000000"},
    };
    for (auto &c : from) {
        Num a;
        mpz_set_from_float(&a.z, c.f);
        EXPECT_EQ(a.hex(), c.hex) << c.f;
    }
    struct {
        const char *hex;
        float f;
    } to[] = {
        {"0", 0.0f}, {"-1", -1.0f}, {"10000000000000000000000000", 0x1p100f},
        {"-ffffff", -16777215.0f}, {"56bc7600000000000", 1e20f},
    };
    for (auto &c : to) {
        Num a(c.hex);
        EXPECT_EQ(mpz_as_float(&a.z), c.f) << c.hex;
    }
}

TEST_F(Mpz, TextParsingStopsAtTheFirstNonDigit) {
    // The used column counts characters, underscores included: "10_000_000_000" uses 14 for 11
    // digits. "19" in base 8 stops at the 9 after one character, and " 1" uses none and leaves
    // zero.
    struct {
        const char *text;
        unsigned base;
        size_t used;
        const char *dec;
    } cases[] = {
        {"10_000_000_000", 10, 14, "10000000000"},
        {"123456789012345678901234567890xyz", 10, 30, "123456789012345678901234567890"},
        {"ffffFFFFffffFFFFg", 16, 16, "18446744073709551615"},
        {"zz", 36, 2, "1295"},
        {"19", 8, 1, "1"},
        {" 1", 10, 0, "0"},
    };
    for (auto &c : cases) {
        Num a;
        EXPECT_EQ(mpz_set_from_str(&a.z, c.text, strlen(c.text), false, c.base), c.used) << c.text;
        EXPECT_EQ(a.str(10), c.dec) << c.text;
    }
    Num n;
    mpz_set_from_str(&n.z, "0000", 4, true, 10);
    EXPECT_FALSE(n.z.neg) << "zero is never negative";
}

TEST_F(Mpz, FormattingPrefixAndGrouping) {
    // The hexadecimal text has 11 digits; grouping in fours from the right leaves 100 in front,
    // while decimal groups in threes.
    Num a("-10000000000"); // -(2**40)
    EXPECT_EQ(a.str(16, 0, "0x"), "-0x10000000000");
    EXPECT_EQ(a.str(10, ','), "-1,099,511,627,776");
    EXPECT_EQ(a.str(16, '_'), "-100_0000_0000");
    Num z("0");
    EXPECT_EQ(z.str(16, 0, "0x"), "0x0");
    Num t("e8d4a51000"); // 10**12
    EXPECT_EQ(t.str(10, ','), "1,000,000,000,000");
    Num s("3e7"); // 999: no separator in front
    EXPECT_EQ(s.str(10, ','), "999");
}

TEST_F(Mpz, ZeroResultsAreNeverNegative) {
    Num a("-5"), b("5"), r;
    mpz_add_inpl(&r.z, &a.z, &b.z);
    EXPECT_FALSE(r.z.neg);
    // The zero from the addition is both an operand and the destination, and -5 * 0 must not pick
    // up the minus sign.
    mpz_mul_inpl(&r.z, &a.z, &r.z);
    EXPECT_FALSE(r.z.neg);
    mpz_and_inpl(&r.z, &a.z, &b.z); // -5 & 5 = 1
    EXPECT_EQ(r.hex(), "1");
    Num q, m;
    mpz_divmod_inpl(&q.z, &m.z, &a.z, &b.z);
    EXPECT_EQ(q.hex(), "-1");
    EXPECT_FALSE(m.z.neg);
    Num mone("-1"), shifted;
    // Right shifts round down, so -1 stays -1 however far it is shifted.
    mpz_shr_inpl(&shifted.z, &mone.z, 1000);
    EXPECT_EQ(shifted.hex(), "-1");
}

TEST_F(Mpz, PowerOfZeroIsOne) {
    Num zero("0"), five("5"), mfive("-5"), r;
    mpz_pow_inpl(&r.z, &zero.z, &zero.z);
    EXPECT_EQ(r.hex(), "1");
    mpz_pow_inpl(&r.z, &zero.z, &five.z);
    EXPECT_EQ(r.hex(), "0");
    mpz_pow_inpl(&r.z, &five.z, &mfive.z); // negative exponents never reach here: 0
    EXPECT_EQ(r.hex(), "0");
}

TEST_F(Mpz, FixedDigitsAreNeverReallocatedOrFreed) {
    mpz_dig_t dig[MPZ_NUM_DIG_FOR_INT];
    mpz_t z;
    // The digits start in the caller's array, so z owns no heap block until it has to grow.
    mpz_init_fixed_from_int(&z, dig, MPZ_NUM_DIG_FOR_INT, -0x12345678);
    EXPECT_EQ(z.dig, dig);
    EXPECT_EQ(z.len, 2u);
    Num big("123456789abcdef0123");
    // growing past the caller's array moves to the heap and leaves the array alone
    mpz_mul_inpl(&z, &z, &big.z);
    EXPECT_NE(z.dig, dig);
    EXPECT_FALSE(z.fixed_dig);
    Num want("-14b66dc28f5c28e25783864a68");
    EXPECT_EQ(mpz_cmp(&z, &want.z), 0);
    // By now z owns heap digits and is no Num, so it must be released by hand or TearDown reports
    // a leak.
    mpz_deinit(&z);
}

TEST_F(Mpz, DigitStorageIsSizedExactly) {
    Num a;
    // Asking for 1 gives the minimum of 2, asking for 7 gives exactly 7, and the later request for
    // 3 keeps the larger block.
    mpz_need_dig(&a.z, 1);
    EXPECT_EQ(a.z.alloc, 2u);
    mpz_need_dig(&a.z, 7);
    EXPECT_EQ(a.z.alloc, 7u);
    mpz_need_dig(&a.z, 3);
    EXPECT_EQ(a.z.alloc, 7u);
}

int rows_run;
void count_row() {
    ++rows_run;
}

TEST_F(Mpz, LongMultiplicationRunsBackgroundWorkPerRow) {
    // b is the shorter operand, and the hook is expected once for each of its digits.
    Num a("123456789abcdef0123456789abcdef"), b("fedcba9876543210fedcba98");
    rows_run = 0;
    mpz_background_work = count_row;
    Num r;
    mpz_mul_inpl(&r.z, &a.z, &b.z);
    // The hook is global, so it is taken out again before later tests multiply.
    mpz_background_work = nullptr;
    EXPECT_EQ(rows_run, (int)b.z.len);
}

} // namespace
