// The parser: one loop over the grammar tables with an explicit rule stack and result stack, so deep
// nesting costs heap, never native stack.  Nodes are simplified as they are built.
#include "py/parse.h"

#include <string.h>

#include "py/builtin.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/runtime.h"

// ---- Grammar tables, expanded from py/grammar.h ------------------------------------------------

#define RULE_KIND_CONST (OV_RULE_KIND_CONST << 4)
#define RULE_KIND_OR (OV_RULE_KIND_OR << 4)
#define RULE_KIND_AND (OV_RULE_KIND_AND << 4)
#define RULE_KIND_LIST1 (OV_RULE_KIND_LIST << 4)
#define RULE_KIND_LIST2 (OV_RULE_KIND_LIST << 4)
#define RULE_KIND_LIST3 (OV_RULE_KIND_LIST << 4)
#define RULE_KIND_MASK (0x30)
#define RULE_KIND(act) (((act) & RULE_KIND_MASK) >> 4)
// The low four bits hold the count, so an AND or OR rule can have at most 15 arguments; a larger
// count would spill into the kind bits.
#define RULE_N(act) ((act) & 0x0f)

#define RULE_FLAG_NONE (0)
#define RULE_FLAG_PASS OV_RULE_FLAG_PASS
#define RULE_FLAG_BLANK OV_RULE_FLAG_BLANK

// For AND and OR rules the count is the number of arguments; for lists it is the list form.
#define RULE_COUNT_CONST(nargs) (nargs)
#define RULE_COUNT_OR(nargs) (nargs)
#define RULE_COUNT_AND(nargs) (nargs)
#define RULE_COUNT_LIST1(nargs) (1)
#define RULE_COUNT_LIST2(nargs) (2)
#define RULE_COUNT_LIST3(nargs) (3)

template <typename... T>
static constexpr size_t count_args(T...) {
    return sizeof...(T);
}

// A rule argument is one 16-bit word: some bits tell the kind, and the part selected by
// OV_RULE_ARG_ARG_MASK is a token or rule number. The three macros are the three kinds: token,
// rule, optional rule.
#define ARG_TOK(t) (OV_RULE_ARG_TOK | OV_TOKEN_##t)
#define ARG_RULE(r) (OV_RULE_ARG_RULE | OV_PN_##r)
#define ARG_OPT(r) (OV_RULE_ARG_OPT_RULE | OV_PN_##r)

