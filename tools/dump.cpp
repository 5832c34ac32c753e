// Text forms of tokens and parse trees: names come from the lexer's token order and the grammar table.
#include "tools/dump.h"

#include <stdio.h>

#include "py/grammar.h"

// Appends tokens and parse trees as text to a string of the caller, using two name tables indexed
// by token kind and rule id. The token side drives the lexer: it writes the current token, then
// advances, so the lexer must already hold its first token and is left on END. The tree side walks
// nodes recursively and shares the token names and the escaping of strings. The entries below must
// keep the order of the token enum, as the kind is the index.
static const char *const token_names[] = {
    "END", "INVALID", "DEDENT_MISMATCH", "LONELY_STRING_OPEN", "MALFORMED_FSTRING", "NEWLINE", "INDENT",
    "DEDENT", "NAME", "INTEGER", "FLOAT_OR_IMAG", "STRING", "BYTES", "ELLIPSIS", "KW_FALSE", "KW_NONE",
    "KW_TRUE", "KW___DEBUG__", "KW_AND", "KW_AS", "KW_ASSERT", "KW_ASYNC", "KW_AWAIT", "KW_BREAK",
    "KW_CLASS", "KW_CONTINUE", "KW_DEF", "KW_DEL", "KW_ELIF", "KW_ELSE", "KW_EXCEPT", "KW_FINALLY",
    "KW_FOR", "KW_FROM", "KW_GLOBAL", "KW_IF", "KW_IMPORT", "KW_IN", "KW_IS", "KW_LAMBDA", "KW_NONLOCAL",
    "KW_NOT", "KW_OR", "KW_PASS", "KW_RAISE", "KW_RETURN", "KW_TRY", "KW_WHILE", "KW_WITH", "KW_YIELD",
    "OP_ASSIGN", "OP_TILDE", "OP_LESS", "OP_MORE", "OP_DBL_EQUAL", "OP_LESS_EQUAL", "OP_MORE_EQUAL",
    "OP_NOT_EQUAL", "OP_PIPE", "OP_CARET", "OP_AMPERSAND", "OP_DBL_LESS", "OP_DBL_MORE", "OP_PLUS",
    "OP_MINUS", "OP_STAR", "OP_AT", "OP_DBL_SLASH", "OP_SLASH", "OP_PERCENT", "OP_DBL_STAR",
    "DEL_PIPE_EQUAL", "DEL_CARET_EQUAL", "DEL_AMPERSAND_EQUAL", "DEL_DBL_LESS_EQUAL", "DEL_DBL_MORE_EQUAL",
    "DEL_PLUS_EQUAL", "DEL_MINUS_EQUAL", "DEL_STAR_EQUAL", "DEL_AT_EQUAL", "DEL_DBL_SLASH_EQUAL",
    "DEL_SLASH_EQUAL", "DEL_PERCENT_EQUAL", "DEL_DBL_STAR_EQUAL", "DEL_PAREN_OPEN", "DEL_PAREN_CLOSE",
    "DEL_BRACKET_OPEN", "DEL_BRACKET_CLOSE", "DEL_BRACE_OPEN", "DEL_BRACE_CLOSE", "DEL_COMMA", "DEL_COLON",
    "DEL_PERIOD", "DEL_SEMICOLON", "DEL_EQUAL", "DEL_MINUS_MORE",
};
// Catches a token added or removed without its name, but not two names in the wrong order.
static_assert(sizeof(token_names) / sizeof(token_names[0]) == OV_TOKEN_NUMBER_OF, "one name per token");

// Turns each grammar entry into its name as a string, so the table follows the grammar's order
// without a second list to maintain.
#define RULE_NAME(name, kind, flags, ...) #name,
static const char *const rule_names[] = {
    OV_GRAMMAR(RULE_NAME, , , )
};
#undef RULE_NAME

const char *ov_dump_token_name(ov_token_kind_t kind) {
    // The cast turns a negative kind into a huge number, so one comparison guards both ends of the
    // table.
    return (size_t)kind < OV_TOKEN_NUMBER_OF ? token_names[kind] : "?";
}

const char *ov_dump_rule_name(size_t rule_id) {
    return rule_id < OV_PN_NUMBER_OF ? rule_names[rule_id] : "?";
}

