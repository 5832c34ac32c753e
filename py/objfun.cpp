// Function objects: the five built-in function types, the checked wrapper for native methods
// fetched from their class, bytecode functions, their call and the binding of arguments.
#include "py/objfun.h"

#include "py/bc.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// ---- Built-in functions ------------------------------------------------------------------

static ov_obj_t fun_builtin_0_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)args;
    const ov_obj_fun_builtin_fixed_t *self = OV_OBJ_TO_PTR(self_in);
    ov_arg_check_num_sig(n_args, n_kw, OV_OBJ_FUN_MAKE_SIG(0, 0, false));
    return self->fun._0();
}

static ov_obj_t fun_builtin_1_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_fun_builtin_fixed_t *self = OV_OBJ_TO_PTR(self_in);
    ov_arg_check_num_sig(n_args, n_kw, OV_OBJ_FUN_MAKE_SIG(1, 1, false));
    return self->fun._1(args[0]);
}

static ov_obj_t fun_builtin_2_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_fun_builtin_fixed_t *self = OV_OBJ_TO_PTR(self_in);
    ov_arg_check_num_sig(n_args, n_kw, OV_OBJ_FUN_MAKE_SIG(2, 2, false));
    return self->fun._2(args[0], args[1]);
}

static ov_obj_t fun_builtin_3_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_fun_builtin_fixed_t *self = OV_OBJ_TO_PTR(self_in);
    ov_arg_check_num_sig(n_args, n_kw, OV_OBJ_FUN_MAKE_SIG(3, 3, false));
    return self->fun._3(args[0], args[1], args[2]);
}

static ov_obj_t fun_builtin_var_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_fun_builtin_var_t *self = OV_OBJ_TO_PTR(self_in);
    ov_arg_check_num_sig(n_args, n_kw, self->sig);
    if (OV_OBJ_FUN_SIG_TAKES_KW(self->sig)) {
        // A read-only view over the caller's key/value pairs: no copy, no allocation.
        ov_map_t kw_args;
        ov_map_init_fixed_table(&kw_args, n_kw, (const ov_rom_map_elem_t *)(args + n_args));
        return self->fun.kw(n_args, args, &kw_args);
    }
    return self->fun.var(n_args, args);
}

#define OV_FUN_BUILTIN_FLAGS (OV_TYPE_FLAG_BINDS_SELF | OV_TYPE_FLAG_BUILTIN_FUN)
OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_builtin_0, OV_QSTR_function, OV_FUN_BUILTIN_FLAGS, call, fun_builtin_0_call);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_builtin_1, OV_QSTR_function, OV_FUN_BUILTIN_FLAGS, call, fun_builtin_1_call);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_builtin_2, OV_QSTR_function, OV_FUN_BUILTIN_FLAGS, call, fun_builtin_2_call);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_builtin_3, OV_QSTR_function, OV_FUN_BUILTIN_FLAGS, call, fun_builtin_3_call);
OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_builtin_var, OV_QSTR_function, OV_FUN_BUILTIN_FLAGS, call, fun_builtin_var_call);

// ---- Checked functions ------------------------------------------------------------------------

static ov_obj_t checked_fun_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_checked_fun_t *self = OV_OBJ_TO_PTR(self_in);
    if (n_args > 0) {
        const ov_obj_type_t *arg0_type = ov_obj_get_type(args[0]);
        if (arg0_type != self->type) {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q, not %q"),
                (qstr)OV_QSTR_self, (qstr)self->type->name, (qstr)arg0_type->name);
        }
    }
    return ov_call_function_n_kw(self->fun, n_args, n_kw, args);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_checked_fun, OV_QSTR_function, OV_TYPE_FLAG_BINDS_SELF, call, checked_fun_call);

ov_obj_t ov_obj_new_checked_fun(const ov_obj_type_t *type, ov_obj_t fun) {
    ov_obj_checked_fun_t *o = ov_obj_malloc(ov_obj_checked_fun_t, &ov_type_checked_fun);
    o->type = type;
    o->fun = fun;
    return OV_OBJ_FROM_PTR(o);
}

// ---- Bytecode functions -----------------------------------------------------------------------

qstr ov_obj_fun_get_name(ov_obj_t fun_in) {
    const ov_obj_fun_bc_t *fun = OV_OBJ_TO_PTR(fun_in);
    const byte *bc = fun->bytecode;
    ov_bc_signature_t sig;
    ov_bc_decode_signature(&bc, &sig);
    size_t n_info, n_cell;
    ov_bc_decode_size(&bc, &n_info, &n_cell);
    return fun->context->constants.qstr_table[ov_decode_uint_value(bc)];
}

