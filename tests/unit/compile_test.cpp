// The compiler and emitter end to end: source text to the exact code, shown by the
// disassembler, for a table of constructs; code bytes, line tables and constants where the
// encoding itself is the point; compile errors and the limits of fixed-width fields.
#include <vector>

#include "py/bc.h"
#include "tests/unit/compile_fixture.h"

// Checks the compiler by feeding it source snippets through compile_source and comparing what
// comes back: the disassembly text, the raw bytes of one code block, or the description of the
// exception that was raised. Text checks use the full output or the part cut out by child_text,
// while byte checks decode a block's prelude through opcodes_of and line_table_of. The class adds
// nothing to the interpreter fixture and only names the group that the tests below run in. The
// optimisation level and the stack limit outlast a single compile, so the tests that change them
// set them again before they end.
class CompileTest : public InterpreterTest {};

namespace {

// The disassembly of the first child (the function the snippet defines) or of the module.
std::string child_text(const std::string &text) {
    // A module's header starts at column 0 and its children's headers are indented by two spaces,
    // so the newline plus exactly two spaces matches a direct child and not a grandchild, whose
    // header has four.
    size_t at = text.find("\n  code ");
    // Without a child there is nothing to cut out. This also passes on the exception text of a
    // failed compile, so that the comparison shows the error and not an empty string.
    if (at == std::string::npos) {
        return text;
    }
    // Cut the child's block out and drop its two-space indent.
    std::string out;
    // Steps over the newline that the search matched, so the first line read is the child's own
    // header with its indent.
    size_t pos = at + 1;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        std::string line = text.substr(pos, eol - pos);
        // Ends the block at the first line that has lost the indent or at the header of the next
        // sibling. The size test lets the child's own header through, since out is still empty
        // then. Headers of grandchildren have four spaces, do not match and stay in the result:
        // the list comprehension case expects its <listcomp> block below f. Searching with rfind
        // from position 0 is a prefix test that does not scan the rest of the line.
        if (line.rfind("  ", 0) != 0 || (out.size() > 0 && line.rfind("  code ", 0) == 0)) {
            break;
        }
        // Removing two columns moves a child's text to where a module's would be, so the expected
        // strings can be written without the outer indent. The newline is added back because the
        // line was cut just before it.
        out += line.substr(2) + "\n";
        pos = eol + 1;
    }
    return out;
}

// Returns one block's instruction bytes. The prelude has a variable length, so it must be decoded
// to find where the opcodes start; they run from there to the end of the block. Children are
// blocks of their own, reached through rc->children, and are not included. rc must not be null, so
// callers check the compile result first.
std::vector<uint8_t> opcodes_of(const ov_raw_code_t *rc) {
    ov_bytecode_prelude_t p;
    ov_bc_prelude_decode(rc->fun_data, &p);
    return std::vector<uint8_t>(p.opcodes, rc->fun_data + rc->fun_data_len);
}

// Returns the encoded line entries, which the decoded prelude delimits as line_info up to but not
// including line_info_top. The result is empty when the block has no entries. As with opcodes_of,
// rc must not be null.
std::vector<uint8_t> line_table_of(const ov_raw_code_t *rc) {
    ov_bytecode_prelude_t p;
    ov_bc_prelude_decode(rc->fun_data, &p);
    return std::vector<uint8_t>(p.line_info, p.line_info_top);
}

// Builds the long sources for the limit tests; n = 0 gives an empty string.
std::string repeat(const std::string &s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

} // namespace

// One row of the table: what is only the label printed when the row fails, src is compiled as a
// whole file, and the first words of code decide whether the module's text or the first child's is
// compared with it.
struct code_case_t {
    const char *what;
    const char *src;
    // Instruction offsets count bytes from the first opcode, a jump's operand is the offset it
    // lands on, and lines pairs an offset with the source line reached there. n_state covers the
    // locals and the deepest value stack together. In the range loop case the locals are n and i,
    // and the stack holds the stop value and the counter, which offset 15 duplicates, so 2 + 4 =
    // 6.
    const char *code; // disassembly of the defined function (or the module)
};

