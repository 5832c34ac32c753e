// The line editor behind the prompt and input(): one line at a time over console bytes, with
// cursor keys, history, auto-indent of blocks and completion of names.
#include "shared/readline/readline.h"

#include <stdio.h>
#include <string.h>

#include "py/ovhal.h"
#include "py/ovstate.h"
#include "py/runtime.h"

enum { ESEQ_NONE, ESEQ_ESC, ESEQ_ESC_BRACKET, ESEQ_ESC_BRACKET_DIGIT, ESEQ_ESC_O };

#define AUTO_INDENT_ENABLED (0x01)
#define AUTO_INDENT_JUST_ADDED (0x02)

typedef struct _readline_t {
    vstr_t *line;
    size_t orig_line_len;   // editing never goes left of this
    int escape_seq;
    int hist_cur;           // -1: the line being typed
    size_t cursor_pos;
    uint8_t utf8_cont_chars; // continuation bytes still expected
    char escape_seq_buf[1];
    uint8_t auto_indent_state;
    const char *prompt;
    size_t utf8_pending;    // bytes of the incomplete character already inserted at cursor_pos
} readline_t;

static readline_t rl;

void readline_init0(void) {
    memset(OV_STATE_VM(readline_hist), 0, sizeof(OV_STATE_VM(readline_hist)));
}

static void move_cursor_back(size_t pos) {
    if (pos == 0) {
        return;
    }
    if (pos <= 4) {
        ov_hal_stdout_tx_strn("\b\b\b\b", pos);
    } else {
        char buf[20];
        snprintf(buf, sizeof(buf), "\033[%uD", (unsigned)pos);
        ov_hal_stdout_tx_str(buf);
    }
}

static void erase_line_from_cursor(void) {
    ov_hal_stdout_tx_strn("\033[K", 3);
}

void readline_push_history(const char *line) {
    const char **hist = OV_STATE_VM(readline_hist);
    if (line[0] == '\0' || (hist[0] != nullptr && strcmp(hist[0], line) == 0)) {
        return;
    }
    size_t n = strlen(line) + 1;
    char *copy = (char *)m_malloc_maybe(n);
    if (copy == nullptr) {
        return; // no room: the line is not remembered
    }
    memcpy(copy, line, n);
    memmove(hist + 1, hist, (OV_READLINE_HIST_SIZE - 1) * sizeof(hist[0]));
    hist[0] = copy;
}

static bool str_all_spaces(const char *s, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (s[i] != ' ') {
            return false;
        }
    }
    return true;
}

// After a block header the next line starts indented one level deeper; a second blank line
// ends the block, so it gets no indent.
static void readline_auto_indent(void) {
    if (!(rl.auto_indent_state & AUTO_INDENT_ENABLED)) {
        return;
    }
    vstr_t *line = rl.line;
    if (line->len < 2 || line->buf[line->len - 1] != '\n') {
        return;
    }
    size_t end = line->len - 1; // the line feed ending the last line
    size_t start = end;
    while (start > 0 && line->buf[start - 1] != '\n') {
        start--;
    }
    size_t k = 0;
    while (start + k < end && line->buf[start + k] == ' ') {
        k++;
    }
    if (start + k == end && start > 0) {
        size_t prev_end = start - 1;
        size_t prev_start = prev_end;
        while (prev_start > 0 && line->buf[prev_start - 1] != '\n') {
            prev_start--;
        }
        if (str_all_spaces(line->buf + prev_start, prev_end - prev_start)) {
            return;
        }
    }
    size_t groups = k / 4;
    if (end > start && line->buf[end - 1] == ':') {
        groups++;
    }
    for (size_t i = 0; i < groups; i++) {
        vstr_add_strn(line, "    ", 4);
        ov_hal_stdout_tx_strn("    ", 4);
        rl.cursor_pos += 4;
        rl.auto_indent_state |= AUTO_INDENT_JUST_ADDED;
    }
}

static void replace_line_with(const char *text) {
    rl.line->len = rl.orig_line_len;
    vstr_add_str(rl.line, text);
}

static bool is_utf8_cont(byte b) {
    return (b & 0xc0) == 0x80;
}

// Screen columns of n bytes of text: one per character, whatever its encoded length.
static size_t columns(const char *s, size_t n) {
    size_t cols = 0;
    for (size_t i = 0; i < n; i++) {
        cols += !is_utf8_cont((byte)s[i]);
    }
    return cols;
}