#define DEF_ACT(name, kind, flags, ...) \
    (uint8_t)(RULE_KIND_##kind | RULE_FLAG_##flags | RULE_COUNT_##kind(count_args(__VA_ARGS__))),
static constexpr uint8_t rule_act_table[] = {
    OV_GRAMMAR(DEF_ACT, ARG_TOK, ARG_RULE, ARG_OPT)
};
#undef DEF_ACT

#define DEF_ARGS(name, kind, flags, ...) __VA_ARGS__ __VA_OPT__(, )
static constexpr uint16_t rule_arg_combined_table[] = {
    OV_GRAMMAR(DEF_ARGS, ARG_TOK, ARG_RULE, ARG_OPT)
};
#undef DEF_ARGS

#define DEF_NARGS(name, kind, flags, ...) (uint8_t)count_args(__VA_ARGS__),
static constexpr uint8_t rule_nargs[] = {
    OV_GRAMMAR(DEF_NARGS, ARG_TOK, ARG_RULE, ARG_OPT)
};
#undef DEF_NARGS

static_assert(OV_ARRAY_SIZE(rule_act_table) == OV_PN_NUMBER_OF, "one action per rule");

// Offset of each rule's first argument; rules from 100 on add 256 to their byte.
struct rule_offsets_t {
    uint8_t v[OV_PN_NUMBER_OF];
    bool ok;
};
// Lays the rules' arguments end to end and records where each starts. Rules below 100 must start
// at 0 to 255, the others at 256 to 511, or ok turns false and the static_assert stops the build.
// A grammar change can thus force a new limit, and then the 100 here and in get_rule_arg must be
// changed together.
static constexpr rule_offsets_t make_rule_offsets() {
    rule_offsets_t r{};
    r.ok = true;
    size_t off = 0;
    for (size_t i = 0; i < OV_PN_NUMBER_OF; ++i) {
        size_t base = i >= 100 ? 256 : 0;
        if (off < base || off - base > 255) {
            r.ok = false;
        }
        r.v[i] = (uint8_t)(off - base);
        off += rule_nargs[i];
    }
    if (off != OV_ARRAY_SIZE(rule_arg_combined_table)) {
        r.ok = false;
    }
    return r;
}
static constexpr rule_offsets_t rule_arg_offset_table = make_rule_offsets();
static_assert(rule_arg_offset_table.ok, "argument offsets fit their bytes");

// Undoes the byte packing: a rule 120 whose arguments start at 300 is stored as 44, and 44 | 256
// gives 300 again. The OR acts as an addition because the byte is below 256.
static const uint16_t *get_rule_arg(size_t rule_id) {
    size_t off = rule_arg_offset_table.v[rule_id];
    if (rule_id >= 100) {
        off |= 256;
    }
    return &rule_arg_combined_table[off];
}

// ---- Parser state --------------------------------------------------------------------------------

#define RULE_STACK_INIT (64)
#define RESULT_STACK_INIT (32)
// Stacks grow by 16 entries, or by a quarter once they are big, so that very deep nesting does not
// copy the stack over and over.
#define STACK_GROW(alloc) OV_MAX((size_t)16, (alloc) / 4)
#define CHUNK_MIN (16)

// A rule waiting to go on. arg_i is the step to resume at, so step arg_i - 1 is the one whose
// outcome is being waited for. The bit fields limit rule ids to 255 and line numbers to 16777215.
typedef struct _rule_stack_t {
    size_t src_line : 24;
    size_t rule_id : 8;
    size_t arg_i;
} rule_stack_t;

// Results of unfinished rules lie on result_stack in source order, the latest on top. cur_chunk is
// the chunk still being filled; it joins the tree.chunk list when it is retired, so until then
// both have to be freed.
typedef struct _parser_t {
    size_t rule_stack_alloc;
    size_t rule_stack_top;
    rule_stack_t *rule_stack;

    size_t result_stack_alloc;
    size_t result_stack_top;
    ov_parse_node_t *result_stack;

    ov_lexer_t *lexer;
    ov_parse_tree_t tree;
    ov_parse_chunk_t *cur_chunk;

    ov_map_t consts; // names declared with const(), to their values
} parser_t;

// Frees everything the parser holds if a raise leaves ov_parse().
typedef struct _parser_cleanup_t {
    // parser_cleanup casts the pointer it is handed back to parser_cleanup_t, so node has to stay
    // the first member.
    nlr_jump_callback_node_t node;
    parser_t *parser;
} parser_cleanup_t;

// Carves nodes one after another from the current chunk. Nodes point at one another by address, so
// a chunk may grow in place but must not move. With 12 of 16 bytes used, a request for 8 first
// grows the chunk to 24. No rounding takes place, so callers must ask for sizes that leave the
// next node aligned.
static void *parser_alloc(parser_t *parser, size_t num_bytes) {
    ov_parse_chunk_t *chunk = parser->cur_chunk;
    if (chunk != nullptr && chunk->union_.used + num_bytes > chunk->alloc) {
        // Try to grow the chunk where it is, else retire it.
        ov_parse_chunk_t *grown = (ov_parse_chunk_t *)m_realloc_maybe(chunk,
            sizeof(ov_parse_chunk_t) + chunk->alloc + num_bytes, false);
        if (grown == nullptr) {
            (void)m_realloc_maybe(chunk, sizeof(ov_parse_chunk_t) + chunk->union_.used, false);
            // alloc takes over the used count before next is set, since ov_parse_tree_clear later
            // works out the block size from alloc.
            chunk->alloc = chunk->union_.used;
            chunk->union_.next = parser->tree.chunk;
            parser->tree.chunk = chunk;
            parser->cur_chunk = nullptr;
            chunk = nullptr;
        } else {
            chunk->alloc += num_bytes;
        }
    }
    if (chunk == nullptr) {
        size_t alloc = OV_MAX(num_bytes, (size_t)CHUNK_MIN);
        chunk = (ov_parse_chunk_t *)m_malloc(sizeof(ov_parse_chunk_t) + alloc);
        chunk->alloc = alloc;
        chunk->union_.used = 0;
        parser->cur_chunk = chunk;
    }
    byte *ret = chunk->data + chunk->union_.used;
    chunk->union_.used += num_bytes;
    return ret;
}

// Gives the tail of the current chunk back when pn is the node most recently carved from it.
static void parser_free_tail(parser_t *parser, ov_parse_node_t pn) {
    ov_parse_chunk_t *chunk = parser->cur_chunk;
    if (chunk == nullptr || !OV_PARSE_NODE_IS_STRUCT(pn)) {
        return;
    }
    ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
    size_t size = sizeof(ov_parse_node_struct_t) + sizeof(ov_parse_node_t) * OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
    // The node is given back only if it ends exactly where the used part ends; anything else would
    // hand out space that a later node occupies.
    if ((byte *)pns + size == chunk->data + chunk->union_.used && size <= chunk->union_.used) {
        chunk->union_.used -= size;
    }
}

// The capacity is updated after m_renew returns, so if that raises, the old pointer and size still
// match for parser_cleanup. From 64 entries the next size is 80.
static void push_rule(parser_t *parser, size_t src_line, size_t rule_id, size_t arg_i) {
    if (parser->rule_stack_top >= parser->rule_stack_alloc) {
        size_t new_alloc = parser->rule_stack_alloc + STACK_GROW(parser->rule_stack_alloc);
        parser->rule_stack = m_renew(rule_stack_t, parser->rule_stack, parser->rule_stack_alloc, new_alloc);
        parser->rule_stack_alloc = new_alloc;
    }
    rule_stack_t *rs = &parser->rule_stack[parser->rule_stack_top++];
    rs->src_line = src_line;
    rs->rule_id = rule_id;
    rs->arg_i = arg_i;
}

static void push_rule_from_arg(parser_t *parser, size_t arg) {
    push_rule(parser, parser->lexer->tok_line, arg & OV_RULE_ARG_ARG_MASK, 0);
}

static size_t pop_rule(parser_t *parser, size_t *arg_i, size_t *src_line) {
    parser->rule_stack_top -= 1;
    rule_stack_t *rs = &parser->rule_stack[parser->rule_stack_top];
    *arg_i = rs->arg_i;
    *src_line = rs->src_line;
    return rs->rule_id;
}

// n = 0 is the top entry. The rule being built has been popped already, so that is its parent.
// Callers check the depth first.
static size_t peek_rule(parser_t *parser, size_t n) {
    return parser->rule_stack[parser->rule_stack_top - 1 - n].rule_id;
}

static void push_result_node(parser_t *parser, ov_parse_node_t pn) {
    if (parser->result_stack_top >= parser->result_stack_alloc) {
        size_t new_alloc = parser->result_stack_alloc + STACK_GROW(parser->result_stack_alloc);
        parser->result_stack = m_renew(ov_parse_node_t, parser->result_stack, parser->result_stack_alloc, new_alloc);
        parser->result_stack_alloc = new_alloc;
    }
    parser->result_stack[parser->result_stack_top++] = pn;
}

static ov_parse_node_t pop_result(parser_t *parser) {
    return parser->result_stack[--parser->result_stack_top];
}

static ov_parse_node_t peek_result(parser_t *parser, size_t pos) {
    return parser->result_stack[parser->result_stack_top - 1 - pos];
}

// ---- Node helpers --------------------------------------------------------------------------------

static ov_parse_node_t make_node_const_object(parser_t *parser, size_t src_line, ov_obj_t obj) {
    // The kind goes in the low 8 bits and the child count above them. The single slot holds an
    // object instead of a parse node, so code that walks the tree must test for this kind before
    // it descends.
    ov_parse_node_struct_t *pn = (ov_parse_node_struct_t *)parser_alloc(parser,
        sizeof(ov_parse_node_struct_t) + sizeof(ov_obj_t));
    pn->source_line = src_line;
    pn->kind_num_nodes = OV_PN_const_object | (1 << 8);
    pn->nodes[0] = (ov_parse_node_t)obj;
    return (ov_parse_node_t)pn;
}

// A small int becomes a leaf, anything else a constant node.
static ov_parse_node_t make_node_const_object_optimised(parser_t *parser, size_t src_line, ov_obj_t obj) {
    if (ov_obj_is_small_int(obj)) {
        return ov_parse_node_new_small_int(OV_OBJ_SMALL_INT_VALUE(obj));
    }
    return make_node_const_object(parser, src_line, obj);
}

static bool is_const_object_node(ov_parse_node_t pn) {
    return OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_const_object);
}

static ov_obj_t const_object_of(ov_parse_node_t pn) {
    return (ov_obj_t)((ov_parse_node_struct_t *)pn)->nodes[0];
}