// Loops, exception blocks, with, comprehensions, closures, calls and assignments.
static const code_case_t code_cases[] = {
    {"range loop with continue, break and else; while with augmented assignment",
        "def f(n):\n"
        "    for i in range(n):\n"
        "        if i:\n"
        "            continue\n"
        "        break\n"
        "    else:\n"
        "        return 1\n"
        "    while n:\n"
        "        n -= 1\n",
        "code f: n_state=6 n_exc_stack=0 flags=0x00 pos=1 kwonly=0 def=0\n"
        "  args: n\n"
        "  lines: 0:2 6:3 9:4 11:5 22:7 26:8 28:9\n"
        "   0 LOAD_FAST_MULTI 0\n"
        "   1 LOAD_CONST_SMALL_INT_MULTI 0\n"
        "   2 JUMP 15\n"
        "   4 DUP_TOP\n"
        "   5 STORE_FAST_MULTI 1\n"
        "   6 LOAD_FAST_MULTI 1\n"
        "   7 POP_JUMP_IF_FALSE 11\n"
        "   9 JUMP 13\n"
        "  11 JUMP 24\n"
        "  13 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "  14 BINARY_OP_MULTI INPLACE_ADD\n"
        "  15 DUP_TOP_TWO\n"
        "  16 ROT_TWO\n"
        "  17 BINARY_OP_MULTI LESS\n"
        "  18 POP_JUMP_IF_TRUE 4\n"
        "  20 POP_TOP\n"
        "  21 POP_TOP\n"
        "  22 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "  23 RETURN_VALUE\n"
        "  24 POP_TOP\n"
        "  25 POP_TOP\n"
        "  26 JUMP 32\n"
        "  28 LOAD_FAST_MULTI 0\n"
        "  29 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "  30 BINARY_OP_MULTI INPLACE_SUBTRACT\n"
        "  31 STORE_FAST_MULTI 0\n"
        "  32 LOAD_FAST_MULTI 0\n"
        "  33 POP_JUMP_IF_TRUE 28\n"
        "  35 LOAD_CONST_NONE\n"
        "  36 RETURN_VALUE\n"},
    {"counting down with a constant step compares with MORE; a variable step iterates",
        "for i in range(10, 0, -2):\n"
        "    pass\n"
        "for i in range(a, b, s):\n"
        "    pass\n",
        "code <module>: n_state=5 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines: 6:2 14:3 29:4\n"
        "   0 LOAD_CONST_SMALL_INT_MULTI 10\n"
        "   1 JUMP 8\n"
        "   3 DUP_TOP\n"
        "   4 STORE_NAME i\n"
        "   6 LOAD_CONST_SMALL_INT_MULTI -2\n"
        "   7 BINARY_OP_MULTI INPLACE_ADD\n"
        "   8 DUP_TOP\n"
        "   9 LOAD_CONST_SMALL_INT_MULTI 0\n"
        "  10 BINARY_OP_MULTI MORE\n"
        "  11 POP_JUMP_IF_TRUE 3\n"
        "  13 POP_TOP\n"
        "  14 LOAD_NAME range\n"
        "  16 LOAD_NAME a\n"
        "  18 LOAD_NAME b\n"
        "  20 LOAD_NAME s\n"
        "  22 CALL_FUNCTION n=3 kw=0\n"
        "  24 GET_ITER_STACK\n"
        "  25 FOR_ITER 31\n"
        "  27 STORE_NAME i\n"
        "  29 JUMP 25\n"
        "  31 LOAD_CONST_NONE\n"
        "  32 RETURN_VALUE\n"},
    {"for loop: break without handlers pops the iterator by hand; else runs on exhaustion",
        "for x in y:\n"
        "    break\n"
        "else:\n"
        "    z = 1\n",
        "code <module>: n_state=5 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines: 7:2 13:4\n"
        "   0 LOAD_NAME y\n"
        "   2 GET_ITER_STACK\n"
        "   3 FOR_ITER 13\n"
        "   5 STORE_NAME x\n"
        "   7 POP_TOP\n"
        "   8 POP_TOP\n"
        "   9 POP_TOP\n"
        "  10 POP_TOP\n"
        "  11 JUMP 16\n"
        "  13 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "  14 STORE_NAME z\n"
        "  16 LOAD_CONST_NONE\n"
        "  17 RETURN_VALUE\n"},
    {"break out of try/finally in a for loop unwinds one level and drops the iterator",
        "def f(x):\n"
        "    for i in x:\n"
        "        try:\n"
        "            break\n"
        "        finally:\n"
        "            g()\n",
        "code f: n_state=9 n_exc_stack=1 flags=0x00 pos=1 kwonly=0 def=0\n"
        "  args: x\n"
        "  lines: 0:2 5:3 7:4 10:6\n"
        "   0 LOAD_FAST_MULTI 0\n"
        "   1 GET_ITER_STACK\n"
        "   2 FOR_ITER 18\n"
        "   4 STORE_FAST_MULTI 1\n"
        "   5 SETUP_FINALLY 10\n"
        "   7 UNWIND_JUMP 18 levels=1 iter\n"
        "  10 LOAD_GLOBAL g\n"
        "  12 CALL_FUNCTION n=0 kw=0\n"
        "  14 POP_TOP\n"
        "  15 END_FINALLY\n"
        "  16 JUMP 2\n"
        "  18 LOAD_CONST_NONE\n"
        "  19 RETURN_VALUE\n"},
    {"return inside try/finally; the None entering the finally normally is dead code",
        "def f():\n"
        "    try:\n"
        "        return g()\n"
        "    finally:\n"
        "        h()\n",
        "code f: n_state=4 n_exc_stack=1 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines: 0:2 2:3 7:5\n"
        "   0 SETUP_FINALLY 7\n"
        "   2 LOAD_GLOBAL g\n"
        "   4 CALL_FUNCTION n=0 kw=0\n"
        "   6 RETURN_VALUE\n"
        "   7 LOAD_GLOBAL h\n"
        "   9 CALL_FUNCTION n=0 kw=0\n"
        "  11 POP_TOP\n"
        "  12 END_FINALLY\n"
        "  13 LOAD_CONST_NONE\n"
        "  14 RETURN_VALUE\n"},
    {"except clauses: a named one unbinds its name in a finally, a bare one re-raises",
        "def f(a):\n"
        "    try:\n"
        "        a()\n"
        "    except E as e:\n"
        "        pass\n"
        "    except:\n"
        "        raise\n",
        "code f: n_state=8 n_exc_stack=2 flags=0x00 pos=1 kwonly=0 def=0\n"
        "  args: a\n"
        "  lines: 0:2 2:3 8:4 17:5 25:6 26:7\n"
        "   0 SETUP_EXCEPT 8\n"
        "   2 LOAD_FAST_MULTI 0\n"
        "   3 CALL_FUNCTION n=0 kw=0\n"
        "   5 POP_TOP\n"
        "   6 POP_EXCEPT_JUMP 28\n"
        "   8 DUP_TOP\n"
        "   9 LOAD_GLOBAL E\n"
        "  11 BINARY_OP_MULTI EXCEPTION_MATCH\n"
        "  12 POP_JUMP_IF_FALSE 25\n"
        "  14 STORE_FAST_MULTI 1\n"
        "  15 SETUP_FINALLY 18\n"
        "  17 LOAD_CONST_NONE\n"
        "  18 LOAD_CONST_NONE\n"
        "  19 STORE_FAST_MULTI 1\n"
        "  20 DELETE_FAST 1\n"
        "  22 END_FINALLY\n"
        "  23 POP_EXCEPT_JUMP 28\n"
        "  25 POP_TOP\n"
        "  26 RAISE_LAST\n"
        "  27 END_FINALLY\n"
        "  28 LOAD_CONST_NONE\n"
        "  29 RETURN_VALUE\n"},
    {"with: the return inside skips the normal-exit None",
        "def f(a):\n"
        "    with a as b:\n"
        "        return b\n",
        "code f: n_state=7 n_exc_stack=1 flags=0x00 pos=1 kwonly=0 def=0\n"
        "  args: a\n"
        "  lines: 0:2 4:3\n"
        "   0 LOAD_FAST_MULTI 0\n"
        "   1 SETUP_WITH 6\n"
        "   3 STORE_FAST_MULTI 1\n"
        "   4 LOAD_FAST_MULTI 1\n"
        "   5 RETURN_VALUE\n"
        "   6 WITH_CLEANUP\n"
        "   7 END_FINALLY\n"
        "   8 LOAD_CONST_NONE\n"
        "   9 RETURN_VALUE\n"},
    {"two managers nest, the first one outermost",
        "with a, b as c:\n"
        "    pass\n",
        "code <module>: n_state=7 n_exc_stack=2 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines: 11:2\n"
        "   0 LOAD_NAME a\n"
        "   2 SETUP_WITH 15\n"
        "   4 POP_TOP\n"
        "   5 LOAD_NAME b\n"
        "   7 SETUP_WITH 12\n"
        "   9 STORE_NAME c\n"
        "  11 LOAD_CONST_NONE\n"
        "  12 WITH_CLEANUP\n"
        "  13 END_FINALLY\n"
        "  14 LOAD_CONST_NONE\n"
        "  15 WITH_CLEANUP\n"
        "  16 END_FINALLY\n"
        "  17 LOAD_CONST_NONE\n"
        "  18 RETURN_VALUE\n"},
    {"a list comprehension closes over a parameter, which becomes a cell",
        "def f(a):\n"
        "    return [x * a for x in g if x]\n",
        "code f: n_state=3 n_exc_stack=0 flags=0x00 pos=1 kwonly=0 def=0\n"
        "  args: a\n"
        "  cells: 0\n"
        "  lines: 0:2\n"
        "   0 LOAD_FAST_MULTI 0\n"
        "   1 MAKE_CLOSURE child0 cells=1\n"
        "   4 LOAD_GLOBAL g\n"
        "   6 CALL_FUNCTION n=1 kw=0\n"
        "   8 RETURN_VALUE\n"
        "  code <listcomp>: n_state=10 n_exc_stack=0 flags=0x00 pos=2 kwonly=0 def=0\n"
        "    args: * *\n"
        "    lines: 0:2\n"
        "     0 BUILD_LIST 0\n"
        "     2 LOAD_FAST_MULTI 1\n"
        "     3 GET_ITER_STACK\n"
        "     4 FOR_ITER 18\n"
        "     6 STORE_FAST_MULTI 2\n"
        "     7 LOAD_FAST_MULTI 2\n"
        "     8 POP_JUMP_IF_FALSE 4\n"
        "    10 LOAD_FAST_MULTI 2\n"
        "    11 LOAD_DEREF 0\n"
        "    13 BINARY_OP_MULTI MULTIPLY\n"
        "    14 STORE_COMP list 5\n"
        "    16 JUMP 4\n"
        "    18 RETURN_VALUE\n"},
    {"dict comprehension stores value then key, one slot further from its dict",
        "d = {k: v for k, v in a}\n",
        "code <module>: n_state=2 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines:\n"
        "   0 MAKE_FUNCTION child0\n"
        "   2 LOAD_NAME a\n"
        "   4 CALL_FUNCTION n=1 kw=0\n"
        "   6 STORE_NAME d\n"
        "   8 LOAD_CONST_NONE\n"
        "   9 RETURN_VALUE\n"
        "  code <dictcomp>: n_state=10 n_exc_stack=0 flags=0x00 pos=1 kwonly=0 def=0\n"
        "    args: *\n"
        "    lines:\n"
        "     0 BUILD_MAP 0\n"
        "     2 LOAD_FAST_MULTI 0\n"
        "     3 GET_ITER_STACK\n"
        "     4 FOR_ITER 16\n"
        "     6 UNPACK_SEQUENCE 2\n"
        "     8 STORE_FAST_MULTI 1\n"
        "     9 STORE_FAST_MULTI 2\n"
        "    10 LOAD_FAST_MULTI 2\n"
        "    11 LOAD_FAST_MULTI 1\n"
        "    12 STORE_COMP dict 6\n"
        "    14 JUMP 4\n"
        "    16 RETURN_VALUE\n"},
    {"nested for clauses: the set lies below two iterators",
        "s = {y for y in a for z in y}\n",
        "code <module>: n_state=2 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines:\n"
        "   0 MAKE_FUNCTION child0\n"
        "   2 LOAD_NAME a\n"
        "   4 CALL_FUNCTION n=1 kw=0\n"
        "   6 STORE_NAME s\n"
        "   8 LOAD_CONST_NONE\n"
        "   9 RETURN_VALUE\n"
        "  code <setcomp>: n_state=13 n_exc_stack=0 flags=0x00 pos=1 kwonly=0 def=0\n"
        "    args: *\n"
        "    lines:\n"
        "     0 BUILD_SET 0\n"
        "     2 LOAD_FAST_MULTI 0\n"
        "     3 GET_ITER_STACK\n"
        "     4 FOR_ITER 19\n"
        "     6 STORE_FAST_MULTI 1\n"
        "     7 LOAD_FAST_MULTI 1\n"
        "     8 GET_ITER_STACK\n"
        "     9 FOR_ITER 17\n"
        "    11 STORE_FAST_MULTI 2\n"
        "    12 LOAD_FAST_MULTI 1\n"
        "    13 STORE_COMP set 9\n"
        "    15 JUMP 9\n"
        "    17 JUMP 4\n"
        "    19 RETURN_VALUE\n"},
    {"a generator expression takes an iterator and keeps it in stack form",
        "g = (i for i in r)\n",
        "code <module>: n_state=2 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines:\n"
        "   0 MAKE_FUNCTION child0\n"
        "   2 LOAD_NAME r\n"
        "   4 GET_ITER\n"
        "   5 CALL_FUNCTION n=1 kw=0\n"
        "   7 STORE_NAME g\n"
        "   9 LOAD_CONST_NONE\n"
        "  10 RETURN_VALUE\n"
        "  code <genexpr>: n_state=7 n_exc_stack=0 flags=0x01 pos=1 kwonly=0 def=0\n"
        "    args: *\n"
        "    lines:\n"
        "     0 LOAD_NULL\n"
        "     1 LOAD_FAST_MULTI 0\n"
        "     2 LOAD_NULL\n"
        "     3 LOAD_NULL\n"
        "     4 FOR_ITER 12\n"
        "     6 STORE_FAST_MULTI 1\n"
        "     7 LOAD_FAST_MULTI 1\n"
        "     8 YIELD_VALUE\n"
        "     9 POP_TOP\n"
        "    10 JUMP 4\n"
        "    12 LOAD_CONST_NONE\n"
        "    13 RETURN_VALUE\n"},
    {"closures: a lambda and a nonlocal writer share one cell, passed as first argument",
        "def f():\n"
        "    x = 1\n"
        "    g = lambda: x\n"
        "    def h():\n"
        "        nonlocal x\n"
        "        x = 2\n"
        "    return g\n",
        "code f: n_state=4 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  cells: 2\n"
        "  lines: 0:2 3:3 8:4 13:7\n"
        "   0 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "   1 STORE_DEREF 2\n"
        "   3 LOAD_FAST_MULTI 2\n"
        "   4 MAKE_CLOSURE child0 cells=1\n"
        "   7 STORE_FAST_MULTI 0\n"
        "   8 LOAD_FAST_MULTI 2\n"
        "   9 MAKE_CLOSURE child1 cells=1\n"
        "  12 STORE_FAST_MULTI 1\n"
        "  13 LOAD_FAST_MULTI 0\n"
        "  14 RETURN_VALUE\n"
        "  code <lambda>: n_state=2 n_exc_stack=0 flags=0x00 pos=1 kwonly=0 def=0\n"
        "    args: *\n"
        "    lines: 0:3\n"
        "     0 LOAD_DEREF 0\n"
        "     2 RETURN_VALUE\n"
        "  code h: n_state=2 n_exc_stack=0 flags=0x00 pos=1 kwonly=0 def=0\n"
        "    args: *\n"
        "    lines: 0:4 0:5 0:6\n"
        "     0 LOAD_CONST_SMALL_INT_MULTI 2\n"
        "     1 STORE_DEREF 0\n"
        "     3 LOAD_CONST_NONE\n"
        "     4 RETURN_VALUE\n"},
    {"star arguments: spread positions in a bitmap, ** as a pair with a null key",
        "f(*a, **k)\n"
        "o.m(1, *a, k=2)\n",
        "code <module>: n_state=7 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines: 12:2\n"
        "   0 LOAD_NAME f\n"
        "   2 LOAD_NAME a\n"
        "   4 LOAD_NULL\n"
        "   5 LOAD_NAME k\n"
        "   7 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "   8 CALL_FUNCTION_VAR_KW n=1 kw=1\n"
        "  11 POP_TOP\n"
        "  12 LOAD_NAME o\n"
        "  14 LOAD_METHOD m\n"
        "  16 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "  17 LOAD_NAME a\n"
        "  19 LOAD_CONST_STRING k\n"
        "  21 LOAD_CONST_SMALL_INT_MULTI 2\n"
        "  22 LOAD_CONST_SMALL_INT_MULTI 2\n"
        "  23 CALL_METHOD_VAR_KW n=2 kw=1\n"
        "  26 POP_TOP\n"
        "  27 LOAD_CONST_NONE\n"
        "  28 RETURN_VALUE\n"},
    {"augmented assignment to an attribute and to a subscript",
        "a.b += 1\n"
        "a[i] *= 2\n",
        "code <module>: n_state=4 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines: 10:2\n"
        "   0 LOAD_NAME a\n"
        "   2 DUP_TOP\n"
        "   3 LOAD_ATTR b\n"
        "   5 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "   6 BINARY_OP_MULTI INPLACE_ADD\n"
        "   7 ROT_TWO\n"
        "   8 STORE_ATTR b\n"
        "  10 LOAD_NAME a\n"
        "  12 LOAD_NAME i\n"
        "  14 DUP_TOP_TWO\n"
        "  15 LOAD_SUBSCR\n"
        "  16 LOAD_CONST_SMALL_INT_MULTI 2\n"
        "  17 BINARY_OP_MULTI INPLACE_MULTIPLY\n"
        "  18 ROT_THREE\n"
        "  19 STORE_SUBSCR\n"
        "  20 LOAD_CONST_NONE\n"
        "  21 RETURN_VALUE\n"},
    {"swap without a tuple, starred unpacking, deletes through a null store",
        "a, b = b, a\n"
        "a, *b, c = t\n"
        "del a.x, b[1], (c, d)\n",
        "code <module>: n_state=3 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines: 9:2 20:3\n"
        "   0 LOAD_NAME b\n"
        "   2 LOAD_NAME a\n"
        "   4 ROT_TWO\n"
        "   5 STORE_NAME a\n"
        "   7 STORE_NAME b\n"
        "   9 LOAD_NAME t\n"
        "  11 UNPACK_EX 1 1\n"
        "  14 STORE_NAME a\n"
        "  16 STORE_NAME b\n"
        "  18 STORE_NAME c\n"
        "  20 LOAD_NAME a\n"
        "  22 LOAD_NULL\n"
        "  23 ROT_TWO\n"
        "  24 STORE_ATTR x\n"
        "  26 LOAD_NAME b\n"
        "  28 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "  29 LOAD_NULL\n"
        "  30 ROT_THREE\n"
        "  31 STORE_SUBSCR\n"
        "  32 DELETE_NAME c\n"
        "  34 DELETE_NAME d\n"
        "  36 LOAD_CONST_NONE\n"
        "  37 RETURN_VALUE\n"},
    {"defaults: a positional tuple and a keyword dict; *args moves after the keyword-only names",
        "def f(a, b=1, *args, c, d=2, **kw):\n"
        "    pass\n",
        "code f: n_state=7 n_exc_stack=0 flags=0x0e pos=2 kwonly=2 def=1\n"
        "  args: a b d c\n"
        "  lines: 0:2\n"
        "   0 LOAD_CONST_NONE\n"
        "   1 RETURN_VALUE\n"},
    {"constant conditions: while True has no test, if False no code, if True no else",
        "while True:\n"
        "    f()\n"
        "if False:\n"
        "    g()\n"
        "if True:\n"
        "    h()\n"
        "else:\n"
        "    k()\n"
        "5\n"
        "x\n",
        "code <module>: n_state=1 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines: 0:2 7:3 7:5 7:6 12:9 12:10\n"
        "   0 LOAD_NAME f\n"
        "   2 CALL_FUNCTION n=0 kw=0\n"
        "   4 POP_TOP\n"
        "   5 JUMP 0\n"
        "   7 LOAD_NAME h\n"
        "   9 CALL_FUNCTION n=0 kw=0\n"
        "  11 POP_TOP\n"
        "  12 LOAD_NAME x\n"
        "  14 POP_TOP\n"
        "  15 LOAD_CONST_NONE\n"
        "  16 RETURN_VALUE\n"},
    {"code after return is dropped until the next label",
        "def g(c):\n"
        "    while c:\n"
        "        return 1\n"
        "        c = 0\n"
        "    return 2\n",
        "code g: n_state=2 n_exc_stack=0 flags=0x00 pos=1 kwonly=0 def=0\n"
        "  args: c\n"
        "  lines: 0:2 2:3 4:4 7:5\n"
        "   0 JUMP 4\n"
        "   2 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "   3 RETURN_VALUE\n"
        "   4 LOAD_FAST_MULTI 0\n"
        "   5 POP_JUMP_IF_TRUE 2\n"
        "   7 LOAD_CONST_SMALL_INT_MULTI 2\n"
        "   8 RETURN_VALUE\n"},
    {"class body: module and qualified names, a method using super() gets the __class__ cell",
        "class C(B, metaclass=M):\n"
        "    v = 1\n"
        "    def m(self):\n"
        "        return super().m(v)\n",
        "code C: n_state=2 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  cells: 0\n"
        "  lines: 8:2 11:3\n"
        "   0 LOAD_NAME __name__\n"
        "   2 STORE_NAME __module__\n"
        "   4 LOAD_CONST_STRING C\n"
        "   6 STORE_NAME __qualname__\n"
        "   8 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "   9 STORE_NAME v\n"
        "  11 LOAD_FAST_MULTI 0\n"
        "  12 MAKE_CLOSURE child0 cells=1\n"
        "  15 STORE_NAME m\n"
        "  17 LOAD_FAST_MULTI 0\n"
        "  18 RETURN_VALUE\n"
        "  code m: n_state=5 n_exc_stack=0 flags=0x00 pos=2 kwonly=0 def=0\n"
        "    args: * self\n"
        "    lines: 0:4\n"
        "     0 LOAD_GLOBAL super\n"
        "     2 LOAD_DEREF 0\n"
        "     4 LOAD_FAST_MULTI 1\n"
        "     5 LOAD_SUPER_METHOD m\n"
        "     7 LOAD_GLOBAL v\n"
        "     9 CALL_METHOD n=1 kw=0\n"
        "    11 RETURN_VALUE\n"},
    {"imports: dotted names, as-names, relative from-imports",
        "import a.b.c\n"
        "import a.b as d\n"
        "from ..m import x as y, z\n"
        "from . import q\n",
        "code <module>: n_state=3 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines: 6:2 14:3 32:4\n"
        "   0 LOAD_CONST_SMALL_INT_MULTI 0\n"
        "   1 LOAD_CONST_NONE\n"
        "   2 IMPORT_NAME a.b.c\n"
        "   4 STORE_NAME a\n"
        "   6 LOAD_CONST_SMALL_INT_MULTI 0\n"
        "   7 LOAD_CONST_NONE\n"
        "   8 IMPORT_NAME a.b\n"
        "  10 LOAD_ATTR b\n"
        "  12 STORE_NAME d\n"
        "  14 LOAD_CONST_SMALL_INT_MULTI 2\n"
        "  15 LOAD_CONST_STRING x\n"
        "  17 LOAD_CONST_STRING z\n"
        "  19 BUILD_TUPLE 2\n"
        "  21 IMPORT_NAME m\n"
        "  23 IMPORT_FROM x\n"
        "  25 STORE_NAME y\n"
        "  27 IMPORT_FROM z\n"
        "  29 STORE_NAME z\n"
        "  31 POP_TOP\n"
        "  32 LOAD_CONST_SMALL_INT_MULTI 1\n"
        "  33 LOAD_CONST_STRING q\n"
        "  35 BUILD_TUPLE 1\n"
        "  37 IMPORT_NAME \n"
        "  39 IMPORT_FROM q\n"
        "  41 STORE_NAME q\n"
        "  43 POP_TOP\n"
        "  44 LOAD_CONST_NONE\n"
        "  45 RETURN_VALUE\n"},
    {"comparison chains keep the middle operand; not in is IN then NOT",
        "r = a < b < c\n"
        "s = x not in y\n",
        "code <module>: n_state=3 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines: 18:2\n"
        "   0 LOAD_NAME a\n"
        "   2 LOAD_NAME b\n"
        "   4 DUP_TOP\n"
        "   5 ROT_THREE\n"
        "   6 BINARY_OP_MULTI LESS\n"
        "   7 JUMP_IF_FALSE_OR_POP 14\n"
        "   9 LOAD_NAME c\n"
        "  11 BINARY_OP_MULTI LESS\n"
        "  12 JUMP 16\n"
        "  14 ROT_TWO\n"
        "  15 POP_TOP\n"
        "  16 STORE_NAME r\n"
        "  18 LOAD_NAME x\n"
        "  20 LOAD_NAME y\n"
        "  22 BINARY_OP_MULTI IN\n"
        "  23 UNARY_OP_MULTI NOT\n"
        "  24 STORE_NAME s\n"
        "  26 LOAD_CONST_NONE\n"
        "  27 RETURN_VALUE\n"},
};

