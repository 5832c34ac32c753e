// The execution entry shared by files, the prompts and pasted code, and the two prompts:
// the friendly one (line editor, history, paste mode) and the raw one for host programs,
// with its flow-controlled raw-paste variant.
#include "shared/runtime/pyexec.h"

#include <string.h>

#include "py/compile.h"
#include "py/gc.h"
#include "py/lexer.h"
#include "py/ovhal.h"
#include "py/ovprint.h"
#include "py/parse.h"
#include "py/runtime.h"
#include "shared/readline/readline.h"
#include "supervisor/shared/run_cycle.h"

// Turns source text from a file name, a buffer or a byte reader into a finished run with one
// integer outcome, and drives the two interactive prompts on top of that. Both prompts gather
// console bytes into a growing buffer and hand it to parse_compile_execute, which runs it under an
// exception handler, then prints and classifies whatever ended the run. Raw paste instead compiles
// straight from the console through a reader that meters the host's sending. A prompt returns
// either with flag bits from the run, or with 0 after changing pyexec_mode_kind, the shared word
// that names the prompt wanted next.
pyexec_mode_kind_t pyexec_mode_kind = PYEXEC_MODE_FRIENDLY_REPL;

// Every field is set on each call, so a result reused from an earlier run keeps nothing stale.
// With ret 0 the exception fields stay zero and exc is not looked at.
static void store_result(pyexec_result_t *result, int ret, ov_obj_t exc) {
    result->return_code = ret;
    result->exception = 0;
    result->exception_line = 0;
    result->exception_filename[0] = '\0';
    if (ret == 0) {
        return;
    }
    result->exception = (uintptr_t)exc;
    // -1 stands for "failed, line unknown" and remains when the exception has no traceback.
    result->exception_line = -1;
    size_t n = 0, *values = nullptr;
    ov_obj_exception_get_traceback(exc, &n, &values);
    // A traceback entry takes three words, of which the file name and the line are used here, so
    // fewer than three means there is no frame to report.
    if (n >= 3) {
        // The first entry is the innermost frame: the line that raised.
        result->exception_line = (int32_t)values[1];
        const char *file = qstr_str((qstr)values[0]);
        size_t len = strlen(file);
        // A longer name is cut to leave one byte for the terminating NUL.
        if (len > sizeof(result->exception_filename) - 1) {
            len = sizeof(result->exception_filename) - 1;
        }
        memcpy(result->exception_filename, file, len);
        result->exception_filename[len] = '\0';
    }
}

// The outcome of an exception that ended a run.
static int classify_exception(ov_obj_t exc) {
    // For example, SystemExit(3) gives 3 with the exit flag, SystemExit(256) gives 0 with it, and
    // a text value is printed and counts as 1. The flag is what separates SystemExit(0) from a
    // normal end, which returns plain 0.
    if (ov_obj_exception_match(exc, &ov_type_SystemExit)) {
        ov_obj_t value = ov_obj_exception_get_value(exc);
        ov_int_t code = 0;
        if (value == ov_const_none) {
            code = 0;
        } else if (ov_obj_get_int_maybe(value, &code)) {
            // Only the low byte is an exit value: larger ones would alias the reload flag.
            code &= 0xff;
        } else {
            ov_obj_print_helper(&ov_plat_print, value, PRINT_STR);
            ov_print_str(&ov_plat_print, "\n");
            code = 1;
        }
        return (int)code | EXEC_RESULT_EXIT;
    }
    if (ov_obj_exception_match(exc, &ov_type_ReloadException)) {
        return EXEC_RESULT_RELOAD;
    }
    ov_obj_print_exception(&ov_plat_print, exc);
    return ov_obj_exception_match(exc, &ov_type_KeyboardInterrupt) ? 130 : 1;
}