static size_t utf8_char_len_before(size_t pos) {
    size_t n = 1;
    while (pos - n > rl.orig_line_len && is_utf8_cont((byte)rl.line->buf[pos - n])) {
        n++;
    }
    return n;
}

static size_t utf8_char_len_at(size_t pos) {
    size_t n = 1;
    while (pos + n < rl.line->len && is_utf8_cont((byte)rl.line->buf[pos + n])) {
        n++;
    }
    return n;
}

// What one key does to the screen: the cursor goes back over `back` bytes of the line as it
// was (`back_cols` columns), the line is redrawn from there when asked, and the cursor then
// moves forward over `forward` bytes of the line as it is now. The cursor never stops inside
// a character, so the line stays valid UTF-8 whatever is typed at it.
typedef struct {
    size_t back;
    size_t back_cols;
    bool redraw;
    size_t forward;
} redraw_t;

static void step_back(redraw_t *r, size_t bytes) {
    r->back = bytes;
    r->back_cols = columns(rl.line->buf + rl.cursor_pos - bytes, bytes);
}

// A character whose continuation bytes never came is taken out again.
static void drop_incomplete_char(void) {
    if (rl.utf8_pending > 0) {
        vstr_cut_out_bytes(rl.line, rl.cursor_pos, rl.utf8_pending);
    }
    rl.utf8_pending = 0;
    rl.utf8_cont_chars = 0;
}

static void insert_byte(redraw_t *r, int c) {
    vstr_t *line = rl.line;
    if (rl.utf8_cont_chars > 0 && is_utf8_cont((byte)c)) {
        vstr_ins_byte(line, rl.cursor_pos + rl.utf8_pending, (byte)c);
        rl.utf8_pending++;
        rl.utf8_cont_chars--;
    } else {
        drop_incomplete_char();
        vstr_ins_byte(line, rl.cursor_pos, (byte)c);
        rl.utf8_pending = 1;
        if (c >= 0xf0 && c < 0xf8) {
            rl.utf8_cont_chars = 3;
        } else if (c >= 0xe0 && c < 0xf0) {
            rl.utf8_cont_chars = 2;
        } else if (c >= 0xc0 && c < 0xe0) {
            rl.utf8_cont_chars = 1;
        }
    }
    // The character is drawn once it is complete.
    if (rl.utf8_cont_chars == 0) {
        r->redraw = true;
        r->forward = rl.utf8_pending;
        rl.utf8_pending = 0;
    }
}

static void show_history_entry(redraw_t *r, const char *text) {
    step_back(r, rl.cursor_pos - rl.orig_line_len);
    replace_line_with(text);
    r->redraw = true;
    r->forward = rl.line->len - rl.orig_line_len;
}

// Whether the line up to the cursor is "import " and the start of a module name: Tab then
// lists or completes module names, also right after the space.
static bool completing_import(void) {
    static const char head[] = "import ";
    size_t n = rl.cursor_pos - rl.orig_line_len;
    const char *text = rl.line->buf + rl.orig_line_len;
    if (n < sizeof(head) - 1 || memcmp(text, head, sizeof(head) - 1) != 0) {
        return false;
    }
    for (size_t i = sizeof(head) - 1; i < n; i++) {
        if (text[i] == ' ' || text[i] == '\t') {
            return false;
        }
    }
    return true;
}

// The Tab key: stop auto-indent, indent, or complete the name before the cursor.
static void tab_key(redraw_t *r) {
    vstr_t *line = rl.line;
    if (rl.auto_indent_state & AUTO_INDENT_JUST_ADDED) {
        rl.auto_indent_state = 0;
        return;
    }
    char left = rl.cursor_pos > 0 ? line->buf[rl.cursor_pos - 1] : 0;
    if (line->len > 0 && rl.cursor_pos > 0 && (left == ' ' || left == '\t' || left == '\n') && !completing_import()) {
        for (int i = 0; i < 4; i++) {
            vstr_ins_byte(line, rl.cursor_pos, ' ');
        }
        r->redraw = true;
        r->forward = 4;
        return;
    }
    const char *compl_str = nullptr;
    int n = ov_repl_autocomplete(line->buf + rl.orig_line_len, rl.cursor_pos - rl.orig_line_len, &ov_plat_print,
        &compl_str);
    if (n > 0) {
        for (int i = n - 1; i >= 0; i--) {
            vstr_ins_byte(line, rl.cursor_pos, (byte)compl_str[i]);
        }
        r->redraw = true;
        r->forward = (size_t)n;
    } else if (n < 0) {
        ov_hal_stdout_tx_str(rl.prompt);
        ov_hal_stdout_tx_strn(line->buf + rl.orig_line_len, line->len - rl.orig_line_len);
        move_cursor_back(columns(line->buf + rl.cursor_pos, line->len - rl.cursor_pos));
    }
}