void ov_obj_fun_bc_print(const ov_print_t *print, ov_obj_t o, ov_print_kind_t kind) {
    (void)kind;
    ov_printf(print, "<function %q at %p>", ov_obj_fun_get_name(o), OV_OBJ_TO_PTR(o));
}

void ov_obj_fun_bc_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    if (dest[0] != OV_OBJ_NULL) {
        return;  // stores and deletes are not supported
    }
    const ov_obj_fun_bc_t *self = OV_OBJ_TO_PTR(self_in);
    if (attr == OV_QSTR___name__) {
        dest[0] = OV_OBJ_NEW_QSTR(ov_obj_fun_get_name(self_in));
    } else if (attr == OV_QSTR___globals__) {
        dest[0] = OV_OBJ_FROM_PTR(self->context->module.globals);
    }
}

// Empty value and exception stacks, and the given positionals (the first n_first from
// `first`, the rest from args) in the first locals; returns the local base.
static inline ov_obj_t *frame_start(ov_code_state_t *code_state, size_t n_state, size_t n_first, const ov_obj_t *first,
    size_t n_args, const ov_obj_t *args) {
    code_state->sp = &code_state->state[0] - 1;
    code_state->exc_sp_idx = 0;
    ov_obj_t *fastn = &code_state->state[n_state - 1];
    for (size_t i = 0; i < n_first; i++) {
        fastn[-(ov_int_t)i] = first[i];
    }
    for (size_t i = 0; i < n_args; i++) {
        fastn[-(ov_int_t)(n_first + i)] = args[i];
    }
    return fastn;
}

// The common call: exactly the positional parameters a function without star, keyword-only
// or keyword parameters takes (missing trailing ones from the defaults), no keywords. The
// first n_first positionals come from `first`, the rest from args; sig is the function's
// signature, ip just past it. False for any other call, which the general binder then
// handles (and reports).
static inline bool bind_plain_call(ov_code_state_t *code_state, const ov_bc_signature_t *sig, const byte *ip,
    size_t n_first, const ov_obj_t *first, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    size_t n_given = n_first + n_args;
    size_t n_pos = sig->n_pos_args;
    size_t n_state = code_state->n_state;
    if ((sig->scope_flags & (OV_SCOPE_FLAG_VARARGS | OV_SCOPE_FLAG_VARKEYWORDS | OV_SCOPE_FLAG_DEFKWARGS))
        || sig->n_kwonly_args != 0 || n_kw != 0 || n_given > n_pos || n_given + sig->n_def_pos_args < n_pos
        || n_pos > n_state) {
        return false;
    }
    ov_obj_t *fastn = frame_start(code_state, n_state, n_first, first, n_args, args);
    size_t first_default = n_pos - sig->n_def_pos_args;
    const ov_obj_t *defaults = code_state->fun_bc->extra_args;
    for (size_t i = n_given; i < n_pos; i++) {
        fastn[-(ov_int_t)i] = defaults[i - first_default];
    }
    // The rest of the locals and the value stack start null; a few words, cleared inline.
    for (ov_obj_t *p = code_state->state, *end = p + (n_state - n_pos); p < end; p++) {
        *p = OV_OBJ_NULL;
    }
    size_t n_info, n_cell;
    ov_bc_decode_size(&ip, &n_info, &n_cell);
    ip += n_info;
    for (; n_cell > 0; n_cell--) {
        size_t local_num = *ip++;
        fastn[-(ov_int_t)local_num] = ov_obj_new_cell(fastn[-(ov_int_t)local_num]);
    }
    code_state->ip = ip;
    return true;
}

// A frame clears a few words: a library memset call would cost more than the stores, so GCC
// is kept from turning the clearing loop into one.
#if defined(__GNUC__) && !defined(__clang__)
#define FRAME_CLEAR_INLINE __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define FRAME_CLEAR_INLINE
#endif

