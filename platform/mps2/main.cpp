// The image's entry: a script loop on the console. Each script is typed or sent in raw form
// (ended by Ctrl-D) and runs in a fresh interpreter; the reply is framed as host tools expect
// of the raw prompt: "OK", the output, 0x04, the traceback if any, 0x04, and the next ">".
#include <string.h>

#include "extmod/vfs.h"
#include "platform/mps2/mps2.h"
#include "py/gc.h"
#include "py/lexer.h"
#include "py/ovhal.h"
#include "py/ovprint.h"
#include "py/pystack.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "supervisor/port_heap.h"

extern "C" uint32_t __stack_top[], __stack_bottom[];

// The run cycle's first heap area and Python stack; the collector grows the heap from the
// outer heap as a script needs more.
#define RUN_HEAP (8192)
#define RUN_PYSTACK (2048)
#define CHAR_CTRL_C (3)
#define CHAR_CTRL_D (4)

static void console_strn(void *data, const char *str, size_t len) {
    (void)data;
    ov_hal_stdout_tx_strn_cooked(str, len);
}
static const ov_print_t console_print = {nullptr, console_strn};

// Collects one script until Ctrl-D; Ctrl-C drops what came so far. The buffer comes from the
// outer heap and doubles as needed. Returns null when the outer heap has no room.
static char *read_script(size_t *len) {
    size_t alloc = 1024, n = 0;
    char *buf = (char *)port_malloc(alloc, false);
    while (buf != nullptr) {
        int c = ov_hal_stdin_rx_chr();
        if (c == CHAR_CTRL_D) {
            *len = n;
            return buf;
        }
        if (c == CHAR_CTRL_C) {
            n = 0;
            continue;
        }
        if (n == alloc) {
            char *bigger = (char *)port_realloc(buf, alloc * 2, false);
            if (bigger == nullptr) {
                port_free(buf);
                return nullptr;
            }
            buf = bigger;
            alloc *= 2;
        }
        buf[n++] = (char)c;
    }
    return nullptr;
}

// Prints an uncaught exception as the traceback; SystemExit with a status reports the status.
static void report_exception(ov_obj_t exc) {
    if (ov_obj_exception_match(exc, &ov_type_SystemExit)) {
        ov_obj_t value = ov_obj_exception_get_value(exc);
        ov_int_t code = 0;
        if (value == ov_const_none || (ov_obj_get_int_maybe(value, &code) && code == 0)) {
            return;
        }
    }
    ov_obj_print_exception(&console_print, exc);
}

static void run_script(const char *source, size_t len) {
    void *pystack = port_malloc(RUN_PYSTACK, false);
    void *heap = port_malloc(RUN_HEAP, false);
    if (pystack == nullptr || heap == nullptr) {
        port_free(pystack);
        port_free(heap);
        ov_hal_stdout_tx_str("\x04no memory for the interpreter\r\n\x04");
        return;
    }
    ov_stack_ctrl_init();
    // Room below the guard for the handlers that run once it trips.
    ov_stack_set_limit((size_t)((char *)__stack_top - (char *)__stack_bottom) - 2048);
    ov_pystack_init(pystack, (byte *)pystack + RUN_PYSTACK);
    gc_init(heap, (byte *)heap + RUN_HEAP);
    ov_init();
    mps2_ramdisk_mount();
    ov_hal_set_interrupt_char(CHAR_CTRL_C);

    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_lexer_t *lex = ov_lexer_new_from_str_len(OV_QSTR__lt_stdin_gt_, source, len, 0);
        ov_parse_compile_execute(lex, OV_PARSE_FILE_INPUT, &OV_STATE_VM(dict_main), &OV_STATE_VM(dict_main));
        nlr_pop();
        ov_hal_stdout_tx_strn("\x04", 1);
    } else {
        ov_hal_stdout_tx_strn("\x04", 1);
        report_exception(OV_OBJ_FROM_PTR(nlr.ret_val));
    }
    ov_hal_stdout_tx_strn("\x04", 1);

    ov_hal_set_interrupt_char(-1);
    ov_vfs_umount_heap_mounts();
    ov_deinit();
    gc_deinit();
    port_free(heap);
    port_free(pystack);
}

int main(void) {
    mps2_uart_init();
    mps2_systick_init();
    mps2_heap_init();
    mps2_ramdisk_init();
    ov_hal_stdout_tx_str("Kelvantir on the emulated Cortex-M33 (mps2-an505); raw REPL; CTRL-D runs\r\n");
    for (;;) {
        ov_hal_stdout_tx_str(">");
        size_t len = 0;
        char *source = read_script(&len);
        if (source == nullptr) {
            ov_hal_stdout_tx_str("no memory for the script\r\n");
            continue;
        }
        ov_hal_stdout_tx_strn("OK", 2);
        run_script(source, len);
        port_free(source);
    }
}
