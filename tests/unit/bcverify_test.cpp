// The flow check of code blocks: every block the compiler emits for the behaviour suite and
// the benchmarks passes it, and blocks edited to leave their frame are refused.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "py/bc.h"
#include "py/bcverify.h"
#include "py/compile.h"
#include "py/emitglue.h"
#include "py/gc.h"
#include "py/nlr.h"
#include "py/persistentcode.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

namespace {

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ov_stack_ctrl_init();
        ov_pystack_init(pystack_, (byte *)pystack_ + sizeof(pystack_));
        gc_init(heap_, (byte *)heap_ + sizeof(heap_));
        ov_init();
    }
    void TearDown() override {
        ov_deinit();
        gc_deinit();
    }

private:
    alignas(16) static inline size_t heap_[(4 << 20) / sizeof(size_t)];
    alignas(8) static inline size_t pystack_[4096 / sizeof(size_t)];
};

std::vector<std::string> python_files(const std::string &dir) {
    std::vector<std::string> out;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        return out;
    }
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 3 && n.compare(n.size() - 3, 3, ".py") == 0) {
            out.push_back(dir + "/" + n);
        }
    }
    closedir(d);
    return out;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void append(void *data, const char *str, size_t len) {
    static_cast<std::string *>(data)->append(str, len);
}

// Compiles src, runs the flow check on what the compiler emitted and writes the file;
// false when src does not compile.
bool compile_and_write(const std::string &src, const char **fault, std::string *file) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) != 0) {
        return false;
    }
    qstr name = qstr_from_str("t.py");
    ov_lexer_t *lex = ov_lexer_new_from_str_len(name, src.data(), src.size(), 0);
    ov_parse_tree_t tree = ov_parse(lex, OV_PARSE_FILE_INPUT);
    ov_compiled_module_t cm;
    cm.context = m_new0(ov_module_context_t, 1);
    cm.rc = ov_compile_to_raw_code(&tree, name, false, cm.context, &cm.n_qstr, &cm.n_obj);
    *fault = ov_raw_code_verify_flow(cm.rc);
    const ov_print_t sink = {file, append};
    ov_raw_code_save(&cm, &sink);
    nlr_pop();
    return true;
}

bool loads(const std::string &file) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) != 0) {
        return false;
    }
    ov_compiled_module_t cm;
    cm.context = m_new0(ov_module_context_t, 1);
    ov_raw_code_load_mem((const uint8_t *)file.data(), file.size(), &cm);
    nlr_pop();
    return true;
}

// Every block the compiler emits passes the flow check (the frame size aside: the compiler
// counts a finally's state as one slot, the writer sizes the frame), and the file the
// writer makes of it loads.
TEST_F(FlowTest, EveryCompiledBlockOfTheSuiteAndBenchmarksPasses) {
    size_t checked = 0;
    for (const char *dir : {"/tests/py", "/bench"}) {
        for (const std::string &path : python_files(std::string(OV_SOURCE_DIR) + dir)) {
            const char *fault = nullptr;
            std::string file;
            if (!compile_and_write(read_file(path), &fault, &file)) {
                continue; // scripts about syntax errors
            }
            if (fault != nullptr) {
                EXPECT_STREQ(fault, "value stack overflows the frame") << path;
            }
            EXPECT_TRUE(loads(file)) << path << ": the written file does not load";
            checked++;
        }
    }
    EXPECT_GT(checked, 50u);
}

// One code block of a compiled source, taken out to be edited: path picks children from
// the module down.
struct block_t {
    std::string code;
    size_t n_children = 0;
};

bool take_block(const std::string &src, std::initializer_list<int> path, block_t *out) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) != 0) {
        return false;
    }
    qstr name = qstr_from_str("t.py");
    ov_lexer_t *lex = ov_lexer_new_from_str_len(name, src.data(), src.size(), 0);
    ov_parse_tree_t tree = ov_parse(lex, OV_PARSE_FILE_INPUT);
    ov_module_context_t *context = m_new0(ov_module_context_t, 1);
    size_t n_qstr;
    size_t n_obj;
    const ov_raw_code_t *rc = ov_compile_to_raw_code(&tree, name, false, context, &n_qstr, &n_obj);
    for (int i : path) {
        rc = rc->children[i];
    }
    out->code.assign((const char *)rc->fun_data, rc->fun_data_len);
    out->n_children = rc->n_children;
    nlr_pop();
    return true;
}

