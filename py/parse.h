// The parser: tokens in, a compact tree of numbered grammar rules out, already simplified
// (constant folding, constant tuples, const() names, docstrings dropped).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/grammar.h"
#include "py/lexer.h"
#include "py/obj.h"
#include "py/parsenum.h"

// A parse node is one 32-bit word:
//   0                    null node (an omitted optional part)
//   bit 0 set            small integer, value = word >> 1 (arithmetic), as in the object word
//   low 4 bits 0010      identifier, qstr in bits 4 and up
//   low 4 bits 0110      string, qstr in bits 4 and up (same layout as an interned-string object)
//   low 4 bits 1010      token, token kind in bits 4 and up
//   low 2 bits 00, not 0 pointer to an ov_parse_node_struct_t
typedef uintptr_t ov_parse_node_t;

#define OV_PARSE_NODE_NULL (0)
#define OV_PARSE_NODE_SMALL_INT (0x1)
#define OV_PARSE_NODE_ID (0x02)
#define OV_PARSE_NODE_STRING (0x06)
#define OV_PARSE_NODE_TOKEN (0x0a)

typedef struct _ov_parse_node_struct_t {
    uint32_t source_line;
    uint32_t kind_num_nodes; // rule in bits 0 to 7, number of children in bits 8 to 31
    ov_parse_node_t nodes[]; // a const_object node holds one object word here instead
} ov_parse_node_struct_t;

static_assert(sizeof(ov_parse_node_t) == 4, "a parse node is one 32-bit word");

#define OV_PARSE_NODE_IS_NULL(pn) ((pn) == OV_PARSE_NODE_NULL)
#define OV_PARSE_NODE_IS_LEAF(pn) ((pn) & 3)
#define OV_PARSE_NODE_IS_STRUCT(pn) ((pn) != OV_PARSE_NODE_NULL && ((pn) & 3) == 0)
#define OV_PARSE_NODE_IS_STRUCT_KIND(pn, k) \
    (OV_PARSE_NODE_IS_STRUCT(pn) && OV_PARSE_NODE_STRUCT_KIND((ov_parse_node_struct_t *)(pn)) == (k))

#define OV_PARSE_NODE_IS_SMALL_INT(pn) (((pn) & 0x1) == OV_PARSE_NODE_SMALL_INT)
#define OV_PARSE_NODE_IS_ID(pn) (((pn) & 0x0f) == OV_PARSE_NODE_ID)
#define OV_PARSE_NODE_IS_STRING(pn) (((pn) & 0x0f) == OV_PARSE_NODE_STRING)
#define OV_PARSE_NODE_IS_TOKEN(pn) (((pn) & 0x0f) == OV_PARSE_NODE_TOKEN)
#define OV_PARSE_NODE_IS_TOKEN_KIND(pn, k) ((pn) == ov_parse_node_new_leaf(OV_PARSE_NODE_TOKEN, (k)))

#define OV_PARSE_NODE_LEAF_KIND(pn) ((pn) & 0x0f)
#define OV_PARSE_NODE_LEAF_ARG(pn) (((uintptr_t)(pn)) >> 4)
#define OV_PARSE_NODE_LEAF_SMALL_INT(pn) (((intptr_t)(pn)) >> 1)
#define OV_PARSE_NODE_STRUCT_KIND(pns) ((pns)->kind_num_nodes & 0xff)
#define OV_PARSE_NODE_STRUCT_NUM_NODES(pns) ((pns)->kind_num_nodes >> 8)

static inline ov_parse_node_t ov_parse_node_new_small_int(intptr_t val) {
    return (ov_parse_node_t)((uintptr_t)val << 1) | OV_PARSE_NODE_SMALL_INT;
}
static inline ov_parse_node_t ov_parse_node_new_leaf(size_t kind, uintptr_t arg) {
    return (ov_parse_node_t)(kind | (arg << 4));
}

// Constant tests used by folding and by the compiler's constant conditions.
bool ov_parse_node_is_const(ov_parse_node_t pn);
bool ov_parse_node_is_const_false(ov_parse_node_t pn);
bool ov_parse_node_is_const_true(ov_parse_node_t pn);
// True (and *o set) for a small int, or a constant node holding an int or a float.
bool ov_parse_node_get_number_maybe(ov_parse_node_t pn, ov_obj_t *o);
// The object of a constant leaf or constant node (see ov_parse_node_is_const).
ov_obj_t ov_parse_node_convert_to_obj(ov_parse_node_t pn);
// Null gives 0 nodes; a structure node of rule pn_kind its children; anything else itself as one.
size_t ov_parse_node_extract_list(ov_parse_node_t *pn, size_t pn_kind, ov_parse_node_t **nodes);

// Structure nodes are carved from chunks: the current one grows in place, full ones are retired.
typedef struct _ov_parse_chunk_t {
    size_t alloc; // bytes of data
    union {
        size_t used; // while current: bytes used
        struct _ov_parse_chunk_t *next; // once retired: next retired chunk
    } union_;
    uint8_t data[];
} ov_parse_chunk_t;

// ov_parse_input_kind_t (single, file or eval input) comes from py/runtime0.h.

typedef struct _ov_parse_tree_t {
    ov_parse_node_t root;
    ov_parse_chunk_t *chunk; // retired chunks, all holding structure nodes of this tree
} ov_parse_tree_t;

// Parses the whole input.  The lexer is freed in every case, also when a SyntaxError is raised.
ov_parse_tree_t ov_parse(ov_lexer_t *lex, ov_parse_input_kind_t input_kind);
// Frees the chunks of the tree (the constant objects in it belong to the collector).
void ov_parse_tree_clear(ov_parse_tree_t *tree);

