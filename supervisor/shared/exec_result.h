// The outcome of one execution of Python code, as the run cycle and the prompts report it.
#pragma once

#include <stdint.h>

#define EXEC_RESULT_EXIT 0x100   // SystemExit, ORed with the exit value
#define EXEC_RESULT_RELOAD 0x800 // stopped by the interpreter's reload exception

typedef struct {
    int32_t return_code;     // 0, EXEC_RESULT_* flags, 1 for an uncaught exception, 130 for KeyboardInterrupt
    uintptr_t exception;     // the exception object (an object word) that ended the run, 0 for none
    int32_t exception_line;  // innermost traceback line, -1 without traceback, 0 when the run did not fail
    char exception_filename[33];
} pyexec_result_t;

typedef enum {
    PYEXEC_MODE_FRIENDLY_REPL = 0,
    PYEXEC_MODE_RAW_REPL = 1,
} pyexec_mode_kind_t;