bool ov_parse_node_is_const(ov_parse_node_t pn) {
    if (OV_PARSE_NODE_IS_SMALL_INT(pn) || OV_PARSE_NODE_IS_STRING(pn)) {
        return true;
    }
    if (OV_PARSE_NODE_IS_TOKEN(pn)) {
        size_t tok = OV_PARSE_NODE_LEAF_ARG(pn);
        return tok == OV_TOKEN_ELLIPSIS || tok == OV_TOKEN_KW_NONE || tok == OV_TOKEN_KW_TRUE || tok == OV_TOKEN_KW_FALSE;
    }
    if (is_const_object_node(pn)) {
        return true;
    }
    // () is the empty tuple.
    return OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_atom_paren)
           && OV_PARSE_NODE_IS_NULL(((ov_parse_node_struct_t *)pn)->nodes[0]);
}

// Call this only for nodes that ov_parse_node_is_const accepts: an unknown token falls through to
// Ellipsis and any other node to the empty tuple, with no error.
ov_obj_t ov_parse_node_convert_to_obj(ov_parse_node_t pn) {
    if (OV_PARSE_NODE_IS_SMALL_INT(pn)) {
        return OV_OBJ_NEW_SMALL_INT(OV_PARSE_NODE_LEAF_SMALL_INT(pn));
    }
    if (OV_PARSE_NODE_IS_STRING(pn)) {
        return OV_OBJ_NEW_QSTR(OV_PARSE_NODE_LEAF_ARG(pn));
    }
    if (OV_PARSE_NODE_IS_TOKEN(pn)) {
        switch (OV_PARSE_NODE_LEAF_ARG(pn)) {
            case OV_TOKEN_KW_FALSE:
                return ov_const_false;
            case OV_TOKEN_KW_NONE:
                return ov_const_none;
            case OV_TOKEN_KW_TRUE:
                return ov_const_true;
            default:
                return ov_const_ellipsis;
        }
    }
    if (is_const_object_node(pn)) {
        return const_object_of(pn);
    }
    return ov_const_empty_tuple;
}

// Both this and the next function return false for a node that is not constant, so one is not the
// negation of the other.
bool ov_parse_node_is_const_false(ov_parse_node_t pn) {
    return ov_parse_node_is_const(pn) && !ov_obj_is_true(ov_parse_node_convert_to_obj(pn));
}

bool ov_parse_node_is_const_true(ov_parse_node_t pn) {
    return ov_parse_node_is_const(pn) && ov_obj_is_true(ov_parse_node_convert_to_obj(pn));
}

// Accepts int leaves and const objects holding an int or float. The True and False tokens are
// refused, so True + 1 is left for run time. *o is untouched when false is returned.
bool ov_parse_node_get_number_maybe(ov_parse_node_t pn, ov_obj_t *o) {
    if (OV_PARSE_NODE_IS_SMALL_INT(pn)) {
        *o = OV_OBJ_NEW_SMALL_INT(OV_PARSE_NODE_LEAF_SMALL_INT(pn));
        return true;
    }
    if (is_const_object_node(pn)) {
        ov_obj_t obj = const_object_of(pn);
        if (ov_obj_is_int(obj) || ov_obj_is_float(obj)) {
            *o = obj;
            return true;
        }
    }
    return false;
}

// Lets callers treat a missing, a single and a listed child alike. In the single case *nodes is pn
// itself, so the caller's variable must stay alive and unchanged while the nodes are used.
size_t ov_parse_node_extract_list(ov_parse_node_t *pn, size_t pn_kind, ov_parse_node_t **nodes) {
    if (OV_PARSE_NODE_IS_NULL(*pn)) {
        *nodes = nullptr;
        return 0;
    }
    if (OV_PARSE_NODE_IS_STRUCT_KIND(*pn, pn_kind)) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)*pn;
        *nodes = pns->nodes;
        return OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
    }
    *nodes = pn;
    return 1;
}

// ---- Errors ----------------------------------------------------------------------------------------

static OV_NORETURN void raise_at_line(parser_t *parser, const ov_obj_type_t *type, ov_rom_error_text_t msg, size_t line) {
    ov_obj_t exc = ov_obj_new_exception_msg(type, msg);
    ov_obj_exception_add_traceback(exc, parser->lexer->source_name, line, OV_QSTRnull);
    nlr_raise(exc);
}

// The message depends on the token the parse stopped at.
static OV_NORETURN void raise_syntax_error(parser_t *parser) {
    ov_lexer_t *lex = parser->lexer;
    if (lex->tok_kind == OV_TOKEN_INDENT) {
        raise_at_line(parser, &ov_type_IndentationError, OV_ERROR_TEXT("unexpected indent"), lex->tok_line);
    } else if (lex->tok_kind == OV_TOKEN_DEDENT_MISMATCH) {
        raise_at_line(parser, &ov_type_IndentationError,
            OV_ERROR_TEXT("unindent doesn't match any outer indent level"), lex->tok_line);
    } else if (lex->tok_kind == OV_TOKEN_MALFORMED_FSTRING) {
        raise_at_line(parser, &ov_type_SyntaxError, OV_ERROR_TEXT("malformed f-string"), lex->tok_line);
    }
    raise_at_line(parser, &ov_type_SyntaxError, OV_ERROR_TEXT("invalid syntax"), lex->tok_line);
}

// ---- Folding ----------------------------------------------------------------------------------------

// Results bigger than this are left for run time: folding must not stall the parse nor make code
// that is bigger than the expression it replaces.
#define FOLD_MAX_INT_BITS (1024)

// A small int is taken as 31 bits whatever its value, so the limits below are compared with an
// estimate. If the bit length itself is not a small int, the largest size_t stands for too big.
static size_t int_bits(ov_obj_t o) {
    if (ov_obj_is_small_int(o)) {
        return 31;
    }
    ov_obj_t bl = ov_obj_int_bit_length_impl(o);
    return ov_obj_is_small_int(bl) ? (size_t)OV_OBJ_SMALL_INT_VALUE(bl) : (size_t)-1;
}

// Operations whose result can be much larger than their operands are folded only when it stays small.
static bool fold_is_bounded(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs) {
    if (!ov_obj_is_int(lhs) || !ov_obj_is_int(rhs)) {
        return true;
    }
    size_t lbits = int_bits(lhs);
    switch (op) {
        case OV_BINARY_OP_MULTIPLY: {
            size_t rbits = int_bits(rhs);
            // Each factor is checked on its own before the sum, because the largest size_t from
            // int_bits would wrap around when added to.
            return lbits <= FOLD_MAX_INT_BITS && rbits <= FOLD_MAX_INT_BITS && lbits + rbits <= FOLD_MAX_INT_BITS;
        }
        case OV_BINARY_OP_LSHIFT:
        case OV_BINARY_OP_POWER: {
            if (!ov_obj_is_small_int(rhs)) {
                return false;
            }
            ov_int_t r = OV_OBJ_SMALL_INT_VALUE(rhs);
            if (r < 0) {
                return true; // raises, or gives a float
            }
            if (op == OV_BINARY_OP_LSHIFT) {
                // 1 << 993 is counted as 31 + 993 = 1024 and folded; 1 << 994 is left for run
                // time.
                return lbits + (size_t)r <= FOLD_MAX_INT_BITS;
            }
            // 2 ** 33 counts as 31 * 33 = 1023 and is folded, 2 ** 34 as 1054 and is not. The
            // exponent is compared first so that a huge one is not multiplied.
            return r <= FOLD_MAX_INT_BITS && lbits * (size_t)r <= FOLD_MAX_INT_BITS;
        }
        default:
            return true;
    }
}

