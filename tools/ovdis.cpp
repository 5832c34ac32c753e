// ovdis: compiles a Python source file on the host and prints the raw-code tree, for
// looking at what the compiler emits. Usage: ovdis [-O<level>] [--repl] FILE.py
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "py/compile.h"
#include "py/emitglue.h"
#include "py/gc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/ovprint.h"
#include "py/ovstate.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

// Reads a source file into memory, starts a runtime on a static heap, and compiles the text to raw
// code without running it. The compile step runs under an nlr frame, so a raised error comes back
// as a printed line and exit status 1 instead of ending the process. The heap must exist before
// ov_init, and both before the compile, which allocates from them; teardown goes in reverse.
static void print_to_stdout(void *data, const char *str, size_t len) {
    (void)data;
    fwrite(str, 1, len, stdout);
}

// Compiles src and prints the raw-code tree, or the compile error; returns the exit status.
static int compile_and_print(const std::string &src, const char *path, bool is_repl) {
    static const ov_print_t print = {nullptr, print_to_stdout};
    nlr_buf_t nlr;
    // Returns 0 on the first pass. A raise in the block below jumps back here with a nonzero
    // result, and control drops to the error printing with the exception in nlr.ret_val.
    if (nlr_push(&nlr) == 0) {
        qstr name = qstr_from_str(path);
        ov_lexer_t *lex = ov_lexer_new_from_str_len(name, src.data(), src.size(), 0);
        ov_parse_tree_t tree = ov_parse(lex, is_repl ? OV_PARSE_SINGLE_INPUT : OV_PARSE_FILE_INPUT);
        ov_module_context_t *context = m_new0(ov_module_context_t, 1);
        size_t n_qstr;
        size_t n_obj;
        ov_raw_code_t *rc = ov_compile_to_raw_code(&tree, name, is_repl, context, &n_qstr, &n_obj);
        ov_raw_code_print(&print, rc, &context->constants, n_qstr, n_obj);
        // The frame lives on this function's stack, so it must be unlinked before returning, or a
        // later raise would jump into a dead frame.
        nlr_pop();
        return 0;
    }
    // Type, message and the innermost traceback entry's line.
    ov_obj_t exc = (ov_obj_t)nlr.ret_val;
    ov_printf(&print, "%s: ", qstr_str(ov_obj_get_type(exc)->name));
    ov_obj_print_helper(&print, exc, PRINT_STR);
    size_t n_tb;
    size_t *tb;
    ov_obj_exception_get_traceback(exc, &n_tb, &tb);
    // Traceback entries come in threes, with the line at index 1 and the block name at index 2, so
    // fewer than three values means there is no position to print.
    if (n_tb >= 3) {
        ov_printf(&print, " (line %u in %s)", (unsigned)tb[1], qstr_str(tb[2]));
    }
    ov_printf(&print, "\n");
    return 1;
}

int main(int argc, char **argv) {
    const char *path = nullptr;
    bool is_repl = false;
    long opt_level = 0;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "-O", 2) == 0) {
            // A bare -O means level 1, while -O3 parses the text after the two letters and gives
            // 3.
            opt_level = argv[i][2] ? strtol(argv[i] + 2, nullptr, 10) : 1;
        } else if (strcmp(argv[i], "--repl") == 0) {
            is_repl = true;
        } else {
            path = argv[i];
        }
    }
    if (path == nullptr) {
        fprintf(stderr, "usage: ovdis [-O<level>] [--repl] FILE.py\n");
        return 2;
    }
    FILE *f = fopen(path, "rb");
    if (f == nullptr) {
        perror(path);
        return 1;
    }
    std::string src;
    char buf[4096];
    size_t n;
    // A 10000-byte file arrives as 4096, 4096 and 1808 bytes, and then 0 ends the loop. Appending
    // exactly n bytes keeps embedded zeros.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        src.append(buf, n);
    }
    fclose(f);

    static size_t heap[(8 << 20) / sizeof(size_t)];
    ov_stack_ctrl_init();
    gc_init(heap, (char *)heap + sizeof(heap));
    ov_init();
    // Set after ov_init, so startup cannot overwrite it, and before the compile that it is meant
    // to affect.
    OV_STATE_VM(ov_optimise_value) = opt_level;

    int status = compile_and_print(src, path, is_repl);
    ov_deinit();
    gc_deinit();
    return status;
}