// Offset in the block of the nth instruction with opcode op (counting from 0).
size_t find_op(const block_t &b, uint8_t op, int nth = 0) {
    ov_bytecode_prelude_t pre;
    const uint8_t *code = (const uint8_t *)b.code.data();
    ov_bc_prelude_decode(code, &pre);
    for (const uint8_t *ip = pre.opcodes; ip < code + b.code.size(); ip += ov_bc_opcode_size(ip)) {
        if (*ip == op && nth-- == 0) {
            return (size_t)(ip - code);
        }
    }
    ADD_FAILURE() << "no such instruction";
    return (size_t)(pre.opcodes - code); // edits there stay inside the block
}

void set_counts(block_t *b, int d_state, int d_exc) {
    const uint8_t *ip = (const uint8_t *)b->code.data();
    ov_bc_signature_t sig;
    ov_bc_decode_signature(&ip, &sig);
    size_t old_len = (size_t)(ip - (const uint8_t *)b->code.data());
    sig.n_state += d_state;
    sig.n_exc_stack += d_exc;
    uint8_t buf[40];
    size_t len = ov_bc_encode_signature(buf, &sig);
    b->code.replace(0, old_len, (const char *)buf, len);
}

// The flow check's answer for a block that still passes the structural check, "" if sound.
std::string flow(const block_t &b, int n_free) {
    const uint8_t *code = (const uint8_t *)b.code.data();
    std::vector<uint8_t> scratch(b.code.size() / 8 + 1);
    const char *structural = ov_bc_verify(code, b.code.size(), b.n_children, 1000, 1000, scratch.data());
    if (structural != nullptr) {
        return std::string("structural: ") + structural;
    }
    std::vector<int> child_free(b.n_children + 1);
    const char *fault = ov_bc_verify_flow(code, b.code.size(), b.n_children, n_free, child_free.data());
    return fault != nullptr ? fault : "";
}

const char kClosure[] = "def g(a):\n    x = a\n    def f():\n        return x\n    return f\n";
const char kFinally[] = "def f(a):\n    try:\n        a = a + 1\n    finally:\n        b = 0\n    return a\n";
const char kDefaults[] = "def f(a, b=1, c=2):\n    return a\n";
const char kBreak[] = "def f(a):\n    for i in a:\n        try:\n            break\n        finally:\n            pass\n";

