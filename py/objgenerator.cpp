// Generators and coroutines: calling a generator function makes an instance that owns the
// function's frame; each resumption runs the body up to its next yield.
#include "py/bc.h"
#include "py/objfun.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// A generator object carries its frame inside itself, on the heap, so locals and value stack
// survive between resumptions. Calling a wrapper binds the arguments and runs nothing;
// ov_obj_gen_resume then runs the body to its next yield, return or exception and reports which
// one it was. The iterator slot, send, throw and close all go through it and differ in what they
// pass in and how they present the outcome. Two fields hold the state: pend_exc is null exactly
// while the body runs, and a null code_state.ip marks a finished generator.
typedef struct _ov_obj_gen_instance_t {
    ov_obj_base_t base;
    // Null while running, None when idle with nothing pending, else an exception to throw in.
    ov_obj_t pend_exc;
    ov_code_state_t code_state;  // must be last: the frame's slots follow it
} ov_obj_gen_instance_t;

// Serves both wrapper types; the wrapper's own type decides whether a generator or a coroutine
// instance results.
static ov_obj_t gen_wrap_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_obj_fun_bc_t *self_fun = OV_OBJ_TO_PTR(self_in);
    const byte *ip = self_fun->bytecode;
    size_t n_state, n_exc_stack;
    ov_bc_decode_n_state(&ip, &n_state, &n_exc_stack);
    const ov_obj_type_t *type = self_fun->base.type == &ov_type_coro_wrap ? &ov_type_coro_instance
                                                                           : &ov_type_gen_instance;
    // ov_code_state_size already counts the frame header, so the instance contributes only the
    // bytes in front of it; adding sizeof the whole struct would count the header twice.
    size_t size = offsetof(ov_obj_gen_instance_t, code_state) + ov_code_state_size(n_state, n_exc_stack);
    ov_obj_gen_instance_t *o = (ov_obj_gen_instance_t *)ov_obj_malloc_helper(size, type);
    o->pend_exc = ov_const_none;
    // ov_setup_code_state reads fun_bc and n_state from the frame, so both must be set before the
    // call. It leaves sp one below state[0], which resume later recognises as not yet started.
    o->code_state.fun_bc = self_fun;
    o->code_state.n_state = (uint16_t)n_state;
    ov_setup_code_state(&o->code_state, n_args, n_kw, args);
    return OV_OBJ_FROM_PTR(o);
}

// A wrapper has the layout of a bytecode function under a different type, so the function's print
// and attribute handlers work on it as they are.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_gen_wrap, OV_QSTR_generator, OV_TYPE_FLAG_BINDS_SELF,
    call, gen_wrap_call,
    print, ov_obj_fun_bc_print,
    attr, ov_obj_fun_bc_attr);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_coro_wrap, OV_QSTR_coroutine, OV_TYPE_FLAG_BINDS_SELF,
    call, gen_wrap_call,
    print, ov_obj_fun_bc_print,
    attr, ov_obj_fun_bc_attr);

static void gen_instance_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_gen_instance_t *self = OV_OBJ_TO_PTR(self_in);
    const char *what = self->base.type == &ov_type_coro_instance ? "coroutine" : "generator";
    ov_printf(print, "<%s object '%s' at %p>", what,
        qstr_str(ov_obj_fun_get_name(OV_OBJ_FROM_PTR(self->code_state.fun_bc))), (void *)self);
}

