// The bytecode emitter's interface to the compiler: passes, labels, constant tables and one
// call per instruction form. Each call writes its instruction and accounts its stack effect.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/bc.h"
#include "py/emitglue.h"
#include "py/lexer.h"
#include "py/obj.h"
#include "py/scope.h"

typedef enum _pass_kind_t {
    OV_PASS_SCOPE = 1,      // scope analysis: nothing counted or written
    OV_PASS_STACK_SIZE = 2, // stack depth and label offsets, jumps assumed long
    OV_PASS_CODE_SIZE = 3,  // sizes with the real jump forms; the block is allocated
    OV_PASS_EMIT = 4,       // bytes written; repeated until sizes are stable
} pass_kind_t;

#define OV_EMIT_STAR_FLAG_SINGLE (0x01)
#define OV_EMIT_STAR_FLAG_DOUBLE (0x02)

// Bit 15 of a label given to unwind_jump: a break out of a for loop (drop the iterator).
#define OV_EMIT_BREAK_FROM_FOR (0x8000)

// Kinds of the grouped calls.
#define OV_EMIT_IDOP_LOCAL_FAST (0)
#define OV_EMIT_IDOP_LOCAL_DEREF (1)
#define OV_EMIT_IDOP_GLOBAL_NAME (0)
#define OV_EMIT_IDOP_GLOBAL_GLOBAL (1)
#define OV_EMIT_IMPORT_NAME (0)
#define OV_EMIT_IMPORT_FROM (1)
#define OV_EMIT_IMPORT_STAR (2)
#define OV_EMIT_ATTR_LOAD (0)
#define OV_EMIT_ATTR_STORE (1)
#define OV_EMIT_ATTR_DELETE (2)
#define OV_EMIT_SUBSCR_LOAD (0)
#define OV_EMIT_SUBSCR_STORE (1)
#define OV_EMIT_SUBSCR_DELETE (2)
#define OV_EMIT_BUILD_TUPLE (0)
#define OV_EMIT_BUILD_LIST (1)
#define OV_EMIT_BUILD_MAP (2)
#define OV_EMIT_BUILD_SET (3)
#define OV_EMIT_BUILD_SLICE (4)
#define OV_EMIT_YIELD_VALUE (0)
#define OV_EMIT_YIELD_FROM (1)
#define OV_EMIT_SETUP_BLOCK_WITH (0)
#define OV_EMIT_SETUP_BLOCK_EXCEPT (1)
#define OV_EMIT_SETUP_BLOCK_FINALLY (2)

// State shared by all scopes of one compilation: the constant tables being built and the
// current scope's children.
typedef struct _ov_emit_common_t {
    pass_kind_t pass;
    size_t ct_cur_child;         // children counted (or assigned) so far in this scope
    ov_raw_code_t **children;    // the current scope's child array (from the CODE_SIZE pass)
    ov_map_t qstr_map;           // qstr -> index, in order of first use
    ov_obj_t const_obj_list;     // list of constant objects, in order of first use
} ov_emit_common_t;

typedef struct _emit_t {
    pass_kind_t pass : 8;
    bool suppress;            // dead code after an unconditional transfer
    bool overflow;            // a jump did not fit its long form
    bool force_long_jumps;    // set when the emit pass did not settle: all jumps long
    uint8_t emit_repeats;
    int stack_size;
    ov_emit_common_t *emit_common;
    scope_t *scope;
    size_t last_source_line_offset;
    size_t last_source_line;
    size_t max_num_labels;
    size_t *label_offsets;
    size_t code_info_offset;
    size_t code_info_size;
    size_t bytecode_offset;
    size_t bytecode_size;
    uint8_t *code_base;       // prelude/code info, then bytecode
    size_t code_alloc;        // bytes allocated at code_base
    size_t n_info;
    size_t n_info_encoded;    // the n_info written into this pass's size field
    size_t n_cell;
    size_t n_children;        // children counted in the previous pass
    size_t prelude_info_start; // code_info_offset where the code-info block starts
} emit_t;

// Constant tables.
void ov_emit_common_init(ov_emit_common_t *common, qstr source_file);
size_t ov_emit_common_use_qstr(ov_emit_common_t *common, qstr qst);
size_t ov_emit_common_use_const_obj(ov_emit_common_t *common, ov_obj_t obj);
// Builds the qstr and object tables of the context from the map and the list (one heap block).
void ov_emit_common_populate_module_context(ov_emit_common_t *common, ov_module_context_t *context);

// Name classification used by the compiler.
id_info_t *ov_emit_common_get_id_for_modification(scope_t *scope, qstr qst);
id_info_t *ov_emit_common_get_id_for_load(scope_t *scope, qstr qst);

typedef struct _ov_emit_method_table_id_ops_t {
    void (*local)(emit_t *emit, qstr qst, size_t local_num, int kind);
    void (*global)(emit_t *emit, qstr qst, int kind);
} ov_emit_method_table_id_ops_t;

extern const ov_emit_method_table_id_ops_t ov_emit_bc_method_table_load_id_ops;
extern const ov_emit_method_table_id_ops_t ov_emit_bc_method_table_store_id_ops;
extern const ov_emit_method_table_id_ops_t ov_emit_bc_method_table_delete_id_ops;

