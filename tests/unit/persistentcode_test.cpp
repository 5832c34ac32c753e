// The compiled-module loader: header and kind answers, static names and constants, files cut
// short or damaged anywhere, deep nesting, and the reader closed whatever happens.
#include <gtest/gtest.h>

#include <string>

#include "py/bc.h"
#include "py/compile.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/persistentcode.h"
#include "py/runtime.h"
#include "tests/unit/vm_fixture.h"

namespace {

void append(void *data, const char *str, size_t len) {
    static_cast<std::string *>(data)->append(str, len);
}

std::string uint_bytes(size_t v) {
    std::string s(1, (char)(v & 0x7f));
    for (v >>= 7; v != 0; v >>= 7) {
        s.insert(s.begin(), (char)(0x80 | (v & 0x7f)));
    }
    return s;
}

const std::string kHeader("K\x06\x00\x1f", 4);

// A reader over a string that counts how often it is closed.
struct counting_reader_t {
    const std::string *data;
    size_t pos;
    int closed;
};

uint32_t counting_readbyte(void *d) {
    counting_reader_t *r = (counting_reader_t *)d;
    return r->pos < r->data->size() ? (uint8_t)(*r->data)[r->pos++] : OV_READER_EOF;
}

void counting_close(void *d) {
    ((counting_reader_t *)d)->closed++;
}

class OvbTest : public VmTest {
protected:
    // The file ovb-cross would write for src.
    std::string compile(const char *src) {
        std::string out;
        nlr_buf_t nlr;
        if (nlr_push(&nlr) == 0) {
            qstr name = qstr_from_str("t.py");
            ov_lexer_t *lex = ov_lexer_new_from_str_len(name, src, strlen(src), 0);
            ov_parse_tree_t tree = ov_parse(lex, OV_PARSE_FILE_INPUT);
            ov_compiled_module_t cm;
            cm.context = m_new0(ov_module_context_t, 1);
            cm.rc = ov_compile_to_raw_code(&tree, name, false, cm.context, &cm.n_qstr, &cm.n_obj);
            const ov_print_t sink = {&out, append};
            ov_raw_code_save(&cm, &sink);
            nlr_pop();
        } else {
            ADD_FAILURE() << "compile failed: " << describe((ov_obj_t)nlr.ret_val);
        }
        return out;
    }

    // The code block of a module that only returns None, as a raw-code entry; it names
    // itself by qstr index 1, so any file with two names can carry it.
    std::string trivial_code() {
        std::string file = compile("");
        // Header, two names ("t.py" as text, <module> as the static name 7), no objects.
        EXPECT_EQ(file.substr(4, 9), std::string("\x02\x00\x08t.py\x00\x0f", 9));
        return file.substr(4 + 9);
    }

    static std::string describe(ov_obj_t exc) {
        std::string s;
        const ov_print_t p = {&s, append};
        s = qstr_str(ov_obj_get_type(exc)->name);
        s += ": ";
        ov_obj_print_helper(&p, exc, PRINT_STR);
        return s;
    }

    // "" when the file loads (filling cm), else "Type: message". Checks that the reader was
    // closed exactly once either way.
    std::string load(const std::string &file, ov_compiled_module_t *into = nullptr) {
        ov_compiled_module_t local;
        counting_reader_t r = {&file, 0, 0};
        ov_reader_t reader = {&r, counting_readbyte, counting_close};
        std::string result = load_from(&reader, into != nullptr ? into : &local);
        EXPECT_EQ(r.closed, 1);
        return result;
    }

