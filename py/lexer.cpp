// The lexer: a three-character window over the reader, indentation tracking, string literals with
// their escapes and f-strings, numbers, names, keywords and operators.
#include "py/lexer.h"

#include <string.h>

#include "py/objexcept.h"
#include "py/ovstate.h"
#include "py/unicode.h"

#define TAB_SIZE (8)
#define INDENT_STACK_INIT (10)
#define INDENT_STACK_GROW (8)

// Characters as the lexer sees them: bytes 0..255, OV_LEXER_EOF, and 0 for the end of injected text.

static bool is_end(ov_lexer_t *lex) {
    return lex->chr0 == OV_LEXER_EOF;
}

static bool is_physical_newline(ov_lexer_t *lex) {
    return lex->chr0 == '\n';
}

static bool is_char(ov_lexer_t *lex, unichar c) {
    return lex->chr0 == c;
}

static bool is_char_or(ov_lexer_t *lex, unichar c1, unichar c2) {
    return lex->chr0 == c1 || lex->chr0 == c2;
}

static bool is_char_following(ov_lexer_t *lex, unichar c) {
    return lex->chr1 == c;
}

static bool is_quote(unichar c) {
    return c == '\'' || c == '"';
}

static bool is_ascii(unichar c) {
    return c < 0x80;
}

static bool is_digit(unichar c) {
    return is_ascii(c) && unichar_isdigit(c);
}

static bool is_alpha(unichar c) {
    return is_ascii(c) && unichar_isalpha(c);
}

// Bytes of 128 and more belong to names: non-ASCII names are kept as their UTF-8 bytes.
static bool is_head_of_identifier(unichar c) {
    return c != OV_LEXER_EOF && (is_alpha(c) || c == '_' || c >= 0x80);
}

static bool is_tail_of_identifier(unichar c) {
    return is_head_of_identifier(c) || is_digit(c);
}

static void next_char(ov_lexer_t *lex) {
    // Injected text has no place in the source: its tokens keep the position after the string.
    if (lex->fstring_args_idx != 0) {
    } else if (lex->chr0 == '\n') {
        lex->line += 1;
        lex->column = 1;
    } else if (lex->chr0 == '\t') {
        lex->column = (((lex->column - 1 + TAB_SIZE) / TAB_SIZE) * TAB_SIZE) + 1;
    } else {
        lex->column += 1;
    }

    lex->chr0 = lex->chr1;
    lex->chr1 = lex->chr2;

    if (lex->fstring_args_idx != 0) {
        // Injected .format(...) text; a 0 byte follows it.
        if (lex->fstring_args_idx < lex->fstring_args.len) {
            lex->chr2 = (byte)lex->fstring_args.buf[lex->fstring_args_idx++];
        } else {
            lex->chr2 = 0;
        }
        if (lex->chr0 == 0) {
            // Back to the source, where we left it.
            vstr_reset(&lex->fstring_args);
            lex->fstring_args_idx = 0;
            lex->chr0 = lex->chr0_saved;
            lex->chr1 = lex->chr1_saved;
            lex->chr2 = lex->chr2_saved;
        }
        return;
    }

    lex->chr2 = lex->reader.readbyte(lex->reader.data);

    if (lex->chr1 == '\r') {
        // CR LF and a lone CR are both one newline.
        lex->chr1 = '\n';
        if (lex->chr2 == '\n') {
            lex->chr2 = lex->reader.readbyte(lex->reader.data);
        }
    }

    // Every input ends with a newline.
    if (lex->chr2 == OV_LEXER_EOF && lex->chr1 != OV_LEXER_EOF && lex->chr1 != '\n') {
        lex->chr2 = '\n';
    }
}

static void indent_push(ov_lexer_t *lex, size_t indent) {
    if (lex->num_indent_level >= lex->alloc_indent_level) {
        lex->indent_level = m_renew(uint16_t, lex->indent_level, lex->alloc_indent_level,
            lex->alloc_indent_level + INDENT_STACK_GROW);
        lex->alloc_indent_level += INDENT_STACK_GROW;
    }
    lex->indent_level[lex->num_indent_level++] = (uint16_t)indent;
}

static size_t indent_top(ov_lexer_t *lex) {
    return lex->indent_level[lex->num_indent_level - 1];
}

static void indent_pop(ov_lexer_t *lex) {
    lex->num_indent_level -= 1;
}