// The most frequent call, read from the first two prelude bytes alone: a one-byte signature
// (at most 16 state words and 3 positional parameters, no star, keyword-only or default
// parameters), a one-byte size without cells, and exactly its parameters given, no keywords.
// The frame is made and bound here; null for any other call.
static inline ov_code_state_t *frame_for_short_call(ov_obj_fun_bc_t *self, size_t n_first, const ov_obj_t *first,
    size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const byte *ip = self->bytecode;
    byte z = ip[0], zs = ip[1];
    size_t n_state = ((z >> 3) & 0xf) + 1;
    size_t n_given = n_first + n_args;
    if (((z | zs) & 0x80) || (zs & 1) || n_kw != 0 || n_given != (size_t)(z & 3) || n_given > n_state) {
        return nullptr;
    }
    ov_code_state_t *code_state = (ov_code_state_t *)ov_pystack_alloc(ov_code_state_size(n_state, (z >> 2) & 1));
    code_state->fun_bc = self;
    code_state->n_state = (uint16_t)n_state;
    frame_start(code_state, n_state, n_first, first, n_args, args);
    for (ov_obj_t *p = code_state->state, *end = p + (n_state - n_given); p < end; p++) {
        *p = OV_OBJ_NULL;
    }
    code_state->ip = ip + 2 + (zs >> 1);
    return code_state;
}

// Any other call: the signature decoded, then the plain binding or the general binder.
static OV_NOINLINE FRAME_CLEAR_INLINE ov_code_state_t *frame_for_call(ov_obj_fun_bc_t *self, size_t n_first, const ov_obj_t *first,
    size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const byte *ip = self->bytecode;
    ov_bc_signature_t sig;
    ov_bc_decode_signature(&ip, &sig);
    ov_code_state_t *code_state = (ov_code_state_t *)ov_pystack_alloc(ov_code_state_size(sig.n_state, sig.n_exc_stack));
    code_state->fun_bc = self;
    code_state->n_state = (uint16_t)sig.n_state;
    if (!bind_plain_call(code_state, &sig, ip, n_first, first, n_args, n_kw, args)) {
        if (n_first == 0) {
            ov_setup_code_state(code_state, n_args, n_kw, args);
        } else {
            // The general binder takes one array: built above the frame, released after.
            size_t n_words = n_first + n_args + 2 * n_kw;
            ov_obj_t *block = (ov_obj_t *)ov_pystack_alloc(n_words * sizeof(ov_obj_t));
            memcpy(block, first, n_first * sizeof(ov_obj_t));
            memcpy(block + n_first, args, (n_args + 2 * n_kw) * sizeof(ov_obj_t));
            ov_setup_code_state(code_state, n_first + n_args, n_kw, block);
            ov_pystack_free(block);
        }
    }
    return code_state;
}

// The body of both entries, inline in each so that the plain call has no prefix to handle.
static inline __attribute__((always_inline)) ov_obj_t fun_bc_call(ov_obj_t self_in, size_t n_first, const ov_obj_t *first,
    size_t n_args, size_t n_kw, const ov_obj_t *args) {
    OV_STACK_CHECK();
    ov_obj_fun_bc_t *self = OV_OBJ_TO_PTR(self_in);

    // The frame lives on the Python stack for exactly the duration of the call; a raise out
    // of the argument binding releases it with the rest of the unwound region.
    ov_code_state_t *code_state = frame_for_short_call(self, n_first, first, n_args, n_kw, args);
    if (code_state == nullptr) {
        code_state = frame_for_call(self, n_first, first, n_args, n_kw, args);
    }

    code_state->old_globals = ov_globals_get();
    ov_globals_set(self->context->module.globals);
    ov_vm_return_kind_t kind = ov_execute_bytecode(code_state, OV_OBJ_NULL);
    ov_globals_set(code_state->old_globals);

    if (OV_LIKELY(kind == OV_VM_RETURN_NORMAL)) {
        ov_obj_t result = *code_state->sp;
        ov_pystack_free(code_state);
        return result;
    }
    ov_obj_t exc = code_state->state[0];
    ov_pystack_free(code_state);
    nlr_raise(exc);
}

FRAME_CLEAR_INLINE ov_obj_t ov_obj_fun_bc_call_prefixed(ov_obj_t self_in, size_t n_first, const ov_obj_t *first,
    size_t n_args, size_t n_kw, const ov_obj_t *args) {
    return fun_bc_call(self_in, n_first, first, n_args, n_kw, args);
}

FRAME_CLEAR_INLINE ov_obj_t ov_obj_fun_bc_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    return fun_bc_call(self_in, 0, nullptr, n_args, n_kw, args);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_fun_bc, OV_QSTR_function, OV_TYPE_FLAG_BINDS_SELF,
    print, ov_obj_fun_bc_print,
    attr, ov_obj_fun_bc_attr,
    call, ov_obj_fun_bc_call);