    static std::string load_from(ov_reader_t *reader, ov_compiled_module_t *cm) {
        cm->context = m_new0(ov_module_context_t, 1);
        nlr_buf_t nlr;
        if (nlr_push(&nlr) == 0) {
            ov_raw_code_load(reader, cm);
            nlr_pop();
            return "";
        }
        return describe((ov_obj_t)nlr.ret_val);
    }
};

const char kIncompatible[] = "ValueError: incompatible .ovb file";

TEST_F(OvbTest, HeaderChecks) {
    std::string rest = compile("x = 1").substr(4);
    struct {
        const char *header;
        const char *want;
    } cases[] = {
        {"K\x06\x00\x1f", ""},
        {"K\x06\x00\x05", ""}, // a narrower small int is fine
        {"K\x06\x03\x1f", ""}, // sub-version alone, no architecture
        {"O\x06\x00\x1f", "ValueError: Orvane .ovb file; use Kelvantir ovb-cross"},
        {"O\x05\x00\x00", "ValueError: Orvane .ovb file; use Kelvantir ovb-cross"},
        {"k\x06\x00\x1f", kIncompatible},
        {"K\x05\x00\x1f", kIncompatible},
        {"K\x06\x00\x20", kIncompatible}, // small ints of 32 bits
        {"K\x06\x04\x1f", kIncompatible}, // architecture with the wrong sub-version
        {"K\x06\x07\x1f", "ValueError: native code in .ovb unsupported"},
        {"K\x06\x83\x1f", "ValueError: native code in .ovb unsupported"}, // architecture bit 7
        {"K\x06\x40\x1f", kIncompatible},
        {"K\x06\x43\x1f", kIncompatible},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(load(std::string(c.header, 4) + rest), c.want) << testing::PrintToString(std::string(c.header, 4));
    }
}

TEST_F(OvbTest, NamesAndConstants) {
    // Names: the static name 23 (__name__) as 47, and a text name. Objects: empty bytes,
    // a nested tuple with a big int, a str, Ellipsis, a float and an imaginary number.
    std::string file = kHeader + uint_bytes(2) + uint_bytes(4);
    file += uint_bytes(47) + uint_bytes(2 * 5) + std::string("hello\0", 6);
    file += std::string("\x06\x00\x00", 3);
    file += "\x0a\x02\x07" + uint_bytes(20) + "12345678901234567890" + "\x0a\x02\x05\x01x" + std::string(1, '\0') + "\x04";
    file += "\x08\x04" "-2.5";
    file += "\x09\x02" "4j";
    file += trivial_code();
    ov_compiled_module_t cm;
    ASSERT_EQ(load(file, &cm), "");
    EXPECT_EQ(cm.context->constants.qstr_table[0], OV_QSTR___name__);
    EXPECT_STREQ(qstr_str(cm.context->constants.qstr_table[1]), "hello");
    ov_obj_t *objs = cm.context->constants.obj_table;
    EXPECT_EQ(objs[0], ov_const_empty_bytes);
    std::string s;
    const ov_print_t p = {&s, append};
    for (int i = 1; i < 4; ++i) {
        ov_obj_print_helper(&p, objs[i], PRINT_REPR);
        s += ";";
    }
    EXPECT_EQ(s, "(12345678901234567890, ('x', Ellipsis));-2.5;4j;");
}

TEST_F(OvbTest, BadEntries) {
    std::string code = trivial_code();
    // Two names (static ones) and one object, whose entry follows; or no object.
    std::string one_obj = kHeader + uint_bytes(2) + uint_bytes(1) + uint_bytes(1) + uint_bytes(3);
    std::string no_obj = kHeader + uint_bytes(2) + uint_bytes(0) + uint_bytes(1) + uint_bytes(3);
    struct {
        std::string file;
        const char *want;
    } cases[] = {
        {no_obj.substr(0, 7) + uint_bytes(2 * 217 + 1) + code, kIncompatible},
        {no_obj.substr(0, 7) + uint_bytes(2 * 216 + 1) + code, ""},
        {kHeader + std::string("\x81\x81\x81\x81\x81\x00", 6), kIncompatible}, // six groups
        {kHeader + std::string("\x8f\xff\xff\xff\x7f\x00", 6), "MemoryError: "}, // 2**32 - 1 names
        {no_obj.substr(0, 7) + std::string("\x04" "ab" "x", 4) + code, kIncompatible}, // text name without its zero
        {no_obj.substr(0, 7) + std::string("\x04" "ab" "\0", 4) + code, ""},
        {one_obj + std::string("\x00", 1) + code, kIncompatible}, // native function table
        {one_obj + std::string("\x0b", 1) + code, kIncompatible},
        {one_obj + "\x07\x02" "1x" + code,
            "ValueError: invalid syntax for integer with base 10"},
        {one_obj + "\x08\x02" "1j" + code, "ValueError: invalid syntax for number"},
        {no_obj + std::string(1, (char)(code[0] | 1)) + code.substr(1), kIncompatible},
        {no_obj + uint_bytes(0), kIncompatible}, // empty code block
    };
    for (const auto &c : cases) {
        EXPECT_EQ(load(c.file), c.want) << testing::PrintToString(c.file);
    }
}

TEST_F(OvbTest, GeneratorAndChildren) {
    std::string file = compile("def f():\n    return 1\ndef g():\n    yield 1\nasync def h():\n    pass\n");
    ov_compiled_module_t cm;
    ASSERT_EQ(load(file, &cm), "");
    ASSERT_EQ(cm.rc->n_children, 3);
    EXPECT_FALSE(cm.rc->children[0]->is_generator);
    EXPECT_TRUE(cm.rc->children[1]->is_generator);
    EXPECT_TRUE(cm.rc->children[2]->is_async);
    EXPECT_EQ(ov_raw_code_verify(cm.rc, cm.n_qstr, cm.n_obj), nullptr);
}

// Every cut of a file ends inside some entry and must be refused, never read past its end.
TEST_F(OvbTest, TruncatedFilesAreRefused) {
    std::string file = compile("x = (1, 2.5, 'a', b'b', 10**20)\ndef f(a, *b, c=2):\n    return [a, b, c, x]\n");
    ASSERT_EQ(load(file), "");
    for (size_t n = 0; n < file.size(); ++n) {
        EXPECT_EQ(load(file.substr(0, n)), kIncompatible) << "cut at " << n;
    }
}

// Any single damaged byte gives either a file whose every block passes the structural check
// or one of the loader's exceptions.
TEST_F(OvbTest, DamagedBytesNeverGiveUnsoundCode) {
    std::string file = compile("def f(a, b=1):\n    for i in range(a):\n        try:\n            b += i\n"
                               "        except Exception:\n            pass\n    return b\nprint(f(3))\n");
    for (size_t i = 0; i < file.size(); ++i) {
        for (int v : {0x00, 0x01, 0x7f, 0x80, 0xff, file[i] ^ 0x01, file[i] ^ 0x40}) {
            std::string bad = file;
            bad[i] = (char)v;
            ov_compiled_module_t cm;
            std::string r = load(bad, &cm);
            if (r.empty()) {
                EXPECT_EQ(ov_raw_code_verify(cm.rc, cm.n_qstr, cm.n_obj), nullptr) << i;
            } else {
                EXPECT_TRUE(r.rfind("ValueError: ", 0) == 0 || r.rfind("MemoryError: ", 0) == 0
                            || r.rfind("RuntimeError: ", 0) == 0) << r;
            }
        }
    }
}

TEST_F(OvbTest, DeepNestingHitsTheStackCheck) {
    const char kDepth[] = "RuntimeError: maximum recursion depth exceeded";
    std::string tuples = kHeader + uint_bytes(0) + uint_bytes(1);
    std::string codes = kHeader + uint_bytes(0) + uint_bytes(0);
    for (int i = 0; i < 200000; ++i) {
        tuples += "\x0a\x01";
        codes += "\x0c\x00\x01"; // a one-byte code block with one child
    }
    EXPECT_EQ(load(tuples), kDepth);
    EXPECT_EQ(load(codes), kDepth);
}

} // namespace
