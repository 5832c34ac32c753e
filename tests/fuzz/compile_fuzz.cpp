// Fuzzing the compiler through the parser: any source either compiles to code blocks that
// pass the structural check, or raises one of the exceptions a bad or oversized source may
// raise; never a crash, a hang or an access outside an object.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "py/bc.h"
#include "py/compile.h"
#include "py/gc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/parse.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

// The supervisor's hook for pending background work: a fuzzing process has none.
void background_callback_run_all(void) {}

// A small heap, as on the board.
alignas(16) static size_t heap[(256 * 1024) / sizeof(size_t)];

static bool expected_exception(ov_obj_t exc) {
    return ov_obj_exception_match(exc, &ov_type_SyntaxError) || ov_obj_exception_match(exc, &ov_type_MemoryError)
           || ov_obj_exception_match(exc, &ov_type_NotImplementedError) // \N escapes
           || ov_obj_exception_match(exc, &ov_type_RuntimeError); // long names, depth, jump range
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ov_stack_ctrl_init();
    // The first byte picks the input kind and the prompt mode, so one corpus covers both.
    static const ov_parse_input_kind_t kinds[] = {OV_PARSE_FILE_INPUT, OV_PARSE_SINGLE_INPUT, OV_PARSE_EVAL_INPUT};
    size_t pick = size > 0 ? data[0] % 3 : 0;
    gc_init(heap, (char *)heap + sizeof(heap));
    ov_init();
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_lexer_t *lex = ov_lexer_new_from_str_len(qstr_from_str("<fuzz>"), (const char *)data, size, 0);
        ov_parse_tree_t tree = ov_parse(lex, kinds[pick]);
        ov_module_context_t *context = m_new0(ov_module_context_t, 1);
        size_t n_qstr;
        size_t n_obj;
        ov_raw_code_t *rc = ov_compile_to_raw_code(&tree, qstr_from_str("<fuzz>"), pick == 1, context, &n_qstr, &n_obj);
        if (ov_raw_code_verify(rc, n_qstr, n_obj) != nullptr) {
            abort();
        }
        nlr_pop();
    } else if (!expected_exception((ov_obj_t)nlr.ret_val)) {
        abort();
    }
    ov_deinit();
    gc_deinit();
    return 0;
}