// Compiles and runs; returns the exception that ended the run, or null.
static ov_obj_t execute_protected(const void *source, int input_kind, uint32_t exec_flags, const ov_reader_t *reader) {
    nlr_buf_t nlr;
    // nlr_push returns 0 when the handler is set up; a raise anywhere below comes back to this
    // point with a nonzero value and continues at the last return. Opening the source and
    // compiling sit inside, so a missing file or a syntax error is reported like a runtime error.
    if (nlr_push(&nlr) == 0) {
        ov_lexer_t *lex;
        if (exec_flags & EXEC_OPT_SOURCE_IS_VSTR) {
            const vstr_t *vstr = (const vstr_t *)source;
            lex = ov_lexer_new_from_str_len(OV_QSTR__lt_stdin_gt_, vstr->buf, vstr->len, 0);
        } else if (reader != nullptr) {
            lex = ov_lexer_new(OV_QSTR__lt_stdin_gt_, *reader);
        } else {
            lex = ov_lexer_new_from_file(qstr_from_str((const char *)source));
        }
        qstr source_name = lex->source_name;
        // File input also covers pasted and raw source, so `__file__` is then the lexer's stdin
        // name; a single typed statement leaves the global alone.
        if (input_kind == OV_PARSE_FILE_INPUT) {
            ov_store_global(OV_QSTR___file__, OV_OBJ_NEW_QSTR(source_name));
        }
        ov_parse_tree_t parse_tree = ov_parse(lex, (ov_parse_input_kind_t)input_kind);
        ov_obj_t module_fun = ov_compile(&parse_tree, source_name, (exec_flags & EXEC_OPT_IS_REPL) != 0);
        // Garbage left by parsing and compiling is reclaimed before the program starts to
        // allocate.
        if (input_kind == OV_PARSE_FILE_INPUT) {
            gc_collect();
        }
        // Armed only after the parse, because raw paste reads its source from the console during
        // it and must receive Ctrl-C as a byte.
        if (!(exec_flags & EXEC_OPT_NO_INTERRUPT)) {
            ov_hal_set_interrupt_char(3);
        }
        ov_call_function_0(module_fun);
        // Disarm first, then check: an interrupt that arrived at the very end is raised by the
        // next call while the handler is still in place, and so belongs to this run, not to the
        // prompt after it.
        ov_hal_set_interrupt_char(-1);
        ov_handle_pending(true);
        nlr_pop();
        return OV_OBJ_NULL;
    }
    return OV_OBJ_FROM_PTR(nlr.ret_val);
}

// Returns 0 for a normal end, otherwise the code from classify_exception. Exactly one source flag
// is expected; with neither the vstr nor the reader flag, source is taken as a file name.
int parse_compile_execute(const void *source, int input_kind, uint32_t exec_flags, pyexec_result_t *result) {
    const ov_reader_t *reader = (exec_flags & EXEC_OPT_SOURCE_IS_READER) ? (const ov_reader_t *)source : nullptr;
    ov_obj_t exc = execute_protected(source, input_kind, exec_flags, reader);
    int ret = 0;
    if (exc != OV_OBJ_NULL) {
        // A raise skips the disarming inside execute_protected, so it is repeated here before
        // anything is printed.
        ov_hal_set_interrupt_char(-1);
        ov_handle_pending(false);
        // The exception may have stopped the parse halfway, with input still to come. It may also
        // come from the running program, after the input has ended, so a reader's close must
        // accept being called then.
        if (reader != nullptr) {
            reader->close(reader->data);
        }
    }
    if (exec_flags & EXEC_OPT_PRINT_EOF) {
        ov_hal_stdout_tx_strn("\x04", 1);
    }
    // Classifying also prints the traceback, so it has to stay between the two 0x04 marks: a host
    // tells program output from error text by them.
    if (exc != OV_OBJ_NULL) {
        ret = classify_exception(exc);
    }
    if (result != nullptr) {
        store_result(result, ret, exc);
    }
    if (exec_flags & EXEC_OPT_PRINT_EOF) {
        ov_hal_stdout_tx_strn("\x04", 1);
    }
    return ret;
}

int pyexec_file(const char *filename, pyexec_result_t *result) {
    return parse_compile_execute(filename, OV_PARSE_FILE_INPUT, EXEC_OPT_SOURCE_IS_FILENAME, result);
}

// ---- Console input that survives a pending exception ------------------------------------------

// An exception made pending while the prompt waits (there is no program to stop) is shown and
// the wait goes on.
static void report_waiting_exception(ov_obj_t exc) {
    // With false the pending state is cleared without raising; the handler that caught exc is
    // already gone at this point.
    ov_handle_pending(false);
    ov_hal_stdout_tx_str("\r\n");
    ov_obj_print_exception(&ov_plat_print, exc);
}

static int readline_protected(vstr_t *line, const char *prompt) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        int ret = readline(line, prompt);
        // The handler lives in this stack frame and must be unlinked before returning, or a later
        // raise would jump into a dead frame.
        nlr_pop();
        return ret;
    }
    report_waiting_exception(OV_OBJ_FROM_PTR(nlr.ret_val));
    // What was typed so far counts as an entered line.
    return 0;
}

// One console byte; -1 when a pending exception arrived instead (it has been reported).
static int rx_chr_protected(void) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        int c = ov_hal_stdin_rx_chr();
        nlr_pop();
        return c;
    }
    report_waiting_exception(OV_OBJ_FROM_PTR(nlr.ret_val));
    return -1;
}

// ---- Friendly prompt ----------------------------------------------------------------------------

static void write_banner(void) {
    ov_hal_stdout_tx_str("\r\n");
    ov_hal_stdout_tx_str(supervisor_version_banner);
    ov_hal_stdout_tx_str("\r\n");
}

