// Compiled module files (.ovb): loading them into a module context, and writing them from
// a compiled module (the writer is used by the host cross-compiler only).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/emitglue.h"
#include "py/obj.h"
#include "py/ovprint.h"
#include "py/reader.h"

#define OV_PERSISTENT_MAGIC ('K')
#define OV_PERSISTENT_MAGIC_OTHER ('O') // files of the other build's cross-compiler
#define OV_PERSISTENT_VERSION (6)
#define OV_PERSISTENT_SMALL_INT_BITS (31)

// Kinds of the object-table entries.
enum {
    OV_PERSISTENT_OBJ_FUN_TABLE = 0, // native code only; never in a loadable file
    OV_PERSISTENT_OBJ_NONE = 1,
    OV_PERSISTENT_OBJ_FALSE = 2,
    OV_PERSISTENT_OBJ_TRUE = 3,
    OV_PERSISTENT_OBJ_ELLIPSIS = 4,
    OV_PERSISTENT_OBJ_STR = 5,
    OV_PERSISTENT_OBJ_BYTES = 6,
    OV_PERSISTENT_OBJ_INT = 7,
    OV_PERSISTENT_OBJ_FLOAT = 8,
    OV_PERSISTENT_OBJ_COMPLEX = 9,
    OV_PERSISTENT_OBJ_TUPLE = 10,
};

typedef struct _ov_compiled_module_t {
    ov_module_context_t *context; // filled: its constant tables
    ov_raw_code_t *rc;            // the module body
    // Lengths of the two tables, for tools and checks.
    size_t n_qstr;
    size_t n_obj;
} ov_compiled_module_t;

// Loads a file from reader into cm (cm->context must be set). The reader is closed in every
// case. Header faults, unknown kinds, truncated files and code blocks that do not pass the
// structural check raise ValueError.
void ov_raw_code_load(ov_reader_t *reader, ov_compiled_module_t *cm);
void ov_raw_code_load_mem(const uint8_t *buf, size_t len, ov_compiled_module_t *cm);
void ov_raw_code_load_file(qstr filename, ov_compiled_module_t *cm);

// Writes cm (with its table lengths) in the file layout to print. Constants that the layout
// cannot carry raise ValueError.
void ov_raw_code_save(const ov_compiled_module_t *cm, const ov_print_t *print);