// Skips blanks, comments and line continuations.  With stop_at_newline, stops in front of a newline
// outside brackets and returns true.
static bool skip_whitespace(ov_lexer_t *lex, bool stop_at_newline) {
    while (!is_end(lex)) {
        if (is_physical_newline(lex)) {
            if (stop_at_newline && lex->nested_bracket_level <= 0) {
                return true;
            }
            next_char(lex);
        } else if (is_ascii(lex->chr0) && unichar_isspace(lex->chr0)) {
            next_char(lex);
        } else if (is_char(lex, '#')) {
            next_char(lex);
            while (!is_end(lex) && !is_physical_newline(lex)) {
                next_char(lex);
            }
        } else if (is_char(lex, '\\') && is_char_following(lex, '\n')) {
            next_char(lex);
            next_char(lex);
        } else {
            break;
        }
    }
    return false;
}

// Reads exactly num_digits hex digits into *result.  On a non-digit, returns false and leaves that
// character unread, so that it is taken as ordinary string content.
static bool get_hex(ov_lexer_t *lex, size_t num_digits, unichar *result) {
    unichar num = 0;
    while (num_digits-- != 0) {
        unichar c = lex->chr1;
        if (!is_ascii(c) || !unichar_isxdigit(c)) {
            return false;
        }
        next_char(lex);
        num = (num << 4) + unichar_xdigit_value(c);
    }
    *result = num;
    return true;
}

// Doubles every brace from byte offset `from` on, so that text outside any f-string survives the
// .format() call of a token that also holds f-strings.
static void double_braces(vstr_t *v, size_t from) {
    for (size_t i = from; i < v->len; ++i) {
        char c = v->buf[i];
        if (c == '{' || c == '}') {
            vstr_ins_byte(v, i, (byte)c);
            i += 1;
        }
    }
}

// Copies the expression of an f-string replacement field to args, up to the ':', '}' or '!r'/'!s'
// conversion that ends it outside any brackets and quotes.  False when the field runs into the end
// of the input, a newline or the literal's closing quote(s).
static bool copy_fstring_field(ov_lexer_t *lex, vstr_t *args, unichar quote_char, bool triple) {
    vstr_add_byte(args, '(');
    size_t expr_start = args->len;
    int nested = 0;
    unichar in_quote = 0;
    for (;;) {
        unichar c = lex->chr0;
        if (is_end(lex) || c == '\n'
            || (c == quote_char && (!triple || (lex->chr1 == quote_char && lex->chr2 == quote_char)))) {
            return false;
        }
        if (in_quote != 0) {
            if (c == in_quote) {
                in_quote = 0;
            }
        } else if (is_quote(c)) {
            in_quote = c;
        } else if (c == '(' || c == '[' || c == '{') {
            nested += 1;
        } else if (nested > 0 && (c == ')' || c == ']' || c == '}')) {
            nested -= 1;
        } else if (nested == 0) {
            if (c == ':' || c == '}') {
                break;
            }
            if (c == '!' && (lex->chr1 == 'r' || lex->chr1 == 's') && (lex->chr2 == ':' || lex->chr2 == '}')) {
                break;
            }
        }
        vstr_add_byte(args, (byte)c);
        next_char(lex);
    }
    size_t end = args->len;
    while (end > expr_start && is_ascii((byte)args->buf[end - 1]) && unichar_isspace((byte)args->buf[end - 1])) {
        end -= 1;
    }
    bool self_documenting = end > expr_start && args->buf[end - 1] == '=';
    if (self_documenting) {
        // f'{x=}' shows the expression text as written, then the value (its repr unless a
        // conversion or format is given).
        vstr_add_strn(&lex->vstr, args->buf + expr_start, args->len - expr_start);
        vstr_cut_tail_bytes(args, args->len - (end - 1));
    }
    vstr_add_str(args, "),");
    vstr_add_byte(&lex->vstr, '{');
    if (self_documenting && lex->chr0 == '}') {
        vstr_add_str(&lex->vstr, "!r");
    }
    return true;
}

