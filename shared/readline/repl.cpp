// What the prompt asks of the interpreter about typed text: whether a statement goes on
// (open brackets, strings, block headers) and which names complete a dotted prefix.
#include <string.h>

#include "py/builtin.h"
#include "py/obj.h"
#include "py/qstr.h"
#include "py/runtime.h"
#include "shared/readline/readline.h"

// Works purely on text and the table of interned strings, keeping no state between calls. The
// continuation test scans the whole input once, tracking quotes and bracket depth, and falls back
// on the first word and the last character. Completion cuts the dotted name off the end of the
// text, resolves its leading parts to an object, then runs every interned string through one
// filter to find the matches. The listing applies the same filter again, so it shows exactly the
// names that were counted.
static bool str_startswith_word(const char *str, const char *head) {
    size_t i;
    for (i = 0; str[i] && head[i]; i++) {
        if (str[i] != head[i]) {
            return false;
        }
    }
    if (head[i]) {
        return false;
    }
    // The word must end here: "for x" matches "for", but "format" does not, since 'm' could
    // continue a name. Bytes from 0x80 up count as name characters too.
    char c = str[i];
    return !(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        (unsigned char)c >= 0x80);
}

bool ov_repl_continue_with_input(const char *input) {
    // The checks of i[-1] after the scan rely on there being at least one character.
    if (input[0] == '\0') {
        return false;
    }
    static const char *const block_words[] = {"if", "while", "for", "try", "with", "def", "class", "async"};
    // A decorator line counts as compound because the definition it applies to is still to come.
    bool starts_with_compound = input[0] == '@';
    for (size_t i = 0; i < sizeof(block_words) / sizeof(block_words[0]) && !starts_with_compound; i++) {
        starts_with_compound = str_startswith_word(input, block_words[i]);
    }

    // The order matters: subtracting the current state from a quote's own value toggles it, so 3 -
    // 0 opens a triple single quote and 3 - 3 closes it.
    enum { Q_NONE, Q_1_SINGLE, Q_1_DOUBLE, Q_3_SINGLE, Q_3_DOUBLE };
    int in_quote = Q_NONE;
    int n_paren = 0, n_brack = 0, n_brace = 0;
    const char *i = input;
    for (; *i; i++) {
        if (*i == '\'') {
            // Triple quotes are tested first, or ''' would be read as an empty string followed by
            // an opening quote. Inside a triple-quoted string a lone quote matches neither branch
            // and is plain text.
            if ((in_quote == Q_NONE || in_quote == Q_3_SINGLE) && i[1] == '\'' && i[2] == '\'') {
                i += 2;
                in_quote = Q_3_SINGLE - in_quote;
            } else if (in_quote == Q_NONE || in_quote == Q_1_SINGLE) {
                in_quote = Q_1_SINGLE - in_quote;
            }
        } else if (*i == '"') {
            if ((in_quote == Q_NONE || in_quote == Q_3_DOUBLE) && i[1] == '"' && i[2] == '"') {
                i += 2;
                in_quote = Q_3_DOUBLE - in_quote;
            } else if (in_quote == Q_NONE || in_quote == Q_1_DOUBLE) {
                in_quote = Q_1_DOUBLE - in_quote;
            }
        } else if (*i == '\\' && (i[1] == '\'' || i[1] == '"' || i[1] == '\\')) {
            if (in_quote != Q_NONE) {
                i++;
            }
        } else if (in_quote == Q_NONE) {
            switch (*i) {
                case '(': n_paren++; break;
                case ')': n_paren--; break;
                case '[': n_brack++; break;
                case ']': n_brack--; break;
                case '{': n_brace++; break;
                case '}': n_brace--; break;
                default: break;
            }
        }
    }
    if (in_quote == Q_3_SINGLE || in_quote == Q_3_DOUBLE) {
        return true;
    }
    // Surplus closing brackets make a count negative, which does not ask for more input.
    if (in_quote == Q_NONE && (n_paren > 0 || n_brack > 0 || n_brace > 0)) {
        return true;
    }
    if (i[-1] == '\\') {
        return true;
    }
    // A block header keeps the statement open until the text ends in a line feed: "if x:" goes on,
    // and so does "if x:\n    y", until an empty line follows.
    return starts_with_compound && i[-1] != '\n';
}

static bool is_builtin_module(qstr q) {
    return ov_module_find_builtin(q, false) != OV_OBJ_NULL || ov_module_find_builtin(q, true) != OV_OBJ_NULL;
}

// Looks a name up in __main__'s globals (then the built-ins) or as an attribute, never raising.
static ov_obj_t lookup_component(ov_obj_t obj, qstr q) {
    // The main dictionary stands for the global scope: names are looked up as its keys, not as
    // attributes of the dictionary object.
    if (obj == OV_OBJ_FROM_PTR(&OV_STATE_VM(dict_main))) {
        ov_map_elem_t *elem = ov_map_lookup(&OV_STATE_VM(dict_main).map, OV_OBJ_NEW_QSTR(q), OV_MAP_LOOKUP);
        if (elem == nullptr) {
            elem = ov_map_lookup(&ov_module_builtins.globals->map, OV_OBJ_NEW_QSTR(q), OV_MAP_LOOKUP);
        }
        return elem ? elem->value : OV_OBJ_NULL;
    }
    ov_obj_t dest[2];
    ov_load_method_protected(obj, q, dest, true);
    return dest[0];
}

