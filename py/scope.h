// Scopes of a compilation (module, class, function, lambda, comprehension) and the
// classification of every name used in them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/emitglue.h"
#include "py/parse.h"
#include "py/qstr.h"

typedef enum _id_info_kind_t {
    ID_INFO_KIND_UNDECIDED = 0,
    ID_INFO_KIND_GLOBAL_IMPLICIT = 1,          // read but not assigned here
    ID_INFO_KIND_GLOBAL_IMPLICIT_ASSIGNED = 2, // assigned at module or class level
    ID_INFO_KIND_GLOBAL_EXPLICIT = 3,          // declared global
    ID_INFO_KIND_LOCAL = 4,
    ID_INFO_KIND_CELL = 5,                     // local captured by an inner scope
    ID_INFO_KIND_FREE = 6,                     // taken from an enclosing scope
} id_info_kind_t;

enum {
    ID_FLAG_IS_PARAM = 0x01,
    ID_FLAG_IS_STAR_PARAM = 0x02,
    ID_FLAG_IS_DBL_STAR_PARAM = 0x04,
};

typedef struct _id_info_t {
    uint8_t kind;
    uint8_t flags;
    uint16_t local_num;
    qstr qst;
} id_info_t;

typedef enum _scope_kind_t {
    SCOPE_MODULE = 0,
    SCOPE_CLASS = 1,
    SCOPE_LAMBDA = 2,
    SCOPE_LIST_COMP = 3,
    SCOPE_DICT_COMP = 4,
    SCOPE_SET_COMP = 5,
    SCOPE_GEN_EXPR = 6,
    SCOPE_FUNCTION = 7,
} scope_kind_t;

#define SCOPE_IS_FUNC_LIKE(k) ((k) >= SCOPE_LAMBDA)
#define SCOPE_IS_COMP_LIKE(k) ((k) >= SCOPE_LIST_COMP && (k) <= SCOPE_GEN_EXPR)

#define OV_EMIT_OPT_NONE (0)
#define OV_EMIT_OPT_BYTECODE (1)

typedef struct _scope_t {
    scope_kind_t kind;
    struct _scope_t *parent;
    struct _scope_t *next;
    ov_parse_node_t pn;
    ov_raw_code_t *raw_code;
    qstr simple_name;
    uint16_t scope_flags;  // OV_SCOPE_FLAG_* (py/bc.h)
    uint16_t emit_options;
    uint16_t num_pos_args;
    uint16_t num_kwonly_args;
    uint16_t num_def_pos_args;
    uint16_t num_locals;
    uint16_t stack_size;
    uint16_t exc_stack_size;
    uint16_t id_info_alloc;
    uint16_t id_info_len;
    id_info_t *id_info;
} scope_t;

// A new scope for the node pn (its raw code is made too). Raises MemoryError.
scope_t *scope_new(scope_kind_t kind, ov_parse_node_t pn, uint16_t emit_options);
void scope_free(scope_t *scope);

// Null when the name is not in the scope.
id_info_t *scope_find(scope_t *scope, qstr qst);
// Finds the name or adds it with the given kind (flags 0, local 0). *added tells which.
id_info_t *scope_find_or_add_id(scope_t *scope, qstr qst, id_info_kind_t kind, bool *added);
// Looks in the outermost (module) scope.
id_info_t *scope_find_global(scope_t *scope, qstr qst);
// Decides whether a name read here comes from an enclosing function's local; if so it
// becomes FREE here and CELL there (with FREE entries in the scopes between).
void scope_check_to_close_over(scope_t *scope, id_info_t *id);