// Processes one escape sequence; chr0 is the backslash.  Stores the result (or marks the token
// INVALID) and leaves chr0 on the last character of the sequence.
static void parse_escape(ov_lexer_t *lex, bool is_bytes, bool in_fstring) {
    next_char(lex);
    unichar c = lex->chr0;
    switch (c) {
        case OV_LEXER_EOF:
            return; // the caller sees the end of input and reports the open literal
        case '\n':
            c = OV_LEXER_EOF; // line continuation: nothing stored
            break;
        case '\\':
        case '\'':
        case '"':
            break;
        case 'a':
            c = 0x07;
            break;
        case 'b':
            c = 0x08;
            break;
        case 't':
            c = 0x09;
            break;
        case 'n':
            c = 0x0a;
            break;
        case 'v':
            c = 0x0b;
            break;
        case 'f':
            c = 0x0c;
            break;
        case 'r':
            c = 0x0d;
            break;
        case 'u':
        case 'U':
            if (is_bytes) {
                // Not an escape in bytes: kept as written.
                vstr_add_byte(&lex->vstr, '\\');
                break;
            }
            if (!get_hex(lex, c == 'u' ? 4 : 8, &c)) {
                lex->tok_kind = OV_TOKEN_INVALID;
                return;
            }
            break;
        case 'x':
            if (!get_hex(lex, 2, &c)) {
                lex->tok_kind = OV_TOKEN_INVALID;
                return;
            }
            break;
        case 'N':
            if (is_bytes) {
                vstr_add_byte(&lex->vstr, '\\');
                break;
            }
            ov_raise_NotImplementedError(OV_ERROR_TEXT("unicode name escapes"));
        default:
            if (c >= '0' && c <= '7') {
                // Up to three octal digits.
                unichar num = c - '0';
                for (int i = 0; i < 2 && lex->chr1 >= '0' && lex->chr1 <= '7'; ++i) {
                    next_char(lex);
                    num = num * 8 + (lex->chr0 - '0');
                }
                c = num;
            } else {
                // Not an escape: the backslash stays.
                vstr_add_byte(&lex->vstr, '\\');
            }
            break;
    }
    if (c == OV_LEXER_EOF) {
        return;
    }
    if (c >= 0x110000) {
        lex->tok_kind = OV_TOKEN_INVALID;
    } else if (is_bytes) {
        if (c > 0xff) {
            lex->tok_kind = OV_TOKEN_INVALID;
        } else {
            vstr_add_byte(&lex->vstr, (byte)c);
        }
    } else {
        if (in_fstring && (c == '{' || c == '}')) {
            // A brace written as an escape is text, not a field.
            vstr_add_byte(&lex->vstr, (byte)c);
        }
        vstr_add_char(&lex->vstr, c);
    }
}

// Reads one literal; chr0 is its opening quote.  Returns false when the literal is left open.
static bool parse_string_literal(ov_lexer_t *lex, vstr_t *args, bool is_raw, bool is_bytes, bool is_fstring) {
    unichar quote_char = lex->chr0;
    size_t n_closing_needed = 1;
    next_char(lex);
    if (lex->chr0 == quote_char && lex->chr1 == quote_char) {
        n_closing_needed = 3;
        next_char(lex);
        next_char(lex);
    }

    if (is_fstring && args->len == 0) {
        vstr_add_str(args, ".format(");
    }

    size_t n_closing = 0;
    while (!is_end(lex) && n_closing < n_closing_needed) {
        unichar c = lex->chr0;
        if (c == quote_char) {
            n_closing += 1;
            vstr_add_byte(&lex->vstr, (byte)c);
        } else {
            n_closing = 0;
            if (is_fstring && c == '{') {
                if (lex->chr1 == '{') {
                    vstr_add_str(&lex->vstr, "{{");
                    next_char(lex);
                } else {
                    next_char(lex);
                    if (!copy_fstring_field(lex, args, quote_char, n_closing_needed == 3)) {
                        return false;
                    }
                    // The character that ended the field is ordinary string content.
                    continue;
                }
            } else if (c == '\\') {
                if (is_raw) {
                    vstr_add_byte(&lex->vstr, '\\');
                    next_char(lex);
                    if (is_end(lex)) {
                        break;
                    }
                    vstr_add_byte(&lex->vstr, (byte)lex->chr0);
                } else {
                    parse_escape(lex, is_bytes, is_fstring);
                    if (is_end(lex)) {
                        break;
                    }
                }
            } else if (c == '\n' && n_closing_needed == 1) {
                return false;
            } else {
                vstr_add_byte(&lex->vstr, (byte)c);
            }
        }
        next_char(lex);
    }

    if (n_closing < n_closing_needed) {
        return false;
    }
    vstr_cut_tail_bytes(&lex->vstr, n_closing);
    return true;
}

