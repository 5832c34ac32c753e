// `kelvantir run [--heap BYTES] [--heap-max BYTES] [--pystack BYTES] [--stats PATH] FILE.py
// [ARGS...]`: one file in a fresh interpreter, sized as the run cycle sizes it, with output on
// stdout and the traceback of an uncaught exception on stderr (exit status 1).
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/host/run_file.h"
#include "platform/host/vfs_hostdir.h"
#include "py/gc.h"
#include "py/lexer.h"
#include "py/ovhal.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "supervisor/port.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/serial.h"

// The first heap area is the run cycle's default; the heap grows from the outer heap as
// on the board. The Python stack is larger than the board's 2 KiB default (which its settings
// key can raise): programs written for a desktop Python recurse a few hundred calls deep.
#define RUN_DEFAULT_PYSTACK (64 * 1024)
#define RUN_DEFAULT_HEAP (8192)

// Set while a program runs with a pipe or file as standard input.
static bool stdin_is_stream;
// Set while a program runs.
static bool program_running;

// The next byte of standard input, or -1 at its end. Bytes the console poll took already
// come first.
static int stdin_next_byte(void) {
    if (serial_bytes_available()) {
        return (unsigned char)serial_read();
    }
    for (;;) {
        unsigned char b;
        ssize_t got = read(STDIN_FILENO, &b, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got == 1 ? b : -1;
    }
}

int ov_hal_stdin_read_line(vstr_t *line) {
    if (!stdin_is_stream) {
        return -1;
    }
    for (;;) {
        int c = stdin_next_byte();
        if (c < 0) {
            return 0;
        }
        if (c == '\n') {
            return 1;  // a "\r" before it stays, as in CPython
        }
        vstr_add_byte(line, (byte)c);
    }
}

// sys.stdin reads: as many bytes as asked for, fewer only at the end of input (0 there).
int ov_hal_stdin_read_bytes(byte *buf, size_t size) {
    if (!stdin_is_stream) {
        return -1;
    }
    size_t n = 0;
    while (n < size) {
        int c = stdin_next_byte();
        if (c < 0) {
            break;
        }
        buf[n++] = (byte)c;
    }
    return (int)n;
}

// sys.stderr writes go to the process's stderr while a program runs.
int ov_hal_stderr_write(const char *str, size_t len) {
    if (!program_running) {
        return -1;
    }
    fflush(stdout);
    fwrite(str, 1, len, stderr);
    return 0;
}

// Host files and pipes take "\n" line ends: the "\r\n" of the board's terminal is dropped.
static void stderr_strn(void *data, const char *str, size_t len) {
    (void)data;
    size_t start = 0;
    for (size_t i = 0; i + 1 < len; i++) {
        if (str[i] == '\r' && str[i + 1] == '\n') {
            fwrite(str + start, 1, i - start, stderr);
            start = i + 1;
        }
    }
    fwrite(str + start, 1, len - start, stderr);
}
static const ov_print_t stderr_print = {nullptr, stderr_strn};

static const char run_usage[] =
    "usage: kelvantir run [--heap BYTES] [--heap-max BYTES] [--pystack BYTES] [--stats PATH] FILE.py [ARGS...]\n";

// "4096", "64k", "2M".
static bool parse_size(const char *s, size_t *out) {
    char *end;
    unsigned long v = strtoul(s, &end, 0);
    if (end == s) {
        return false;
    }
    if (*end == 'k' || *end == 'K') {
        v *= 1024;
        end++;
    } else if (*end == 'm' || *end == 'M') {
        v *= 1024 * 1024;
        end++;
    }
    if (*end != '\0' || v == 0 || v > 256UL * 1024 * 1024) {
        return false;
    }
    *out = (size_t)v;
    return true;
}

static char *read_whole_file(const char *path, size_t *len) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        return nullptr;
    }
    size_t alloc = 4096, n = 0;
    char *buf = (char *)malloc(alloc);
    for (;;) {
        if (n == alloc) {
            alloc *= 2;
            buf = (char *)realloc(buf, alloc);
        }
        size_t got = fread(buf + n, 1, alloc - n, f);
        if (got == 0) {
            break;
        }
        n += got;
    }
    fclose(f);
    *len = n;
    return buf;
}

