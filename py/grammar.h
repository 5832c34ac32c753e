// The grammar of the language, as one table: rule ids, names, kinds and arguments all come from it.
// The parser's action/argument tables and the developer dump tool's rule names are expanded from here.
#pragma once

// OV_GRAMMAR(X, tok, rule, opt) expands X(name, kind, flags, args...) once per rule, in rule-number
// order.  kind is CONST, OR, AND, LIST1, LIST2 or LIST3; flags is NONE, PASS (an AND rule with one
// non-null child is replaced by that child) or BLANK (the node gets one extra null child, where the
// compiler keeps the rule's scope).  Arguments are tok(TOKEN) (an OV_TOKEN_ kind without the prefix),
// rule(name) or opt(name) (an optional rule).  A list rule's arguments are its item and, for forms 1
// and 3, its separator.  Rules 0 to 60 reach the compiler; the rest only steer the parse.
#define OV_GRAMMAR(X, tok, rule, opt) \
    X(file_input, AND, PASS, opt(file_input_2)) \
    X(file_input_2, LIST2, NONE, rule(file_input_3)) \
    X(decorated, AND, PASS, rule(decorators), rule(decorated_body)) \
    X(funcdef, AND, BLANK, tok(KW_DEF), tok(NAME), tok(DEL_PAREN_OPEN), opt(typedargslist), tok(DEL_PAREN_CLOSE), opt(funcdefrettype), tok(DEL_COLON), rule(suite)) \
    X(simple_stmt_2, LIST3, NONE, rule(small_stmt), tok(DEL_SEMICOLON)) \
    X(expr_stmt, AND, NONE, rule(testlist_star_expr), opt(expr_stmt_2)) \
    X(testlist_star_expr, LIST3, NONE, rule(testlist_star_expr_2), tok(DEL_COMMA)) \
    X(del_stmt, AND, NONE, tok(KW_DEL), rule(exprlist)) \
    X(pass_stmt, AND, NONE, tok(KW_PASS)) \
    X(break_stmt, AND, NONE, tok(KW_BREAK)) \
    X(continue_stmt, AND, NONE, tok(KW_CONTINUE)) \
    X(return_stmt, AND, NONE, tok(KW_RETURN), opt(testlist)) \
    X(yield_stmt, AND, NONE, rule(yield_expr)) \
    X(raise_stmt, AND, NONE, tok(KW_RAISE), opt(raise_stmt_arg)) \
    X(import_name, AND, NONE, tok(KW_IMPORT), rule(dotted_as_names)) \
    X(import_from, AND, NONE, tok(KW_FROM), rule(import_from_2), tok(KW_IMPORT), rule(import_from_3)) \
    X(global_stmt, AND, NONE, tok(KW_GLOBAL), rule(name_list)) \
    X(nonlocal_stmt, AND, NONE, tok(KW_NONLOCAL), rule(name_list)) \
    X(assert_stmt, AND, NONE, tok(KW_ASSERT), rule(test), opt(assert_stmt_extra)) \
    X(async_stmt, AND, NONE, tok(KW_ASYNC), rule(async_stmt_2)) \
    X(if_stmt, AND, NONE, tok(KW_IF), rule(namedexpr_test), tok(DEL_COLON), rule(suite), opt(if_stmt_elif_list), opt(else_stmt)) \
    X(while_stmt, AND, NONE, tok(KW_WHILE), rule(namedexpr_test), tok(DEL_COLON), rule(suite), opt(else_stmt)) \
    X(for_stmt, AND, NONE, tok(KW_FOR), rule(exprlist), tok(KW_IN), rule(testlist), tok(DEL_COLON), rule(suite), opt(else_stmt)) \
    X(try_stmt, AND, NONE, tok(KW_TRY), tok(DEL_COLON), rule(suite), rule(try_stmt_2)) \
    X(with_stmt, AND, NONE, tok(KW_WITH), rule(with_stmt_list), tok(DEL_COLON), rule(suite)) \
    X(suite_block_stmts, LIST2, NONE, rule(stmt)) \
    X(namedexpr_test, AND, PASS, rule(test), opt(namedexpr_test_2)) \
    X(test_if_expr, AND, PASS, rule(or_test), opt(test_if_else)) \
    X(lambdef, AND, BLANK, tok(KW_LAMBDA), opt(varargslist), tok(DEL_COLON), rule(test)) \
    X(lambdef_nocond, AND, BLANK, tok(KW_LAMBDA), opt(varargslist), tok(DEL_COLON), rule(test_nocond)) \
    X(or_test, LIST1, NONE, rule(and_test), tok(KW_OR)) \
    X(and_test, LIST1, NONE, rule(not_test), tok(KW_AND)) \
    X(not_test_2, AND, NONE, tok(KW_NOT), rule(not_test)) \
    X(comparison, LIST1, NONE, rule(expr), rule(comp_op)) \
    X(star_expr, AND, NONE, tok(OP_STAR), rule(expr)) \
    X(expr, LIST1, NONE, rule(xor_expr), tok(OP_PIPE)) \
    X(xor_expr, LIST1, NONE, rule(and_expr), tok(OP_CARET)) \
    X(and_expr, LIST1, NONE, rule(shift_expr), tok(OP_AMPERSAND)) \
    X(shift_expr, LIST1, NONE, rule(arith_expr), rule(shift_op)) \
    X(arith_expr, LIST1, NONE, rule(term), rule(arith_op)) \
    X(term, LIST1, NONE, rule(factor), rule(term_op)) \
    X(factor_2, AND, PASS, rule(factor_op), rule(factor)) \
    X(power, AND, PASS, rule(atom_expr), opt(power_dbl_star)) \
    X(atom_expr_await, AND, NONE, tok(KW_AWAIT), rule(atom), opt(atom_expr_trailers)) \
    X(atom_expr_normal, AND, PASS, rule(atom), opt(atom_expr_trailers)) \
    X(atom_paren, AND, NONE, tok(DEL_PAREN_OPEN), opt(atom_2b), tok(DEL_PAREN_CLOSE)) \
    X(atom_bracket, AND, NONE, tok(DEL_BRACKET_OPEN), opt(testlist_comp), tok(DEL_BRACKET_CLOSE)) \
    X(atom_brace, AND, NONE, tok(DEL_BRACE_OPEN), opt(dictorsetmaker), tok(DEL_BRACE_CLOSE)) \
    X(trailer_paren, AND, NONE, tok(DEL_PAREN_OPEN), opt(arglist), tok(DEL_PAREN_CLOSE)) \
    X(trailer_bracket, AND, NONE, tok(DEL_BRACKET_OPEN), rule(subscriptlist), tok(DEL_BRACKET_CLOSE)) \
    X(trailer_period, AND, NONE, tok(DEL_PERIOD), tok(NAME)) \
    X(subscriptlist, LIST3, NONE, rule(subscript), tok(DEL_COMMA)) \
    X(subscript_2, AND, PASS, rule(test), opt(subscript_3)) \
    X(subscript_3, AND, NONE, tok(DEL_COLON), opt(subscript_3b)) \
    X(testlist, LIST3, NONE, rule(test), tok(DEL_COMMA)) \
    X(dictorsetmaker_item, AND, PASS, rule(test), opt(generic_colon_test)) \
    X(classdef, AND, BLANK, tok(KW_CLASS), tok(NAME), opt(classdef_2), tok(DEL_COLON), rule(suite)) \
    X(yield_expr, AND, NONE, tok(KW_YIELD), opt(yield_arg)) \
    X(const_object, CONST, NONE) /* made by the parser, never parsed */ \
    X(generic_colon_test, AND, PASS, tok(DEL_COLON), rule(test)) \
    X(generic_equal_test, AND, PASS, tok(DEL_EQUAL), rule(test)) \
    X(single_input, OR, NONE, tok(NEWLINE), rule(simple_stmt), rule(compound_stmt)) \
    X(file_input_3, OR, NONE, tok(NEWLINE), rule(stmt)) \
    X(eval_input, AND, PASS, rule(testlist), opt(eval_input_2)) \
    X(eval_input_2, AND, NONE, tok(NEWLINE)) \
    X(decorator, AND, NONE, tok(OP_AT), rule(dotted_name), opt(trailer_paren), tok(NEWLINE)) \
    X(decorators, LIST2, NONE, rule(decorator)) \
    X(decorated_body, OR, NONE, rule(classdef), rule(funcdef), rule(async_funcdef)) \
    X(async_funcdef, AND, NONE, tok(KW_ASYNC), rule(funcdef)) \
    X(funcdefrettype, AND, PASS, tok(DEL_MINUS_MORE), rule(test)) \
    X(typedargslist, LIST3, NONE, rule(typedargslist_item), tok(DEL_COMMA)) \
    X(typedargslist_item, OR, NONE, rule(typedargslist_name), rule(typedargslist_star), rule(typedargslist_dbl_star)) \
    X(typedargslist_name, AND, PASS, tok(NAME), opt(generic_colon_test), opt(generic_equal_test)) \
    X(typedargslist_star, AND, NONE, tok(OP_STAR), opt(tfpdef)) \
    X(typedargslist_dbl_star, AND, NONE, tok(OP_DBL_STAR), tok(NAME), opt(generic_colon_test)) \
    X(tfpdef, AND, NONE, tok(NAME), opt(generic_colon_test)) \
    X(varargslist, LIST3, NONE, rule(varargslist_item), tok(DEL_COMMA)) \
    X(varargslist_item, OR, NONE, rule(varargslist_name), rule(varargslist_star), rule(varargslist_dbl_star)) \
    X(varargslist_name, AND, PASS, tok(NAME), opt(generic_equal_test)) \
    X(varargslist_star, AND, NONE, tok(OP_STAR), opt(vfpdef)) \
    X(varargslist_dbl_star, AND, NONE, tok(OP_DBL_STAR), tok(NAME)) \
    X(vfpdef, AND, PASS, tok(NAME)) \
    X(stmt, OR, NONE, rule(compound_stmt), rule(simple_stmt)) \
    X(simple_stmt, AND, PASS, rule(simple_stmt_2), tok(NEWLINE)) \
    X(small_stmt, OR, NONE, rule(del_stmt), rule(pass_stmt), rule(flow_stmt), rule(import_stmt), rule(global_stmt), rule(nonlocal_stmt), rule(assert_stmt), rule(expr_stmt)) \
    X(expr_stmt_2, OR, NONE, rule(annassign), rule(expr_stmt_augassign), rule(expr_stmt_assign_list)) \
    X(expr_stmt_augassign, AND, PASS, rule(augassign), rule(expr_stmt_6)) \
    X(expr_stmt_assign_list, LIST2, NONE, rule(expr_stmt_assign)) \
    X(expr_stmt_assign, AND, PASS, tok(DEL_EQUAL), rule(expr_stmt_6)) \
    X(expr_stmt_6, OR, NONE, rule(yield_expr), rule(testlist_star_expr)) \
    X(testlist_star_expr_2, OR, NONE, rule(star_expr), rule(test)) \
    X(annassign, AND, NONE, tok(DEL_COLON), rule(test), opt(expr_stmt_assign)) \
    X(augassign, OR, NONE, tok(DEL_PLUS_EQUAL), tok(DEL_MINUS_EQUAL), tok(DEL_STAR_EQUAL), tok(DEL_AT_EQUAL), tok(DEL_SLASH_EQUAL), tok(DEL_PERCENT_EQUAL), tok(DEL_AMPERSAND_EQUAL), tok(DEL_PIPE_EQUAL), tok(DEL_CARET_EQUAL), tok(DEL_DBL_LESS_EQUAL), tok(DEL_DBL_MORE_EQUAL), tok(DEL_DBL_STAR_EQUAL), tok(DEL_DBL_SLASH_EQUAL)) \
    X(flow_stmt, OR, NONE, rule(break_stmt), rule(continue_stmt), rule(return_stmt), rule(raise_stmt), rule(yield_stmt)) \
    X(raise_stmt_arg, AND, PASS, rule(test), opt(raise_stmt_from)) \
    X(raise_stmt_from, AND, PASS, tok(KW_FROM), rule(test)) \
    X(import_stmt, OR, NONE, rule(import_name), rule(import_from)) \
    X(import_from_2, OR, NONE, rule(dotted_name), rule(import_from_2b)) \
    X(import_from_2b, AND, PASS, rule(one_or_more_period_or_ellipsis), opt(dotted_name)) \
    X(import_from_3, OR, NONE, tok(OP_STAR), rule(import_as_names_paren), rule(import_as_names)) \
    X(import_as_names_paren, AND, PASS, tok(DEL_PAREN_OPEN), rule(import_as_names), tok(DEL_PAREN_CLOSE)) \
    X(one_or_more_period_or_ellipsis, LIST2, NONE, rule(period_or_ellipsis)) \
    X(period_or_ellipsis, OR, NONE, tok(DEL_PERIOD), tok(ELLIPSIS)) \
    X(import_as_name, AND, NONE, tok(NAME), opt(as_name)) \
    X(dotted_as_name, AND, PASS, rule(dotted_name), opt(as_name)) \
    X(as_name, AND, PASS, tok(KW_AS), tok(NAME)) \
    X(import_as_names, LIST3, NONE, rule(import_as_name), tok(DEL_COMMA)) \
    X(dotted_as_names, LIST1, NONE, rule(dotted_as_name), tok(DEL_COMMA)) \
    X(dotted_name, LIST1, NONE, tok(NAME), tok(DEL_PERIOD)) \
    X(name_list, LIST1, NONE, tok(NAME), tok(DEL_COMMA)) \
    X(assert_stmt_extra, AND, PASS, tok(DEL_COMMA), rule(test)) \
    X(compound_stmt, OR, NONE, rule(if_stmt), rule(while_stmt), rule(for_stmt), rule(try_stmt), rule(with_stmt), rule(funcdef), rule(classdef), rule(decorated), rule(async_stmt)) \
    X(async_stmt_2, OR, NONE, rule(funcdef), rule(with_stmt), rule(for_stmt)) \
    X(if_stmt_elif_list, LIST2, NONE, rule(if_stmt_elif)) \
    X(if_stmt_elif, AND, NONE, tok(KW_ELIF), rule(namedexpr_test), tok(DEL_COLON), rule(suite)) \
    X(try_stmt_2, OR, NONE, rule(try_stmt_except_and_more), rule(try_stmt_finally)) \
    X(try_stmt_except_and_more, AND, PASS, rule(try_stmt_except_list), opt(else_stmt), opt(try_stmt_finally)) \
    X(try_stmt_except, AND, NONE, tok(KW_EXCEPT), opt(try_stmt_as_name), tok(DEL_COLON), rule(suite)) \
    X(try_stmt_as_name, AND, PASS, rule(test), opt(as_name)) \
    X(try_stmt_except_list, LIST2, NONE, rule(try_stmt_except)) \
    X(try_stmt_finally, AND, NONE, tok(KW_FINALLY), tok(DEL_COLON), rule(suite)) \
    X(else_stmt, AND, PASS, tok(KW_ELSE), tok(DEL_COLON), rule(suite)) \
    X(with_stmt_list, LIST1, NONE, rule(with_item), tok(DEL_COMMA)) \
    X(with_item, AND, PASS, rule(test), opt(with_item_as)) \
    X(with_item_as, AND, PASS, tok(KW_AS), rule(expr)) \
    X(suite, OR, NONE, rule(suite_block), rule(simple_stmt)) \
    X(suite_block, AND, PASS, tok(NEWLINE), tok(INDENT), rule(suite_block_stmts), tok(DEDENT)) \
    X(namedexpr_test_2, AND, PASS, tok(OP_ASSIGN), rule(test)) \
    X(test, OR, NONE, rule(lambdef), rule(test_if_expr)) \
    X(test_if_else, AND, NONE, tok(KW_IF), rule(or_test), tok(KW_ELSE), rule(test)) \
    X(test_nocond, OR, NONE, rule(lambdef_nocond), rule(or_test)) \
    X(not_test, OR, NONE, rule(not_test_2), rule(comparison)) \
    X(comp_op, OR, NONE, tok(OP_LESS), tok(OP_MORE), tok(OP_DBL_EQUAL), tok(OP_LESS_EQUAL), tok(OP_MORE_EQUAL), tok(OP_NOT_EQUAL), tok(KW_IN), rule(comp_op_not_in), rule(comp_op_is)) \
    X(comp_op_not_in, AND, NONE, tok(KW_NOT), tok(KW_IN)) \
    X(comp_op_is, AND, NONE, tok(KW_IS), opt(comp_op_is_not)) \
    X(comp_op_is_not, AND, NONE, tok(KW_NOT)) \
    X(shift_op, OR, NONE, tok(OP_DBL_LESS), tok(OP_DBL_MORE)) \
    X(arith_op, OR, NONE, tok(OP_PLUS), tok(OP_MINUS)) \
    X(term_op, OR, NONE, tok(OP_STAR), tok(OP_AT), tok(OP_SLASH), tok(OP_PERCENT), tok(OP_DBL_SLASH)) \
    X(factor, OR, NONE, rule(factor_2), rule(power)) \
    X(factor_op, OR, NONE, tok(OP_PLUS), tok(OP_MINUS), tok(OP_TILDE)) \
    X(atom_expr, OR, NONE, rule(atom_expr_await), rule(atom_expr_normal)) \
    X(atom_expr_trailers, LIST2, NONE, rule(trailer)) \
    X(power_dbl_star, AND, PASS, tok(OP_DBL_STAR), rule(factor)) \
    X(atom, OR, NONE, tok(NAME), tok(INTEGER), tok(FLOAT_OR_IMAG), tok(STRING), tok(BYTES), tok(ELLIPSIS), tok(KW_NONE), tok(KW_TRUE), tok(KW_FALSE), rule(atom_paren), rule(atom_bracket), rule(atom_brace)) \
    X(atom_2b, OR, NONE, rule(yield_expr), rule(testlist_comp)) \
    X(testlist_comp, AND, PASS, rule(testlist_comp_2), opt(testlist_comp_3)) \
    X(testlist_comp_2, OR, NONE, rule(star_expr), rule(namedexpr_test)) \
    X(testlist_comp_3, OR, NONE, rule(comp_for), rule(testlist_comp_3b)) \
    X(testlist_comp_3b, AND, PASS, tok(DEL_COMMA), opt(testlist_comp_3c)) \
    X(testlist_comp_3c, LIST3, NONE, rule(testlist_comp_2), tok(DEL_COMMA)) \
    X(trailer, OR, NONE, rule(trailer_paren), rule(trailer_bracket), rule(trailer_period)) \
    X(subscript, OR, NONE, rule(subscript_3), rule(subscript_2)) \
    X(subscript_3b, OR, NONE, rule(subscript_3c), rule(subscript_3d)) \
    X(subscript_3c, AND, NONE, tok(DEL_COLON), opt(test)) \
    X(subscript_3d, AND, PASS, rule(test), opt(sliceop)) \
    X(sliceop, AND, NONE, tok(DEL_COLON), opt(test)) \
    X(exprlist, LIST3, NONE, rule(exprlist_2), tok(DEL_COMMA)) \
    X(exprlist_2, OR, NONE, rule(star_expr), rule(expr)) \
    X(dictorsetmaker, AND, PASS, rule(dictorsetmaker_item), opt(dictorsetmaker_tail)) \
    X(dictorsetmaker_tail, OR, NONE, rule(comp_for), rule(dictorsetmaker_list)) \
    X(dictorsetmaker_list, AND, NONE, tok(DEL_COMMA), opt(dictorsetmaker_list2)) \
    X(dictorsetmaker_list2, LIST3, NONE, rule(dictorsetmaker_item), tok(DEL_COMMA)) \
    X(classdef_2, AND, PASS, tok(DEL_PAREN_OPEN), opt(arglist), tok(DEL_PAREN_CLOSE)) \
    X(arglist, LIST3, NONE, rule(arglist_2), tok(DEL_COMMA)) \
    X(arglist_2, OR, NONE, rule(arglist_star), rule(arglist_dbl_star), rule(argument)) \
    X(arglist_star, AND, NONE, tok(OP_STAR), rule(test)) \
    X(arglist_dbl_star, AND, NONE, tok(OP_DBL_STAR), rule(test)) \
    X(argument, AND, PASS, rule(test), opt(argument_2)) \
    X(argument_2, OR, NONE, rule(comp_for), rule(generic_equal_test), rule(argument_3)) \
    X(argument_3, AND, NONE, tok(OP_ASSIGN), rule(test)) \
    X(comp_iter, OR, NONE, rule(comp_for), rule(comp_if)) \
    X(comp_for, AND, BLANK, tok(KW_FOR), rule(exprlist), tok(KW_IN), rule(or_test), opt(comp_iter)) \
    X(comp_if, AND, NONE, tok(KW_IF), rule(test_nocond), opt(comp_iter)) \
    X(yield_arg, OR, NONE, rule(yield_arg_from), rule(testlist)) \
    X(yield_arg_from, AND, NONE, tok(KW_FROM), rule(test)) \