// Compares whole blocks of text, so a change to an offset, a stack size or a line entry fails a
// row as surely as a different instruction. An intended change in code generation therefore means
// updating each affected row of code_cases.
TEST_F(CompileTest, ExactCodeOfConstructs) {
    // The rows run one after another in the same interpreter. The check inside is an EXPECT, so
    // one failing row does not hide the others.
    for (const code_case_t &c : code_cases) {
        compiled_t out = compile_source(c.src);
        std::string got = child_text(out.text);
        // A function snippet shows its function, a module-level one the module.
        if (std::string(c.code).rfind("code <module>", 0) == 0) {
            // Needed for module rows that have children. The dict comprehension row expects the
            // module and its <dictcomp> block together, while child_text would have returned the
            // <dictcomp> block alone.
            got = out.text;
        }
        // The full output goes into the message because got may be just a part of it; a compile
        // error or a changed module around the function is then visible too.
        EXPECT_EQ(got, c.code) << c.what << "\n--- full output:\n" << out.text;
    }
}

// The same kind of statement meets three different fates, depending on how the source is parsed:
// its value is handed to a print hook at the prompt, discarded in a file and returned for eval.
TEST_F(CompileTest, PromptPrintsExpressionValues) {
    // At the prompt an expression statement goes to __repl_print__; in a file the parser
    // folds 1 + 1 to a constant and a lone constant compiles to nothing.
    EXPECT_EQ(compile_source("1 + 1\n", true, OV_PARSE_SINGLE_INPUT).text,
        "code <module>: n_state=2 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines:\n"
        "   0 LOAD_NAME __repl_print__\n"
        "   2 LOAD_CONST_SMALL_INT_MULTI 2\n"
        "   3 CALL_FUNCTION n=1 kw=0\n"
        "   5 POP_TOP\n"
        "   6 LOAD_CONST_NONE\n"
        "   7 RETURN_VALUE\n");
    // Same source, parsed as a file: the statement leaves no trace, so only the closing load of
    // None and the return remain, and a stack of one is enough.
    EXPECT_EQ(compile_source("1 + 1\n").text,
        "code <module>: n_state=1 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines:\n"
        "   0 LOAD_CONST_NONE\n"
        "   1 RETURN_VALUE\n");
    // An expression for eval returns its value.
    EXPECT_EQ(compile_source("a * 2\n", false, OV_PARSE_EVAL_INPUT).text,
        "code <module>: n_state=2 n_exc_stack=0 flags=0x00 pos=0 kwonly=0 def=0\n"
        "  lines:\n"
        "   0 LOAD_NAME a\n"
        "   2 LOAD_CONST_SMALL_INT_MULTI 2\n"
        "   3 BINARY_OP_MULTI MULTIPLY\n"
        "   4 RETURN_VALUE\n");
}

