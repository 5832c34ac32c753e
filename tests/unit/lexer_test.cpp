// Lexer: tricky sources against the tokens (or error tokens) they must give.
#include "tests/unit/parse_fixture.h"

namespace {

// Adds nothing to InterpreterTest; it gives these tests a suite name of their own while they keep
// the inherited set-up, which they need for the heap, the interned names and the VM state they
// touch directly.
class LexerTest : public InterpreterTest {};

// One row of the token table: a source text and the dump it must produce. The name appears only in
// failure messages, so it has to be enough to find the row.
struct LexCase {
    const char *name;
    // Built from a plain literal, so a zero byte in a source would end it early. High bytes such
    // as \xff pass through unchanged, which the invalid UTF-8 rows rely on.
    std::string src;
    // Tokens separated by single spaces, without positions. The comparison is on exact text, so a
    // stray space in a row fails it.
    const char *tokens;
};

// ".format(" ... ")" as the f-string call appears in the token stream.
#define FMT_OPEN "DEL_PERIOD NAME(format) DEL_PAREN_OPEN "
// Each field's expression gets its own parentheses and a comma after it, the last field included.
// The argument must be a string literal, because the pieces are joined by literal concatenation,
// and the trailing space lets another FMT_ARG or FMT_CLOSE follow directly.
#define FMT_ARG(inner) "DEL_PAREN_OPEN " inner " DEL_PAREN_CLOSE DEL_COMMA "
// Ends without a space, unlike the two macros above, so whatever follows it in a row starts with
// one, as in " NEWLINE END".
#define FMT_CLOSE "DEL_PAREN_CLOSE"

// String contents are escaped twice here: once for C++ and once by the dump, so a bell byte is
// expected as the text \x07 and a single backslash as two. Two rows worked out: three spaces and a
// tab reach column 8, equal to the eight spaces below, so neither INDENT nor DEDENT appears
// between them. In '\101\0\1234' an octal escape takes at most three digits, giving 65 (A), 0, 83
// (S) and then a plain 4.
const LexCase lex_cases[] = {
    {"no final newline", "x = 1", "NAME(x) DEL_EQUAL INTEGER(1) NEWLINE END"},
    {"empty source", "", "END"},
    {"blank lines and comments", "\n# c\n\nx\n   # c2\n\n", "NEWLINE NAME(x) NEWLINE END"},
    {"indent and dedent", "if x:\n  y\nz\n",
        "KW_IF NAME(x) DEL_COLON NEWLINE INDENT NAME(y) NEWLINE DEDENT NAME(z) NEWLINE END"},
    {"dedent at end of input", "if x:\n  if y:\n    z",
        "KW_IF NAME(x) DEL_COLON NEWLINE INDENT KW_IF NAME(y) DEL_COLON NEWLINE INDENT NAME(z) NEWLINE "
        "DEDENT DEDENT END"},
    {"tab is width 8, same as 8 spaces", "if x:\n\ty\n        z\n",
        "KW_IF NAME(x) DEL_COLON NEWLINE INDENT NAME(y) NEWLINE NAME(z) NEWLINE DEDENT END"},
    {"tab after spaces reaches the next stop", "if x:\n   \ty\n        z\n",
        "KW_IF NAME(x) DEL_COLON NEWLINE INDENT NAME(y) NEWLINE NAME(z) NEWLINE DEDENT END"},
    {"dedent to an unknown level", "if x:\n    y\n  z\n",
        "KW_IF NAME(x) DEL_COLON NEWLINE INDENT NAME(y) DEDENT_MISMATCH DEDENT NAME(z) NEWLINE END"},
    {"indented first line", "  x\n", "INDENT NEWLINE END"},
    {"line continuation", "x = 1 + \\\n    2\n",
        "NAME(x) DEL_EQUAL INTEGER(1) OP_PLUS INTEGER(2) NEWLINE END"},
    {"newlines inside brackets", "f(1,\n\n  2\n)\n",
        "NAME(f) DEL_PAREN_OPEN INTEGER(1) DEL_COMMA INTEGER(2) DEL_PAREN_CLOSE NEWLINE END"},
    {"unclosed bracket swallows the rest", "(1,\n", "DEL_PAREN_OPEN INTEGER(1) DEL_COMMA END"},

    {"hex is one integer", "0x1e5", "INTEGER(0x1e5) NEWLINE END"},
    {"exponent", "1e5 1E+3 2e-1", "FLOAT_OR_IMAG(1e5) FLOAT_OR_IMAG(1e+3) FLOAT_OR_IMAG(2e-1) NEWLINE END"},
    {"underscores dropped", "1_000.5j 1_0", "FLOAT_OR_IMAG(1000.5j) INTEGER(10) NEWLINE END"},
    {"leading dot", ".5 5. x.y", "FLOAT_OR_IMAG(.5) FLOAT_OR_IMAG(5.) NAME(x) DEL_PERIOD NAME(y) NEWLINE END"},
    {"letters stay in the number", "12abc 0b102", "INTEGER(12abc) INTEGER(0b102) NEWLINE END"},
    {"prefixes", "0o17 0B11 0XfF", "INTEGER(0o17) INTEGER(0B11) INTEGER(0XfF) NEWLINE END"},

    {"adjacent strings join", "'a' \"b\"", "STRING(\"ab\") NEWLINE END"},
    {"str then bytes do not join", "'a' b'b'", "STRING(\"a\") BYTES(\"b\") NEWLINE END"},
    {"join across lines in brackets", "('a'\n  # c\n 'b')",
        "DEL_PAREN_OPEN STRING(\"ab\") DEL_PAREN_CLOSE NEWLINE END"},
    {"triple quotes keep inner quotes", "'''a''b\"'''", "STRING(\"a''b\\\"\") NEWLINE END"},
    {"triple quoted newline", "\"\"\"a\nb\"\"\"", "STRING(\"a\\nb\") NEWLINE END"},
    {"prefixes of literals", "u'a' r'\\n' rb'\\x' br'y' b'z'",
        "STRING(\"a\\\\n\") BYTES(\"\\\\xyz\") NEWLINE END"},
    {"upper-case prefix is a name", "R'a'", "NAME(R) STRING(\"a\") NEWLINE END"},
    {"raw keeps escaped quote", "r'\\''", "STRING(\"\\\\'\") NEWLINE END"},
    {"simple escapes", "'\\a\\b\\f\\n\\r\\t\\v\\\\\\'\\\"'",
        "STRING(\"\\x07\\x08\\x0c\\n\\x0d\\x09\\x0b\\\\'\\\"\") NEWLINE END"},
    {"escaped newline stores nothing", "'a\\\nb'", "STRING(\"ab\") NEWLINE END"},
    {"octal", "'\\101\\0\\1234'", "STRING(\"A\\x00S4\") NEWLINE END"},
    {"unicode escapes as UTF-8", "'\\xe9\\u20ac\\U0001F600'",
        "STRING(\"\\xc3\\xa9\\xe2\\x82\\xac\\xf0\\x9f\\x98\\x80\") NEWLINE END"},
    {"short hex escape", "'\\x4'", "INVALID NEWLINE END"},
    {"code point too large", "'\\U00110000'", "INVALID NEWLINE END"},
    {"bytes: no unicode escapes", "b'\\u1234'", "BYTES(\"\\\\u1234\") NEWLINE END"},
    {"bytes: code above 255", "b'\\400'", "INVALID NEWLINE END"},
    {"bytes: raw high byte", "b'\xff'", "BYTES(\"\\xff\") NEWLINE END"},
    {"unknown escape kept", "'\\q'", "STRING(\"\\\\q\") NEWLINE END"},
    {"unterminated string", "x = 'abc\ny = 1\n", "NAME(x) DEL_EQUAL LONELY_STRING_OPEN"},
    {"unterminated triple string", "'''abc\n\n", "LONELY_STRING_OPEN"},
    {"invalid UTF-8 in string", "'\xff'", "INVALID NEWLINE END"},
    {"truncated UTF-8 in string", "'\xe2\x82'", "INVALID NEWLINE END"},
    {"UTF-8 name", "caf\xc3\xa9 = 1", "NAME(caf\xc3\xa9) DEL_EQUAL INTEGER(1) NEWLINE END"},
    {"invalid UTF-8 name", "a\xc3(", "INVALID DEL_PAREN_OPEN END"},

    {"f-string with conversion and nested spec", "f'{x!r:>{w}}'",
        "STRING(\"{!r:>{}}\") " FMT_OPEN FMT_ARG("NAME(x)") FMT_ARG("NAME(w)") FMT_CLOSE " NEWLINE END"},
    {"f-string colon inside brackets", "f'{a[1:2]}'",
        "STRING(\"{}\") " FMT_OPEN
        FMT_ARG("NAME(a) DEL_BRACKET_OPEN INTEGER(1) DEL_COLON INTEGER(2) DEL_BRACKET_CLOSE") FMT_CLOSE " NEWLINE END"},
    {"f-string text and doubled braces", "f'a{x:>4}b{{c}}'",
        "STRING(\"a{:>4}b{{c}}\") " FMT_OPEN FMT_ARG("NAME(x)") FMT_CLOSE " NEWLINE END"},
    {"adjacent f-strings share one call", "f'{a}' f'{b}'",
        "STRING(\"{}{}\") " FMT_OPEN FMT_ARG("NAME(a)") FMT_ARG("NAME(b)") FMT_CLOSE " NEWLINE END"},
    {"plain text joined to an f-string keeps its braces", "'{x}' f'{y}' '}'",
        "STRING(\"{{x}}{}}}\") " FMT_OPEN FMT_ARG("NAME(y)") FMT_CLOSE " NEWLINE END"},
    {"escaped brace in an f-string is text", "f'\\x7b{y}'",
        "STRING(\"{{{}\") " FMT_OPEN FMT_ARG("NAME(y)") FMT_CLOSE " NEWLINE END"},
    {"self-documenting field", "f'{x=}' f'{y = :3}'",
        "STRING(\"x={!r}y = {:3}\") " FMT_OPEN FMT_ARG("NAME(x)") FMT_ARG("NAME(y)") FMT_CLOSE " NEWLINE END"},
    {"not-equal is not a conversion", "f'{a!=b}'",
        "STRING(\"{}\") " FMT_OPEN FMT_ARG("NAME(a) OP_NOT_EQUAL NAME(b)") FMT_CLOSE " NEWLINE END"},
    {"colon inside parentheses and quotes", "f'{(lambda: 1)()}{\":\"}'",
        "STRING(\"{}{}\") " FMT_OPEN
        FMT_ARG("DEL_PAREN_OPEN KW_LAMBDA DEL_COLON INTEGER(1) DEL_PAREN_CLOSE DEL_PAREN_OPEN DEL_PAREN_CLOSE")
        FMT_ARG("STRING(\":\")") FMT_CLOSE " NEWLINE END"},
    {"nested f-string", "f'{f\"{x}\"}'",
        "STRING(\"{}\") " FMT_OPEN FMT_ARG("STRING(\"{}\") " FMT_OPEN FMT_ARG("NAME(x)") FMT_CLOSE) FMT_CLOSE
        " NEWLINE END"},
    {"f-string then more code", "f'{x}' + y",
        "STRING(\"{}\") " FMT_OPEN FMT_ARG("NAME(x)") FMT_CLOSE " OP_PLUS NAME(y) NEWLINE END"},
    {"f-string field runs to end of input", "f'{x", "LONELY_STRING_OPEN"},
    {"f-string field meets newline", "f'{x\ny'", "LONELY_STRING_OPEN"},
    {"f-string field meets closing quote", "f'{x'", "LONELY_STRING_OPEN"},

    {"operators",
        "( ) [ ] { } , ; ~ : := < <= << <<= > >= >> >>= * *= ** **= / /= // //= + += - -= -> "
        "& &= | |= % %= ^ ^= @ @= = == != . ...",
        "DEL_PAREN_OPEN DEL_PAREN_CLOSE DEL_BRACKET_OPEN DEL_BRACKET_CLOSE DEL_BRACE_OPEN DEL_BRACE_CLOSE "
        "DEL_COMMA DEL_SEMICOLON OP_TILDE DEL_COLON OP_ASSIGN OP_LESS OP_LESS_EQUAL OP_DBL_LESS "
        "DEL_DBL_LESS_EQUAL OP_MORE OP_MORE_EQUAL OP_DBL_MORE DEL_DBL_MORE_EQUAL OP_STAR DEL_STAR_EQUAL "
        "OP_DBL_STAR DEL_DBL_STAR_EQUAL OP_SLASH DEL_SLASH_EQUAL OP_DBL_SLASH DEL_DBL_SLASH_EQUAL OP_PLUS "
        "DEL_PLUS_EQUAL OP_MINUS DEL_MINUS_EQUAL DEL_MINUS_MORE OP_AMPERSAND DEL_AMPERSAND_EQUAL OP_PIPE "
        "DEL_PIPE_EQUAL OP_PERCENT DEL_PERCENT_EQUAL OP_CARET DEL_CARET_EQUAL OP_AT DEL_AT_EQUAL DEL_EQUAL "
        "OP_DBL_EQUAL OP_NOT_EQUAL DEL_PERIOD ELLIPSIS NEWLINE END"},
    {"longest match without spaces", "a**=b//c->d", "NAME(a) DEL_DBL_STAR_EQUAL NAME(b) OP_DBL_SLASH NAME(c) "
        "DEL_MINUS_MORE NAME(d) NEWLINE END"},
    {"lone ! and two dots", "! ..", "INVALID DEL_PERIOD DEL_PERIOD NEWLINE END"},
    {"characters that start no token", "$ ? `", "INVALID INVALID INVALID NEWLINE END"},
    {"keywords and near misses", "False None True and as not nonlocal yield yields Tru _",
        "KW_FALSE KW_NONE KW_TRUE KW_AND KW_AS KW_NOT KW_NONLOCAL KW_YIELD NAME(yields) NAME(Tru) NAME(_) "
        "NEWLINE END"},
};

// All rows run inside one test and so share one set-up. EXPECT rather than ASSERT lets the rows
// after a failing one still run.
TEST_F(LexerTest, TokenTable) {
    for (const LexCase &c : lex_cases) {
        std::string got = lex_text(c.src);
        // Error tokens end the comparison: what follows them is not specified.
        std::string want = c.tokens;
        // True when the expected text ends with this token: rfind gives the start of its last
        // occurrence. For "NAME(x) DEL_EQUAL LONELY_STRING_OPEN" that is 18, and 36 - 18 is 18
        // too. Rows with INVALID or DEDENT_MISMATCH do not match and are compared to their end.
        if (want.rfind("LONELY_STRING_OPEN") == want.size() - strlen("LONELY_STRING_OPEN")) {
            // Only surplus output is cut off. A dump shorter than the expected text stays whole,
            // so missing tokens still fail the row.
            got = got.substr(0, want.size());
        }
        EXPECT_EQ(got, want) << c.name;
    }
}

// The dumps include positions, so a CR LF pair counted as two lines, or a CR that moved the
// column, would show up as a difference even if the tokens agreed.
TEST_F(LexerTest, LineEndingsAgree) {
    std::string lf = lex_text("if a:\n  b = 'x'\nc\n", true);
    EXPECT_EQ(lex_text("if a:\r\n  b = 'x'\r\nc\r\n", true), lf);
    EXPECT_EQ(lex_text("if a:\r  b = 'x'\rc\r", true), lf);
    // Mixes two line endings and leaves out the last one; the final NEWLINE, and the END after it,
    // must still get the same positions as in the reference.
    EXPECT_EQ(lex_text("if a:\r\n  b = 'x'\rc", true), lf);
    // Ties the reference to an absolute position. Without it, four dumps that were wrong in the
    // same way would pass.
    EXPECT_NE(lf.find("NAME(c)@3:1"), std::string::npos) << lf;
}

// Lines and columns count from 1, and a tab moves to the next multiple of 8. The y after the tab
// is therefore at column 9, the equals sign at 11, the string at 13 and, three characters on, the
// newline at 16.
TEST_F(LexerTest, PositionsOfTokens) {
    EXPECT_EQ(lex_text("x\n\ty = 'a'\n", true),
        "NAME(x)@1:1\nNEWLINE@1:2\nINDENT@2:9\nNAME(y)@2:9\nDEL_EQUAL@2:11\nSTRING(\"a\")@2:13\nNEWLINE@2:16\n"
        "DEDENT@3:1\nEND@3:1");
    // The .format() call of an f-string stands where the string ends.
    EXPECT_EQ(lex_text("f'{a}' 1", true),
        "STRING(\"{}\")@1:1\nDEL_PERIOD@1:8\nNAME(format)@1:8\nDEL_PAREN_OPEN@1:8\nDEL_PAREN_OPEN@1:8\nNAME(a)@1:8\n"
        "DEL_PAREN_CLOSE@1:8\nDEL_COMMA@1:8\nDEL_PAREN_CLOSE@1:8\nINTEGER(1)@1:8\nNEWLINE@1:9\nEND@2:1");
}

// The lexer itself turns __debug__ into a constant, so the level in force while the source is
// lexed decides the result, not the level when the code runs.
TEST_F(LexerTest, DebugNameFollowsOptimisationLevel) {
    EXPECT_EQ(lex_text("__debug__"), "KW_TRUE NEWLINE END");
    OV_STATE_VM(ov_optimise_value) = 1;
    EXPECT_EQ(lex_text("__debug__"), "KW_FALSE NEWLINE END");
    // Puts the level back for whatever lexes later with this state. The checks above are EXPECT,
    // so this line is reached even when one fails.
    OV_STATE_VM(ov_optimise_value) = 0;
}

// In a str the escape raises, and lex_text returns the exception's text in place of tokens. In
// bytes \N has no special meaning, so the backslash stays and the dump shows it doubled.
TEST_F(LexerTest, NameEscapeRaises) {
    EXPECT_EQ(lex_text("'\\N{DASH}'"), "NotImplementedError: unicode name escapes");
    EXPECT_EQ(lex_text("b'\\N'"), "BYTES(\"\\\\N\") NEWLINE END");
}

// Line i is indented by i spaces, so each line opens one level more than the line before, and the
// body at 40 spaces leaves 40 levels open at the end of input.
TEST_F(LexerTest, DeepIndentationGrowsTheStack) {
    std::string src, want;
    for (int i = 0; i < 40; ++i) {
        src += std::string(i, ' ') + "if x:\n";
        // The INDENT at the end belongs to the next, deeper line. The last one comes from the line
        // holding y, which makes 40 in all.
        want += "KW_IF NAME(x) DEL_COLON NEWLINE INDENT ";
    }
    src += std::string(40, ' ') + "y\n";
    want += "NAME(y) NEWLINE";
    // No later line closes the blocks, so the end of input must produce every DEDENT before END.
    for (int i = 0; i < 40; ++i) {
        want += " DEDENT";
    }
    EXPECT_EQ(lex_text(src), want + " END");
}

TEST_F(LexerTest, ReaderClosesAndFreesItsBuffer) {
    // A lexer that owns its buffer frees it on close; the collector must then see it as free.
    char *buf = (char *)m_malloc(8);
    // Copies the six characters without a terminating zero, so the lexer has to stop by the length
    // it is given.
    memcpy(buf, "x = 1\n", 6);
    // Passes the text length, 6, and the allocated size, 8, separately; the second matches the
    // m_malloc above.
    ov_lexer_t *lex = ov_lexer_new_from_str_len(qstr_from_str("<test>"), buf, 6, 8);
    std::string out;
    ov_dump_tokens(out, lex, false);
    EXPECT_EQ(out, "NAME(x) DEL_EQUAL INTEGER(1) NEWLINE END");
    ov_lexer_free(lex);
    // A size of 0 shows that the block is no longer allocated. Here buf serves only as an address
    // to look up; its contents must not be read after the free.
    EXPECT_EQ(gc_nbytes(buf), 0u);
}

} // namespace
