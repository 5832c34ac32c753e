// The compiler: parse tree in, raw codes out (one per module body, function, lambda, class
// body and comprehension), through scope analysis and the bytecode emitter.
#pragma once

#include "py/emitglue.h"
#include "py/obj.h"
#include "py/parse.h"

// Compiles the module body and returns a function object for it, bound to a fresh module
// context whose globals are the current globals. The parse tree is freed in every case;
// compile errors raise SyntaxError.
ov_obj_t ov_compile(ov_parse_tree_t *parse_tree, qstr source_file, bool is_repl);

// The same, stopping at the outer raw code: fills the constant tables of context (whose
// module part the caller sets up). Used by ov_compile and by tools that write or show code;
// n_qstr and n_obj (may be null) receive the lengths of the two tables.
ov_raw_code_t *ov_compile_to_raw_code(ov_parse_tree_t *parse_tree, qstr source_file, bool is_repl,
    ov_module_context_t *context, size_t *n_qstr, size_t *n_obj);