// Rule ids: OV_PN_file_input = 0 ... OV_PN_yield_arg_from = 175.
enum ov_parse_rule_id_t {
// Only the rule's name matters for an id, so kind and flags go unused and the ellipsis swallows
// however many arguments the row has, from none for const_object to thirteen for augassign. The
// name is an operand of the paste operator, so it is joined as written and is not macro-expanded
// first. The comma at the end is part of each expansion, because the rows of the table have no
// separator of their own between them.
#define OV_GRAMMAR_ID(name, kind, flags, ...) OV_PN_##name,
    // The three empty arguments make tok, rule and opt expand to nothing, so tok(KW_DEF) shrinks
    // to (KW_DEF) and is then dropped with the rest of the row. Token kinds therefore need not be
    // declared before this enum. No enumerator has an explicit value, so a rule's number is its
    // position in the table: file_input is 0, file_input_2 is 1, decorated is 2, funcdef is 3.
    // Inserting, removing or moving a row renumbers the rows after it. The entry that follows the
    // expansion takes the next value, which is the number of rows.
    OV_GRAMMAR(OV_GRAMMAR_ID, , , )
#undef OV_GRAMMAR_ID
    OV_PN_NUMBER_OF,
};

// Rules below this number appear in the tree and are dispatched on by the compiler.
#define OV_PN_MAX_COMPILED (OV_PN_const_object + 1)

