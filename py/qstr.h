// Interned strings: every name the system uses is held once and designated by a small id.
//
// Built-in ids are generated at build time (tools/makeqstrdata.py) from every `OV_QSTR_<name>`
// written in the firmware's sources, so using a new name in code is enough to define it.
// The text of OV_QSTR_<name> is <name>, except that characters which cannot appear in a C name
// are spelled as an escape `_name_`:
//     `_space_` ' '   `_star_` '*'   `_slash_` '/'   `_dot_` '.'   `_dash_` '-'
//     `_lt_` '<'      `_gt_` '>'     `_colon_` ':'   `_0xHH_` any other byte (lower-case hex)
// An escape never begins at an underscore that directly follows another plain underscore,
// so dunder names stay literal: OV_QSTR___lt__ is "__lt__", OV_QSTR__lt_module_gt_ is
// "<module>", OV_QSTR_utf_dash_8 is "utf-8", OV_QSTR__0x0a_ is "\n", OV_QSTR_ is "".
#ifndef OV_PY_QSTR_H
#define OV_PY_QSTR_H

#include "py/misc.h"

typedef size_t qstr;
typedef uint16_t qstr_short_t;
typedef uint8_t qstr_hash_t;
typedef uint8_t qstr_len_t;

enum {
#define QDEF(id, text) id,
#include "genhdr/qstrdefs.generated.h"
#undef QDEF
    OV_QSTRnumber_of,  // ids from here on are created at run time
};

// The first pools; every id below this number is fixed by the static-name order of
// compiled module files.
#define OV_STATIC_QSTR_COUNT (217)

typedef struct _qstr_pool_t {
    const struct _qstr_pool_t *prev;
    size_t total_prev_len : 31;
    size_t is_sorted : 1;
    size_t alloc;
    size_t len;
    qstr_hash_t *hashes;
    qstr_len_t *lengths;
    const char *qstrs[];
} qstr_pool_t;

#define QSTR_TOTAL() (OV_STATE_VM(last_pool)->total_prev_len + OV_STATE_VM(last_pool)->len)

void qstr_init(void);
void qstr_reset(void);

size_t qstr_compute_hash(const byte *data, size_t len);
qstr qstr_find_strn(const char *str, size_t str_len);  // 0 when not interned
// The same, also giving the text's one-byte hash (found or not), so that a caller making a
// string object from the text need not hash it again.
qstr qstr_find_strn_hashed(const char *str, size_t str_len, size_t *hash);

// Whether any interned name has this length: when none has, a text of that length is not
// interned, and need not be hashed to find that out.
bool qstr_len_in_use(size_t len);

qstr qstr_from_str(const char *str);
qstr qstr_from_strn(const char *str, size_t len);  // RuntimeError over 255 bytes

size_t qstr_hash(qstr q);
size_t qstr_len(qstr q);
const char *qstr_str(qstr q);
const byte *qstr_data(qstr q, size_t *len);

// Pool statistics (for tests and memory reports).
void qstr_pool_info(size_t *n_pool, size_t *n_qstr, size_t *n_str_data_bytes, size_t *n_total_bytes);

#endif