// Covers two separate ways to load a number: small integers encoded in the instruction stream, and
// objects in a constant table that instructions refer to by index.
TEST_F(CompileTest, SmallIntsAndConstantSharing) {
    // -16 to 47 fit the opcode; others take a signed operand.
    struct { const char *src; std::vector<uint8_t> load; } ints[] = {
        {"x = 47\n", {0xaf}}, {"x = -16\n", {0x70}}, {"x = 48\n", {0x22, 0x30}},
        {"x = -17\n", {0x22, 0x6f}}, {"x = 1000\n", {0x22, 0x87, 0x68}},
    };
    // The one-byte form is 0x80 plus the value, so 47 gives 0xaf and -16 gives 0x70. The values
    // just outside, 48 and -17, need an operand made of seven-bit groups, highest first, with 0x80
    // on all but the last: 1000 = 7 * 128 + 104 gives 0x87, 0x68. Negative values are
    // sign-extended from the first group, so -17 is 0x6f, which is 128 - 17.
    for (auto &c : ints) {
        compiled_t out = compile_source(c.src);
        // rc stays null when compiling raised, and opcodes_of reads through it. ASSERT leaves the
        // test here and prints the error text instead.
        ASSERT_NE(out.rc, nullptr) << out.text;
        std::vector<uint8_t> code = opcodes_of(out.rc);
        // Only the load is compared. The store to x and the module's closing return follow it and
        // are left out by cutting code to the length of the expected bytes.
        EXPECT_EQ(std::vector<uint8_t>(code.begin(), code.begin() + c.load.size()), c.load) << c.src;
    }
    // Equal floats share an entry; 0.0 and -0.0 and 1 and 1.0 do not.
    compiled_t out = compile_source("a = 1.5\nb = 1.5\nc = 0.0\nd = -0.0\ne = 1.0\nf = 1\n");
    // Pins the layout that the operand scan below depends on: a two-byte load followed by a
    // two-byte store puts the second load at offset 4. The text alone cannot prove sharing, since
    // two separate entries would both print as 1.5; the operands have to show it.
    EXPECT_NE(out.text.find("LOAD_CONST_OBJ 1.5\n   2 STORE_NAME a\n   4 LOAD_CONST_OBJ 1.5"), std::string::npos) << out.text;
    // Holds the bytes of all six assignments in source order, so the position of an operand among
    // the collected ones tells which variable it belongs to.
    std::vector<uint8_t> code = opcodes_of(out.rc);
    // LOAD_CONST_OBJ operands in order: 0, 0, 1, 2, 3; then the small int 1.
    std::vector<uint8_t> obj_operands;
    // Stopping one byte before the end keeps the read of code[i + 1] inside the vector.
    for (size_t i = 0; i + 1 < code.size(); ++i) {
        if (code[i] == OV_BC_LOAD_CONST_OBJ) {
            obj_operands.push_back(code[i + 1]);
            // Together with the loop's own ++i this moves three bytes on, from the load's opcode
            // to the last byte of the store, so the operand just collected is not tested as an
            // opcode itself.
            i += 2; // skip the operand and the store
        }
    }
    // a and b share entry 0, c takes 1, d takes 2 and e takes 3, while f is a small integer and
    // adds no operand. A table that matched floats with plain == would give d entry 1, because 0.0
    // == -0.0, and the sign of d would be lost.
    EXPECT_EQ(obj_operands, (std::vector<uint8_t>{0, 0, 1, 2, 3}));
}

