// Compiling source text in a fresh interpreter and showing the result as disassembly text,
// for the compiler and emitter tests.
#pragma once

#include <string>

#include "py/bc.h"
#include "py/compile.h"
#include "py/emitglue.h"
#include "tests/unit/parse_fixture.h"

struct compiled_t {
    std::string text;      // disassembly, or "Type: message @line" when compiling raised
    ov_raw_code_t *rc = nullptr;
};

static inline compiled_t compile_source(const std::string &src, bool is_repl = false,
    ov_parse_input_kind_t kind = OV_PARSE_FILE_INPUT) {
    compiled_t out;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_parse_tree_t tree = ov_parse(lexer_for(src), kind);
        ov_module_context_t *context = m_new0(ov_module_context_t, 1);
        size_t n_qstr;
        size_t n_obj;
        out.rc = ov_compile_to_raw_code(&tree, qstr_from_str("<test>"), is_repl, context, &n_qstr, &n_obj);
        ov_print_t print = {&out.text, parse_test_print_to_string};
        ov_raw_code_print(&print, out.rc, &context->constants, n_qstr, n_obj);
        // Every block must pass the structural check that module files get.
        const char *fault = ov_raw_code_verify(out.rc, n_qstr, n_obj);
        if (fault != nullptr) {
            out.text += std::string("verify: ") + fault + "\n";
        }
        nlr_pop();
    } else {
        out.text = describe_exception((ov_obj_t)nlr.ret_val);
    }
    return out;
}