// Paste mode: bytes are taken as they come (no editing, no indenting) until Ctrl-D runs them
// or Ctrl-C drops them. Returns true to run.
static bool paste_collect(vstr_t *line) {
    ov_hal_stdout_tx_str("\r\npaste mode; Ctrl-C to cancel, Ctrl-D to finish\r\n=== ");
    vstr_reset(line);
    for (;;) {
        int c = rx_chr_protected();
        if (c == CHAR_CTRL_C) {
            ov_hal_stdout_tx_str("\r\n");
            return false;
        }
        if (c == CHAR_CTRL_D) {
            ov_hal_stdout_tx_str("\r\n");
            return true;
        }
        // The exception has been shown already; the text pasted so far is kept and collecting goes
        // on.
        if (c < 0) {
            continue;
        }
        vstr_add_byte(line, (byte)c);
        if (c == '\r') {
            ov_hal_stdout_tx_str("\r\n=== ");
        } else {
            char ch = (char)c;
            ov_hal_stdout_tx_strn(&ch, 1);
        }
    }
}

int pyexec_friendly_repl(void) {
    vstr_t line;
    vstr_init(&line, 32);
    write_banner();
    for (;;) {
        // Code that left the collector locked would otherwise make allocations at the prompt fail.
        if (OV_STATE_THREAD(gc_lock_depth) != 0) {
            OV_STATE_THREAD(gc_lock_depth) = 0;
        }
        vstr_reset(&line);
        int ret = readline_protected(&line, ">>> ");
        int exec_ret = 0;
        if (ret == CHAR_CTRL_A) {
            ov_hal_stdout_tx_str("\r\n");
            // vstr_clear frees the buffer and is needed on each way out, while vstr_reset at the
            // top of the loop only empties it for reuse.
            vstr_clear(&line);
            pyexec_mode_kind = PYEXEC_MODE_RAW_REPL;
            return 0;
        } else if (ret == CHAR_CTRL_B) {
            ov_hal_stdout_tx_str("\r\n");
            write_banner();
            continue;
        } else if (ret == CHAR_CTRL_C) {
            ov_hal_stdout_tx_str("\r\n");
            continue;
        } else if (ret == CHAR_CTRL_D) {
            ov_hal_stdout_tx_str("\r\n");
            vstr_clear(&line);
            return EXEC_RESULT_EXIT;
        } else if (ret == CHAR_CTRL_E) {
            if (!paste_collect(&line)) {
                continue;
            }
            // Pasted text can hold many statements, hence file input; the REPL flag still makes
            // expression statements show their values.
            exec_ret = parse_compile_execute(&line, OV_PARSE_FILE_INPUT,
                EXEC_OPT_SOURCE_IS_VSTR | EXEC_OPT_IS_REPL, nullptr);
        } else {
            if (line.len == 0) {
                continue;
            }
            bool cancelled = false;
            // Typing "if x:" asks for more, so a newline is added and the next line is read into
            // the same buffer. Ctrl-D here ends the block and runs what there is, and Ctrl-C drops
            // it.
            while (ov_repl_continue_with_input(vstr_null_terminated_str(&line))) {
                vstr_add_byte(&line, '\n');
                ret = readline_protected(&line, "... ");
                if (ret == CHAR_CTRL_C) {
                    ov_hal_stdout_tx_str("\r\n");
                    cancelled = true;
                    break;
                }
                if (ret == CHAR_CTRL_D) {
                    break;
                }
            }
            if (cancelled) {
                continue;
            }
            exec_ret = parse_compile_execute(&line, OV_PARSE_SINGLE_INPUT,
                EXEC_OPT_SOURCE_IS_VSTR | EXEC_OPT_IS_REPL, nullptr);
        }
        // Ordinary errors return 1 or 130 without these flags, so the prompt carries on after
        // them.
        if (exec_ret & (EXEC_RESULT_EXIT | EXEC_RESULT_RELOAD)) {
            vstr_clear(&line);
            return exec_ret;
        }
    }
}

// ---- Raw prompt ---------------------------------------------------------------------------------

#define RAW_PASTE_WINDOW (128)

// State of one raw paste: window_remain counts down the bytes left before the host is granted
// window_max more. got_eof, once set, means the console must not be read for this paste again.
typedef struct _raw_paste_t {
    uint8_t got_eof;
    uint16_t window_max;
    uint16_t window_remain;
} raw_paste_t;