// Pins the exact body length at which a conditional forward jump grows by a byte. The fixed 5
// bytes of the body are the load of f (2), the call (2) and the pop of its result (1); each name
// argument adds a two-byte load.
TEST_F(CompileTest, ForwardJumpForms) {
    // if x: <body of B bytes>. The body f(a, ..., a) with n names is 5 + 2n bytes, one more
    // with a trailing small int.
    // The jump is sized against label offsets of a pass where it was long, so B = 62 is the
    // longest body a two-byte jump spans; B = 63 takes the three-byte form, offset 63.
    auto jump_bytes = [](size_t n_names, bool extra) {
        // The last argument is written separately so that no trailing comma is needed. It is
        // either another name or the one-byte integer 1, which is how both odd and even body
        // lengths can be reached: n_names = 28 gives 28 names and a 1, or 29 names.
        std::string args = repeat("a, ", n_names) + (extra ? "1" : "a");
        compiled_t out = compile_source("if x:\n    f(" + args + ")\n");
        // ASSERT macros return without a value and cannot be used in a lambda that returns a
        // vector, so this is an EXPECT.
        EXPECT_NE(out.rc, nullptr) << out.text;
        // With a two-byte load of x in front, the jump's opcode is at index 2 and its operand
        // starts at index 3.
        std::vector<uint8_t> code = opcodes_of(out.rc);
        // LOAD_NAME x (2 bytes), then the jump.
        EXPECT_EQ(code[2], OV_BC_POP_JUMP_IF_FALSE);
        // Returns just the operand. A first byte with the top bit set announces a second one, so
        // the slice ends at index 5 in that case and at index 4 otherwise.
        return std::vector<uint8_t>(code.begin() + 3, code.begin() + ((code[3] & 0x80) ? 5 : 4));
    };
    // The short form stores the offset plus 0x40 in seven bits, so 62 becomes 0x7e and the top bit
    // stays clear.
    EXPECT_EQ(jump_bytes(28, true), (std::vector<uint8_t>{0x40 + 62}));          // B = 5 + 56 + 1
    // The long form stores the offset plus 16384 in two seven-bit groups, low group first. 63 +
    // 16384 = 16447 = 128 * 128 + 63, hence 0x80 | 63 and then 0x80. An offset of 63 would still
    // fit the short form; it is long here because of how the jump was sized.
    EXPECT_EQ(jump_bytes(28, false), (std::vector<uint8_t>{0x80 | 63, 0x80}));   // B = 5 + 58; + 16384
    // One byte further on, only the low group changes. This is also the first offset that the
    // short form could not hold, since 0x40 + 64 would set the top bit.
    EXPECT_EQ(jump_bytes(29, true), (std::vector<uint8_t>{0x80 | 64, 0x80}));    // B = 5 + 58 + 1
}

