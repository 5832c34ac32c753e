// The runtime operations between the bytecode interpreter and the types: names, attributes,
// operators, calls, iteration, argument checking for native code, the interpreter's life and
// the pending-exception service.
#ifndef OV_PY_RUNTIME_H
#define OV_PY_RUNTIME_H

#include "py/obj.h"
#include "py/objexcept.h"
#include "py/ovstate.h"
#include "py/pystack.h"
#include "py/stackctrl.h"

struct _ov_lexer_t;

// ---- Argument checking for native callables (py/argcheck.cpp) -------------------------------
#define OV_ARG_BOOL (0x001)
#define OV_ARG_INT (0x002)
#define OV_ARG_OBJ (0x003)
#define OV_ARG_KIND_MASK (0x0ff)
#define OV_ARG_REQUIRED (0x100)
#define OV_ARG_KW_ONLY (0x200)

typedef union _ov_arg_val_t {
    bool u_bool;
    ov_int_t u_int;
    ov_obj_t u_obj;
    ov_rom_obj_t u_rom_obj;
} ov_arg_val_t;

typedef struct _ov_arg_t {
    uint16_t qst;
    uint16_t flags;
    ov_arg_val_t defval;
} ov_arg_t;

void ov_arg_check_num_sig(size_t n_args, size_t n_kw, uint32_t sig);
static inline void ov_arg_check_num(size_t n_args, size_t n_kw, size_t n_args_min, size_t n_args_max, bool takes_kw) {
    ov_arg_check_num_sig(n_args, n_kw, OV_OBJ_FUN_MAKE_SIG(n_args_min, n_args_max, takes_kw));
}
void ov_arg_parse_all(size_t n_pos, const ov_obj_t *pos, ov_map_t *kws, size_t n_allowed,
    const ov_arg_t *allowed, ov_arg_val_t *out_vals);
void ov_arg_parse_all_kw_array(size_t n_pos, size_t n_kw, const ov_obj_t *args, size_t n_allowed,
    const ov_arg_t *allowed, ov_arg_val_t *out_vals);

ov_int_t ov_arg_validate_int_min(ov_int_t i, ov_int_t min, qstr arg_name);
ov_int_t ov_arg_validate_int_range(ov_int_t i, ov_int_t min, ov_int_t max, qstr arg_name);
ov_float_t ov_arg_validate_float_range(ov_float_t f, ov_int_t min, ov_int_t max, qstr arg_name);
ov_float_t ov_arg_validate_type_float(ov_obj_t obj, qstr arg_name);
ov_float_t ov_arg_validate_obj_float_range(ov_obj_t obj, ov_int_t min, ov_int_t max, qstr arg_name);
ov_float_t ov_arg_validate_obj_float_non_negative(ov_obj_t obj, ov_float_t default_for_null, qstr arg_name);
size_t ov_arg_validate_length_range(size_t length, size_t min, size_t max, qstr arg_name);
size_t ov_arg_validate_length_min(size_t length, size_t min, qstr arg_name);
size_t ov_arg_validate_length(size_t length, size_t required, qstr arg_name);
ov_int_t ov_arg_validate_index_range(ov_int_t index, ov_int_t min, ov_int_t max, qstr arg_name);
ov_obj_t ov_arg_validate_type(ov_obj_t obj, const ov_obj_type_t *type, qstr arg_name);
ov_obj_t ov_arg_validate_type_or_none(ov_obj_t obj, const ov_obj_type_t *type, qstr arg_name);
ov_int_t ov_arg_validate_type_int(ov_obj_t obj, qstr arg_name);
OV_NORETURN void ov_arg_error_invalid(qstr arg_name);
OV_NORETURN void ov_arg_error_unimpl_kw(void);

// ---- Interpreter life (py/runtime.cpp) --------------------------------------------------------
void ov_init(void);
void ov_deinit(void);