static bool fold_binary(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs, ov_obj_t *result) {
    if (!fold_is_bounded(op, lhs, rhs)) {
        return false;
    }
    // An operation that raises, such as 1 / 0, is not an error of the parse: false leaves the
    // expression as written and the exception comes when it runs. A complex result is refused too.
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        *result = ov_binary_op(op, lhs, rhs);
        nlr_pop();
        return !ov_obj_is_type(*result, &ov_type_complex);
    }
    return false;
}

static bool fold_unary(ov_unary_op_t op, ov_obj_t arg, ov_obj_t *result) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        *result = ov_unary_op(op, arg);
        nlr_pop();
        return true;
    }
    return false;
}

// Numeric folding.  expr, xor_expr, and_expr and power have one operator; shift_expr, arith_expr and
// term keep the operator tokens between the operands.
static bool fold_constants(parser_t *parser, size_t src_line, size_t rule_id, size_t num_args) {
    // Nothing is popped until the whole expression has been computed, so a false return leaves the
    // result stack as it was and the caller can build an ordinary node.
    ov_obj_t arg0;
    if (rule_id == OV_PN_expr || rule_id == OV_PN_xor_expr || rule_id == OV_PN_and_expr || rule_id == OV_PN_power) {
        // Operands only, all with the same operator.
        if (!ov_parse_node_get_number_maybe(peek_result(parser, num_args - 1), &arg0)) {
            return false;
        }
        ov_binary_op_t op = rule_id == OV_PN_expr ? OV_BINARY_OP_OR
                            : rule_id == OV_PN_xor_expr ? OV_BINARY_OP_XOR
                            : rule_id == OV_PN_and_expr ? OV_BINARY_OP_AND
                                                        : OV_BINARY_OP_POWER;
        // Goes from left to right: for 1 | 2 | 4 the operands are peeked at 2, 1, 0 and arg0
        // becomes 1, 3, 7. The index is signed so that it can pass below 0 and end the loop.
        for (ptrdiff_t i = (ptrdiff_t)num_args - 2; i >= 0; --i) {
            ov_obj_t arg1;
            if (!ov_parse_node_get_number_maybe(peek_result(parser, i), &arg1)) {
                return false;
            }
            if (!fold_binary(op, arg0, arg1, &arg0)) {
                return false;
            }
        }
    } else if (rule_id == OV_PN_shift_expr || rule_id == OV_PN_arith_expr || rule_id == OV_PN_term) {
        // operand (op operand)*
        if (!ov_parse_node_get_number_maybe(peek_result(parser, num_args - 1), &arg0)) {
            return false;
        }
        // 10 - 3 + 2 has five results. arg0 starts from peek 4; i = 3 reads the minus and the 3 at
        // peek 2, giving 7; i = 1 reads the plus and the 2 at peek 0, giving 9.
        for (ptrdiff_t i = (ptrdiff_t)num_args - 2; i >= 1; i -= 2) {
            ov_obj_t arg1;
            if (!ov_parse_node_get_number_maybe(peek_result(parser, i - 1), &arg1)) {
                return false;
            }
            ov_parse_node_t op_pn = peek_result(parser, i);
            // One constant offset turns a token into its operation, so these operators must keep
            // the same order in both enums.
            ov_binary_op_t op = (ov_binary_op_t)(OV_PARSE_NODE_LEAF_ARG(op_pn) - OV_TOKEN_BINARY_OP_OFFSET);
            if (!fold_binary(op, arg0, arg1, &arg0)) {
                return false;
            }
        }
    } else if (rule_id == OV_PN_factor_2) {
        // factor_op factor
        if (!ov_parse_node_get_number_maybe(peek_result(parser, 0), &arg0)) {
            return false;
        }
        size_t tok = OV_PARSE_NODE_LEAF_ARG(peek_result(parser, 1));
        ov_unary_op_t op;
        if (tok == OV_TOKEN_OP_PLUS) {
            op = OV_UNARY_OP_POSITIVE;
        } else if (tok == OV_TOKEN_OP_MINUS) {
            op = OV_UNARY_OP_NEGATIVE;
        } else {
            if (!ov_obj_is_int(arg0)) {
                return false; // ~ of a float raises at run time
            }
            op = OV_UNARY_OP_INVERT;
        }
        if (!fold_unary(op, arg0, &arg0)) {
            return false;
        }
    } else {
        return false;
    }

    parser->result_stack_top -= num_args;
    push_result_node(parser, make_node_const_object_optimised(parser, src_line, arg0));
    return true;
}

// or_test / and_test: drop operands that cannot decide the result, stop at one that decides it.
// Returns true when a single operand is left, which then stands for the whole test.
static bool fold_logical_constants(parser_t *parser, size_t rule_id, size_t *num_args) {
    bool is_or = rule_id == OV_PN_or_test;
    size_t base = parser->result_stack_top - *num_args;
    size_t w = base;
    // Compacts the operands in place, with w never ahead of r. 0 or x or 1 or y becomes x or 1:
    // the 0 cannot decide, and y after the 1 is not reached. The last operand is kept even when it
    // is neutral, because its value is the result if the others did not decide.
    for (size_t r = base; r < parser->result_stack_top; ++r) {
        ov_parse_node_t pn = parser->result_stack[r];
        bool is_last = r + 1 == parser->result_stack_top;
        bool neutral = is_or ? ov_parse_node_is_const_false(pn) : ov_parse_node_is_const_true(pn);
        if (neutral && !is_last) {
            continue;
        }
        parser->result_stack[w++] = pn;
        if (is_or ? ov_parse_node_is_const_true(pn) : ov_parse_node_is_const_false(pn)) {
            break;
        }
    }
    parser->result_stack_top = w;
    *num_args = w - base;
    return *num_args == 1;
}

// The built-in constants table: modules whose integer and float attributes fold at parse time.
static const ov_rom_map_elem_t builtin_consts_table[] = {
    {OV_ROM_QSTR(OV_QSTR_errno), OV_ROM_PTR(&ov_module_errno)},
};

