// ovdump: shows the tokens or the parse tree of a Python source, for developers.
//   ovdump tokens [-p] FILE|-c SOURCE     one token per word (-p: one per line with line:column)
//   ovdump tree [-i|-e] FILE|-c SOURCE    the parse tree (-i: as a prompt entry, -e: as eval input)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "py/gc.h"
#include "py/nlr.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "tools/dump.h"

// Collects the source from a file or the command line, then lexes it and writes either its tokens
// or its parse tree into one string that is printed at the end. Options are read before the
// runtime starts, so usage and file errors return without any teardown. Lexing and parsing run
// under an nlr frame, and both outcomes meet at the shared deinit calls. The exit status is 2 for
// bad usage, 1 for an unreadable file or a raised exception, and 0 otherwise.
static void print_stdout(void *, const char *str, size_t len) {
    fwrite(str, 1, len, stdout);
}

static int usage() {
    fprintf(stderr, "usage: ovdump tokens [-p] FILE|-c SOURCE\n       ovdump tree [-i|-e] FILE|-c SOURCE\n");
    return 2;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        return usage();
    }
    bool tokens = strcmp(argv[1], "tokens") == 0;
    if (!tokens && strcmp(argv[1], "tree") != 0) {
        return usage();
    }
    bool with_pos = false;
    ov_parse_input_kind_t kind = OV_PARSE_FILE_INPUT;
    std::string source, name;
    // Each new source replaces the one before, so with -c "x" a.py the dump shows a.py.
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "-p") == 0) {
            with_pos = true;
        } else if (strcmp(argv[i], "-i") == 0) {
            kind = OV_PARSE_SINGLE_INPUT;
        } else if (strcmp(argv[i], "-e") == 0) {
            kind = OV_PARSE_EVAL_INPUT;
        } else if (strcmp(argv[i], "-c") == 0 && i + 1 < argc) {
            source = argv[++i];
            name = "<stdin>";
        } else {
            std::ifstream f(argv[i], std::ios::binary);
            if (!f) {
                fprintf(stderr, "ovdump: cannot read %s\n", argv[i]);
                return 1;
            }
            std::stringstream ss;
            ss << f.rdbuf();
            source = ss.str();
            name = argv[i];
        }
    }
    // Tests the name and not the source, because an empty file or -c with an empty string is still
    // valid input.
    if (name.empty()) {
        return usage();
    }

    static size_t heap[(4 << 20) / sizeof(size_t)];
    ov_stack_ctrl_init();
    gc_init(heap, (char *)heap + sizeof(heap));
    ov_init();

    ov_print_t print = {nullptr, print_stdout};
    volatile int ret = 0;
    // Lives outside the protected block so that the error branch can still reach text gathered
    // before a raise.
    std::string out;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_lexer_t *lex = ov_lexer_new_from_str_len(qstr_from_str(name.c_str()), source.data(), source.size(), 0);
        if (tokens) {
            ov_dump_tokens(out, lex, with_pos);
            ov_lexer_free(lex);
        } else {
            ov_parse_tree_t tree = ov_parse(lex, kind);
            // The dump walks nodes owned by the tree, so it has to finish before the tree is
            // cleared.
            ov_dump_parse_node(out, tree.root);
            ov_parse_tree_clear(&tree);
        }
        printf("%s\n", out.c_str());
        nlr_pop();
    } else {
        // Whatever was dumped before the error is shown first, then the exception; with nothing
        // gathered, no blank line is printed.
        if (!out.empty()) {
            printf("%s\n", out.c_str());
        }
        ov_obj_print_exception(&print, (ov_obj_t)nlr.ret_val);
        ret = 1;
    }
    ov_deinit();
    gc_deinit();
    return ret;
}