static uint32_t raw_paste_readbyte(void *data) {
    raw_paste_t *rp = (raw_paste_t *)data;
    if (rp->got_eof) {
        return OV_READER_EOF;
    }
    int c = ov_hal_stdin_rx_chr();
    if (c == CHAR_CTRL_C || c == CHAR_CTRL_D) {
        rp->got_eof = 1;
        ov_hal_stdout_tx_strn("\x04", 1);
        if (c == CHAR_CTRL_C) {
            // The KeyboardInterrupt object is a single shared one, so the traceback of its
            // previous use is removed before it is raised again.
            ov_obj_exception_clear_traceback(OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_kbd_exception)));
            nlr_raise(OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_kbd_exception)));
        }
        return OV_READER_EOF;
    }
    // Starting from 128, the 128th source byte brings the count to 0, sends 0x01 and restores 128.
    // The ending control bytes are not counted.
    if (--rp->window_remain == 0) {
        // The host may send another window.
        ov_hal_stdout_tx_strn("\x01", 1);
        rp->window_remain = rp->window_max;
    }
    return (uint32_t)(unsigned char)c;
}

// After a syntax error the unread source is drained here; otherwise the raw prompt would take it
// as new input. When the end was already seen it returns at once, as waiting for another end byte
// would hang.
static void raw_paste_close(void *data) {
    raw_paste_t *rp = (raw_paste_t *)data;
    if (rp->got_eof) {
        return;
    }
    rp->got_eof = 1;
    ov_hal_stdout_tx_strn("\x04", 1);
    // The rest of what the host sends is not wanted; it ends with Ctrl-C or Ctrl-D.
    for (;;) {
        int c = ov_hal_stdin_rx_chr();
        if (c == CHAR_CTRL_C || c == CHAR_CTRL_D) {
            break;
        }
    }
}

// After Ctrl-E, `kind`, Ctrl-A. Returns -1 when the request was refused, else the result code.
static int raw_paste(char kind) {
    if (kind != 'A') {
        ov_hal_stdout_tx_strn("R\x00", 2);
        return -1;
    }
    ov_hal_stdout_tx_strn("R\x01", 2);
    // The window goes low byte first: 128 is sent as 0x80 0x00. The closing 1 is the same byte
    // that later grants another window.
    static const char window[3] = {(char)(RAW_PASTE_WINDOW & 0xff), (char)(RAW_PASTE_WINDOW >> 8), 1};
    ov_hal_stdout_tx_strn(window, 3);
    raw_paste_t rp = {0, RAW_PASTE_WINDOW, RAW_PASTE_WINDOW};
    ov_reader_t reader = {&rp, raw_paste_readbyte, raw_paste_close};
    return parse_compile_execute(&reader, OV_PARSE_FILE_INPUT, EXEC_OPT_SOURCE_IS_READER | EXEC_OPT_PRINT_EOF, nullptr);
}

int pyexec_raw_repl(void) {
    vstr_t line;
    vstr_init(&line, 32);
    ov_hal_stdout_tx_str("raw REPL; CTRL-B to exit\r\n");
    for (;;) {
        vstr_reset(&line);
        ov_hal_stdout_tx_str(">");
        bool run = false;
        while (!run) {
            int c = rx_chr_protected();
            if (c == CHAR_CTRL_A) {
                // Ctrl-E has no case of its own in this loop, so it is stored like any byte;
                // Ctrl-E, 'A', Ctrl-A therefore arrives here as a two-byte line.
                if (line.len == 2 && line.buf[0] == CHAR_CTRL_E) {
                    int ret = raw_paste(line.buf[1]);
                    // The sign is tested first because -1, a refused request, has every bit set
                    // and would pass the flag test.
                    if (ret >= 0 && (ret & EXEC_RESULT_EXIT)) {
                        vstr_clear(&line);
                        return ret;
                    }
                } else {
                    ov_hal_stdout_tx_str("raw REPL; CTRL-B to exit\r\n");
                }
                // Leaves with run still false, so the outer loop empties the line and prints a new
                // ">".
                break;
            } else if (c == CHAR_CTRL_B) {
                ov_hal_stdout_tx_str("\r\n");
                vstr_clear(&line);
                pyexec_mode_kind = PYEXEC_MODE_FRIENDLY_REPL;
                return 0;
            } else if (c == CHAR_CTRL_C) {
                vstr_reset(&line);
            } else if (c == CHAR_CTRL_D) {
                run = true;
            } else if (c >= 0) {
                vstr_add_byte(&line, (byte)c);
            }
        }
        if (!run) {
            continue;
        }
        // Sent before compiling, so the host can tell this acknowledgement from the program's
        // output that follows.
        ov_hal_stdout_tx_str("OK");
        // Ctrl-D on an empty line asks to leave the prompt, as it does at the friendly one.
        if (line.len == 0) {
            ov_hal_stdout_tx_str("\r\n");
            vstr_clear(&line);
            return EXEC_RESULT_EXIT;
        }
        int ret = parse_compile_execute(&line, OV_PARSE_FILE_INPUT, EXEC_OPT_SOURCE_IS_VSTR | EXEC_OPT_PRINT_EOF, nullptr);
        if (ret & (EXEC_RESULT_EXIT | EXEC_RESULT_RELOAD)) {
            vstr_clear(&line);
            return ret;
        }
    }
}