// An exception from the body is returned through ret_val with its kind, not raised; misuse, such
// as resuming a running generator, raises directly.
ov_vm_return_kind_t ov_obj_gen_resume(ov_obj_t self_in, ov_obj_t send_value, ov_obj_t throw_value, ov_obj_t *ret_val) {
    OV_STACK_CHECK();
    ov_obj_gen_instance_t *self = OV_OBJ_TO_PTR(self_in);
    ov_code_state_t *cs = &self->code_state;
    if (cs->ip == NULL) {
        *ret_val = ov_const_none;
        return OV_VM_RETURN_NORMAL;
    }
    if (self->pend_exc == OV_OBJ_NULL) {
        ov_raise_ValueError(OV_ERROR_TEXT("generator already executing"));
    }
    // Before the first run no yield is waiting for a value, so only None may be sent. Afterwards
    // the sent value replaces the stack top and becomes the result of the yield expression.
    if (cs->sp == &cs->state[0] - 1) {
        if (send_value != ov_const_none) {
            ov_raise_TypeError(OV_ERROR_TEXT("can't send non-None value to a just-started generator"));
        }
    } else {
        *cs->sp = send_value;
    }
    // An exception left by pend_throw takes precedence over throw_value. Clearing pend_exc comes
    // after the checks above, so a rejected send leaves the generator resumable.
    ov_obj_t inject = self->pend_exc != ov_const_none ? self->pend_exc : throw_value;
    self->pend_exc = OV_OBJ_NULL;

    // The body needs its own module's globals, and the resumer's must be back afterwards. They are
    // saved anew at each resumption, since every one may come from a different module.
    cs->old_globals = ov_globals_get();
    ov_globals_set(cs->fun_bc->context->module.globals);
    ov_vm_return_kind_t kind = ov_execute_bytecode(cs, inject);
    ov_globals_set(cs->old_globals);
    // Reset on every outcome, which ends the running state and ensures that a pending exception is
    // delivered once.
    self->pend_exc = ov_const_none;

    switch (kind) {
        case OV_VM_RETURN_YIELD:
            *ret_val = *cs->sp;
            *cs->sp = ov_const_none;  // the frame must not keep the yielded object alive
            break;
        case OV_VM_RETURN_NORMAL:
            // From here on each resumption takes the early exit at the top and returns None.
            cs->ip = NULL;
            *ret_val = *cs->sp;
            break;
        case OV_VM_RETURN_EXCEPTION:
        default:
            cs->ip = NULL;
            *ret_val = cs->state[0];
            // A StopIteration escaping the body would look to the consumer like a normal end, so
            // it is replaced by a RuntimeError; the kind returned stays exception.
            if (ov_obj_is_subclass_fast(OV_OBJ_FROM_PTR(ov_obj_get_type(*ret_val)),
                    OV_OBJ_FROM_PTR(&ov_type_StopIteration))) {
                *ret_val = ov_obj_new_exception_msg(&ov_type_RuntimeError,
                    OV_ERROR_TEXT("generator raised StopIteration"));
            }
            break;
    }
    return kind;
}

// Translates a resume outcome for callers: a yielded value is returned and an exception raised.
// The end is either a raised StopIteration or, for the iterator slot, a sentinel with the return
// value kept in thread state, which needs no exception object.
static ov_obj_t gen_resume_and_raise(ov_obj_t self_in, ov_obj_t send_value, ov_obj_t throw_value,
    bool raise_stop_iteration) {
    ov_obj_t ret;
    switch (ov_obj_gen_resume(self_in, send_value, throw_value, &ret)) {
        case OV_VM_RETURN_NORMAL:
        default:
            // A None result is stored as null, so StopIteration carries no argument; after return
            // 5 it carries 5.
            if (ret == ov_const_none) {
                ret = OV_OBJ_NULL;
            }
            if (raise_stop_iteration) {
                if (ret == OV_OBJ_NULL) {
                    nlr_raise(ov_obj_new_exception(&ov_type_StopIteration));
                }
                nlr_raise(ov_obj_new_exception_arg1(&ov_type_StopIteration, ret));
            }
            OV_STATE_THREAD(stop_iteration_arg) = ret;
            return OV_OBJ_STOP_ITERATION;
        case OV_VM_RETURN_YIELD:
            return ret;
        case OV_VM_RETURN_EXCEPTION:
            nlr_raise(ret);
    }
}

static ov_obj_t gen_instance_iternext(ov_obj_t self_in) {
    return gen_resume_and_raise(self_in, ov_const_none, OV_OBJ_NULL, false);
}

static ov_obj_t gen_instance_send(ov_obj_t self_in, ov_obj_t send_value) {
    return gen_resume_and_raise(self_in, send_value, OV_OBJ_NULL, true);
}
static OV_DEFINE_CONST_FUN_OBJ_2(gen_instance_send_obj, gen_instance_send);

static ov_obj_t gen_instance_throw(size_t n_args, const ov_obj_t *args) {
    // throw(exc), throw(type, value) and throw(type, value, tb): tb is ignored.
    ov_obj_t exc = args[1];
    if (n_args > 2 && args[2] != ov_const_none) {
        exc = args[2];
    }
    return gen_resume_and_raise(args[0], ov_const_none, exc, true);
}
// The bounds count self: throw(exc) has two arguments, throw(type, value, tb) four.
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(gen_instance_throw_obj, 2, 4, gen_instance_throw);