// Printable ASCII as is, everything else escaped, so that dumps are one line and byte-exact.
static void append_escaped(std::string &out, const char *s, size_t len, char quote) {
    out += quote;
    for (size_t i = 0; i < len; ++i) {
        // Plain char may be signed; without the cast a byte such as 0xc3 could be negative, fail
        // the range test wrongly and print as \xffffffc3 instead of \xc3.
        unsigned char c = (unsigned char)s[i];
        // Only the quote in use is escaped, so a single quote stays as it is inside double quotes.
        // Escaping the backslash keeps a literal \n in the text distinct from a real newline.
        if (c == '\\' || c == (unsigned char)quote) {
            out += '\\';
            out += (char)c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7f) {
            out += (char)c;
        } else {
            // Four characters and the terminator are needed.
            char buf[8];
            snprintf(buf, sizeof(buf), "\\x%02x", c);
            out += buf;
        }
    }
    out += quote;
}

void ov_dump_token(std::string &out, const ov_lexer_t *lex, bool with_pos) {
    out += ov_dump_token_name(lex->tok_kind);
    // Only these kinds carry text worth showing; keywords and operators are fully told by their
    // names. String contents are escaped, names and numbers are copied as they are.
    switch (lex->tok_kind) {
        case OV_TOKEN_NAME:
        case OV_TOKEN_INTEGER:
        case OV_TOKEN_FLOAT_OR_IMAG:
            out += '(';
            out.append(lex->vstr.buf, lex->vstr.len);
            out += ')';
            break;
        case OV_TOKEN_STRING:
        case OV_TOKEN_BYTES:
            out += '(';
            append_escaped(out, lex->vstr.buf, lex->vstr.len, '"');
            out += ')';
            break;
        default:
            break;
    }
    if (with_pos) {
        // Two 32-bit numbers of up to 10 digits, the two signs and the terminator take 23 bytes at
        // most.
        char buf[32];
        snprintf(buf, sizeof(buf), "@%u:%u", (unsigned)lex->tok_line, (unsigned)lex->tok_column);
        out += buf;
    }
}

void ov_dump_tokens(std::string &out, ov_lexer_t *lex, bool with_pos) {
    // The separator is written before every token but the first, so the output has none at its
    // end.
    for (bool first = true;; first = false) {
        if (!first) {
            out += with_pos ? '\n' : ' ';
        }
        ov_dump_token(out, lex, with_pos);
        // Tested after the dump and before the advance, so END itself is written and the lexer is
        // not moved past it.
        if (lex->tok_kind == OV_TOKEN_END) {
            return;
        }
        ov_lexer_to_next(lex);
    }
}

static void print_to_string(void *data, const char *str, size_t len) {
    ((std::string *)data)->append(str, len);
}

static void dump_node(std::string &out, ov_parse_node_t pn) {
    // The leaf forms are told apart first, because the last branch treats the value as a pointer
    // to a struct.
    if (OV_PARSE_NODE_IS_NULL(pn)) {
        out += '_';
    } else if (OV_PARSE_NODE_IS_SMALL_INT(pn)) {
        char buf[16];
        snprintf(buf, sizeof(buf), "%d", (int)OV_PARSE_NODE_LEAF_SMALL_INT(pn));
        out += buf;
    } else if (OV_PARSE_NODE_IS_ID(pn)) {
        out += qstr_str(OV_PARSE_NODE_LEAF_ARG(pn));
    } else if (OV_PARSE_NODE_IS_STRING(pn)) {
        size_t len;
        // The length comes with the data, so a string holding zero bytes is dumped whole.
        const byte *data = qstr_data(OV_PARSE_NODE_LEAF_ARG(pn), &len);
        append_escaped(out, (const char *)data, len, '\'');
    } else if (OV_PARSE_NODE_IS_TOKEN(pn)) {
        out += '<';
        out += ov_dump_token_name((ov_token_kind_t)OV_PARSE_NODE_LEAF_ARG(pn));
        out += '>';
    } else {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        size_t rule = OV_PARSE_NODE_STRUCT_KIND(pns);
        // The child of this rule is a finished object, not a parse node, so it must be printed
        // here and never reach the recursion below.
        if (rule == OV_PN_const_object) {
            out += "const(";
            ov_print_t print = {&out, print_to_string};
            ov_obj_print_helper(&print, (ov_obj_t)pns->nodes[0], PRINT_REPR);
            out += ')';
            return;
        }
        out += '(';
        out += ov_dump_rule_name(rule);
        // Null children are written as _, so each child keeps its place: a rule with the children
        // x, null and 1 ends in "x _ 1)".
        for (size_t i = 0; i < OV_PARSE_NODE_STRUCT_NUM_NODES(pns); ++i) {
            out += ' ';
            dump_node(out, pns->nodes[i]);
        }
        out += ')';
    }
}

void ov_dump_parse_node(std::string &out, ov_parse_node_t pn) {
    dump_node(out, pn);
}
