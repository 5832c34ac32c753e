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

// Every block of the tree must pass the structural check the loader of module files uses.
static inline std::string verify_tree(const ov_raw_code_t *rc, size_t n_qstr, size_t n_obj) {
    std::string scratch((rc->fun_data_len + 7) / 8, '\0');
    const char *fault = ov_bc_verify(rc->fun_data, rc->fun_data_len, rc->n_children, n_qstr, n_obj,
        (uint8_t *)scratch.data());
    if (fault != nullptr) {
        return fault;
    }
    for (size_t i = 0; i < rc->n_children; ++i) {
        std::string f = verify_tree(rc->children[i], n_qstr, n_obj);
        if (!f.empty()) {
            return f;
        }
    }
    return "";
}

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
        std::string fault = verify_tree(out.rc, n_qstr, n_obj);
        if (!fault.empty()) {
            out.text += "verify: " + fault + "\n";
        }
        nlr_pop();
    } else {
        out.text = describe_exception((ov_obj_t)nlr.ret_val);
    }
    return out;
}