static ov_obj_t gen_instance_close(ov_obj_t self_in) {
    // A static GeneratorExit, so that close works when the heap is exhausted.
    ov_obj_exception_t *exit = &OV_STATE_VM(ov_static_generator_exit);
    // The same object serves every close, so each field is reset; otherwise a traceback or context
    // from an earlier close would show up in this one.
    exit->base.type = &ov_type_GeneratorExit;
    exit->args = (ov_obj_tuple_t *)&ov_const_empty_tuple_obj;
    exit->traceback = NULL;
    exit->cause = OV_OBJ_NULL;
    exit->context = OV_OBJ_NULL;
    exit->suppress_context = false;
    exit->marked = false;
    ov_obj_t ret;
    // Closing succeeds if the body returns, lets GeneratorExit escape or had already finished.
    // Another yield is an error, and any other exception goes on to the caller.
    switch (ov_obj_gen_resume(self_in, ov_const_none, OV_OBJ_FROM_PTR(exit), &ret)) {
        case OV_VM_RETURN_YIELD:
            ov_raise_msg(&ov_type_RuntimeError, OV_ERROR_TEXT("generator ignored GeneratorExit"));
        case OV_VM_RETURN_EXCEPTION:
            if (ov_obj_is_subclass_fast(OV_OBJ_FROM_PTR(ov_obj_get_type(ret)), OV_OBJ_FROM_PTR(&ov_type_GeneratorExit))) {
                return ov_const_none;
            }
            nlr_raise(ret);
        default:
            return ov_const_none;
    }
}
static OV_DEFINE_CONST_FUN_OBJ_1(gen_instance_close_obj, gen_instance_close);

// Stores an exception for the next resumption without running the body, and returns the one it
// replaces, or None if nothing was pending. Passing None cancels a pending exception.
static ov_obj_t gen_instance_pend_throw(ov_obj_t self_in, ov_obj_t exc_in) {
    ov_obj_gen_instance_t *self = OV_OBJ_TO_PTR(self_in);
    // Writing while the body runs would destroy the running marker, and the reset after the run
    // would discard the exception.
    if (self->pend_exc == OV_OBJ_NULL) {
        ov_raise_ValueError(OV_ERROR_TEXT("generator already executing"));
    }
    ov_obj_t prev = self->pend_exc;
    self->pend_exc = exc_in;
    return prev;
}
static OV_DEFINE_CONST_FUN_OBJ_2(gen_instance_pend_throw_obj, gen_instance_pend_throw);

static const ov_rom_map_elem_t gen_instance_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_close), OV_ROM_PTR(&gen_instance_close_obj)},
    {OV_ROM_QSTR(OV_QSTR_send), OV_ROM_PTR(&gen_instance_send_obj)},
    {OV_ROM_QSTR(OV_QSTR_throw), OV_ROM_PTR(&gen_instance_throw_obj)},
    {OV_ROM_QSTR(OV_QSTR_pend_throw), OV_ROM_PTR(&gen_instance_pend_throw_obj)},
};
static OV_DEFINE_CONST_DICT(gen_instance_locals_dict, gen_instance_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_gen_instance, OV_QSTR_generator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    print, gen_instance_print,
    iter, gen_instance_iternext,
    locals_dict, &gen_instance_locals_dict);

// The methods are the generator's own, as both kinds share the instance layout; __await__ is added
// and returns the coroutine itself.
static const ov_rom_map_elem_t coro_instance_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_close), OV_ROM_PTR(&gen_instance_close_obj)},
    {OV_ROM_QSTR(OV_QSTR_send), OV_ROM_PTR(&gen_instance_send_obj)},
    {OV_ROM_QSTR(OV_QSTR_throw), OV_ROM_PTR(&gen_instance_throw_obj)},
    {OV_ROM_QSTR(OV_QSTR_pend_throw), OV_ROM_PTR(&gen_instance_pend_throw_obj)},
    {OV_ROM_QSTR(OV_QSTR___await__), OV_ROM_PTR(&ov_identity_obj)},
};
static OV_DEFINE_CONST_DICT(coro_instance_locals_dict, coro_instance_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_coro_instance, OV_QSTR_coroutine, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    print, gen_instance_print,
    iter, gen_instance_iternext,
    locals_dict, &coro_instance_locals_dict);
