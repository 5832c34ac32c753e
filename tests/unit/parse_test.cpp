// Parser: the trees of small sources (folding, constant tuples, const(), precedence) and the
// errors of bad ones.
#include "tests/unit/parse_fixture.h"

#include <vector>

namespace {

// Feeds small sources to the parser and compares text. parse_text returns the dumped tree or, when
// parsing raises, the exception's type, message and line, so one string comparison covers both
// outcomes. Tables of TreeCase drive the expression, file and error tests, while the later tests
// call the parser directly and ask the heap whether the lexer's buffer and the tree's chunks were
// given back. InterpreterTest starts and ends the interpreter around each test on the same static
// heap array.
class ParseTest : public InterpreterTest {};

struct TreeCase {
    // In expr_cases this is only the right-hand side of an assignment, without a newline; the
    // other tables hold complete sources.
    const char *src;
    // In error_cases this is the expected exception text, which parse_text returns in place of a
    // tree.
    const char *tree;
};

// Expressions, as the value of `x = ...`.
const TreeCase expr_cases[] = {
    {"(5)", "5"},
    {"()", "(atom_paren _)"},
    {"(1,)", "const((1,))"},
    {"(1, 2)", "const((1, 2))"},
    {"(1, 'a', None, ...)", "const((1, 'a', None, Ellipsis))"},
    {"(1, (2, ()), 3,)", "const((1, (2, ()), 3))"},
    {"(a, 1)", "(atom_paren (testlist_comp a 1))"},
    {"(a, 1, 2)", "(atom_paren (testlist_comp a 1 2))"},
    {"(a,)", "(atom_paren (testlist_comp a))"},
    {"(x for x in y)", "(atom_paren (testlist_comp x (comp_for x y _ _)))"},
    {"[1, 2]", "(atom_bracket (testlist_comp 1 2))"},
    {"[1, 2, 3]", "(atom_bracket (testlist_comp 1 2 3))"},
    {"[1]", "(atom_bracket 1)"},
    {"[1,]", "(atom_bracket (testlist_comp 1))"},
    {"1, 2", "const((1, 2))"},
    {"1, a", "(testlist_star_expr 1 a)"},

    {"2 ** 10 + 3 * 4", "1036"},
    {"-2 ** 2", "-4"},
    {"~5", "-6"},
    {"+7 // 2 % 3", "0"},
    {"1 << 3 | 1", "9"},
    {"6 & 3 ^ 1", "3"},
    {"1 / 2", "const(0.5)"},
    {"2 ** -1", "const(0.5)"},
    {"1 / 0", "(term 1 <OP_SLASH> 0)"},
    {"~1.5", "(factor_2 <OP_TILDE> const(1.5))"},
    {"-1.5", "const(-1.5)"},
    {"x + 1 + 2", "(arith_expr x <OP_PLUS> 1 <OP_PLUS> 2)"},
    {"1073741823 + 1", "const(1073741824)"},
    {"2 ** 100000", "(power 2 100000)"},
    {"1 << 100000", "(shift_expr 1 <OP_DBL_LESS> 100000)"},

    {"True or f()", "<KW_TRUE>"},
    {"0 and f()", "0"},
    {"x or False or y", "(or_test x y)"},
    {"x and True", "(and_test x <KW_TRUE>)"},
    {"None or x", "x"},
    {"not 0", "<KW_TRUE>"},
    {"not 'a'", "<KW_FALSE>"},
    {"not x", "(not_test_2 x)"},

    {"a + b * c", "(arith_expr a <OP_PLUS> (term b <OP_STAR> c))"},
    {"(a + b) * c", "(term (arith_expr a <OP_PLUS> b) <OP_STAR> c)"},
    {"a if b else c", "(test_if_expr a (test_if_else b c))"},
    {"a < b < c", "(comparison a <OP_LESS> b <OP_LESS> c)"},
    {"a not in b", "(comparison a (comp_op_not_in) b)"},
    {"a is not b", "(comparison a (comp_op_is (comp_op_is_not)) b)"},
    {"not a == b", "(not_test_2 (comparison a <OP_DBL_EQUAL> b))"},
    {"a | b ^ c & d << e", "(expr a (xor_expr b (and_expr c (shift_expr d <OP_DBL_LESS> e))))"},
    {"-a ** b", "(factor_2 <OP_MINUS> (power a b))"},
    {"f(x)[1].y", "(atom_expr_normal f (atom_expr_trailers (trailer_paren x) (trailer_bracket 1) (trailer_period y)))"},
    {"a[1, 2]", "(atom_expr_normal a (trailer_bracket const((1, 2))))"},
    {"lambda: 0", "(lambdef _ 0 _)"},
    {"(y := 3)", "(namedexpr_test y 3)"},

    {"0x1F, 0o17, 0b11, 1_000, 00", "const((31, 15, 3, 1000, 0))"},
    {"1073741823", "1073741823"},
    {"1073741824", "const(1073741824)"},
    {"0x7fffffffffffffff", "const(9223372036854775807)"},
    {".5, 5., 1E3, 1e5000, 1_0.5", "const((0.5, 5.0, 1000.0, inf, 10.5))"},
    {"'abc'", "'abc'"},
    {"'long text over ten'", "const('long text over ten')"},
    {"b'x'", "const(b'x')"},
    {"'a' * 3", "(term 'a' <OP_STAR> 3)"},
};

TEST_F(ParseTest, ExpressionTrees) {
    for (const TreeCase &c : expr_cases) {
        // "(5)" is parsed as "x = (5)" and must give "(expr_stmt x 5)". The assignment is needed
        // because a constant standing alone as a statement in a file is replaced by pass_stmt,
        // which would hide the expression under test.
        EXPECT_EQ(parse_text(std::string("x = ") + c.src), std::string("(expr_stmt x ") + c.tree + ")") << c.src;
    }
}

// A complex literal is itself a constant, but an operator with a complex operand stays in the
// tree, whereas "1 / 2" among the expressions above folds to const(0.5).
TEST_F(ParseTest, ComplexLiteralsAreNotFolded) {
    EXPECT_EQ(parse_text("x = 2j"), "(expr_stmt x const(2j))");
    EXPECT_EQ(parse_text("x = 1 + 2j"), "(expr_stmt x (arith_expr 1 <OP_PLUS> const(2j)))");
    EXPECT_EQ(parse_text("x = 2j * 2"), "(expr_stmt x (term const(2j) <OP_STAR> 2))");
}

// NAME = const(value) records the value, and later uses of the name are replaced: after "_BAR =
// const(4)", "_BAR + 1" becomes 5. The leading underscore also turns the assignment itself into
// pass_stmt, while FOO keeps its assignment. A use before the definition stays a name, and const()
// in a chained assignment or as an argument stays an ordinary call. A source with a single
// statement yields that statement without a file_input_2 node around it.
const TreeCase file_cases[] = {
    {"x = 1\n", "(expr_stmt x 1)"},
    {"", "(file_input _)"},
    {"\n\n", "<NEWLINE>"},
    {"x\n\ny\n", "(file_input_2 (expr_stmt x _) (expr_stmt y _))"},
    {"'''doc'''\nx = 1\n", "(file_input_2 (pass_stmt) (expr_stmt x 1))"},
    {"1\n(1, 2)\nx\n", "(file_input_2 (pass_stmt) (pass_stmt) (expr_stmt x _))"},
    {"def f():\n  'doc'\n  return 1\n", "(funcdef f _ _ (suite_block_stmts (pass_stmt) (return_stmt 1)) _)"},
    {"FOO = const(3)\nx = FOO\n", "(file_input_2 (expr_stmt FOO 3) (expr_stmt x 3))"},
    {"_BAR = const(4)\nx = _BAR + 1\n", "(file_input_2 (pass_stmt) (expr_stmt x 5))"},
    {"X = const(1 + 2)\nY = const((X, 'a'))\ny = Y\n",
        "(file_input_2 (expr_stmt X 3) (expr_stmt Y const((3, 'a'))) (expr_stmt y const((3, 'a'))))"},
    {"x = FOO\nFOO = const(1)\n", "(file_input_2 (expr_stmt x FOO) (expr_stmt FOO 1))"},
    {"A = B = const(1)\n", "(expr_stmt A (expr_stmt_assign_list B (atom_expr_normal const (trailer_paren 1))))"},
    {"f(const(1))\n", "(expr_stmt (atom_expr_normal f (trailer_paren (atom_expr_normal const (trailer_paren 1)))) _)"},
    {"A = const(1)\nA.x = 2\n", "(file_input_2 (expr_stmt A 1) (expr_stmt (atom_expr_normal 1 (trailer_period x)) 2))"},
    {"x += 1\n", "(expr_stmt x (expr_stmt_augassign <DEL_PLUS_EQUAL> 1))"},
    {"a, b = 1, 2\n", "(expr_stmt (testlist_star_expr a b) const((1, 2)))"},
    {"for i in 1, 2: pass\n", "(for_stmt i const((1, 2)) (pass_stmt) _)"},
    {"import a.b as c\n", "(import_name (dotted_as_name (dotted_name a b) c))"},
    {"from . import (x, y)\n", "(import_from <DEL_PERIOD> (import_as_names (import_as_name x _) (import_as_name y _)))"},
    {"if a:\n  pass\nelif b:\n  pass\nelse:\n  pass\n",
        "(if_stmt a (pass_stmt) (if_stmt_elif b (pass_stmt)) (pass_stmt))"},
    {"@d\nclass C(B): pass\n", "(decorated (decorator d _) (classdef C B (pass_stmt) _))"},
    {"try:\n  pass\nexcept E as e:\n  pass\nfinally:\n  pass\n",
        "(try_stmt (pass_stmt) (try_stmt_except_and_more (try_stmt_except (try_stmt_as_name E e) (pass_stmt)) _ "
        "(try_stmt_finally (pass_stmt))))"},
};

TEST_F(ParseTest, FileTrees) {
    for (const TreeCase &c : file_cases) {
        EXPECT_EQ(parse_text(c.src), c.tree) << c.src;
    }
}

TEST_F(ParseTest, PromptAndEvalInput) {
    // At the prompt a lone constant stays, so that its value is printed.
    EXPECT_EQ(parse_text("'doc'\n", OV_PARSE_SINGLE_INPUT), "(expr_stmt 'doc' _)");
    // Folding still takes place at the prompt; only the replacement of the statement by pass_stmt
    // does not.
    EXPECT_EQ(parse_text("1 + 1\n", OV_PARSE_SINGLE_INPUT), "(expr_stmt 2 _)");
    EXPECT_EQ(parse_text("\n", OV_PARSE_SINGLE_INPUT), "<NEWLINE>");
    // The empty line at the end closes the compound statement, as it does when typed at a prompt.
    EXPECT_EQ(parse_text("if x:\n  y\n\n", OV_PARSE_SINGLE_INPUT), "(if_stmt x (expr_stmt y _) _ _)");
    EXPECT_EQ(parse_text("1 + x", OV_PARSE_EVAL_INPUT), "(eval_input (arith_expr 1 <OP_PLUS> x) (eval_input_2))");
    // An assignment is a statement, so eval input, which takes an expression, refuses it.
    EXPECT_EQ(parse_text("x = 1", OV_PARSE_EVAL_INPUT), "SyntaxError: invalid syntax @1");
}

const TreeCase error_cases[] = {
    {"  x = 1\n", "IndentationError: unexpected indent @1"},
    {"x = 1\n  y = 2\n", "IndentationError: unexpected indent @2"},
    {"if x:\n    y\n  z\n", "IndentationError: unindent doesn't match any outer indent level @2"},
    {"X = const([1])\n", "SyntaxError: not a constant @1"},
    {"\nX = const(y)\n", "SyntaxError: not a constant @2"},
    {"X = const()\n", "SyntaxError: not a constant @1"},
    {"x = 012\n", "SyntaxError: invalid syntax for integer with base 0 @1"},
    {"\nx = 12abc\n", "SyntaxError: invalid syntax for integer with base 0 @2"},
    {"x = 1e\n", "SyntaxError: invalid syntax for number @1"},
    {"x = 1e+\n", "SyntaxError: invalid syntax for number @1"},
    {"x = 1.2.3\n", "SyntaxError: invalid syntax for number @1"},
    {"x = (1,\n", "SyntaxError: invalid syntax @2"},
    {"x = 'abc\n", "SyntaxError: invalid syntax @1"},
    {"x = $\n", "SyntaxError: invalid syntax @1"},
    {"x = '\\x4'\n", "SyntaxError: invalid syntax @1"},
    {"def f(:\n  pass\n", "SyntaxError: invalid syntax @1"},
    {"for x in y\n  pass\n", "SyntaxError: invalid syntax @1"},
    {"x = 1 +\n", "SyntaxError: invalid syntax @1"},
    {"if x:\npass\n", "SyntaxError: invalid syntax @2"},
    {"x = f'{a'\n", "SyntaxError: invalid syntax @1"},
    {")\n", "SyntaxError: invalid syntax @1"},
    {"a b\n", "SyntaxError: invalid syntax @1"},
};

TEST_F(ParseTest, Errors) {
    for (const TreeCase &c : error_cases) {
        // A source that parsed after all would return its tree here and so fail the comparison.
        EXPECT_EQ(parse_text(c.src), c.tree) << c.src;
    }
}

TEST_F(ParseTest, BuiltinConstantAttributes) {
    EXPECT_EQ(parse_text("x = errno.ENOENT"), "(expr_stmt x 2)");
    EXPECT_EQ(parse_text("x = errno.errorcode"), "(expr_stmt x (atom_expr_normal errno (trailer_period errorcode)))");
}

// Parses a buffer that the lexer owns and frees.
void parse_owned_buffer(char *buf, size_t len) {
    nlr_buf_t nlr;
    // A raise makes nlr_push return a second time with a nonzero value. There is no else branch,
    // so the exception is dropped and the caller can look at the buffer either way.
    if (nlr_push(&nlr) == 0) {
        // The last argument hands all len bytes to the reader to free; lexer_for passes 0 because
        // there a std::string keeps the text.
        ov_parse_tree_t tree = ov_parse(ov_lexer_new_from_str_len(qstr_from_str("<t>"), buf, len, len), OV_PARSE_FILE_INPUT);
        ov_parse_tree_clear(&tree);
        nlr_pop();
    }
}

TEST_F(ParseTest, LexerIsFreedOnSuccessAndOnError) {
    // The reader owns its buffer, so the buffer is free exactly when the lexer was freed.
    for (const char *src : {"x = (1 + 2)\n", "x = (1 +\n", "X = const([])\n", "x = 09\n"}) {
        size_t len = strlen(src);
        // The buffer has to come from the interpreter's heap, since the lexer frees it there and
        // gc_nbytes looks it up there. It has no terminating zero: the length alone marks the end.
        char *buf = (char *)m_malloc(len);
        memcpy(buf, src, len);
        parse_owned_buffer(buf, len);
        // The old address is only looked up, not read; gc_nbytes gives 0 once the block is free.
        EXPECT_EQ(gc_nbytes(buf), 0u) << src;
    }
}

TEST_F(ParseTest, DeepNesting) {
    // Nesting costs heap, not native stack: deep sources parse, absurd ones run out of memory.
    std::string deep = "x = " + std::string(2000, '(') + "1" + std::string(2000, ')');
    // Parentheses around a single expression leave no node, so all 2000 levels reduce to the
    // number.
    EXPECT_EQ(parse_text(deep), "(expr_stmt x 1)");
    std::string lists = "x = " + std::string(1000, '[') + std::string(1000, ']');
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(parse_text(lists).rfind("(expr_stmt x (atom_bracket (atom_bracket", 0), 0u);
    // The fixture's heap has 2 << 20 = 2097152 bytes, about 10 for each of the 200000 brackets, so
    // memory runs out before the missing closing brackets can be noticed.
    EXPECT_EQ(parse_text("x = " + std::string(200000, '[')).rfind("MemoryError: ", 0), 0u);
}

TEST_F(ParseTest, ClearingTheTreeFreesItsChunks) {
    std::string src;
    for (int i = 0; i < 200; ++i) {
        src += "a" + std::to_string(i) + " = f(x, y) + g[1]\n";
    }
    nlr_buf_t nlr;
    // If parsing raises, control comes back here with a nonzero value and the assertion ends the
    // test.
    ASSERT_EQ(nlr_push(&nlr), 0);
    ov_parse_tree_t tree = ov_parse(lexer_for(src), OV_PARSE_FILE_INPUT);
    // The addresses are copied out first because the links between chunks are stored in the chunks
    // and vanish with them.
    std::vector<void *> chunks;
    for (ov_parse_chunk_t *c = tree.chunk; c != nullptr; c = c->union_.next) {
        chunks.push_back(c);
        EXPECT_LE(sizeof(ov_parse_chunk_t) + c->alloc, gc_nbytes(c)); // shrunk, yet big enough
    }
    ov_parse_node_t *stmts;
    // stmts points at the statements of the tree, so it may be used only until the tree is
    // cleared.
    EXPECT_EQ(ov_parse_node_extract_list(&tree.root, OV_PN_file_input_2, &stmts), 200u);
    std::string last;
    ov_dump_parse_node(last, stmts[199]);
    EXPECT_EQ(last,
        "(expr_stmt a199 (arith_expr (atom_expr_normal f (trailer_paren (arglist x y))) <OP_PLUS> "
        "(atom_expr_normal g (trailer_bracket 1))))");
    ov_parse_tree_clear(&tree);
    nlr_pop();
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(chunks.empty());
    for (void *c : chunks) {
        EXPECT_EQ(gc_nbytes(c), 0u);
    }
}

} // namespace