// The exit status for an uncaught exception: SystemExit carries it, everything else is 1.
static int report_exception(ov_obj_t exc) {
    if (ov_obj_exception_match(exc, &ov_type_SystemExit)) {
        ov_obj_t value = ov_obj_exception_get_value(exc);
        if (value == ov_const_none) {
            return 0;
        }
        ov_int_t code;
        if (ov_obj_get_int_maybe(value, &code)) {
            return (int)(code & 0xff);
        }
        ov_obj_print_helper(&stderr_print, value, PRINT_STR);
        fputc('\n', stderr);
        return 1;
    }
    ov_obj_print_exception(&stderr_print, exc);
    return 1;
}

// Everything that allocates runs under the handler: with a heap too small even for the
// interpreter's own set-up, the MemoryError is reported and the run fails (a raise with no
// handler would be a core fault, which under `kelvantir run` ends the process as a reset does).
static int run(const char *path, const char *script_dir, const char *source, size_t source_len,
    int argc, char **argv) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) != 0) {
        return report_exception(OV_OBJ_FROM_PTR(nlr.ret_val));
    }
    ov_init();
    // The script's folder is the drive's root, mounted like any other filesystem.
    ov_vfs_hostdir_mount_root(script_dir);
    for (int i = 0; i < argc; i++) {
        ov_obj_t arg = ov_obj_new_str(argv[i], strlen(argv[i]));
        ov_obj_list_append(OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_sys_argv_obj)), arg);
    }
    ov_obj_t sys_path = ov_obj_new_list(0, nullptr);
    ov_obj_list_append(sys_path, OV_OBJ_NEW_QSTR(OV_QSTR_));
    ov_obj_list_append(sys_path, OV_OBJ_NEW_QSTR(OV_QSTR__slash_));
    ov_obj_list_append(sys_path, ov_obj_new_str("/lib", 4));
    OV_STATE_VM(sys_mutable)[OV_SYS_MUTABLE_PATH] = sys_path;

    // As the board's code.py does, the program finds its own file under `__file__`: its name
    // in the root, which is the script's folder.
    const char *slash = strrchr(path, '/');
    ov_obj_dict_store(OV_OBJ_FROM_PTR(&OV_STATE_VM(dict_main)), OV_OBJ_NEW_QSTR(OV_QSTR___file__),
        OV_OBJ_NEW_QSTR(qstr_from_str(slash != nullptr ? slash + 1 : path)));
    qstr source_name = qstr_from_str(path);
    ov_lexer_t *lex = ov_lexer_new_from_str_len(source_name, source, source_len, 0);
    ov_parse_compile_execute(lex, OV_PARSE_FILE_INPUT, &OV_STATE_VM(dict_main), &OV_STATE_VM(dict_main));
    nlr_pop();
    return 0;
}

// The heap's figures at the end of the run, one "name: value" line each, for benchmarks
// and for sizing a heap. "-" is stderr; the program's own output is never touched.
static void write_stats(const char *path) {
    FILE *f = strcmp(path, "-") == 0 ? stderr : fopen(path, "w");
    if (f == nullptr) {
        fprintf(stderr, "kelvantir run: can't write %s\n", path);
        return;
    }
    gc_stats_t st;
    gc_stats(&st);
    fprintf(f, "heap peak used: %u\n", (unsigned)st.peak_used);
    fprintf(f, "heap peak live: %u\n", (unsigned)st.peak_live);
    fprintf(f, "heap peak size: %u\n", (unsigned)st.peak_size);
    fprintf(f, "heap used at exit: %u\n", (unsigned)st.used);
    fprintf(f, "heap size at exit: %u\n", (unsigned)st.size);
    fprintf(f, "collections: %u\n", (unsigned)st.collections);
    if (f != stderr) {
        fclose(f);
    }
}