ov_obj_t ov_obj_new_fun_bc(const ov_obj_t *def_args, const byte *code, const ov_module_context_t *context,
    struct _ov_raw_code_t *const *child_table) {
    const ov_obj_tuple_t *pos_defaults = nullptr;
    ov_obj_t kw_defaults = OV_OBJ_NULL;
    if (def_args != nullptr) {
        if (def_args[0] != OV_OBJ_NULL && def_args[0] != ov_const_none) {
            pos_defaults = OV_OBJ_TO_PTR(def_args[0]);
        }
        if (def_args[1] != ov_const_none) {
            kw_defaults = def_args[1];
        }
    }
    size_t n_pos_defaults = pos_defaults ? pos_defaults->len : 0;
    size_t n_extra = n_pos_defaults + (kw_defaults != OV_OBJ_NULL ? 1 : 0);
    ov_obj_fun_bc_t *o = ov_obj_malloc_var(ov_obj_fun_bc_t, extra_args, ov_obj_t, n_extra, &ov_type_fun_bc);
    o->context = context;
    o->child_table = child_table;
    o->bytecode = code;
    for (size_t i = 0; i < n_pos_defaults; i++) {
        o->extra_args[i] = pos_defaults->items[i];
    }
    if (kw_defaults != OV_OBJ_NULL) {
        o->extra_args[n_pos_defaults] = kw_defaults;
    }
    return OV_OBJ_FROM_PTR(o);
}

// ---- Argument binding -------------------------------------------------------------------------

static inline qstr kw_key_qstr(ov_obj_t key) {
    return ov_obj_is_qstr(key) ? OV_OBJ_QSTR_VALUE(key) : ov_obj_str_get_qstr(key);
}

OV_NORETURN static void raise_positional_count(size_t takes, size_t given) {
    ov_raise_TypeError_varg(OV_ERROR_TEXT("function takes %d positional arguments but %d were given"),
        (int)takes, (int)given);
}