static inline ov_obj_dict_t *ov_locals_get(void) { return OV_STATE_THREAD(dict_locals); }
static inline void ov_locals_set(ov_obj_dict_t *d) { OV_STATE_THREAD(dict_locals) = d; }
static inline ov_obj_dict_t *ov_globals_get(void) { return OV_STATE_THREAD(dict_globals); }
static inline void ov_globals_set(ov_obj_dict_t *d) { OV_STATE_THREAD(dict_globals) = d; }

// Makes globals and locals current and registers a clean-up callback that puts the caller's
// pair back if an exception passes; the caller ends with nlr_pop_jump_callback(true).
typedef struct _ov_globals_locals_save_t {
    nlr_jump_callback_node_t callback;
    ov_obj_dict_t *globals;
    ov_obj_dict_t *locals;
} ov_globals_locals_save_t;
void ov_globals_locals_push(ov_globals_locals_save_t *save, ov_obj_dict_t *globals, ov_obj_dict_t *locals);

// Parses, compiles and (when globals is given) runs source from lex; returns the result of
// the run, or the compiled module function when globals is null.
ov_obj_t ov_parse_compile_execute(struct _ov_lexer_t *lex, ov_parse_input_kind_t input_kind,
    ov_obj_dict_t *globals, ov_obj_dict_t *locals);

// ---- Pending exception and interrupts ----------------------------------------------------------
#define OV_HANDLE_PENDING_CALLBACKS_ONLY (0)
#define OV_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS (1)
#define OV_HANDLE_PENDING_CALLBACKS_AND_CLEAR_EXCEPTIONS (2)
void ov_handle_pending_internal(int behavior);
static inline void ov_handle_pending(bool raise_exc) {
    ov_handle_pending_internal(raise_exc ? OV_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS
                                         : OV_HANDLE_PENDING_CALLBACKS_AND_CLEAR_EXCEPTIONS);
}
// Safe from interrupt context: only stores the pending-exception word.
void ov_sched_keyboard_interrupt(void);
void ov_sched_exception(ov_obj_t exc);

// The six comparisons of two numbers of one kind (small ints, 64-bit values, floats); null
// for any other operator.
template <typename T>
static inline ov_obj_t ov_compare_values(ov_binary_op_t op, T a, T b) {
    switch (op) {
        case OV_BINARY_OP_LESS:
            return ov_obj_new_bool(a < b);
        case OV_BINARY_OP_MORE:
            return ov_obj_new_bool(a > b);
        case OV_BINARY_OP_LESS_EQUAL:
            return ov_obj_new_bool(a <= b);
        case OV_BINARY_OP_MORE_EQUAL:
            return ov_obj_new_bool(a >= b);
        case OV_BINARY_OP_EQUAL:
            return ov_obj_new_bool(a == b);
        case OV_BINARY_OP_NOT_EQUAL:
            return ov_obj_new_bool(a != b);
        default:
            return OV_OBJ_NULL;
    }
}

// Hooks the core calls but the supervisor supplies (background work, interrupt masking).
void background_callback_run_all(void);
// Non-zero while background work may be waiting, so that the interpreter's checks at
// branches and returns skip the call when there is none. The supervisor's queue sets it
// when it queues a record and clears it when it takes the queue; where nothing maintains it
// (a platform whose background hook polls at every check) it stays 1.
extern volatile uint8_t ov_background_work_flag;
static inline bool ov_background_work_maybe(void) {
    return ov_background_work_flag != 0;
}
void common_hal_mcu_disable_interrupts(void);
void common_hal_mcu_enable_interrupts(void);

// ---- Names --------------------------------------------------------------------------------------
ov_obj_t ov_load_name(qstr qst);
ov_obj_t ov_load_global(qstr qst);
ov_obj_t ov_load_build_class(void);
void ov_store_name(qstr qst, ov_obj_t obj);
void ov_store_global(qstr qst, ov_obj_t obj);
void ov_delete_name(qstr qst);
void ov_delete_global(qstr qst);