// Kinds as stored in bits 4 and 5 of a rule's action byte.
#define OV_RULE_KIND_CONST (0)
// An OR row lists alternatives, each of them a token or a mandatory rule; none is written with
// opt. The value sits in the byte shifted left by four, so OR contributes 0x10. All OR rows come
// after number 60 and carry the flag NONE. Some of them also lean on other rows for longer forms:
// comp_op takes a single token such as KW_IN directly, but hands the two-word operator to
// comp_op_not_in.
#define OV_RULE_KIND_OR (1)
// An AND row lists its parts in sequence, and it is the only kind whose parts may be opt:
// return_stmt needs KW_RETURN but may go without a testlist. It is also the only kind that the
// table combines with PASS or BLANK. In the action byte it contributes 0x20, so a plain AND row
// has 0x20 in its upper four bits, one with PASS has 0x60 and one with BLANK has 0xa0.
#define OV_RULE_KIND_AND (2)
// LIST1, LIST2 and LIST3 share this one value, so the form of the list has to be told apart by
// something other than the kind bits. The item comes first and the separator second, and the
// separator may itself be a rule: arith_expr repeats term with arith_op between, which admits
// either plus or minus. Three is the largest value two bits can hold. A further kind numbered 4
// would become 0x40 when shifted and be read as OV_RULE_FLAG_PASS, so the byte's layout would have
// to change first.
#define OV_RULE_KIND_LIST (3)