static ov_obj_t builtin_const_module(qstr name) {
    for (const ov_rom_map_elem_t &e : builtin_consts_table) {
        if (e.key == OV_OBJ_NEW_QSTR(name)) {
            return e.value;
        }
    }
    return OV_OBJ_NULL;
}

// name.attribute where name is a built-in constant module: the attribute's value.
static bool fold_builtin_const_attr(parser_t *parser, size_t src_line, size_t num_args) {
    if (num_args != 2) {
        return false;
    }
    ov_parse_node_t pn_name = peek_result(parser, 1);
    ov_parse_node_t pn_trailer = peek_result(parser, 0);
    if (!OV_PARSE_NODE_IS_ID(pn_name) || !OV_PARSE_NODE_IS_STRUCT_KIND(pn_trailer, OV_PN_trailer_period)) {
        return false;
    }
    ov_obj_t module = builtin_const_module(OV_PARSE_NODE_LEAF_ARG(pn_name));
    if (module == OV_OBJ_NULL) {
        return false;
    }
    ov_parse_node_t pn_attr = ((ov_parse_node_struct_t *)pn_trailer)->nodes[0];
    ov_obj_t dest[2] = {OV_OBJ_NULL, OV_OBJ_NULL};
    ov_load_method_maybe(module, OV_PARSE_NODE_LEAF_ARG(pn_attr), dest);
    // A set dest[1] means the attribute was found as a method. Only int and float values are
    // folded; other attributes, and missing ones, are looked up at run time.
    if (dest[0] == OV_OBJ_NULL || dest[1] != OV_OBJ_NULL || !(ov_obj_is_int(dest[0]) || ov_obj_is_float(dest[0]))) {
        return false;
    }
    pop_result(parser);
    pop_result(parser);
    push_result_node(parser, make_node_const_object_optimised(parser, src_line, dest[0]));
    return true;
}

// A tuple made only of constants becomes one constant object.
static bool build_tuple_from_consts(parser_t *parser, size_t src_line, size_t num_args) {
    for (size_t i = 0; i < num_args; ++i) {
        if (!ov_parse_node_is_const(peek_result(parser, i))) {
            return false;
        }
    }
    ov_obj_t tuple = ov_obj_new_tuple(num_args, nullptr);
    ov_obj_t *items;
    size_t len;
    ov_obj_tuple_get(tuple, &len, &items);
    for (size_t i = num_args; i > 0; --i) {
        // Items are popped last first and stored from the end, which puts them in source order.
        // The value is read before parser_free_tail releases its node; going backwards through the
        // chunk lets a run of constants be released one after another.
        ov_parse_node_t pn = pop_result(parser);
        items[i - 1] = ov_parse_node_convert_to_obj(pn);
        parser_free_tail(parser, pn);
    }
    push_result_node(parser, make_node_const_object(parser, src_line, tuple));
    return true;
}

static void push_empty_node(parser_t *parser, size_t src_line, size_t rule_id) {
    ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)parser_alloc(parser, sizeof(ov_parse_node_struct_t));
    pns->source_line = src_line;
    pns->kind_num_nodes = rule_id;
    push_result_node(parser, (ov_parse_node_t)pns);
}

// X = const(value) records X, whose later uses become the value, and the call becomes its argument.
// Returns true when the whole statement was dropped (a private name needs no variable).
static bool fold_const_assignment(parser_t *parser, size_t src_line) {
    ov_parse_node_t pn_rhs = peek_result(parser, 0);
    ov_parse_node_t pn_target = peek_result(parser, 1);
    if (!OV_PARSE_NODE_IS_ID(pn_target) || !OV_PARSE_NODE_IS_STRUCT_KIND(pn_rhs, OV_PN_atom_expr_normal)) {
        return false;
    }
    ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn_rhs;
    if (OV_PARSE_NODE_STRUCT_NUM_NODES(pns) != 2 || !OV_PARSE_NODE_IS_ID(pns->nodes[0])
        || OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]) != OV_QSTR_const
        || !OV_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[1], OV_PN_trailer_paren)) {
        return false;
    }
    ov_parse_node_t pn_arg = ((ov_parse_node_struct_t *)pns->nodes[1])->nodes[0];
    // Children are built before their parents, so const(1 + 2) arrives here already folded to 3.
    // An argument that is still not constant is an error rather than an ordinary call.
    if (!ov_parse_node_is_const(pn_arg)) {
        raise_at_line(parser, &ov_type_SyntaxError, OV_ERROR_TEXT("not a constant"), src_line);
    }
    qstr id = OV_PARSE_NODE_LEAF_ARG(pn_target);
    // Recording the same name again replaces its value for the text that follows. The map belongs
    // to the parser, so a name counts in every scope of this source but not in later parses.
    ov_map_lookup(&parser->consts, OV_OBJ_NEW_QSTR(id), OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value
        = ov_parse_node_convert_to_obj(pn_arg);
    if (qstr_str(id)[0] == '_') {
        pop_result(parser);
        pop_result(parser);
        push_empty_node(parser, 0, OV_PN_pass_stmt);
        return true;
    }
    // X = const(5) goes on as X = 5: the argument takes the call's place and the caller builds the
    // assignment.
    parser->result_stack[parser->result_stack_top - 1] = pn_arg;
    return false;
}