static void backspace_key(redraw_t *r) {
    vstr_t *line = rl.line;
    if (rl.cursor_pos <= rl.orig_line_len) {
        return;
    }
    size_t before = rl.cursor_pos - rl.orig_line_len;
    size_t n = before >= 4 && str_all_spaces(line->buf + rl.orig_line_len, before) ? 4 : utf8_char_len_before(rl.cursor_pos);
    step_back(r, n);
    vstr_cut_out_bytes(line, rl.cursor_pos - n, n);
    r->redraw = true;
}

static int readline_process_char(int c) {
    size_t last_line_len = rl.line->len;
    redraw_t r = {0, 0, false, 0};
    vstr_t *line = rl.line;
    bool keep_just_added = false;

    if (rl.utf8_cont_chars > 0 && !(rl.escape_seq == ESEQ_NONE && is_utf8_cont((byte)c))) {
        drop_incomplete_char();
        last_line_len = line->len;
    }

    if (rl.escape_seq == ESEQ_NONE) {
        if (c >= CHAR_CTRL_A && c <= CHAR_CTRL_E && line->len == rl.orig_line_len) {
            return c;
        } else if (c == CHAR_CTRL_A) {
            step_back(&r, rl.cursor_pos - rl.orig_line_len);
        } else if (c == CHAR_CTRL_C) {
            return c;
        } else if (c == CHAR_CTRL_E) {
            r.forward = line->len - rl.cursor_pos;
        } else if (c == '\r') {
            ov_hal_stdout_tx_strn("\r\n", 2);
            readline_push_history(vstr_null_terminated_str(line) + rl.orig_line_len);
            return 0;
        } else if (c == 27) {
            rl.escape_seq = ESEQ_ESC;
        } else if (c == 8 || c == 127) {
            backspace_key(&r);
        } else if (c == 9) {
            tab_key(&r);
        } else if (c == 12) {
            ov_hal_stdout_tx_str("\033[;H\033[2J");
            ov_hal_stdout_tx_str(rl.prompt);
            ov_hal_stdout_tx_strn(line->buf + rl.orig_line_len, line->len - rl.orig_line_len);
            move_cursor_back(columns(line->buf + rl.cursor_pos, line->len - rl.cursor_pos));
        } else if (c == ' ' && (rl.auto_indent_state & AUTO_INDENT_JUST_ADDED)) {
            // Text pasted with its own indentation: keep one space of ours and stop indenting.
            step_back(&r, 3);
            vstr_cut_out_bytes(line, rl.cursor_pos - 3, 3);
            r.redraw = true;
            rl.auto_indent_state = 0;
        } else if (c >= 32) {
            insert_byte(&r, c);
            if (!r.redraw) {
                last_line_len = line->len;
            }
        }
    } else if (rl.escape_seq == ESEQ_ESC) {
        rl.escape_seq = c == '[' ? ESEQ_ESC_BRACKET : c == 'O' ? ESEQ_ESC_O : ESEQ_NONE;
        keep_just_added = true;
    } else if (rl.escape_seq == ESEQ_ESC_BRACKET) {
        rl.escape_seq = ESEQ_NONE;
        const char **hist = OV_STATE_VM(readline_hist);
        if (c >= '0' && c <= '9') {
            rl.escape_seq_buf[0] = (char)c;
            rl.escape_seq = ESEQ_ESC_BRACKET_DIGIT;
            keep_just_added = true;
        } else if (c == 'A') {
            if (rl.hist_cur < OV_READLINE_HIST_SIZE - 1 && hist[rl.hist_cur + 1] != nullptr) {
                rl.hist_cur++;
                show_history_entry(&r, hist[rl.hist_cur]);
            }
        } else if (c == 'B') {
            if (rl.hist_cur >= 0) {
                rl.hist_cur--;
                show_history_entry(&r, rl.hist_cur >= 0 ? hist[rl.hist_cur] : "");
            }
        } else if (c == 'C') {
            if (rl.cursor_pos < line->len) {
                r.forward = utf8_char_len_at(rl.cursor_pos);
            }
        } else if (c == 'D') {
            if (rl.cursor_pos > rl.orig_line_len) {
                step_back(&r, utf8_char_len_before(rl.cursor_pos));
            }
        } else if (c == 'F') {
            r.forward = line->len - rl.cursor_pos;
        } else if (c == 'H') {
            step_back(&r, rl.cursor_pos - rl.orig_line_len);
        }
    } else if (rl.escape_seq == ESEQ_ESC_BRACKET_DIGIT) {
        rl.escape_seq = ESEQ_NONE;
        if (c == '~') {
            char d = rl.escape_seq_buf[0];
            if (d == '1' || d == '7') {
                step_back(&r, rl.cursor_pos - rl.orig_line_len);
            } else if (d == '4' || d == '8') {
                r.forward = line->len - rl.cursor_pos;
            } else if (d == '3' && rl.cursor_pos < line->len) {
                vstr_cut_out_bytes(line, rl.cursor_pos, utf8_char_len_at(rl.cursor_pos));
                r.redraw = true;
            }
        }
    } else {
        rl.escape_seq = ESEQ_NONE;
        if (c == 'F') {
            r.forward = line->len - rl.cursor_pos;
        } else if (c == 'H') {
            step_back(&r, rl.cursor_pos - rl.orig_line_len);
        }
    }

    if (!keep_just_added) {
        rl.auto_indent_state &= (uint8_t)~AUTO_INDENT_JUST_ADDED;
    }

    if (r.back > 0) {
        move_cursor_back(r.back_cols);
        rl.cursor_pos -= r.back;
    }
    if (r.redraw) {
        if (line->len < last_line_len) {
            erase_line_from_cursor();
        }
        ov_hal_stdout_tx_strn(line->buf + rl.cursor_pos, line->len - rl.cursor_pos);
        size_t after = rl.cursor_pos + r.forward;
        move_cursor_back(columns(line->buf + after, line->len - after));
        rl.cursor_pos = after;
    } else if (r.forward > 0) {
        // Moving right is rewriting what is already there.
        ov_hal_stdout_tx_strn(line->buf + rl.cursor_pos, r.forward);
        rl.cursor_pos += r.forward;
    }
    return -1;
}