// Looks below the disassembly at the bytes that describe a block: its signature, its table from
// code offsets to source lines, and the flags copied into the raw code object.
TEST_F(CompileTest, PreludeAndLineTableBytes) {
    // A lambda with no arguments and a stack of one: signature 0x00.
    compiled_t out = compile_source("g = lambda: 0\n");
    ASSERT_NE(out.rc, nullptr) << out.text;
    // The lambda is a child of the module, so the count has to be right before children[0] is
    // read; hence ASSERT and not EXPECT.
    ASSERT_EQ(out.rc->n_children, 1);
    EXPECT_EQ(out.rc->children[0]->fun_data[0], 0x00);
    EXPECT_FALSE(out.rc->children[0]->is_generator);

    // Line jumps: up to 6 lines in one-byte entries, more in a two-byte entry.
    struct { const char *src; std::vector<uint8_t> table; } lines[] = {
        {"x = 1\n\n\n\n\n\ny = 2\n", {0x63, 0x60}},              // +6 lines: (3, +3), (0, +3)
        {"x = 1\n\n\n\n\n\n\n\n\ny = 2\n", {0x83, 0x09}},      // +9 lines: (3, +9)
        {"x = 1\n" "\n\n\n\n\n\n\n\n\n\n" "\n\n\n\n\n\n\n\n\n\n" "y = 2\n", {0x83, 0x15}},
    };
    for (auto &c : lines) {
        compiled_t o = compile_source(c.src);
        ASSERT_NE(o.rc, nullptr) << o.text;
        EXPECT_EQ(line_table_of(o.rc), c.table) << c.src;
    }
    std::string far = "x = 1\n" + std::string(299, '\n') + "y = 2\n";
    compiled_t o = compile_source(far);
    // The step of 300 is 256 + 44: the low byte 0x2c is 44, and the 256 is the 0x10 bit of the
    // first byte. The low four bits of that byte carry the offset step of 3.
    EXPECT_EQ(line_table_of(o.rc), (std::vector<uint8_t>{0x93, 0x2c})); // line 301 at offset 3
    ov_bytecode_prelude_t p;
    ov_bc_prelude_decode(o.rc->fun_data, &p);
    EXPECT_EQ(ov_bc_get_source_line(p.line_info, p.line_info_top, 2), 1u);
    // Offset 3 is the first byte of the second statement, so an entry takes effect exactly at the
    // offset it reaches and not one byte later.
    EXPECT_EQ(ov_bc_get_source_line(p.line_info, p.line_info_top, 3), 301u);

    // Generators and async functions carry their flags into the raw code.
    compiled_t g = compile_source("def f():\n    yield 1\nasync def h():\n    await x\n");
    // Guards the three reads of children below, which go through rc.
    ASSERT_NE(g.rc, nullptr) << g.text;
    // Children are in source order: f is child 0 and h is child 1.
    EXPECT_TRUE(g.rc->children[0]->is_generator);
    // Checked as well so that a compiler which marked each generator as async would not pass.
    EXPECT_FALSE(g.rc->children[0]->is_async);
    EXPECT_TRUE(g.rc->children[1]->is_async);
}