// ---- Attributes ---------------------------------------------------------------------------------
// dest is a method pair: dest[0] the callable or value (null: not found), dest[1] self or null.
void ov_load_method_maybe(ov_obj_t obj, qstr attr, ov_obj_t *dest);
void ov_load_method(ov_obj_t obj, qstr attr, ov_obj_t *dest);
void ov_load_method_protected(ov_obj_t obj, qstr attr, ov_obj_t *dest, bool catch_all_exc);
ov_obj_t ov_load_attr(ov_obj_t obj, qstr attr);
void ov_store_attr(ov_obj_t obj, qstr attr, ov_obj_t value);  // value null: delete
void ov_convert_member_lookup(ov_obj_t self, const ov_obj_type_t *type, ov_obj_t member, ov_obj_t *dest);
void ov_load_super_method(qstr attr, ov_obj_t *dest);  // classes

// ---- Operators ----------------------------------------------------------------------------------
extern const qstr ov_unary_op_method_name[];
extern const qstr ov_binary_op_method_name[];
ov_obj_t ov_unary_op(ov_unary_op_t op, ov_obj_t arg);
ov_obj_t ov_binary_op(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs);
ov_obj_t ov_small_int_binary_op(ov_binary_op_t op, ov_int_t lhs, ov_int_t rhs);

// ---- Calls (py/runtime_call.cpp) ------------------------------------------------------------------
ov_obj_t ov_call_function_n_kw(ov_obj_t fun, size_t n_args, size_t n_kw, const ov_obj_t *args);
ov_obj_t ov_call_function_0(ov_obj_t fun);
ov_obj_t ov_call_function_1(ov_obj_t fun, ov_obj_t arg);
ov_obj_t ov_call_function_2(ov_obj_t fun, ov_obj_t arg1, ov_obj_t arg2);
// args: a method pair, then the positionals and keyword pairs.
ov_obj_t ov_call_method_n_kw(size_t n_args, size_t n_kw, const ov_obj_t *args);
ov_obj_t ov_call_method_n_kw_var(bool have_self, size_t n_args_n_kw, const ov_obj_t *args);
ov_obj_t ov_call_method_self_n_kw(ov_obj_t meth, ov_obj_t self, size_t n_args, size_t n_kw, const ov_obj_t *args);
// Calls; an escaping exception is printed to the platform console and null returned.
ov_obj_t ov_call_function_1_protected(ov_obj_t fun, ov_obj_t arg);

// ---- Iteration (py/runtime_iter.cpp) --------------------------------------------------------------
ov_obj_t ov_getiter(ov_obj_t obj, ov_obj_iter_buf_t *iter_buf);
ov_obj_t ov_iternext(ov_obj_t iter);             // null at the end
ov_obj_t ov_iternext_allow_raise(ov_obj_t iter); // null or StopIteration at the end
void ov_unpack_sequence(ov_obj_t seq, size_t num, ov_obj_t *items);
void ov_unpack_ex(ov_obj_t seq, size_t num, ov_obj_t *items);
ov_vm_return_kind_t ov_resume(ov_obj_t self_in, ov_obj_t send_value, ov_obj_t throw_value, ov_obj_t *ret_val);
// Generators and coroutines (their resumption lives with the generator objects).
ov_vm_return_kind_t ov_obj_gen_resume(ov_obj_t self_in, ov_obj_t send_value, ov_obj_t throw_value, ov_obj_t *ret_val);

// ---- Raising ------------------------------------------------------------------------------------
// An exception class made an instance; anything that is not an exception becomes TypeError.
ov_obj_t ov_make_raise_obj(ov_obj_t o);

// ---- Imports (the import system) ------------------------------------------------------------------
ov_obj_t ov_import_name(qstr name, ov_obj_t fromlist, ov_obj_t level);
ov_obj_t ov_import_from(ov_obj_t module, qstr name);
void ov_import_all(ov_obj_t module);

// ---- Interpreter (py/vm.cpp) ----------------------------------------------------------------------
struct _ov_code_state_t;
ov_vm_return_kind_t ov_execute_bytecode(struct _ov_code_state_t *code_state, ov_obj_t inject_exc);

// ---- Built-in functions the runtime hands out ----------------------------------------------------
OV_DECLARE_CONST_FUN_OBJ_1(ov_builtin_next_obj);
extern const ov_obj_module_t ov_module_builtins;

#endif
