// Text forms of tokens and parse trees, for developers (ovdump) and for tests.
#pragma once

#include <string>

#include "py/lexer.h"
#include "py/parse.h"

// The token's name without its prefix ("NAME", "OP_PLUS", ...).
const char *ov_dump_token_name(ov_token_kind_t kind);
// The rule's name ("file_input", ...).
const char *ov_dump_rule_name(size_t rule_id);

// The dumps append to a string that the caller owns, so that a raise while lexing (which skips
// destructors) leaves nothing behind and keeps what was dumped so far.

// The current token: NAME(x), STRING("a\n"), NEWLINE, ...; with_pos adds @line:column.
void ov_dump_token(std::string &out, const ov_lexer_t *lex, bool with_pos);
// Every token up to and including END, separated by spaces (or newlines when with_pos).
void ov_dump_tokens(std::string &out, ov_lexer_t *lex, bool with_pos);

// A tree as an S-expression: (rule child ...), _ for null, numbers, names, 'strings', <TOKEN>,
// and const(repr) for constant objects.
void ov_dump_parse_node(std::string &out, ov_parse_node_t pn);