void ov_setup_code_state(ov_code_state_t *code_state, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_fun_bc_t *self = code_state->fun_bc;
    const byte *ip = self->bytecode;
    size_t n_state = code_state->n_state;
    ov_bc_signature_t sig;
    ov_bc_decode_signature(&ip, &sig);
    if (bind_plain_call(code_state, &sig, ip, 0, nullptr, n_args, n_kw, args)) {
        return;
    }
    size_t n_info, n_cell;
    ov_bc_decode_size(&ip, &n_info, &n_cell);
    const byte *code_info = ip;

    // The cached n_state is authoritative: the caller sized the frame by it.
    code_state->sp = &code_state->state[0] - 1;
    code_state->exc_sp_idx = 0;
    memset(code_state->state, 0, n_state * sizeof(ov_obj_t));

    // Local i is fastn[-i].
    ov_obj_t *fastn = &code_state->state[n_state - 1];
    const size_t n_pos_args = sig.n_pos_args;
    const size_t n_kwonly_args = sig.n_kwonly_args;
    const size_t n_def_pos_args = sig.n_def_pos_args;
    const size_t scope_flags = sig.scope_flags;
    const size_t first_default = n_pos_args - n_def_pos_args;
    const ov_obj_t *kwargs = args + n_args;

    // The star-args tuple, then the keywords dictionary, go after the named parameters.
    ov_obj_t *var_pos_kw_args = &fastn[-(ov_int_t)(n_pos_args + n_kwonly_args)];

    if (n_args > n_pos_args) {
        if (!(scope_flags & OV_SCOPE_FLAG_VARARGS)) {
            raise_positional_count(n_pos_args, n_args);
        }
        *var_pos_kw_args-- = ov_obj_new_tuple(n_args - n_pos_args, args + n_pos_args);
        n_args = n_pos_args;
    } else {
        if (scope_flags & OV_SCOPE_FLAG_VARARGS) {
            *var_pos_kw_args-- = ov_const_empty_tuple;
        }
        if (n_kw == 0 && !(scope_flags & OV_SCOPE_FLAG_DEFKWARGS)) {
            if (n_args < first_default) {
                raise_positional_count(first_default, n_args);
            }
            for (size_t i = n_args; i < n_pos_args; i++) {
                fastn[-(ov_int_t)i] = self->extra_args[i - first_default];
            }
        }
    }

    for (size_t i = 0; i < n_args; i++) {
        fastn[-(ov_int_t)i] = args[i];
    }

    if (n_kw > 0 || (scope_flags & OV_SCOPE_FLAG_DEFKWARGS)) {
        ov_obj_t dict = OV_OBJ_NULL;
        if (scope_flags & OV_SCOPE_FLAG_VARKEYWORDS) {
            dict = ov_obj_new_dict(n_kw);
            *var_pos_kw_args = dict;
        }
        const uint16_t *qstr_table = self->context->constants.qstr_table;
        const byte *arg_names = ov_decode_uint_skip(code_info);  // past the function's name
        const size_t n_named = n_pos_args + n_kwonly_args;

        for (size_t i = 0; i < n_kw; i++) {
            ov_obj_t wanted = kwargs[2 * i];
            const byte *p = arg_names;
            size_t j = 0;
            for (; j < n_named; j++) {
                // Keys and parameter names are both interned: compare the words.
                if (OV_OBJ_NEW_QSTR(qstr_table[ov_decode_uint(&p)]) == wanted) {
                    break;
                }
            }
            if (j < n_named) {
                if (fastn[-(ov_int_t)j] != OV_OBJ_NULL) {
                    goto multiple_values;
                }
                fastn[-(ov_int_t)j] = kwargs[2 * i + 1];
                continue;
            }
            if (dict == OV_OBJ_NULL) {
                ov_raise_TypeError_varg(OV_ERROR_TEXT("unexpected keyword argument '%q'"), kw_key_qstr(wanted));
            }
            {
                ov_map_elem_t *elem = ov_map_lookup(ov_obj_dict_get_map(dict), wanted, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
                if (elem->value != OV_OBJ_NULL) {
                    goto multiple_values;
                }
                elem->value = kwargs[2 * i + 1];
            }
            continue;
        multiple_values:
            ov_raise_TypeError_varg(OV_ERROR_TEXT("function got multiple values for argument '%q'"), kw_key_qstr(wanted));
        }

        for (size_t i = first_default; i < n_pos_args; i++) {
            if (fastn[-(ov_int_t)i] == OV_OBJ_NULL) {
                fastn[-(ov_int_t)i] = self->extra_args[i - first_default];
            }
        }
        for (size_t i = first_default; i-- > 0;) {
            if (fastn[-(ov_int_t)i] == OV_OBJ_NULL) {
                ov_raise_TypeError_varg(OV_ERROR_TEXT("function missing required positional argument #%d"), (int)i);
            }
        }

        if (n_kwonly_args > 0) {
            ov_map_t *kw_defaults = nullptr;
            if (scope_flags & OV_SCOPE_FLAG_DEFKWARGS) {
                kw_defaults = ov_obj_dict_get_map(self->extra_args[n_def_pos_args]);
            }
            const byte *p = arg_names;
            for (size_t i = 0; i < n_pos_args; i++) {
                p = ov_decode_uint_skip(p);
            }
            for (size_t i = 0; i < n_kwonly_args; i++) {
                qstr name = qstr_table[ov_decode_uint(&p)];
                ov_obj_t *slot = &fastn[-(ov_int_t)(n_pos_args + i)];
                if (*slot != OV_OBJ_NULL) {
                    continue;
                }
                ov_map_elem_t *elem = nullptr;
                if (kw_defaults != nullptr) {
                    elem = ov_map_lookup(kw_defaults, OV_OBJ_NEW_QSTR(name), OV_MAP_LOOKUP);
                }
                if (elem == nullptr) {
                    ov_raise_TypeError_varg(OV_ERROR_TEXT("function missing required keyword argument '%q'"), name);
                }
                *slot = elem->value;
            }
        }
    } else {
        if (n_kwonly_args != 0) {
            ov_raise_TypeError(OV_ERROR_TEXT("function missing keyword-only argument"));
        }
        if (scope_flags & OV_SCOPE_FLAG_VARKEYWORDS) {
            *var_pos_kw_args = ov_obj_new_dict(0);
        }
    }

    // Captured variables, parameters included, live in cells shared with the closures.
    ip = code_info + n_info;
    for (size_t i = 0; i < n_cell; i++) {
        size_t local_num = *ip++;
        fastn[-(ov_int_t)local_num] = ov_obj_new_cell(fastn[-(ov_int_t)local_num]);
    }
    code_state->ip = ip;
}

size_t ov_bc_get_line_of(const ov_obj_fun_bc_t *fun, const byte *ip, qstr *block_name) {
    ov_bytecode_prelude_t prelude;
    ov_bc_prelude_decode(fun->bytecode, &prelude);
    if (block_name != nullptr) {
        *block_name = fun->context->constants.qstr_table[prelude.qstr_block_name_idx];
    }
    size_t offset = (size_t)(ip - prelude.opcodes);
    return ov_bc_get_source_line(prelude.line_info, prelude.line_info_top, offset);
}
