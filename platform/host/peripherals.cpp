// The board configuration file: each line names a peripheral kind, the bus or pin it sits on
// and its settings; the kind's model attaches itself to the simulated bus or pins.
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/host/peripherals.h"

// Turns the text of a board configuration into calls to the models' attach functions. The loader
// hands over one line at a time; each is copied, split into a kind, an optional target and
// key=value settings, and matched against a table built from the kinds list. The chosen model
// reads its settings through the lookup functions here, which mark the keys they find, so that
// leftover keys can be refused once it returns. A false result from any step travels up and ends
// the load.
#define HOST_PERIPHERAL(name) bool host_peripheral_##name(struct host_config_line *line);
#include "platform/host/peripheral_kinds.h"
#undef HOST_PERIPHERAL

struct peripheral_kind {
    const char *name;
    bool (*attach)(struct host_config_line *line);
};

// Expands the same list as the declarations above, so a kind's name in the file and its attach
// function cannot drift apart.
static const struct peripheral_kind kinds[] = {
#define HOST_PERIPHERAL(name) {#name, host_peripheral_##name},
#include "platform/host/peripheral_kinds.h"
#undef HOST_PERIPHERAL
};

bool host_config_error(const struct host_config_line *line, const char *fmt, ...) {
    fprintf(stderr, "kelvantir: %s:%d: ", line->file, line->line);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
    return false;
}

// The first match wins. If a model reads only through here, a repeated key such as "width=1
// width=2" leaves the second one unmarked, and the line is then refused.
const char *host_config_get(struct host_config_line *line, const char *key) {
    for (int i = 0; i < line->argc; i++) {
        if (strcmp(line->keys[i], key) == 0) {
            line->used |= 1u << i;
            return line->values[i];
        }
    }
    return nullptr;
}

bool host_config_get_int(struct host_config_line *line, const char *key, long fallback, long *out) {
    const char *text = host_config_get(line, key);
    if (text == nullptr) {
        *out = fallback;
        return true;
    }
    char *end;
    long v = strtol(text, &end, 0);
    // An empty value needs its own test: strtol stops at once on the terminator, so "width=" would
    // otherwise pass as 0.
    if (*text == '\0' || *end != '\0') {
        return host_config_error(line, "%s=%s is not a number", key, text);
    }
    *out = v;
    return true;
}

// The tests run left to right and stop at the first mismatch, so a short name is not read past its
// terminator.
int host_pin_parse(const char *name) {
    // P<controller>_<two-digit pin>, as the pins are printed.
    if (name == nullptr || name[0] != 'P' || name[1] < '0' || name[1] > '5' || name[2] != '_' ||
        !isdigit((unsigned char)name[3]) || !isdigit((unsigned char)name[4]) || name[5] != '\0') {
        return -1;
    }
    int pin = (name[3] - '0') * 10 + (name[4] - '0');
    // Without this limit "P0_32" would give 32, the number of P1_00.
    if (pin > 31) {
        return -1;
    }
    return (name[1] - '0') * 32 + pin;
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = (char)tolower((unsigned char)c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Separators may stand between bytes but not inside one: "01 ab" gives 2 bytes, "0 1" gives -1.
// Bytes before a bad digit have already been written to `out`.
int host_hex_parse(const char *text, uint8_t *out, size_t capacity) {
    size_t n = 0;
    const char *p = text;
    while (*p != '\0') {
        if (*p == ' ' || *p == ',' || *p == ':') {
            p++;
            continue;
        }
        int hi = hex_digit(p[0]);
        int lo = hi < 0 ? -1 : hex_digit(p[1]);
        if (lo < 0 || n >= capacity) {
            return -1;
        }
        out[n++] = (uint8_t)(hi << 4 | lo);
        p += 2;
    }
    return (int)n;
}

// Every line's text, kept for the life of the simulator.
struct kept_line {
    struct kept_line *next;
    char text[];
};
static struct kept_line *kept_lines;

static char *keep_copy(const char *text) {
    size_t n = strlen(text) + 1;
    struct kept_line *k = (struct kept_line *)malloc(sizeof(struct kept_line) + n);
    if (k == nullptr) {
        return nullptr;
    }
    memcpy(k->text, text, n);
    k->next = kept_lines;
    kept_lines = k;
    return k->text;
}

bool host_board_config_apply(const char *text, const char *file, int line_no) {
    // Words are split in a private copy that lives as long as the simulator: models may keep
    // pointers to their values (file names, say).
    char *copy = keep_copy(text);
    if (copy == nullptr) {
        return false;
    }
    char *hash = strchr(copy, '#');
    if (hash != nullptr) {
        *hash = '\0';
    }
    struct host_config_line line = {};
    line.file = file;
    line.line = line_no;
    // Room for the kind, the target and the settings.
    const char *words[HOST_CONFIG_MAX_ARGS + 2];
    int nwords = 0;
    for (char *save = nullptr, *w = strtok_r(copy, " \t\r\n", &save); w != nullptr; w = strtok_r(nullptr, " \t\r\n", &save)) {
        if (nwords == (int)(sizeof(words) / sizeof(words[0]))) {
            return host_config_error(&line, "too many settings");
        }
        words[nwords++] = w;
    }
    if (nwords == 0) {
        return true;
    }
    line.kind = words[0];
    line.target = "";
    int first_arg = 1;
    // A second word without '=' is the target; otherwise the settings start right there and the
    // target stays empty, not null.
    if (nwords > 1 && strchr(words[1], '=') == nullptr) {
        line.target = words[1];
        first_arg = 2;
    }
    for (int i = first_arg; i < nwords; i++) {
        char *eq = strchr((char *)words[i], '=');
        if (eq == nullptr || eq == words[i]) {
            return host_config_error(&line, "expected key=value, not %s", words[i]);
        }
        // Without a target, 17 settings still fit in `words`, so the count is checked again here.
        if (line.argc == HOST_CONFIG_MAX_ARGS) {
            return host_config_error(&line, "too many settings");
        }
        *eq = '\0';
        line.keys[line.argc] = words[i];
        line.values[line.argc] = eq + 1;
        line.argc++;
    }
    for (const struct peripheral_kind &kind : kinds) {
        if (strcmp(kind.name, line.kind) == 0) {
            if (!kind.attach(&line)) {
                return false;
            }
            // Runs after the attach, because only the model's own lookups show which keys it
            // knows.
            for (int i = 0; i < line.argc; i++) {
                if ((line.used & (1u << i)) == 0) {
                    return host_config_error(&line, "%s does not take %s=", line.kind, line.keys[i]);
                }
            }
            return true;
        }
    }
    return host_config_error(&line, "unknown peripheral kind %s", line.kind);
}

bool host_board_config_load(const char *path) {
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        fprintf(stderr, "kelvantir: cannot read board configuration %s\n", path);
        return false;
    }
    char buf[1024];
    int line_no = 0;
    bool ok = true;
    while (ok && fgets(buf, sizeof(buf), f) != nullptr) {
        line_no++;
        // `buf` is reused for the next line, which works because the words are split in a kept
        // copy.
        ok = host_board_config_apply(buf, path, line_no);
    }
    fclose(f);
    return ok;
}
