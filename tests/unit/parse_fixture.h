// A fresh interpreter per test for the lexer and parser tests, and helpers that turn a source into
// the text of its tokens, its tree, or the exception it raises.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "py/gc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "tools/dump.h"

class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ov_stack_ctrl_init();
        gc_init(heap_, (char *)heap_ + sizeof(heap_));
        ov_init();
    }
    void TearDown() override {
        ov_deinit();
        gc_deinit();
    }

private:
    alignas(16) static inline size_t heap_[(2 << 20) / sizeof(size_t)];
};

static inline void parse_test_print_to_string(void *data, const char *str, size_t len) {
    ((std::string *)data)->append(str, len);
}

// "Type: message @line" of a raised exception, the line being the innermost traceback entry's.
static inline std::string describe_exception(ov_obj_t exc) {
    std::string out = qstr_str(ov_obj_get_type(exc)->name);
    out += ": ";
    ov_print_t print = {&out, parse_test_print_to_string};
    ov_obj_print_helper(&print, exc, PRINT_STR);
    size_t n;
    size_t *values;
    ov_obj_exception_get_traceback(exc, &n, &values);
    if (n >= 3) {
        out += " @" + std::to_string(values[1]);
    }
    return out;
}

static inline ov_lexer_t *lexer_for(const std::string &src) {
    return ov_lexer_new_from_str_len(qstr_from_str("<test>"), src.data(), src.size(), 0);
}

// All tokens of src, or the exception lexing raised.  (Strings live outside the protected region:
// a raise skips destructors.)
static inline void lex_into(std::string &out, const std::string &src, bool with_pos) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_lexer_t *lex = lexer_for(src);
        ov_dump_tokens(out, lex, with_pos);
        ov_lexer_free(lex);
        nlr_pop();
    } else {
        out = describe_exception((ov_obj_t)nlr.ret_val);
    }
}
static inline std::string lex_text(const std::string &src, bool with_pos = false) {
    std::string out;
    lex_into(out, src, with_pos);
    return out;
}

// The tree of src, or the exception parsing raised.
static inline void parse_into(std::string &out, const std::string &src, ov_parse_input_kind_t kind) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_parse_tree_t tree = ov_parse(lexer_for(src), kind);
        ov_dump_parse_node(out, tree.root);
        ov_parse_tree_clear(&tree);
        nlr_pop();
    } else {
        out = describe_exception((ov_obj_t)nlr.ret_val);
    }
}
static inline std::string parse_text(const std::string &src, ov_parse_input_kind_t kind = OV_PARSE_FILE_INPUT) {
    std::string out;
    parse_into(out, src, kind);
    return out;
}