// Looks at the window for a literal: a quote, or a prefix of one or two lower-case letters and a
// quote.  Sets the prefix flags and returns the prefix length, or -1 when no literal starts here.
static int string_prefix(ov_lexer_t *lex, bool *is_raw, bool *is_bytes, bool *is_fstring) {
    *is_raw = *is_bytes = *is_fstring = false;
    if (is_quote(lex->chr0)) {
        return 0;
    }
    unichar c0 = lex->chr0, c1 = lex->chr1;
    if (is_quote(c1)) {
        switch (c0) {
            case 'b':
                *is_bytes = true;
                return 1;
            case 'f':
                *is_fstring = true;
                return 1;
            case 'r':
                *is_raw = true;
                return 1;
            case 'u':
                return 1;
            default:
                return -1;
        }
    }
    if (is_quote(lex->chr2)) {
        if ((c0 == 'b' && c1 == 'r') || (c0 == 'r' && c1 == 'b')) {
            *is_raw = *is_bytes = true;
            return 2;
        }
        if ((c0 == 'f' && c1 == 'r') || (c0 == 'r' && c1 == 'f')) {
            *is_raw = *is_fstring = true;
            return 2;
        }
    }
    return -1;
}

// While injected .format() text is read, an f-string inside it (a nested f-string) collects its
// own arguments, which are then spliced in to be read right after it.
static void splice_nested_fstring_args(ov_lexer_t *lex, vstr_t *inner) {
    vstr_add_byte(inner, ')');
    // The window holds the three bytes before fstring_args_idx: the call is inserted in front of them.
    size_t pos = lex->fstring_args_idx - 3;
    vstr_t *args = &lex->fstring_args;
    vstr_add_len(args, inner->len);
    memmove(args->buf + pos + inner->len, args->buf + pos, args->len - inner->len - pos);
    memcpy(args->buf + pos, inner->buf, inner->len);
    lex->chr0 = (byte)args->buf[pos];
    lex->chr1 = (byte)args->buf[pos + 1];
    lex->chr2 = (byte)args->buf[pos + 2];
}

// A string or bytes token: adjacent literals of the same kind are joined.
static void parse_string_token(ov_lexer_t *lex) {
    bool is_raw, is_bytes, is_fstring;
    int prefix = string_prefix(lex, &is_raw, &is_bytes, &is_fstring);
    ov_token_kind_t kind = is_bytes ? OV_TOKEN_BYTES : OV_TOKEN_STRING;
    lex->tok_kind = kind;
    bool has_fstring = false;
    bool injecting = lex->fstring_args_idx != 0;
    vstr_t inner = {0, 0, nullptr, false};
    vstr_t *args = &lex->fstring_args;
    for (;;) {
        while (prefix-- > 0) {
            next_char(lex);
        }
        size_t literal_start = lex->vstr.len;
        if (is_fstring && !has_fstring) {
            // Everything so far came from plain literals: protect their braces from .format().
            has_fstring = true;
            double_braces(&lex->vstr, 0);
            literal_start = lex->vstr.len;
            if (injecting) {
                vstr_init(&inner, 16);
                args = &inner;
            }
        }
        if (!parse_string_literal(lex, args, is_raw, is_bytes, is_fstring)) {
            lex->tok_kind = OV_TOKEN_LONELY_STRING_OPEN;
            break;
        }
        if (has_fstring && !is_fstring) {
            double_braces(&lex->vstr, literal_start);
        }
        skip_whitespace(lex, true);
        prefix = string_prefix(lex, &is_raw, &is_bytes, &is_fstring);
        if (prefix < 0 || (is_bytes ? OV_TOKEN_BYTES : OV_TOKEN_STRING) != kind) {
            break;
        }
    }
    if (args == &inner) {
        if (lex->tok_kind != OV_TOKEN_LONELY_STRING_OPEN && lex->fstring_args_idx != 0) {
            splice_nested_fstring_args(lex, &inner);
        }
        vstr_clear(&inner);
    }
    // str objects are always valid UTF-8.
    if (lex->tok_kind == OV_TOKEN_STRING && !utf8_check((const byte *)lex->vstr.buf, lex->vstr.len)) {
        lex->tok_kind = OV_TOKEN_INVALID;
    }
}