// Replaces the num_args results of a finished rule by one. Rule-specific rewrites come first and
// may change num_args, then numeric folding is tried, and an ordinary node is built if neither
// applied. The exception to the single result is testlist_comp_3c, whose node is pushed twice.
static void push_result_rule(parser_t *parser, size_t src_line, size_t rule_id, size_t num_args) {
    // (x) is just x; only tuples and generators keep their parentheses.
    if (rule_id == OV_PN_atom_paren) {
        // The child is already the one result this rule owes its parent, so returning without a
        // push is enough.
        ov_parse_node_t pn = peek_result(parser, 0);
        if (!OV_PARSE_NODE_IS_NULL(pn) && !OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_testlist_comp)) {
            return;
        }
    } else if (rule_id == OV_PN_testlist_comp) {
        ov_parse_node_t pn = peek_result(parser, 0);
        if (OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_testlist_comp_3b)) {
            // One element and a trailing comma.
            pop_result(parser);
            num_args -= 1;
        } else if (OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_testlist_comp_3c)) {
            // Several elements: the node already holds the first one and lies twice on the stack.
            pop_result(parser);
            ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
            // For (a, b, c) the tail rule has gathered all three into one node and pushed it
            // twice, to fill both child places of testlist_comp. One copy was popped; the other
            // becomes the result by changing the rule id in the low 8 bits, with the child count
            // kept.
            pns->kind_num_nodes = (pns->kind_num_nodes & ~0xffu) | OV_PN_testlist_comp;
            return;
        }
    } else if (rule_id == OV_PN_testlist_comp_3c) {
        // The first element lies below this list's own elements.
        num_args += 1;
        // From the top, the stack holds two entries for testlist_comp and its tail, then
        // atom_paren. Dropping the two makes the parse go on in atom_paren with the tuple as its
        // child. Under any other rule in that third place, the elements stay an ordinary node.
        if (parser->rule_stack_top >= 3 && peek_rule(parser, 2) == OV_PN_atom_paren
            && build_tuple_from_consts(parser, src_line, num_args)) {
            // (a, b, ...) of constants: the tuple replaces testlist_comp and its tail.
            parser->rule_stack_top -= 2;
            return;
        }
    } else if (rule_id == OV_PN_or_test || rule_id == OV_PN_and_test) {
        if (fold_logical_constants(parser, rule_id, &num_args)) {
            return;
        }
    } else if (rule_id == OV_PN_not_test_2) {
        ov_parse_node_t pn = peek_result(parser, 0);
        if (ov_parse_node_is_const_false(pn)) {
            pop_result(parser);
            push_result_node(parser, ov_parse_node_new_leaf(OV_PARSE_NODE_TOKEN, OV_TOKEN_KW_TRUE));
            return;
        } else if (ov_parse_node_is_const_true(pn)) {
            pop_result(parser);
            push_result_node(parser, ov_parse_node_new_leaf(OV_PARSE_NODE_TOKEN, OV_TOKEN_KW_FALSE));
            return;
        }
    } else if (rule_id == OV_PN_expr_stmt) {
        if (fold_const_assignment(parser, src_line)) {
            return;
        }
    } else if (rule_id == OV_PN_atom_expr_normal) {
        if (fold_builtin_const_attr(parser, src_line, num_args)) {
            return;
        }
    } else if (rule_id == OV_PN_testlist_star_expr || rule_id == OV_PN_testlist || rule_id == OV_PN_subscriptlist) {
        if (build_tuple_from_consts(parser, src_line, num_args)) {
            return;
        }
    }
    // Reached by (a,) and by generators. testlist_comp has been popped, so peek 0 is its parent.
    // The second child of a generator is not constant, so it keeps its node.
    if (rule_id == OV_PN_testlist_comp && parser->rule_stack_top >= 1 && peek_rule(parser, 0) == OV_PN_atom_paren) {
        if (build_tuple_from_consts(parser, src_line, num_args)) {
            return;
        }
    }
    if (fold_constants(parser, src_line, rule_id, num_args)) {
        return;
    }

    ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)parser_alloc(parser,
        sizeof(ov_parse_node_struct_t) + sizeof(ov_parse_node_t) * num_args);
    pns->source_line = src_line;
    pns->kind_num_nodes = rule_id | (num_args << 8);
    for (size_t i = num_args; i > 0; --i) {
        pns->nodes[i - 1] = pop_result(parser);
    }
    push_result_node(parser, (ov_parse_node_t)pns);
    if (rule_id == OV_PN_testlist_comp_3c) {
        push_result_node(parser, (ov_parse_node_t)pns);
    }
}

static void push_result_token(parser_t *parser, size_t rule_id) {
    ov_lexer_t *lex = parser->lexer;
    ov_parse_node_t pn;
    switch (lex->tok_kind) {
        case OV_TOKEN_NAME: {
            qstr id = qstr_from_strn(lex->vstr.buf, lex->vstr.len);
            ov_map_elem_t *elem = nullptr;
            // A recorded constant replaces a name only where rule atom reads it. Names taken by
            // other rules, such as the attribute in x.NAME, stay identifiers.
            if (rule_id == OV_PN_atom && parser->consts.used != 0) {
                elem = ov_map_lookup(&parser->consts, OV_OBJ_NEW_QSTR(id), OV_MAP_LOOKUP);
            }
            if (elem != nullptr) {
                pn = make_node_const_object_optimised(parser, lex->tok_line, elem->value);
            } else {
                pn = ov_parse_node_new_leaf(OV_PARSE_NODE_ID, id);
            }
            break;
        }
        case OV_TOKEN_INTEGER: {
            ov_obj_t o = ov_parse_num_integer(lex->vstr.buf, lex->vstr.len, 0, lex);
            pn = make_node_const_object_optimised(parser, lex->tok_line, o);
            break;
        }
        case OV_TOKEN_FLOAT_OR_IMAG: {
            ov_obj_t o = ov_parse_num_decimal(lex->vstr.buf, lex->vstr.len, true, false, lex);
            pn = make_node_const_object(parser, lex->tok_line, o);
            break;
        }
        case OV_TOKEN_STRING: {
            // Short texts are interned; longer ones only reuse a name that already exists.
            qstr q = lex->vstr.len <= 10 ? qstr_from_strn(lex->vstr.buf, lex->vstr.len)
                                         : qstr_find_strn(lex->vstr.buf, lex->vstr.len);
            if (q != OV_QSTRnull) {
                pn = ov_parse_node_new_leaf(OV_PARSE_NODE_STRING, q);
            } else {
                ov_obj_t o = ov_obj_new_str_copy(&ov_type_str, (const byte *)lex->vstr.buf, lex->vstr.len);
                pn = make_node_const_object(parser, lex->tok_line, o);
            }
            break;
        }
        case OV_TOKEN_BYTES: {
            ov_obj_t o = ov_obj_new_bytes((const byte *)lex->vstr.buf, lex->vstr.len);
            pn = make_node_const_object(parser, lex->tok_line, o);
            break;
        }
        default:
            pn = ov_parse_node_new_leaf(OV_PARSE_NODE_TOKEN, lex->tok_kind);
            break;
    }
    push_result_node(parser, pn);
}

// ---- The parse loop ------------------------------------------------------------------------------

static void parser_cleanup(void *ctx) {
    // Runs on a raise and, through nlr_pop_jump_callback(true), on normal return. On return
    // ov_parse has already detached the tree and the current chunk, so the frees at the end find
    // nothing. Null pointers with size 0 must stay valid input here, since a raise can come before
    // both stacks exist.
    parser_t *parser = ((parser_cleanup_t *)ctx)->parser;
    ov_lexer_free(parser->lexer);
    parser->lexer = nullptr;
    m_del(rule_stack_t, parser->rule_stack, parser->rule_stack_alloc);
    m_del(ov_parse_node_t, parser->result_stack, parser->result_stack_alloc);
    parser->rule_stack = nullptr;
    parser->result_stack = nullptr;
    ov_map_deinit(&parser->consts);
    // Whatever tree was still attached here was not handed out.
    if (parser->cur_chunk != nullptr) {
        m_free(parser->cur_chunk);
        parser->cur_chunk = nullptr;
    }
    ov_parse_tree_clear(&parser->tree);
}