// Whether interned name q is a candidate: it extends the typed prefix and names an attribute
// of obj (or, after "import ", a built-in module).
static bool is_candidate(ov_obj_t obj, qstr q, const char *s_start, size_t s_len, bool modules_only) {
    size_t d_len = qstr_len(q);
    const char *d_str = qstr_str(q);
    if (s_len > d_len || strncmp(s_start, d_str, s_len) != 0) {
        return false;
    }
    // Names with a leading underscore are offered only once something has been typed.
    if (s_len == 0 && d_str[0] == '_') {
        return false;
    }
    if (modules_only) {
        return is_builtin_module(q);
    }
    return lookup_component(obj, q) != OV_OBJ_NULL ||
        (obj == OV_OBJ_FROM_PTR(&OV_STATE_VM(dict_main)) && is_builtin_module(q));
}

static void print_candidates(ov_obj_t obj, const char *s_start, size_t s_len, bool modules_only,
    const ov_print_t *print) {
    const size_t width = 16, max_line = 64;
    // Starting at a full line forces the first name onto a new one: the gap comes out as 0, is
    // raised to 16, and 64 + 16 exceeds the limit.
    size_t line_len = max_line; // the list starts on a new line
    for (qstr q = 1; q < QSTR_TOTAL(); q++) {
        if (!is_candidate(obj, q, s_start, s_len, modules_only)) {
            continue;
        }
        size_t d_len = qstr_len(q);
        // Pads to the next multiple of 16: after 5 columns the gap is 11. After 15 it would be 1,
        // too narrow to separate names, so a whole column is added to make 17.
        size_t gap = (line_len + width - 1) / width * width - line_len;
        if (line_len > 0 && gap < 2) {
            gap += width;
        }
        if (line_len + gap + d_len > max_line) {
            ov_print_str(print, "\n");
            line_len = 0;
            gap = 0;
        }
        for (size_t i = 0; i < gap; i++) {
            ov_print_str(print, " ");
        }
        ov_print_strn(print, qstr_str(q), d_len, 0, ' ', 0);
        line_len += gap + d_len;
    }
    ov_print_str(print, "\n");
}

int ov_repl_autocomplete(const char *str, size_t len, const ov_print_t *print, const char **compl_str) {
    static const char import_str[] = "import ";
    const char *org_str = str;
    size_t org_len = len;
    const char *top = str + len;
    // Scans back to the nearest character that cannot be in a dotted name: "print(os.pa" leaves
    // "os.pa". If there is none, the whole text is the name.
    for (const char *s = top; s > str; s--) {
        char c = s[-1];
        if (!(c == '.' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            len = (size_t)(top - s);
            str = s;
            break;
        }
    }

    ov_obj_t obj = OV_OBJ_FROM_PTR(&OV_STATE_VM(dict_main));
    const char *s_start = str;
    size_t s_len = len;
    // Walk the complete components before the last dot.
    for (;;) {
        const char *dot = (const char *)memchr(s_start, '.', s_len);
        if (dot == nullptr) {
            break;
        }
        qstr q = qstr_find_strn(s_start, (size_t)(dot - s_start));
        if (q == 0) {
            return 0;
        }
        obj = lookup_component(obj, q);
        if (obj == OV_OBJ_NULL) {
            return 0;
        }
        s_len -= (size_t)(dot - s_start) + 1;
        s_start = dot + 1;
    }

    bool modules_only = false;
    if (org_len > 6 && strncmp(org_str, import_str, 7) == 0) {
        modules_only = true;
    }

    // The candidates' common extension of what was typed.
    size_t n_found = 0;
    qstr first = 0;
    size_t match_len = 0;
    for (qstr q = 1; q < QSTR_TOTAL(); q++) {
        if (!is_candidate(obj, q, s_start, s_len, modules_only)) {
            continue;
        }
        // The match starts as the first name's full length and shrinks to what each later one
        // shares with it. For "ap" with "append" and "appendleft" it stays 6, so "pend" is
        // inserted.
        if (n_found++ == 0) {
            first = q;
            match_len = qstr_len(q);
        } else {
            const char *a = qstr_str(first);
            const char *b = qstr_str(q);
            size_t j = s_len;
            while (j < match_len && j < qstr_len(q) && a[j] == b[j]) {
                j++;
            }
            match_len = j;
        }
    }

    if (n_found == 0) {
        // With no name matching, a text that begins the word "import" is completed to it, trailing
        // space included: "imp" gets the 4 characters "ort ".
        if (org_len >= 1 && org_len <= 6 && strncmp(org_str, import_str, org_len) == 0) {
            *compl_str = import_str + org_len;
            return (int)(sizeof(import_str) - 1 - org_len);
        }
        return 0;
    }
    // A single match that is already typed in full gives 0, so nothing is inserted. The text
    // returned may run on past the common part, so the caller must use the count.
    if (n_found == 1 || match_len > s_len) {
        *compl_str = qstr_str(first) + s_len;
        return (int)(match_len - s_len);
    }
    print_candidates(obj, s_start, s_len, modules_only, print);
    return -1;
}