void ov_emit_common_id_op(emit_t *emit, const ov_emit_method_table_id_ops_t *ops, scope_t *scope, qstr qst);

// Emitter lifetime.
emit_t *emit_bc_new(ov_emit_common_t *emit_common);
void emit_bc_set_max_num_labels(emit_t *emit, size_t max_num_labels);
void emit_bc_free(emit_t *emit);

void ov_emit_bc_start_pass(emit_t *emit, pass_kind_t pass, scope_t *scope);
bool ov_emit_bc_end_pass(emit_t *emit); // false: run the emit pass again
void ov_emit_bc_adjust_stack_size(emit_t *emit, int delta);
void ov_emit_bc_set_source_line(emit_t *emit, size_t line);
void ov_emit_bc_label_assign(emit_t *emit, size_t label);

void ov_emit_bc_import(emit_t *emit, qstr qst, int kind);
void ov_emit_bc_load_const_tok(emit_t *emit, ov_token_kind_t tok);
void ov_emit_bc_load_const_small_int(emit_t *emit, intptr_t arg);
void ov_emit_bc_load_const_str(emit_t *emit, qstr qst);
void ov_emit_bc_load_const_obj(emit_t *emit, ov_obj_t obj);
void ov_emit_bc_load_null(emit_t *emit);
void ov_emit_bc_load_local(emit_t *emit, qstr qst, size_t local_num, int kind);
void ov_emit_bc_load_global(emit_t *emit, qstr qst, int kind);
void ov_emit_bc_load_method(emit_t *emit, qstr qst, bool is_super);
void ov_emit_bc_load_build_class(emit_t *emit);
void ov_emit_bc_store_local(emit_t *emit, qstr qst, size_t local_num, int kind);
void ov_emit_bc_store_global(emit_t *emit, qstr qst, int kind);
void ov_emit_bc_delete_local(emit_t *emit, qstr qst, size_t local_num, int kind);
void ov_emit_bc_delete_global(emit_t *emit, qstr qst, int kind);
void ov_emit_bc_subscr(emit_t *emit, int kind);
void ov_emit_bc_attr(emit_t *emit, qstr qst, int kind);
void ov_emit_bc_dup_top(emit_t *emit);
void ov_emit_bc_dup_top_two(emit_t *emit);
void ov_emit_bc_pop_top(emit_t *emit);
void ov_emit_bc_rot_two(emit_t *emit);
void ov_emit_bc_rot_three(emit_t *emit);
void ov_emit_bc_jump(emit_t *emit, size_t label);
void ov_emit_bc_pop_jump_if(emit_t *emit, bool cond, size_t label);
void ov_emit_bc_jump_if_or_pop(emit_t *emit, bool cond, size_t label);
void ov_emit_bc_unwind_jump(emit_t *emit, size_t label, size_t except_depth);
void ov_emit_bc_setup_block(emit_t *emit, size_t label, int kind);
void ov_emit_bc_with_cleanup(emit_t *emit, size_t label);
void ov_emit_bc_end_finally(emit_t *emit);
void ov_emit_bc_get_iter(emit_t *emit, bool use_stack);
void ov_emit_bc_for_iter(emit_t *emit, size_t label);
void ov_emit_bc_for_iter_end(emit_t *emit);
void ov_emit_bc_pop_except_jump(emit_t *emit, size_t label, bool within_exc_handler);
void ov_emit_bc_unary_op(emit_t *emit, ov_unary_op_t op);
void ov_emit_bc_binary_op(emit_t *emit, ov_binary_op_t op);
void ov_emit_bc_build(emit_t *emit, size_t n_args, int kind);
void ov_emit_bc_store_map(emit_t *emit);
void ov_emit_bc_store_comp(emit_t *emit, scope_kind_t kind, size_t collection_stack_index);
void ov_emit_bc_unpack_sequence(emit_t *emit, size_t n_args);
void ov_emit_bc_unpack_ex(emit_t *emit, size_t n_left, size_t n_right);
void ov_emit_bc_make_function(emit_t *emit, scope_t *scope, size_t n_pos_defaults, size_t n_kw_defaults);
void ov_emit_bc_make_closure(emit_t *emit, scope_t *scope, size_t n_closed_over, size_t n_pos_defaults, size_t n_kw_defaults);
void ov_emit_bc_call_function(emit_t *emit, size_t n_positional, size_t n_keyword, size_t star_flags);
void ov_emit_bc_call_method(emit_t *emit, size_t n_positional, size_t n_keyword, size_t star_flags);
void ov_emit_bc_return_value(emit_t *emit);
void ov_emit_bc_raise_varargs(emit_t *emit, size_t n_args);
void ov_emit_bc_yield(emit_t *emit, int kind);
void ov_emit_bc_start_except_handler(emit_t *emit);
void ov_emit_bc_end_except_handler(emit_t *emit);
void ov_emit_bc_async_with_setup_finally(emit_t *emit, size_t label_aexit_no_exc, size_t label_finally_block,
    size_t label_ret_unwind_jump);