TEST_F(CompileTest, OptimisationLevels) {
    const char *src = "assert x, 'm'\ny = 1\n";
    EXPECT_NE(compile_source(src).text.find("LOAD_GLOBAL AssertionError"), std::string::npos);
    // The level is interpreter state and not an argument of compile_source, so it applies to each
    // later compile until it is written again.
    OV_STATE_VM(ov_optimise_value) = 1;
    std::string o1 = compile_source(src).text;
    EXPECT_EQ(o1.find("AssertionError"), std::string::npos) << o1;
    EXPECT_NE(o1.find("lines: 0:2"), std::string::npos) << o1;
    OV_STATE_VM(ov_optimise_value) = 3;
    std::string o3 = compile_source(src).text;
    // An empty table prints as "lines:" directly followed by the newline. A table with entries has
    // a space after the colon and would not match.
    EXPECT_NE(o3.find("lines:\n"), std::string::npos) << o3;
    // Ends the effect of level 3, which would otherwise also strip line information from what is
    // compiled next in this interpreter.
    OV_STATE_VM(ov_optimise_value) = 0;
}

TEST_F(CompileTest, ErrorMessages) {
    struct { const char *src; const char *error; } cases[] = {
        {"def f(a=1, b): pass\n", "SyntaxError: non-default argument follows default argument @1"},
        {"def f(**k, a): pass\n", "SyntaxError: invalid syntax @1"},
        {"def f(*a, *b): pass\n", "SyntaxError: invalid syntax @1"},
        {"def f(a, a): pass\n", "SyntaxError: argument name reused @1"},
        {"def f():\n    nonlocal x\n", "SyntaxError: no binding for nonlocal found @2"},
        {"nonlocal x\n", "SyntaxError: can't declare nonlocal in outer code @1"},
        {"def f():\n    x = 1\n    def g():\n        x = 2\n        nonlocal x\n", "SyntaxError: identifier redefined as nonlocal @5"},
        {"def f():\n    x = 1\n    global x\n", "SyntaxError: identifier redefined as global @3"},
        {"x = 1\nwhile x:\n    pass\nbreak\n", "SyntaxError: 'break'/'continue' outside loop @4"},
        {"continue\n", "SyntaxError: 'break'/'continue' outside loop @1"},
        {"return 1\n", "SyntaxError: 'return' outside function @1"},
        {"class C:\n    return\n", "SyntaxError: 'return' outside function @2"},
        {"yield 1\n", "SyntaxError: 'yield' outside function @1"},
        {"await x\n", "SyntaxError: 'await' outside function @1"},
        {"async def f():\n    yield from x\n", "SyntaxError: 'yield from' inside async function @2"},
        {"async for x in y:\n    pass\n", "SyntaxError: async for/with outside async function @1"},
        {"x + 1 = 2\n", "SyntaxError: can't assign to expression @1"},
        {"() = 1\n", "SyntaxError: can't assign to expression @1"},
        {"f(x) += 1\n", "SyntaxError: can't assign to expression @1"},
        {"[x for x in y] = 1\n", "SyntaxError: can't assign to expression @1"},
        {"del f()\n", "SyntaxError: can't delete expression @1"},
        {"*a\n", "SyntaxError: *x must be assignment target @1"},
        {"a, *b, *c = d\n", "SyntaxError: multiple *x in assignment @1"},
        {"f(x=1, 2)\n", "SyntaxError: positional arg after keyword arg @1"},
        {"f(**a, b)\n", "SyntaxError: positional arg after ** @1"},
        {"f(**a, *b)\n", "SyntaxError: * arg after ** @1"},
        {"f(1=2)\n", "SyntaxError: LHS of keyword arg must be an id @1"},
        {"def f():\n    from m import *\n", "SyntaxError: import * not at module level @2"},
        {"try:\n    pass\nexcept:\n    pass\nexcept E:\n    pass\n", "SyntaxError: default 'except' must be last @3"},
        {"{1: 2, 3}\n", "SyntaxError: expecting key:value for dict @1"},
        {"{1, 2: 3}\n", "SyntaxError: expecting just a value for set @1"},
        {"@orvane.native\ndef f(): pass\n", "SyntaxError: invalid orvane decorator @1"},
        {"def f():\n    super()\n", "SyntaxError: super() can't find self @2"},
    };
    for (auto &c : cases) {
        // A source that wrongly compiles yields its disassembly here, so the failure shows the
        // code that was accepted. Each exception is caught inside compile_source, which lets the
        // loop go on to the next row.
        EXPECT_EQ(compile_source(c.src).text, c.error) << c.src;
    }
    // The first error wins, and a later error in the same source is not reported.
    EXPECT_EQ(compile_source("return 1\nbreak\n").text, "SyntaxError: 'return' outside function @1");
    // A decorator naming orvane.bytecode only selects the emitter: nothing is called.
    EXPECT_EQ(compile_source("@orvane.bytecode\ndef f(): pass\n").text.find("CALL_FUNCTION"), std::string::npos);
}

