// The prompt's line editor: editing keys, history of the last 8 lines, auto-indent of
// blocks and tab completion, over the console's byte stream.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/misc.h"
#include "py/ovprint.h"

#define CHAR_CTRL_A (1)
#define CHAR_CTRL_B (2)
#define CHAR_CTRL_C (3)
#define CHAR_CTRL_D (4)
#define CHAR_CTRL_E (5)

// Clears the history (at every interpreter start).
void readline_init0(void);
// Edits one line appended to `line` (which may hold earlier lines of a statement). Returns 0
// for a finished line, 3 for Ctrl-C, or the control code 1, 2, 4 or 5 typed on an empty line.
int readline(vstr_t *line, const char *prompt);
void readline_push_history(const char *line);

// Whether the input so far is an unfinished statement (open bracket, string, block header).
bool ov_repl_continue_with_input(const char *input);
// Completion of the dotted name ending `str` (len bytes): the number of characters to insert
// (their text in *compl_str), 0 for none, -1 when the alternatives were printed.
int ov_repl_autocomplete(const char *str, size_t len, const ov_print_t *print, const char **compl_str);
