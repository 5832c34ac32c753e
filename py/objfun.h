// Function objects: bytecode functions and the frame a call of one runs in, closures and
// cells, bound methods, and the binding of a call's arguments to a frame's locals.
#ifndef OV_PY_OBJFUN_H
#define OV_PY_OBJFUN_H

#include "py/emitglue.h"
#include "py/obj.h"

// A function compiled to bytecode. extra_args holds the positional defaults in parameter
// order, then (with keyword-only defaults) the dictionary of those defaults.
typedef struct _ov_obj_fun_bc_t {
    ov_obj_base_t base;
    const ov_module_context_t *context;
    struct _ov_raw_code_t *const *child_table;
    const byte *bytecode;  // prelude, then the instructions
    ov_obj_t extra_args[];
} ov_obj_fun_bc_t;

// One entry per active try/finally/with block of a frame.
typedef struct _ov_exc_stack_t {
    const byte *handler;
    ov_obj_t *val_sp;  // bit 1 set: a finally (or with) block, clear: an except block
    ov_obj_t prev_exc; // the exception its handler is handling, null while the body runs
} ov_exc_stack_t;

#define OV_EXC_STACK_FINALLY_TAG ((uintptr_t)2)
#define OV_EXC_STACK_IS_FINALLY(e) (((uintptr_t)(e)->val_sp & OV_EXC_STACK_FINALLY_TAG) != 0)
#define OV_EXC_STACK_VAL_SP(e) ((ov_obj_t *)((uintptr_t)(e)->val_sp & ~OV_EXC_STACK_FINALLY_TAG))

// The frame of a running bytecode function. Local i is state[n_state - 1 - i]; the value
// stack grows up from state[0]; n_exc_stack exception-stack entries follow state.
typedef struct _ov_code_state_t {
    ov_obj_fun_bc_t *fun_bc;
    const byte *ip;
    ov_obj_t *sp;
    uint16_t n_state;
    uint16_t exc_sp_idx;
    ov_obj_dict_t *old_globals;
    ov_obj_t state[];
} ov_code_state_t;

// Bytes of a frame with n_state slots and n_exc_stack exception-stack entries.
static inline size_t ov_code_state_size(size_t n_state, size_t n_exc_stack) {
    return sizeof(ov_code_state_t) + n_state * sizeof(ov_obj_t) + n_exc_stack * sizeof(ov_exc_stack_t);
}

typedef struct _ov_obj_closure_t {
    ov_obj_base_t base;
    ov_obj_t fun;
    size_t n_closed;
    ov_obj_t closed[];
} ov_obj_closure_t;

typedef struct _ov_obj_cell_t {
    ov_obj_base_t base;
    ov_obj_t obj;  // null while unbound
} ov_obj_cell_t;

typedef struct _ov_obj_bound_meth_t {
    ov_obj_base_t base;
    ov_obj_t meth;
    ov_obj_t self;
} ov_obj_bound_meth_t;

// Wraps a native method fetched from its class, so that calling it checks the type of self.
typedef struct _ov_obj_checked_fun_t {
    ov_obj_base_t base;
    const ov_obj_type_t *type;
    ov_obj_t fun;
} ov_obj_checked_fun_t;

// def_args is null or (positional defaults tuple or null/None, keyword defaults dict or null/None).
ov_obj_t ov_obj_new_fun_bc(const ov_obj_t *def_args, const byte *code, const ov_module_context_t *context,
    struct _ov_raw_code_t *const *child_table);
ov_obj_t ov_obj_new_closure(ov_obj_t fun, size_t n_closed_over, const ov_obj_t *closed);
ov_obj_t ov_obj_new_checked_fun(const ov_obj_type_t *type, ov_obj_t fun);

static inline ov_obj_t ov_obj_cell_get(ov_obj_t cell) {
    return ((ov_obj_cell_t *)OV_OBJ_TO_PTR(cell))->obj;
}
static inline void ov_obj_cell_set(ov_obj_t cell, ov_obj_t obj) {
    ((ov_obj_cell_t *)OV_OBJ_TO_PTR(cell))->obj = obj;
}

// The print and attribute handlers of bytecode functions, shared with the generator wrappers.
void ov_obj_fun_bc_print(const ov_print_t *print, ov_obj_t o, ov_print_kind_t kind);
void ov_obj_fun_bc_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest);

// Binds n_args positionals and n_kw keyword pairs into a frame whose fun_bc and n_state are set.
// The call of a bytecode function (its type's call slot), for callers that know the type.
ov_obj_t ov_obj_fun_bc_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args);
// The same call with n_first further positionals in front of args (a closure's cells, a
// bound method's self), bound without building one combined array.
ov_obj_t ov_obj_fun_bc_call_prefixed(ov_obj_t self_in, size_t n_first, const ov_obj_t *first,
    size_t n_args, size_t n_kw, const ov_obj_t *args);
void ov_setup_code_state(ov_code_state_t *code_state, size_t n_args, size_t n_kw, const ov_obj_t *args);

// The source line of the instruction at ip in a frame's function.
size_t ov_bc_get_line_of(const ov_obj_fun_bc_t *fun, const byte *ip, qstr *block_name);

#endif