static void readline_init(vstr_t *line, const char *prompt) {
    rl.line = line;
    rl.orig_line_len = line->len;
    rl.escape_seq = ESEQ_NONE;
    rl.escape_seq_buf[0] = 0;
    rl.hist_cur = -1;
    rl.cursor_pos = rl.orig_line_len;
    rl.utf8_cont_chars = 0;
    rl.utf8_pending = 0;
    rl.prompt = prompt;
    ov_hal_stdout_tx_str(prompt);
    if (line->len == 0) {
        rl.auto_indent_state = AUTO_INDENT_ENABLED;
    }
    readline_auto_indent();
}

int readline(vstr_t *line, const char *prompt) {
    readline_init(line, prompt);
    for (;;) {
        int c = ov_hal_stdin_rx_chr();
        int r = readline_process_char(c);
        if (r >= 0) {
            return r;
        }
    }
}

// ---- input() ----------------------------------------------------------------------------------

// Supplied where standard input can be a pipe or a file (a host's `kelvantir run`): reads one
// line without echo, "\n" dropped; 1 for a line, 0 at the end of the input (what came before
// it is in line), -1 when the input is a terminal and the line editor should read it.
extern int ov_hal_stdin_read_line(vstr_t *line) __attribute__((weak));

// The prompt text, then one line through this editor (arrow keys and history work as at the
// prompt). Defined here so that the board, which always links the editor, has it.
static ov_obj_t builtin_input(size_t n_args, const ov_obj_t *args) {
    if (n_args == 1) {
        ov_obj_print_helper(&ov_plat_print, args[0], PRINT_STR);
    }
    vstr_t line;
    vstr_init(&line, 16);
    // A host program reading a pipe or a file gets its plain lines instead.
    if (ov_hal_stdin_read_line != nullptr) {
        int got = ov_hal_stdin_read_line(&line);
        if (got == 0 && line.len == 0) {
            ov_raise_msg(&ov_type_EOFError, nullptr);
        }
        if (got >= 0) {
            return ov_obj_new_str_from_vstr(&line);
        }
    }
    int ret = readline(&line, "");
    if (ret == CHAR_CTRL_C) {
        ov_raise_msg(&ov_type_KeyboardInterrupt, nullptr);
    }
    if (line.len == 0 && ret == CHAR_CTRL_D) {
        ov_raise_msg(&ov_type_EOFError, nullptr);
    }
    return ov_obj_new_str_from_vstr(&line);
}
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_input_obj);
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_input_obj, 0, 1, builtin_input);
