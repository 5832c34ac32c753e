// ovb-cross: compiles a Python source on the host into a compiled module file (.ovb) that
// the board imports like the source. Usage: ovb-cross [-O<level>] [-o OUT.ovb] FILE.py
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
#include "py/persistentcode.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

static void append_to_string(void *data, const char *str, size_t len) {
    static_cast<std::string *>(data)->append(str, len);
}

// The firmware prints tracebacks for a serial terminal; a host tool ends lines with LF.
static void print_to_stderr(void *data, const char *str, size_t len) {
    (void)data;
    for (size_t i = 0; i < len; ++i) {
        if (str[i] != '\r') {
            fputc(str[i], stderr);
        }
    }
}

// Compiles src into out; on a compile error prints it as the firmware reports it (traceback
// entry with file and line, then the exception) and returns false.
static bool compile_to_ovb(const std::string &src, const char *source_name, std::string *out) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        qstr name = qstr_from_str(source_name);
        ov_lexer_t *lex = ov_lexer_new_from_str_len(name, src.data(), src.size(), 0);
        ov_parse_tree_t tree = ov_parse(lex, OV_PARSE_FILE_INPUT);
        ov_compiled_module_t cm;
        cm.context = m_new0(ov_module_context_t, 1);
        cm.rc = ov_compile_to_raw_code(&tree, name, false, cm.context, &cm.n_qstr, &cm.n_obj);
        const ov_print_t sink = {out, append_to_string};
        ov_raw_code_save(&cm, &sink);
        nlr_pop();
        return true;
    }
    static const ov_print_t err = {nullptr, print_to_stderr};
    ov_obj_print_exception(&err, (ov_obj_t)nlr.ret_val);
    return false;
}

static bool read_file(const char *path, std::string *src) {
    FILE *f = fopen(path, "rb");
    if (f == nullptr) {
        perror(path);
        return false;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        src->append(buf, n);
    }
    bool ok = !ferror(f);
    fclose(f);
    if (!ok) {
        perror(path);
    }
    return ok;
}

// Written to a temporary name first, so that a failed write never leaves half a file where
// the board would import it.
static bool write_file(const std::string &path, const std::string &data) {
    std::string tmp = path + ".tmp";
    FILE *f = fopen(tmp.c_str(), "wb");
    if (f == nullptr) {
        perror(tmp.c_str());
        return false;
    }
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (fclose(f) == 0) && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        perror(path.c_str());
        remove(tmp.c_str());
    }
    return ok;
}

static int usage(void) {
    fprintf(stderr, "usage: ovb-cross [-O<level>] [-o OUT.ovb] FILE.py\n");
    return 2;
}

int main(int argc, char **argv) {
    const char *path = nullptr;
    const char *out_path = nullptr;
    long opt_level = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-o") == 0) {
            if (++i == argc) {
                return usage();
            }
            out_path = argv[i];
        } else if (strncmp(argv[i], "-O", 2) == 0) {
            opt_level = argv[i][2] ? strtol(argv[i] + 2, nullptr, 10) : 1;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return usage();
        } else if (path == nullptr) {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (path == nullptr) {
        return usage();
    }
    std::string out_name;
    if (out_path != nullptr) {
        out_name = out_path;
    } else {
        out_name = path;
        size_t len = out_name.size();
        if (len >= 3 && out_name.compare(len - 3, 3, ".py") == 0) {
            out_name.resize(len - 3);
        }
        out_name += ".ovb";
    }
    std::string src;
    if (!read_file(path, &src)) {
        return 1;
    }

    static size_t heap[(8 << 20) / sizeof(size_t)];
    ov_stack_ctrl_init();
    gc_init(heap, (char *)heap + sizeof(heap));
    ov_init();
    OV_STATE_VM(ov_optimise_value) = opt_level;
    std::string ovb;
    bool ok = compile_to_ovb(src, path, &ovb);
    ov_deinit();
    gc_deinit();
    if (!ok) {
        return 1;
    }
    return write_file(out_name, ovb) ? 0 : 1;
}
