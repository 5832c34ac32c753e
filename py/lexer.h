// The lexer: source bytes from a reader in, one current token at a time out.
// Indentation becomes INDENT/DEDENT tokens and every f-string becomes a string plus a .format(...) call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/misc.h"
#include "py/qstr.h"
#include "py/reader.h"

// Token kinds.  The order is fixed: the operator block lines up with the binary operators (token kind
// minus OV_TOKEN_BINARY_OP_OFFSET), and augmented assignments map to in-place operators by offset.
typedef enum _ov_token_kind_t {
    OV_TOKEN_END,
    OV_TOKEN_INVALID,
    OV_TOKEN_DEDENT_MISMATCH,
    OV_TOKEN_LONELY_STRING_OPEN,
    OV_TOKEN_MALFORMED_FSTRING, // reserved: no lexer path produces it

    OV_TOKEN_NEWLINE, // 5
    OV_TOKEN_INDENT,
    OV_TOKEN_DEDENT,

    OV_TOKEN_NAME, // 8
    OV_TOKEN_INTEGER,
    OV_TOKEN_FLOAT_OR_IMAG,
    OV_TOKEN_STRING, // 11
    OV_TOKEN_BYTES,

    OV_TOKEN_ELLIPSIS, // 13

    OV_TOKEN_KW_FALSE, // 14
    OV_TOKEN_KW_NONE,
    OV_TOKEN_KW_TRUE,
    OV_TOKEN_KW___DEBUG__,
    OV_TOKEN_KW_AND,
    OV_TOKEN_KW_AS,
    OV_TOKEN_KW_ASSERT,
    OV_TOKEN_KW_ASYNC,
    OV_TOKEN_KW_AWAIT,
    OV_TOKEN_KW_BREAK,
    OV_TOKEN_KW_CLASS,
    OV_TOKEN_KW_CONTINUE,
    OV_TOKEN_KW_DEF,
    OV_TOKEN_KW_DEL,
    OV_TOKEN_KW_ELIF,
    OV_TOKEN_KW_ELSE,
    OV_TOKEN_KW_EXCEPT,
    OV_TOKEN_KW_FINALLY,
    OV_TOKEN_KW_FOR,
    OV_TOKEN_KW_FROM,
    OV_TOKEN_KW_GLOBAL,
    OV_TOKEN_KW_IF,
    OV_TOKEN_KW_IMPORT,
    OV_TOKEN_KW_IN,
    OV_TOKEN_KW_IS,
    OV_TOKEN_KW_LAMBDA,
    OV_TOKEN_KW_NONLOCAL,
    OV_TOKEN_KW_NOT,
    OV_TOKEN_KW_OR,
    OV_TOKEN_KW_PASS,
    OV_TOKEN_KW_RAISE,
    OV_TOKEN_KW_RETURN,
    OV_TOKEN_KW_TRY,
    OV_TOKEN_KW_WHILE,
    OV_TOKEN_KW_WITH,
    OV_TOKEN_KW_YIELD, // 49

    OV_TOKEN_OP_ASSIGN, // 50, the := operator
    OV_TOKEN_OP_TILDE,

    // Order of these tokens must match the binary operators.
    OV_TOKEN_OP_LESS, // 52
    OV_TOKEN_OP_MORE,
    OV_TOKEN_OP_DBL_EQUAL,
    OV_TOKEN_OP_LESS_EQUAL,
    OV_TOKEN_OP_MORE_EQUAL,
    OV_TOKEN_OP_NOT_EQUAL,
    OV_TOKEN_OP_PIPE,
    OV_TOKEN_OP_CARET,
    OV_TOKEN_OP_AMPERSAND,
    OV_TOKEN_OP_DBL_LESS,
    OV_TOKEN_OP_DBL_MORE,
    OV_TOKEN_OP_PLUS,
    OV_TOKEN_OP_MINUS,
    OV_TOKEN_OP_STAR,
    OV_TOKEN_OP_AT,
    OV_TOKEN_OP_DBL_SLASH,
    OV_TOKEN_OP_SLASH,
    OV_TOKEN_OP_PERCENT,
    OV_TOKEN_OP_DBL_STAR, // 70

    // Same order as the operators they combine with.
    OV_TOKEN_DEL_PIPE_EQUAL, // 71
    OV_TOKEN_DEL_CARET_EQUAL,
    OV_TOKEN_DEL_AMPERSAND_EQUAL,
    OV_TOKEN_DEL_DBL_LESS_EQUAL,
    OV_TOKEN_DEL_DBL_MORE_EQUAL,
    OV_TOKEN_DEL_PLUS_EQUAL,
    OV_TOKEN_DEL_MINUS_EQUAL,
    OV_TOKEN_DEL_STAR_EQUAL,
    OV_TOKEN_DEL_AT_EQUAL,
    OV_TOKEN_DEL_DBL_SLASH_EQUAL,
    OV_TOKEN_DEL_SLASH_EQUAL,
    OV_TOKEN_DEL_PERCENT_EQUAL,
    OV_TOKEN_DEL_DBL_STAR_EQUAL, // 83

    OV_TOKEN_DEL_PAREN_OPEN, // 84
    OV_TOKEN_DEL_PAREN_CLOSE,
    OV_TOKEN_DEL_BRACKET_OPEN,
    OV_TOKEN_DEL_BRACKET_CLOSE,
    OV_TOKEN_DEL_BRACE_OPEN,
    OV_TOKEN_DEL_BRACE_CLOSE,
    OV_TOKEN_DEL_COMMA,
    OV_TOKEN_DEL_COLON,
    OV_TOKEN_DEL_PERIOD,
    OV_TOKEN_DEL_SEMICOLON,
    OV_TOKEN_DEL_EQUAL,
    OV_TOKEN_DEL_MINUS_MORE, // 95, the -> arrow

    OV_TOKEN_NUMBER_OF, // 96
} ov_token_kind_t;