// Keywords in ascending byte order; keyword i is token OV_TOKEN_KW_FALSE + i.
static const char *const tok_kw[] = {
    "False", "None", "True", "__debug__", "and", "as", "assert", "async", "await", "break", "class",
    "continue", "def", "del", "elif", "else", "except", "finally", "for", "from", "global", "if",
    "import", "in", "is", "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try",
    "while", "with", "yield",
};
static_assert(OV_ARRAY_SIZE(tok_kw) == OV_TOKEN_KW_YIELD - OV_TOKEN_KW_FALSE + 1, "one token per keyword");

static void parse_name(ov_lexer_t *lex) {
    lex->tok_kind = OV_TOKEN_NAME;
    do {
        vstr_add_byte(&lex->vstr, (byte)lex->chr0);
        next_char(lex);
    } while (is_tail_of_identifier(lex->chr0));

    const char *s = vstr_null_terminated_str(&lex->vstr);
    for (size_t i = 0; i < OV_ARRAY_SIZE(tok_kw); i++) {
        int cmp = strcmp(s, tok_kw[i]);
        if (cmp == 0) {
            lex->tok_kind = (ov_token_kind_t)(OV_TOKEN_KW_FALSE + i);
            if (lex->tok_kind == OV_TOKEN_KW___DEBUG__) {
                lex->tok_kind = OV_STATE_VM(ov_optimise_value) == 0 ? OV_TOKEN_KW_TRUE : OV_TOKEN_KW_FALSE;
            }
            return;
        } else if (cmp < 0) {
            break;
        }
    }
    if (!utf8_check((const byte *)lex->vstr.buf, lex->vstr.len)) {
        lex->tok_kind = OV_TOKEN_INVALID;
    }
}

static void parse_number(ov_lexer_t *lex) {
    bool forced_integer = false;
    if (is_char(lex, '.')) {
        lex->tok_kind = OV_TOKEN_FLOAT_OR_IMAG;
    } else {
        lex->tok_kind = OV_TOKEN_INTEGER;
        unichar c1 = lex->chr1;
        if (is_char(lex, '0') && (c1 == 'b' || c1 == 'B' || c1 == 'o' || c1 == 'O' || c1 == 'x' || c1 == 'X')) {
            forced_integer = true;
        }
    }
    vstr_add_byte(&lex->vstr, (byte)lex->chr0);
    next_char(lex);
    while (!is_end(lex)) {
        unichar c = lex->chr0;
        if (!forced_integer && (c == 'e' || c == 'E')) {
            lex->tok_kind = OV_TOKEN_FLOAT_OR_IMAG;
            vstr_add_byte(&lex->vstr, 'e');
            next_char(lex);
            if (is_char_or(lex, '+', '-')) {
                vstr_add_byte(&lex->vstr, (byte)lex->chr0);
                next_char(lex);
            }
        } else if (is_alpha(c) || is_digit(c) || c == '.') {
            if (c == '.' || c == 'j' || c == 'J') {
                lex->tok_kind = OV_TOKEN_FLOAT_OR_IMAG;
            }
            vstr_add_byte(&lex->vstr, (byte)c);
            next_char(lex);
        } else if (c == '_') {
            next_char(lex);
        } else {
            break;
        }
    }
}