// Counts the bytecode keeps in fixed-width fields are checked: a program that exceeds one is
// a SyntaxError, not code that would corrupt the value stack.
TEST_F(CompileTest, FixedWidthFieldLimits) {
    // Joins numbered names, so names("a", 3, ", ") is "a0, a1, a2". The separator can carry
    // syntax: "=1, " makes keyword arguments, " = " a chained assignment and " + " a sum. It
    // stands only between names, which is why the keyword row adds a final "=1" of its own.
    auto names = [](const char *prefix, size_t n, const char *sep) {
        std::string out;
        for (size_t i = 0; i < n; ++i) {
            out += (i ? sep : "") + std::string(prefix) + std::to_string(i);
        }
        return out;
    };
    // src is a std::string because these programs are put together at run time, unlike the
    // literals of the other tables.
    struct { std::string src; const char *error; } cases[] = {
        {"f(" + names("a", 256, ", ") + ")\n", "SyntaxError: too many args @1"},
        {"f(" + names("k", 256, "=1, ") + "=1)\n", "SyntaxError: too many args @1"},
        {"f(" + names("a", 30, ", ") + ", *b)\n", "SyntaxError: too many args @1"},
        {"f(*b, x=1, *c)\n", "SyntaxError: * arg after keyword arg @1"},
        {names("a", 256, ", ") + ", *b = c\n", "SyntaxError: too many assignment targets @1"},
        {"*b, " + names("a", 256, ", ") + " = c\n", "SyntaxError: too many assignment targets @1"},
        // 256 cells closed over by one function: the closure's count has one byte.
        {"def f():\n    global g\n    " + names("v", 256, " = ") + " = 0\n    def g():\n        return "
             + names("v", 256, " + ") + "\n",
            "SyntaxError: too many closed-over variables @4"},
        // A cell with local number 256: the cell list has one byte per local.
        {"def f():\n    " + names("v", 256, " = ") + " = w = 0\n    def g():\n        return w\n",
            "SyntaxError: too many local variables @1"},
        // 70000 stack items do not fit the 16-bit frame size.
        {"t = (" + repeat("a, ", 70000) + ")\n", "SyntaxError: code block too complex @1"},
    };
    for (auto &c : cases) {
        // The label is cut to 60 characters because the largest source has 70000 tuple items and
        // would flood the output.
        EXPECT_EQ(compile_source(c.src).text, c.error) << c.src.substr(0, 60);
    }
    // Just inside the limits compiles.
    EXPECT_NE(compile_source("f(" + names("a", 255, ", ") + ")\n").text.find("CALL_FUNCTION n=255 kw=0"), std::string::npos);
    // 29 names and the spread make 30 positions, the most accepted when an argument is spread; the
    // row above with 30 names and a spread has 31 and is refused. Calls without a spread go up to
    // 255.
    EXPECT_NE(compile_source("f(" + names("a", 29, ", ") + ", *b)\n").text.find("CALL_FUNCTION_VAR_KW n=30"), std::string::npos);

    // break out of 127 handler levels is one UNWIND_JUMP; 128 do not fit its seven bits.
    auto nested = [](size_t levels) {
        // Builds a loop with try statements nested inside it and a break at the innermost level,
        // which has to leave all the handlers in one step. With levels = 2 the lines are while,
        // try, try, break, finally, pass, finally, pass.
        std::string src = "while x:\n";
        std::string ind = " ";
        for (size_t i = 0; i < levels; ++i) {
            src += ind + "try:\n";
            // One more space per level is enough for the block structure and keeps a source of 128
            // levels small.
            ind += " ";
        }
        src += ind + "break\n";
        // The finally clauses are written from the innermost try outwards. Testing before
        // decrementing makes the body run exactly levels times and end cleanly at zero although
        // the index is unsigned.
        for (size_t i = levels; i-- > 0;) {
            // Taking the space off first brings the indent back to that of the matching try, where
            // its finally has to stand; the pass goes one space deeper.
            ind.pop_back();
            src += ind + "finally:\n" + ind + " pass\n";
        }
        return src;
    };
    // The nesting recurses in the compiler: give it more than the board's stack, so that the
    // field is what stops it (sanitizer builds use much larger frames).
    ov_stack_set_limit(4 << 20);
    // Seven bits hold values up to 127, so this is the deepest nesting that one UNWIND_JUMP can
    // leave.
    std::string at127 = compile_source(nested(127)).text;
    EXPECT_NE(at127.find("UNWIND_JUMP"), std::string::npos) << at127.substr(0, 80);
    // The operand is checked as well as the opcode: a count that wrapped or was split over several
    // jumps would still contain an UNWIND_JUMP.
    EXPECT_NE(at127.find("levels=127"), std::string::npos);
    EXPECT_EQ(compile_source(nested(128)).text, "SyntaxError: too many nested blocks @130");
    // Puts the default back so that later recursion is measured against it again. The checks above
    // are EXPECTs, so this line is reached even when one of them fails; an ASSERT there would skip
    // it.
    ov_stack_set_limit(OV_DEFAULT_STACK_LIMIT);
}

// Sources too large for the compiler must end in an ordinary exception that the caller can catch,
// and must leave the interpreter able to compile again.
TEST_F(CompileTest, CompilerLimitsRaiseInsteadOfCrashing) {
    // A forward jump beyond the two-byte signed range.
    std::string big = "if x:\n" + repeat("    y = z\n", 4200);
    // Each body line is a two-byte load and a two-byte store, so the if has to jump over 4200 * 4
    // = 16800 bytes, more than the 16383 that the long form can reach. The cut at 32 characters is
    // one more than the message has, so text running on after it would fail, while a wrongly
    // accepted program does not print thousands of lines.
    EXPECT_EQ(compile_source(big).text.substr(0, 32), "RuntimeError: bytecode overflow");
    // Deeply nested source stops before the machine stack does.
    std::string deep = "x = " + std::string(100000, '[') + std::string(100000, ']') + "\n";
    // The brackets are balanced, so the source is valid Python and depth is the only reason to
    // refuse it.
    std::string got = compile_source(deep).text;
    // Either the recursion check or the heap may give out first at this depth, and both count as a
    // proper stop. Only the start of the text is compared, so whatever follows the message does
    // not matter.
    EXPECT_TRUE(got.rfind("RuntimeError: maximum recursion depth exceeded", 0) == 0
                || got.rfind("MemoryError", 0) == 0) << got.substr(0, 80);
    // The interpreter is still usable afterwards.
    EXPECT_NE(compile_source("x = 1\n").rc, nullptr);
}