static_assert(OV_TOKEN_KW_YIELD == 49 && OV_TOKEN_OP_DBL_STAR == 70 && OV_TOKEN_NUMBER_OF == 96,
    "token numbering is part of the compiler's contract");

// Token kind minus this is the binary operator number (OV_TOKEN_OP_LESS is the first comparison).
#define OV_TOKEN_BINARY_OP_OFFSET (36)

typedef struct _ov_lexer_t {
    qstr source_name; // file name for messages and tracebacks
    ov_reader_t reader;

    unichar chr0, chr1, chr2; // look-ahead window; the end of input is OV_LEXER_EOF
    unichar chr0_saved, chr1_saved, chr2_saved; // window saved while injected f-string text is read

    size_t line; // position of chr0, from 1
    size_t column;

    int32_t emit_dent; // > 0: INDENT tokens owed; < 0: DEDENT tokens owed
    int32_t nested_bracket_level; // open ( [ {; newlines inside are ignored

    size_t alloc_indent_level;
    size_t num_indent_level;
    uint16_t *indent_level; // indentation widths, bottom entry 0

    size_t tok_line; // position of the current token
    size_t tok_column;
    ov_token_kind_t tok_kind;
    vstr_t vstr; // the current token's text
    vstr_t fstring_args; // .format(...) text collected from f-strings of the current string token
    size_t fstring_args_idx; // next byte of fstring_args while it is being read, else 0
} ov_lexer_t;

#define OV_LEXER_EOF ((unichar)OV_READER_EOF)

ov_lexer_t *ov_lexer_new(qstr source_name, ov_reader_t reader);
ov_lexer_t *ov_lexer_new_from_str_len(qstr source_name, const char *str, size_t len, size_t free_len);
// Opens the file through the virtual filesystem; its name is also the source name.
ov_lexer_t *ov_lexer_new_from_file(qstr filename);

void ov_lexer_free(ov_lexer_t *lex);
void ov_lexer_to_next(ov_lexer_t *lex);