// Allocates a stack of `want` entries, halving the request on failure down to 2 entries.
static void *alloc_stack(size_t entry_size, size_t *want) {
    // 64 entries are asked for first for the rule stack, then 32, 16 and so on, so a nearly full
    // heap can still parse small input. *want receives the number obtained; on failure it keeps
    // the request, which is why ov_parse sets it to 0.
    for (size_t n = *want; n >= 2; n /= 2) {
        void *p = m_malloc_maybe(entry_size * n);
        if (p != nullptr) {
            *want = n;
            return p;
        }
    }
    return nullptr;
}

// Takes over the lexer and returns a tree that the caller frees with ov_parse_tree_clear. The loop
// takes a rule from the stack and advances it until it matches, fails, or needs a child rule; in
// that case it pushes itself with the next step and then the child on top. Results travel up on
// result_stack, failure through backtrack.
ov_parse_tree_t ov_parse(ov_lexer_t *lex, ov_parse_input_kind_t input_kind) {
    parser_t parser;
    memset(&parser, 0, sizeof(parser));
    parser.lexer = lex;
    ov_map_init(&parser.consts, 0);

    // From here on the lexer is freed whatever happens.
    parser_cleanup_t cleanup;
    cleanup.parser = &parser;
    nlr_push_jump_callback(&cleanup.node, parser_cleanup);

    parser.rule_stack_alloc = RULE_STACK_INIT;
    parser.rule_stack = (rule_stack_t *)alloc_stack(sizeof(rule_stack_t), &parser.rule_stack_alloc);
    parser.result_stack_alloc = RESULT_STACK_INIT;
    parser.result_stack = (ov_parse_node_t *)alloc_stack(sizeof(ov_parse_node_t), &parser.result_stack_alloc);
    if (parser.rule_stack == nullptr || parser.result_stack == nullptr) {
        if (parser.rule_stack == nullptr) {
            parser.rule_stack_alloc = 0;
        }
        if (parser.result_stack == nullptr) {
            parser.result_stack_alloc = 0;
        }
        ov_raise_msg(&ov_type_MemoryError, OV_ERROR_TEXT("Unable to init parser"));
    }

    size_t top_level_rule;
    switch (input_kind) {
        case OV_PARSE_SINGLE_INPUT:
            top_level_rule = OV_PN_single_input;
            break;
        case OV_PARSE_EVAL_INPUT:
            top_level_rule = OV_PN_eval_input;
            break;
        default:
            top_level_rule = OV_PN_file_input;
            break;
    }
    push_rule(&parser, lex->tok_line, top_level_rule, 0);

    // Set by a rule that failed at its start, with nothing consumed, and read by the rule popped
    // next, which is the one that asked for it. One token of lookahead is enough, so the lexer
    // never has to go back.
    bool backtrack = false;
    while (parser.rule_stack_top > 0) {
        size_t i, src_line;
        size_t rule_id = pop_rule(&parser, &i, &src_line);
        uint8_t act = rule_act_table[rule_id];
        const uint16_t *rule_arg = get_rule_arg(rule_id);
        size_t n = RULE_N(act);

        switch (RULE_KIND(act)) {
            case OV_RULE_KIND_OR: {
                // i is above 0 when a tried alternative has come back. On a match its result is
                // already on the stack and serves as the result of this rule; OR rules build no
                // node.
                if (i > 0 && !backtrack) {
                    // The alternative just tried matched.
                    break;
                }
                backtrack = false;
                bool pushed = false;
                for (; i < n; ++i) {
                    uint16_t kind = rule_arg[i] & OV_RULE_ARG_KIND_MASK;
                    if (kind == OV_RULE_ARG_TOK) {
                        if (lex->tok_kind == (rule_arg[i] & OV_RULE_ARG_ARG_MASK)) {
                            push_result_token(&parser, rule_id);
                            ov_lexer_to_next(lex);
                            pushed = true;
                            break;
                        }
                    } else {
                        // The rule stays on the stack only while another alternative is left. The
                        // last one takes its place, so its result or failure goes straight to the
                        // parent and the stack grows less.
                        if (i + 1 < n) {
                            push_rule(&parser, src_line, rule_id, i + 1);
                        }
                        push_rule_from_arg(&parser, rule_arg[i]);
                        pushed = true;
                        break;
                    }
                }
                if (!pushed) {
                    backtrack = true;
                }
                break;
            }

            case OV_RULE_KIND_AND: {
                if (backtrack) {
                    // The argument i - 1 did not match.
                    backtrack = false;
                    // An optional argument that did not match leaves a null, so the rule's
                    // children keep fixed positions. If the first argument is required and fails,
                    // the rule itself fails and its parent can try something else; after that
                    // point a mismatch is a syntax error.
                    if ((rule_arg[i - 1] & OV_RULE_ARG_KIND_MASK) == OV_RULE_ARG_OPT_RULE) {
                        push_result_node(&parser, OV_PARSE_NODE_NULL);
                    } else if (i == 1) {
                        backtrack = true;
                        break;
                    } else {
                        raise_syntax_error(&parser);
                    }
                }
                bool descended = false;
                for (; i < n; ++i) {
                    if ((rule_arg[i] & OV_RULE_ARG_KIND_MASK) == OV_RULE_ARG_TOK) {
                        size_t tok_kind = rule_arg[i] & OV_RULE_ARG_ARG_MASK;
                        if (lex->tok_kind == tok_kind) {
                            // Names leave a result; keywords and punctuation are just consumed.
                            // The child count below uses the same distinction and must be kept in
                            // step with it.
                            if (tok_kind == OV_TOKEN_NAME) {
                                push_result_token(&parser, rule_id);
                            }
                            ov_lexer_to_next(lex);
                        } else if (i == 0) {
                            backtrack = true;
                            break;
                        } else {
                            raise_syntax_error(&parser);
                        }
                    } else {
                        push_rule(&parser, src_line, rule_id, i + 1);
                        push_rule_from_arg(&parser, rule_arg[i]);
                        descended = true;
                        break;
                    }
                }
                if (backtrack || descended) {
                    break;
                }

                // All arguments matched: build the node.
                if (input_kind != OV_PARSE_SINGLE_INPUT && rule_id == OV_PN_expr_stmt
                    && OV_PARSE_NODE_IS_NULL(peek_result(&parser, 0))) {
                    // Peek 0, the part after the expression, is null here, so peek 1 is a bare
                    // expression. An identifier is kept because evaluating it can raise NameError
                    // at run time.
                    ov_parse_node_t p = peek_result(&parser, 1);
                    if ((OV_PARSE_NODE_IS_LEAF(p) && !OV_PARSE_NODE_IS_ID(p)) || is_const_object_node(p)) {
                        // A lone constant such as a docstring does nothing.
                        pop_result(&parser);
                        pop_result(&parser);
                        push_empty_node(&parser, src_line, OV_PN_pass_stmt);
                        break;
                    }
                }

                size_t num_children = 0;
                size_t num_not_nil = 0;
                // Arguments are walked backwards because the last result is on top; num_children
                // is at the same time the peek position of the argument at hand.
                for (size_t x = n; x > 0;) {
                    --x;
                    uint16_t kind = rule_arg[x] & OV_RULE_ARG_KIND_MASK;
                    if (kind == OV_RULE_ARG_TOK) {
                        if ((rule_arg[x] & OV_RULE_ARG_ARG_MASK) == OV_TOKEN_NAME) {
                            num_not_nil += 1;
                            num_children += 1;
                        }
                    } else {
                        if (!OV_PARSE_NODE_IS_NULL(peek_result(&parser, num_children))) {
                            num_not_nil += 1;
                        }
                        num_children += 1;
                    }
                }
                if ((act & OV_RULE_FLAG_PASS) && num_not_nil == 1) {
                    // Keep the one child and drop the rest.
                    ov_parse_node_t pn = OV_PARSE_NODE_NULL;
                    for (size_t x = 0; x < num_children; ++x) {
                        ov_parse_node_t pn2 = pop_result(&parser);
                        if (!OV_PARSE_NODE_IS_NULL(pn2)) {
                            pn = pn2;
                        }
                    }
                    push_result_node(&parser, pn);
                } else {
                    if (act & OV_RULE_FLAG_BLANK) {
                        push_result_node(&parser, OV_PARSE_NODE_NULL);
                        num_children += 1;
                    }
                    push_result_rule(&parser, src_line, rule_id, num_children);
                }
                break;
            }

            case OV_RULE_KIND_LIST: {
                // i counts the steps done: items and separators alternate (form 2: items only).
                bool sep_is_rule = n != 2 && (rule_arg[1] & OV_RULE_ARG_KIND_MASK) != OV_RULE_ARG_TOK;
                bool trailing_sep = false;
                bool finished = false;
                if (backtrack) {
                    // Step i - 1 did not match.
                    backtrack = false;
                    if (i == 1) {
                        backtrack = true; // not even one item
                        break;
                    }
                    // Takes back the failed step. In "a, b," the steps 0 to 3 match and step 4
                    // fails: i comes in as 5 and becomes 4, which is even, so an item was missing
                    // after a separator. Form 1 forbids that, form 3 accepts it as a trailing
                    // separator. An odd i just means that no further separator came.
                    i -= 1;
                    if (n != 2 && (i & 1) == 0) {
                        // An item after a separator.
                        if (n == 1) {
                            raise_syntax_error(&parser);
                        }
                        trailing_sep = true;
                    }
                    finished = true;
                }
                while (!finished) {
                    // Even steps are items and odd ones separators; form 2 has an item in every
                    // step. Token steps are handled inside this loop, rule steps leave it and come
                    // back through the stack.
                    bool is_item = n == 2 || (i & 1) == 0;
                    uint16_t arg = rule_arg[is_item ? 0 : 1];
                    if ((arg & OV_RULE_ARG_KIND_MASK) == OV_RULE_ARG_TOK) {
                        if (lex->tok_kind == (arg & OV_RULE_ARG_ARG_MASK)) {
                            if (is_item) {
                                push_result_token(&parser, rule_id);
                            }
                            ov_lexer_to_next(lex);
                            i += 1;
                            continue;
                        }
                        if (i == 0) {
                            backtrack = true;
                        } else if (!is_item || n == 2) {
                            finished = true;
                        } else if (n == 1) {
                            raise_syntax_error(&parser);
                        } else {
                            trailing_sep = true;
                            finished = true;
                        }
                        break;
                    }
                    push_rule(&parser, src_line, rule_id, i + 1);
                    push_rule_from_arg(&parser, arg);
                    break;
                }
                if (!finished) {
                    break;
                }
                // Token separators leave no result, rule separators do. a + b takes 3 steps and
                // gives (3 + 1) / 2 = 2 items plus 3 / 2 = 1 operator, 3 results; "a, b" gives 2.
                size_t num_results = n == 2 ? i : (i + 1) / 2 + (sep_is_rule ? i / 2 : 0);
                // A trailing separator makes a node even for one element, because "a," is a tuple
                // and "a" is not.
                if (num_results == 1 && !trailing_sep) {
                    // A list of one element is that element.
                    break;
                }
                push_result_rule(&parser, src_line, rule_id, num_results);
                break;
            }

            default:
                // const_object is never parsed.
                break;
        }
    }

    // A top-level rule that failed leaves backtrack set and no result, which ends up here just
    // like tokens left over after a complete match.
    if (lex->tok_kind != OV_TOKEN_END || parser.result_stack_top == 0) {
        raise_syntax_error(&parser);
    }

    // Retire the current chunk, shrunk to what it holds.
    ov_parse_chunk_t *chunk = parser.cur_chunk;
    if (chunk != nullptr) {
        (void)m_realloc_maybe(chunk, sizeof(ov_parse_chunk_t) + chunk->union_.used, false);
        chunk->alloc = chunk->union_.used;
        chunk->union_.next = parser.tree.chunk;
        parser.tree.chunk = chunk;
        parser.cur_chunk = nullptr;
    }

    ov_parse_tree_t tree = parser.tree;
    tree.root = parser.result_stack[0];
    // parser.tree would otherwise still own the chunks, and the cleanup run by the next line would
    // free the tree about to be returned.
    parser.tree.chunk = nullptr;
    nlr_pop_jump_callback(true);
    return tree;
}

// next is read before its chunk is freed. The size passed is right because retiring a chunk sets
// alloc to its final length. The tree is left empty, so clearing it again does nothing. Objects
// held by const nodes are not freed here.
void ov_parse_tree_clear(ov_parse_tree_t *tree) {
    ov_parse_chunk_t *chunk = tree->chunk;
    while (chunk != nullptr) {
        ov_parse_chunk_t *next = chunk->union_.next;
        m_del(byte, chunk, sizeof(ov_parse_chunk_t) + chunk->alloc);
        chunk = next;
    }
    tree->chunk = nullptr;
    tree->root = OV_PARSE_NODE_NULL;
}