// Operators and delimiters: the first character picks the family, then `=` or a doubled character.
static void parse_operator(ov_lexer_t *lex) {
    unichar c = lex->chr0;
    next_char(lex);
    ov_token_kind_t kind = OV_TOKEN_INVALID;
    // For families of the form X, X=, XX, XX= (and some subsets).
    ov_token_kind_t single = OV_TOKEN_INVALID, single_eq = OV_TOKEN_INVALID;
    ov_token_kind_t dbl = OV_TOKEN_INVALID, dbl_eq = OV_TOKEN_INVALID;
    switch (c) {
        case '(':
        case '[':
        case '{':
            lex->nested_bracket_level += 1;
            kind = c == '(' ? OV_TOKEN_DEL_PAREN_OPEN : c == '[' ? OV_TOKEN_DEL_BRACKET_OPEN : OV_TOKEN_DEL_BRACE_OPEN;
            break;
        case ')':
        case ']':
        case '}':
            lex->nested_bracket_level -= 1;
            kind = c == ')' ? OV_TOKEN_DEL_PAREN_CLOSE : c == ']' ? OV_TOKEN_DEL_BRACKET_CLOSE : OV_TOKEN_DEL_BRACE_CLOSE;
            break;
        case ',':
            kind = OV_TOKEN_DEL_COMMA;
            break;
        case ';':
            kind = OV_TOKEN_DEL_SEMICOLON;
            break;
        case '~':
            kind = OV_TOKEN_OP_TILDE;
            break;
        case ':':
            single = OV_TOKEN_DEL_COLON;
            single_eq = OV_TOKEN_OP_ASSIGN;
            break;
        case '<':
            single = OV_TOKEN_OP_LESS;
            single_eq = OV_TOKEN_OP_LESS_EQUAL;
            dbl = OV_TOKEN_OP_DBL_LESS;
            dbl_eq = OV_TOKEN_DEL_DBL_LESS_EQUAL;
            break;
        case '>':
            single = OV_TOKEN_OP_MORE;
            single_eq = OV_TOKEN_OP_MORE_EQUAL;
            dbl = OV_TOKEN_OP_DBL_MORE;
            dbl_eq = OV_TOKEN_DEL_DBL_MORE_EQUAL;
            break;
        case '*':
            single = OV_TOKEN_OP_STAR;
            single_eq = OV_TOKEN_DEL_STAR_EQUAL;
            dbl = OV_TOKEN_OP_DBL_STAR;
            dbl_eq = OV_TOKEN_DEL_DBL_STAR_EQUAL;
            break;
        case '/':
            single = OV_TOKEN_OP_SLASH;
            single_eq = OV_TOKEN_DEL_SLASH_EQUAL;
            dbl = OV_TOKEN_OP_DBL_SLASH;
            dbl_eq = OV_TOKEN_DEL_DBL_SLASH_EQUAL;
            break;
        case '+':
            single = OV_TOKEN_OP_PLUS;
            single_eq = OV_TOKEN_DEL_PLUS_EQUAL;
            break;
        case '-':
            if (is_char(lex, '>')) {
                next_char(lex);
                kind = OV_TOKEN_DEL_MINUS_MORE;
                break;
            }
            single = OV_TOKEN_OP_MINUS;
            single_eq = OV_TOKEN_DEL_MINUS_EQUAL;
            break;
        case '&':
            single = OV_TOKEN_OP_AMPERSAND;
            single_eq = OV_TOKEN_DEL_AMPERSAND_EQUAL;
            break;
        case '|':
            single = OV_TOKEN_OP_PIPE;
            single_eq = OV_TOKEN_DEL_PIPE_EQUAL;
            break;
        case '%':
            single = OV_TOKEN_OP_PERCENT;
            single_eq = OV_TOKEN_DEL_PERCENT_EQUAL;
            break;
        case '^':
            single = OV_TOKEN_OP_CARET;
            single_eq = OV_TOKEN_DEL_CARET_EQUAL;
            break;
        case '@':
            single = OV_TOKEN_OP_AT;
            single_eq = OV_TOKEN_DEL_AT_EQUAL;
            break;
        case '=':
            single = OV_TOKEN_DEL_EQUAL;
            single_eq = OV_TOKEN_OP_DBL_EQUAL;
            break;
        case '!':
            // Only != exists; a lone ! is invalid.
            single_eq = OV_TOKEN_OP_NOT_EQUAL;
            break;
        case '.':
            if (is_char(lex, '.') && is_char_following(lex, '.')) {
                next_char(lex);
                next_char(lex);
                kind = OV_TOKEN_ELLIPSIS;
            } else {
                kind = OV_TOKEN_DEL_PERIOD;
            }
            break;
        default:
            break; // any other character is consumed as INVALID
    }
    if (single != OV_TOKEN_INVALID || single_eq != OV_TOKEN_INVALID) {
        if (dbl != OV_TOKEN_INVALID && is_char(lex, c)) {
            next_char(lex);
            kind = dbl;
            if (is_char(lex, '=')) {
                next_char(lex);
                kind = dbl_eq;
            }
        } else if (is_char(lex, '=')) {
            next_char(lex);
            kind = single_eq;
        } else {
            kind = single;
        }
    }
    lex->tok_kind = kind;
}