int kelvantir_run_file(int argc, char **argv) {
    size_t heap_size = RUN_DEFAULT_HEAP;
    size_t heap_max = 0;
    size_t pystack_size = RUN_DEFAULT_PYSTACK;
    const char *stats_path = nullptr;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        size_t *target = strcmp(argv[i], "--heap") == 0 ? &heap_size
            : strcmp(argv[i], "--heap-max") == 0 ? &heap_max
            : strcmp(argv[i], "--pystack") == 0 ? &pystack_size : nullptr;
        bool ok = i + 1 < argc;
        if (ok && strcmp(argv[i], "--stats") == 0) {
            stats_path = argv[i + 1];
        } else if (target == nullptr || !ok || !parse_size(argv[i + 1], target)) {
            fprintf(stderr, "kelvantir run: bad option %s\n%s", argv[i], run_usage);
            return 2;
        }
    }
    if (i >= argc) {
        fputs(run_usage, stderr);
        return 2;
    }
    if (heap_max != 0 && heap_size > heap_max) {
        // The first area is part of the limit too.
        heap_size = heap_max;
    }
    const char *path = argv[i];
    // Static rather than on the stack: the collector scans the native stack of every frame
    // around the program run, and 4 KiB of dead words there are only stale roots.
    static char script_dir[4096];
    const char *slash = strrchr(path, '/');
    size_t dir_len = slash == nullptr ? 0 : (slash == path ? 1 : (size_t)(slash - path));
    if (dir_len == 0) {
        strcpy(script_dir, ".");
    } else if (dir_len < sizeof(script_dir)) {
        memcpy(script_dir, path, dir_len);
        script_dir[dir_len] = '\0';
    } else {
        fputs("kelvantir run: path too long\n", stderr);
        return 2;
    }
    size_t source_len;
    char *source = read_whole_file(path, &source_len);
    if (source == nullptr) {
        fprintf(stderr, "kelvantir run: can't open file '%s'\n", path);
        return 2;
    }

    // The board's outer heap, from which the collector grows as it does on the board. Its
    // start-up diagnostics go to the log, which stays off stdout and stderr here unless
    // KELVANTIR_LOG names a file.
    const char *log_path = getenv("KELVANTIR_LOG");
    host_log_open(log_path != nullptr ? log_path : "/dev/null");
    port_heap_init();
    ov_hal_stdout_set_cooked(false);

    // The native stack guard, the Python stack and the first heap area, as the run cycle
    // sets them up.
    ov_stack_ctrl_init();
    uint32_t *top = port_stack_get_top();
    ov_stack_set_top(top);
    ov_stack_set_limit((size_t)((char *)top - (char *)port_stack_get_limit()) - 1024);
    // The Python stack comes from the host, so that the board's outer heap is left whole for
    // the collector to grow into, as on the board with its 2 KiB stack.
    void *pystack = malloc(pystack_size);
    void *heap = port_malloc(heap_size, false);
    if (pystack == nullptr || heap == nullptr) {
        fputs("kelvantir run: no memory for the interpreter\n", stderr);
        return 2;
    }
    ov_pystack_init(pystack, (byte *)pystack + pystack_size);
    gc_set_max_size(heap_max);
    gc_init(heap, (byte *)heap + heap_size);

    stdin_is_stream = !isatty(STDIN_FILENO);
    program_running = true;
    int status = run(path, script_dir, source, source_len, argc - i, argv + i);
    program_running = false;
    stdin_is_stream = false;

    fflush(stdout);
    // Peripherals the program left running (audio playback threads) stop before the heap
    // they read goes away, as at the end of a run on the board.
    reset_port();
    ov_deinit();
    if (stats_path != nullptr) {
        // Before the teardown's sweep, which frees everything.
        write_stats(stats_path);
    }
    gc_deinit();
    port_free(heap);
    free(pystack);
    free(source);
    return status;
}
