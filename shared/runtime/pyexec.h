// Running typed, pasted and stored code: the execution entry with its outcome codes, and the
// two interactive prompts (the friendly one for people, the raw one for host programs).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/reader.h"
#include "supervisor/shared/exec_result.h"

#define EXEC_OPT_PRINT_EOF (1)           // 0x04 after the output and again after the errors
#define EXEC_OPT_IS_REPL (4)             // an expression statement prints its value
#define EXEC_OPT_SOURCE_IS_VSTR (16)     // source: a vstr_t *
#define EXEC_OPT_SOURCE_IS_FILENAME (32) // source: a NUL-terminated file name
#define EXEC_OPT_SOURCE_IS_READER (64)   // source: an ov_reader_t *
#define EXEC_OPT_NO_INTERRUPT (128)      // Ctrl-C is not armed while the code runs

extern pyexec_mode_kind_t pyexec_mode_kind;

// input_kind is an ov_parse_input_kind_t; result may be null.
int parse_compile_execute(const void *source, int input_kind, uint32_t exec_flags, pyexec_result_t *result);
int pyexec_file(const char *filename, pyexec_result_t *result);
int pyexec_friendly_repl(void);
int pyexec_raw_repl(void);