void ov_lexer_to_next(ov_lexer_t *lex) {
    if (lex->fstring_args.len != 0 && lex->fstring_args_idx == 0) {
        // The .format(...) call collected from f-strings is read next, as if it followed in the source.
        vstr_add_byte(&lex->fstring_args, ')');
        lex->chr0_saved = lex->chr0;
        lex->chr1_saved = lex->chr1;
        lex->chr2_saved = lex->chr2;
        lex->chr0 = (byte)lex->fstring_args.buf[0];
        lex->chr1 = (byte)lex->fstring_args.buf[1];
        lex->chr2 = (byte)lex->fstring_args.buf[2];
        lex->fstring_args_idx = 3;
    }

    vstr_reset(&lex->vstr);
    bool had_physical_newline = skip_whitespace(lex, true);
    lex->tok_line = lex->line;
    lex->tok_column = lex->column;

    if (lex->emit_dent < 0) {
        lex->tok_kind = OV_TOKEN_DEDENT;
        lex->emit_dent += 1;
    } else if (lex->emit_dent > 0) {
        lex->tok_kind = OV_TOKEN_INDENT;
        lex->emit_dent -= 1;
    } else if (had_physical_newline) {
        lex->tok_kind = OV_TOKEN_NEWLINE;
        skip_whitespace(lex, false);
        size_t width = lex->column - 1;
        if (width == indent_top(lex)) {
            // same level
        } else if (width > indent_top(lex)) {
            if (width > UINT16_MAX) {
                // Wider than any indentation the stack can record.
                lex->tok_kind = OV_TOKEN_INVALID;
            } else {
                indent_push(lex, width);
                lex->emit_dent += 1;
            }
        } else {
            while (width < indent_top(lex)) {
                indent_pop(lex);
                lex->emit_dent -= 1;
            }
            if (width != indent_top(lex)) {
                lex->tok_kind = OV_TOKEN_DEDENT_MISMATCH;
            }
        }
    } else if (is_end(lex)) {
        lex->tok_kind = OV_TOKEN_END;
    } else {
        bool is_raw, is_bytes, is_fstring;
        if (string_prefix(lex, &is_raw, &is_bytes, &is_fstring) >= 0) {
            parse_string_token(lex);
        } else if (is_head_of_identifier(lex->chr0)) {
            parse_name(lex);
        } else if (is_digit(lex->chr0) || (is_char(lex, '.') && is_digit(lex->chr1))) {
            parse_number(lex);
        } else {
            parse_operator(lex);
        }
    }
}

ov_lexer_t *ov_lexer_new(qstr source_name, ov_reader_t reader) {
    ov_lexer_t *lex = m_new_obj(ov_lexer_t);
    memset(lex, 0, sizeof(*lex));
    lex->source_name = source_name;
    lex->reader = reader;
    lex->line = 1;
    lex->column = (size_t)-2; // the three reads of the window below end it at 1
    lex->alloc_indent_level = INDENT_STACK_INIT;
    lex->num_indent_level = 1;
    lex->indent_level = m_new(uint16_t, lex->alloc_indent_level);
    lex->indent_level[0] = 0;
    vstr_init(&lex->vstr, 32);
    vstr_init(&lex->fstring_args, 1);

    // Fill the window through next_char(), which normalises line endings as characters pass chr1.
    lex->chr0 = lex->chr1 = lex->chr2 = OV_LEXER_EOF;
    next_char(lex);
    next_char(lex);
    next_char(lex);
    // Editors that save UTF-8 with a byte-order mark put EF BB BF in front of the text: it is
    // not part of the program, so it is dropped (the first character is still column 1).
    if (lex->chr0 == 0xef && lex->chr1 == 0xbb && lex->chr2 == 0xbf) {
        lex->column = (size_t)-2;
        next_char(lex);
        next_char(lex);
        next_char(lex);
    }
    ov_lexer_to_next(lex);

    // An indented first line is an unexpected indent.
    if (lex->tok_column != 1 && lex->tok_kind != OV_TOKEN_NEWLINE) {
        lex->tok_kind = OV_TOKEN_INDENT;
    }
    return lex;
}

ov_lexer_t *ov_lexer_new_from_str_len(qstr source_name, const char *str, size_t len, size_t free_len) {
    ov_reader_t reader;
    ov_reader_new_mem(&reader, (const byte *)str, len, free_len);
    return ov_lexer_new(source_name, reader);
}

void ov_lexer_free(ov_lexer_t *lex) {
    if (lex == nullptr) {
        return;
    }
    lex->reader.close(lex->reader.data);
    vstr_clear(&lex->vstr);
    vstr_clear(&lex->fstring_args);
    m_del(uint16_t, lex->indent_level, lex->alloc_indent_level);
    m_del_obj(ov_lexer_t, lex);
}
