// Fuzzing the lexer and the parser: any input lexes to END and parses to a tree or raises one of
// the exceptions a bad source may raise; never a crash, a hang or an access outside an object.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "py/gc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/parse.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "tools/dump.h"

// The supervisor's hook for pending background work: a fuzzing process has none.
void background_callback_run_all(void) {}

// A small heap, as on the board: deep or huge inputs end in MemoryError quickly.
alignas(16) static size_t heap[(256 * 1024) / sizeof(size_t)];

static bool expected_exception(ov_obj_t exc) {
    return ov_obj_exception_match(exc, &ov_type_SyntaxError) || ov_obj_exception_match(exc, &ov_type_MemoryError)
           || ov_obj_exception_match(exc, &ov_type_NotImplementedError) // \N escapes
           || ov_obj_exception_match(exc, &ov_type_RuntimeError); // names over 255 bytes
}

// Outside any frame a raise crosses, which would skip its destructor.
static std::string dump;

static void run(const uint8_t *data, size_t size, bool tokens_only, ov_parse_input_kind_t kind) {
    dump.clear();
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_lexer_t *lex = ov_lexer_new_from_str_len(qstr_from_str("<fuzz>"), (const char *)data, size, 0);
        if (tokens_only) {
            // Every input reaches END, and every token's text is readable.
            ov_dump_tokens(dump, lex, true);
            ov_lexer_free(lex);
        } else {
            ov_parse_tree_t tree = ov_parse(lex, kind);
            ov_dump_parse_node(dump, tree.root); // walks every node and constant
            ov_parse_tree_clear(&tree);
        }
        nlr_pop();
    } else if (!expected_exception((ov_obj_t)nlr.ret_val)) {
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ov_stack_ctrl_init();
    static const ov_parse_input_kind_t kinds[] = {OV_PARSE_FILE_INPUT, OV_PARSE_SINGLE_INPUT, OV_PARSE_EVAL_INPUT};
    // The first byte picks what to run, so that one corpus covers all entry points.
    size_t pick = size > 0 ? data[0] % 4 : 0;
    gc_init(heap, (char *)heap + sizeof(heap));
    ov_init();
    run(data, size, pick == 3, kinds[pick % 3]);
    ov_deinit();
    gc_deinit();
    return 0;
}