TEST_F(FlowTest, EditedBlocksAreRefused) {
    struct {
        const char *src;
        std::initializer_list<int> path;
        int n_free;
        std::function<void(block_t *)> edit;
        const char *want;
    } cases[] = {
        {"def f(a):\n    return a(a, a)\n", {0}, 0, [](block_t *) {}, ""},
        {"def f(a):\n    return a(a, a)\n", {0}, 0, [](block_t *b) { set_counts(b, -1, 0); },
            "value stack overflows the frame"},
        // Local 1 of a one-argument function lies in the value stack's slots.
        {"def f(a):\n    return a(a, a)\n", {0}, 0,
            [](block_t *b) { b->code[find_op(*b, OV_BC_LOAD_FAST_MULTI, 2)] = OV_BC_LOAD_FAST_MULTI + 1; },
            "value stack overflows the frame"},
        {"def f(a):\n    return a\n", {0}, 0,
            [](block_t *b) { b->code[find_op(*b, OV_BC_LOAD_FAST_MULTI)] = OV_BC_POP_TOP; }, "stack underflow"},
        // One arm of an if leaves a value more than the other.
        {"def f(a):\n    if a:\n        a = 1\n    else:\n        a = 2\n    return a\n", {0}, 0,
            [](block_t *b) { b->code[find_op(*b, OV_BC_STORE_FAST_MULTI, 1)] = OV_BC_LOAD_FAST_MULTI; },
            "paths meet with different stacks"},
        {"def f(a):\n    try:\n        a()\n    except:\n        pass\n", {0}, 0,
            [](block_t *b) { set_counts(b, 0, -1); }, "too many nested handlers"},
        {"def f(a):\n    for i in a:\n        pass\n", {0}, 0,
            [](block_t *b) { b->code[find_op(*b, OV_BC_GET_ITER_STACK)] = OV_BC_GET_ITER; },
            "FOR_ITER without its iterator"},
        // The child reads its free variable as a cell: only a closure with one cell may make it.
        {kClosure, {0, 0}, 1, [](block_t *) {}, ""},
        {kClosure, {0, 0}, 0, [](block_t *) {}, "cell access to a plain local"},
        {kClosure, {0}, 0,
            [](block_t *b) { b->code[find_op(*b, OV_BC_STORE_DEREF)] = OV_BC_STORE_FAST_N; },
            "plain store over a cell"},
        {kClosure, {0}, 0,
            [](block_t *b) {
                size_t at = find_op(*b, OV_BC_MAKE_CLOSURE);
                b->code[at - 1] = (char)(OV_BC_LOAD_CONST_SMALL_INT_MULTI + 16);
            },
            "closure made from values that are not cells"},
        // The finally state must be the None pushed just before its handler...
        {kFinally, {0}, 0, [](block_t *) {}, ""},
        {kFinally, {0}, 0,
            [](block_t *b) { b->code[find_op(*b, OV_BC_LOAD_CONST_NONE)] = OV_BC_LOAD_CONST_SMALL_INT_MULTI; },
            "paths meet with different stacks"},
        // ... and the finally body may not replace it.
        {kFinally, {0}, 0,
            [](block_t *b) {
                size_t at = find_op(*b, OV_BC_END_FINALLY);
                b->code[at - 2] = OV_BC_POP_TOP;
                b->code[at - 1] = OV_BC_LOAD_CONST_SMALL_INT_MULTI + 20;
            },
            "stack underflow"},
        // A method pair's self slot may be null: only the call may use it.
        {"def f(a):\n    return a.m()\n", {0}, 0,
            [](block_t *b) {
                size_t at = find_op(*b, OV_BC_CALL_METHOD);
                b->code[at] = OV_BC_ROT_TWO;
                b->code[at + 1] = OV_BC_POP_TOP;
            },
            "null used as a value"},
        // A handler's body may not pop what lies below its base (here the exit pair).
        {"def f(m):\n    with m:\n        a = 1\n", {0}, 0,
            [](block_t *b) {
                size_t at = find_op(*b, OV_BC_STORE_FAST_MULTI + 1); // a = 1
                b->code[at - 1] = OV_BC_POP_TOP;
                b->code[at] = OV_BC_LOAD_NULL;
            },
            "stack underflow"},
        // Defaults: a tuple as long as the function's signature says, a dict for keyword ones.
        {kDefaults, {}, 0, [](block_t *) {}, ""},
        {kDefaults, {}, 0,
            [](block_t *b) { b->code[find_op(*b, OV_BC_BUILD_TUPLE)] = OV_BC_BUILD_LIST; },
            "function defaults of the wrong kind"},
        {kDefaults, {0}, OV_BC_MADE(0, 2, false), [](block_t *) {}, ""},
        {kDefaults, {0}, OV_BC_MADE(0, 1, false), [](block_t *) {}, "function made with defaults its code does not expect"},
        {kDefaults, {0}, OV_BC_MADE(0, 2, true), [](block_t *) {}, "function made with defaults its code does not expect"},
        {kBreak, {0}, 0, [](block_t *) {}, ""},
        {kBreak, {0}, 0,
            [](block_t *b) { b->code[find_op(*b, OV_BC_UNWIND_JUMP) + 2] = (char)(OV_BC_UNWIND_JUMP_DROP_ITER | 2); },
            "unwind past the handlers"},
        {kBreak, {0}, 0,
            [](block_t *b) { b->code[find_op(*b, OV_BC_UNWIND_JUMP) + 2] = 1; },
            "paths meet with different stacks"},
    };
    for (auto &c : cases) {
        block_t b;
        ASSERT_TRUE(take_block(c.src, c.path, &b)) << c.src;
        c.edit(&b);
        EXPECT_EQ(flow(b, c.n_free), c.want) << c.src;
    }
}

// The loader runs the check: a file whose block was edited is refused as a whole.
TEST_F(FlowTest, TheLoaderRefusesAnEditedFile) {
    const char *fault = nullptr;
    std::string file;
    ASSERT_TRUE(compile_and_write("def f(a):\n    return a\n", &fault, &file));
    ASSERT_TRUE(loads(file));
    size_t at = file.find((char)OV_BC_LOAD_FAST_MULTI);
    ASSERT_NE(at, std::string::npos);
    file[at] = OV_BC_POP_TOP;
    EXPECT_FALSE(loads(file));
}


} // namespace