// Flags of the action byte.
#define OV_RULE_FLAG_PASS (0x40)
// This is the top bit of the byte, clear of the kind bits and of PASS, so flags and kind can be
// combined with a bitwise or. No row has both flags, and they would work against each other: PASS
// may replace a node by its single child, while BLANK relies on the node surviving to hold the
// scope. For `lambda: x`, which has a body but no varargslist, such a replacement could leave no
// lambdef node and no place for its scope.
#define OV_RULE_FLAG_BLANK (0x80)

// Argument words of the combined argument table: kind in bits 12 to 15, token or rule in bits 0 to 11.
#define OV_RULE_ARG_KIND_MASK (0xf000)
// The two masks split a 16-bit word without overlap, so a word is taken apart with one bitwise and
// for each half. The first row's opt(file_input_2) is 0x3000 combined with rule number 1, giving
// 0x3001; this mask returns 1 and the kind mask returns 0x3000. Twelve bits hold numbers up to
// 4095, far above the highest rule number, 175. A larger number would run into the kind bits and
// change what the word means.
#define OV_RULE_ARG_ARG_MASK (0x0fff)
// Under this kind the low bits are a token kind, not a rule number, and the two number ranges
// overlap, so the kind must be looked at before the number is used. The argument kinds start at 1
// in the top four bits, so no argument word is ever zero, even when its token or rule number is 0.
#define OV_RULE_ARG_TOK (0x1000)
// A mandatory rule, held as a number instead of an address. That lets rows refer to later rows and
// to each other in a cycle: factor offers factor_2, which in turn requires factor. As an example,
// the item of file_input_2 is file_input_3, rule 62, so its word is 0x203e.
#define OV_RULE_ARG_RULE (0x2000)
// This value has the bits of both OV_RULE_ARG_TOK and OV_RULE_ARG_RULE set. The kind must
// therefore be masked out and compared as a whole; testing the 0x2000 bit alone would accept
// mandatory and optional rules alike, and testing 0x1000 would take an optional rule for a token.
#define OV_RULE_ARG_OPT_RULE (0x3000)

// Numbers start at 0, so this holds only while exactly 58 rows stand before const_object.
// OV_PN_MAX_COMPILED is derived from the same enumerator and would move along silently if a row
// were added or removed above it; the build stops here instead. Two rows that swap places above
// const_object leave its number alone and go unnoticed.
static_assert(OV_PN_const_object == 58, "const_object keeps its number");
// Together with the check above, this leaves room for exactly one row between the two, number 59,
// which is generic_colon_test. Both 59 and 60 lie outside OV_PN_MAX_COMPILED, which is 59, so a
// test for a number below that bound leaves them out.
static_assert(OV_PN_generic_equal_test == 60, "compiled rules keep their numbers");
// The count is one more than the last number, so the valid rule numbers are 0 to 175, which also
// fit an unsigned byte. This check notices a row added or removed after number 60, which the two
// checks above cannot see. A deliberate change of the table's length has to update the figure
// here.
static_assert(OV_PN_NUMBER_OF == 176, "rule numbers fit the action table");
