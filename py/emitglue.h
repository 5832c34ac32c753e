// Raw codes (compiled but not yet instantiated functions), the per-module constant tables
// that bytecode names things through, and making function objects from raw codes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/obj.h"

typedef enum _ov_raw_code_kind_t {
    OV_CODE_UNUSED = 0,
    OV_CODE_RESERVED = 1,
    OV_CODE_BYTECODE = 2,
    OV_CODE_NATIVE_PY = 3,
    OV_CODE_NATIVE_VIPER = 4,
    OV_CODE_NATIVE_ASM = 5,
} ov_raw_code_kind_t;

// One compiled function, lambda, comprehension, class body or module body.
typedef struct _ov_raw_code_t {
    uint8_t proto_fun_indicator[2]; // both 0: tells a raw code from other prototype records
    uint8_t kind;                   // ov_raw_code_kind_t
    uint8_t is_generator : 1;
    uint8_t is_async : 1;
    const uint8_t *fun_data;        // the code block: prelude then bytecode
    struct _ov_raw_code_t **children; // raw codes of the functions defined inside
    // Not read by the interpreter; kept so that tools (the disassembler, the module-file
    // writer) and checks know the extent of the code and of the child array.
    uint32_t fun_data_len;
    uint16_t n_children;
} ov_raw_code_t;

// The constant tables shared by all functions compiled from one source. Entry 0 of the
// qstr table is the source file name.
typedef struct _ov_module_constants_t {
    uint16_t *qstr_table;
    ov_obj_t *obj_table;
} ov_module_constants_t;

// Starts like a module object, so that the importer can pass the module itself.
typedef struct _ov_module_context_t {
    ov_obj_module_t module;
    ov_module_constants_t constants;
} ov_module_context_t;

// A zero-filled raw code of kind RESERVED, from the collected heap.
ov_raw_code_t *ov_emit_glue_new_raw_code(void);

// Gives the raw code its code block and children; kind becomes BYTECODE and the generator
// and async bits come from the scope flags.
void ov_emit_glue_assign_bytecode(ov_raw_code_t *rc, const uint8_t *code, size_t code_len,
    ov_raw_code_t **children, size_t n_children, uint16_t scope_flags);

// A bytecode function object for rc in context. def_args is null or points at two objects,
// the positional defaults tuple (or null) and the keyword-defaults dictionary (or null).
ov_obj_t ov_make_function_from_proto_fun(const ov_raw_code_t *rc, const ov_module_context_t *context,
    const ov_obj_t *def_args);

// A closure: n_closed_over low 8 bits is the number of cells in args; bit 8 set means the
// two default objects precede the cells in args.
ov_obj_t ov_make_closure_from_proto_fun(const ov_raw_code_t *rc, const ov_module_context_t *context,
    size_t n_closed_over, const ov_obj_t *args);

// The structural check of py/bc.h (ov_bc_verify) over rc and all its children; null when
// every block is sound, else the first fault found.
const char *ov_raw_code_verify(const ov_raw_code_t *rc, size_t n_qstr, size_t n_obj);

// Disassembly (py/showbc.cpp). cm may be null; names and constants then print as indices.
// n_qstr and n_obj bound the lookups into cm's tables.
void ov_raw_code_print(const ov_print_t *print, const ov_raw_code_t *rc, const ov_module_constants_t *cm,
    size_t n_qstr, size_t n_obj);
const uint8_t *ov_showbc_instruction(const ov_print_t *print, const uint8_t *ip, const uint8_t *code_start,
    const ov_module_constants_t *cm, size_t n_qstr, size_t n_obj);
