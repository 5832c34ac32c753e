// The bytecode interpreter: runs one frame until it returns, yields or lets an exception
// escape, unwinding try/finally/with blocks on the way. Everything with semantics is a call
// into the runtime; the interpreter itself keeps the value stack and the exception stack.
#include "py/bc.h"
#include "py/objfun.h"
#include "py/objslice.h"
#include "py/objtype.h"
#include "py/runtime.h"

// Dispatch: a table of label addresses where the compiler has them, else a switch; both
// behind the same ENTRY/DISPATCH macros.
#if defined(__GNUC__) && !defined(OV_VM_SWITCH_DISPATCH)
#define OV_VM_COMPUTED_GOTO (1)
#else
// Label addresses are a GNU extension; a build can also ask for the switch by defining
// OV_VM_SWITCH_DISPATCH.
#define OV_VM_COMPUTED_GOTO (0)
#endif

// Jump offsets are one byte, or two with the top bit of the first set; signed ones are
// stored with a bias.
static inline size_t decode_ulabel(const byte **ip) {
    const byte *p = *ip;
    // One byte covers 0 to 127. In the long form the first byte gives the low seven bits and the
    // second the bits above: 0x85 0x02 is 5 | (2 << 7) = 261. ip ends just past the label, the
    // point from which the opcodes count their offsets.
    if (OV_LIKELY(!(p[0] & 0x80))) {
        *ip = p + 1;
        return p[0];
    }
    *ip = p + 2;
    return (p[0] & 0x7f) | (size_t)p[1] << 7;
}
static inline ov_int_t decode_slabel(const byte **ip) {
    // The width selects the bias, so it has to be read before decode_ulabel moves ip. One byte
    // spans -64 to 63 (0x43 gives 67 - 64 = 3); two bytes span -16384 to 16383 (0x85 0x02 gives
    // 261 - 16384 = -16123).
    bool two = (**ip & 0x80) != 0;
    return (ov_int_t)decode_ulabel(ip) - (two ? 0x4000 : 0x40);
}
// These readers advance the local ip as a side effect, so a handler must evaluate an operand once,
// and in the order of the encoding.
#define DECODE_UINT (ov_decode_uint(&ip))
#define DECODE_SLABEL (decode_slabel(&ip))
#define DECODE_ULABEL (decode_ulabel(&ip))
// The operand is an index into the context's qstr table, not the qstr itself.
#define DECODE_QSTR ((qstr)qstr_table[ov_decode_uint(&ip)])

// A call's operand: n_pos positionals and n_kw key/value pairs; sp moves down to the callee
// (or to the method pair), `extra` counting the words below the arguments besides it.
#define DECODE_CALL_ARGS(extra)                                 \
    size_t u = DECODE_UINT;                                     \
    size_t n_pos = u & 0xff, n_kw = (u >> 8) & 0xff;            \
    sp -= n_pos + 2 * n_kw + (extra)

// sp points at the top value, not at the free slot above it. POP leaves the old word in place, so
// a handler may lower sp first and still read the words above it, as STORE_MAP does.
#define PUSH(v) (*++sp = (v))
#define POP() (*sp--)
#define TOP() (*sp)
#define SET_TOP(v) (*sp = (v))

// Opens a block by noting its handler and the present stack height, so that unwinding can restore
// sp without knowing what was pushed since. The finally mark is a tag bit inside val_sp, so the
// pointer must be read through OV_EXC_STACK_VAL_SP. prev_exc is cleared because the slot may still
// hold the exception of an earlier block, which active_exception would then report.
#define PUSH_EXC_BLOCK(label, is_finally)                                                            \
    do {                                                                                             \
        ov_exc_stack_t *e_ = exc_sp + 1;                                                         \
        exc_sp = e_;                                                               \
        e_->handler = (label);                                                                       \
        e_->val_sp = (ov_obj_t *)((uintptr_t)sp | ((is_finally) ? OV_EXC_STACK_FINALLY_TAG : 0));    \
        e_->prev_exc = OV_OBJ_NULL;                                                                  \
    } while (0)
// Dropping a block also takes its prev_exc out of active_exception's search, which is what ends
// the handling of an exception.
#define POP_EXC_BLOCK() (exc_sp = exc_sp - 1)

// A running finally is abandoned by a return or jump out of it: the value in flight (on
// top) replaces the finally's own state (None or an exception, one slot) or the payload of
// an earlier unwind passing through it (payload and sentinel, two slots).
#define CANCEL_ACTIVE_FINALLY(sp)            \
    do {                                     \
        if (ov_obj_is_small_int((sp)[-1])) { \
            (sp)[-2] = (sp)[0];              \
            (sp) -= 2;                       \
        } else {                             \
            (sp)[-1] = (sp)[0];              \
            (sp) -= 1;                       \
        }                                    \
    } while (0)

// The exception currently being handled: the prev_exc of the nearest block that has one.
static ov_obj_t active_exception(ov_exc_stack_t *exc_sp, ov_exc_stack_t *exc_stack) {
    // Walks from the innermost block outwards. prev_exc stays null until exception_handler enters
    // the block, so a try opened inside an except clause is stepped over and the clause's own
    // exception is found. With no open block exc_sp is exc_stack - 1 and the loop does not run.
    for (; exc_sp >= exc_stack; --exc_sp) {
        if (exc_sp->prev_exc != OV_OBJ_NULL) {
            return exc_sp->prev_exc;
        }
    }
    return OV_OBJ_NULL;
}

static void set_context(ov_obj_t exc, ov_obj_t context) {
    // Raising the handled exception again passes the same object twice; the second test keeps it
    // from becoming its own context, which would make the chain endless.
    if (context != OV_OBJ_NULL && context != exc) {
        ov_obj_exception_get_native(exc)->context = context;
    }
}

// Builds slice(start, stop, step) in the caller's storage for a subscript that does not keep it.
static inline ov_obj_t stack_slice(ov_obj_slice_t *s, ov_obj_t start, ov_obj_t stop, ov_obj_t step) {
    // The slice lives no longer than the caller's local variable, so it may go only to a type that
    // promises not to keep it; BUILD_SLICE tests the type's flag first.
    s->base.type = &ov_type_slice;
    s->start = start;
    s->stop = stop;
    s->step = step;
    return OV_OBJ_FROM_PTR(s);
}

// Arithmetic and comparisons of two floats, or a float and a small int, without the
// generic dispatch; null for anything else (division by zero included, which raises there).
static inline ov_obj_t float_binary_op_fast(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs) {
    ov_float_t a, b;
    if (ov_obj_is_float(lhs)) {
        a = ov_obj_float_get(lhs);
    } else if (ov_obj_is_small_int(lhs)) {
        a = (ov_float_t)OV_OBJ_SMALL_INT_VALUE(lhs);
    } else {
        return OV_OBJ_NULL;
    }
    if (ov_obj_is_float(rhs)) {
        b = ov_obj_float_get(rhs);
    } else if (ov_obj_is_small_int(rhs) && ov_obj_is_float(lhs)) {
        b = (ov_float_t)OV_OBJ_SMALL_INT_VALUE(rhs);
    } else {
        // Two small ints also end here, because the test above wants a float on the left when the
        // right is an int. Their results must stay exact ints: 1 + 2 may not turn into 3.0.
        return OV_OBJ_NULL;
    }
    switch (op) {
        case OV_BINARY_OP_ADD:
        case OV_BINARY_OP_INPLACE_ADD:
            return ov_obj_new_float(a + b);
        case OV_BINARY_OP_SUBTRACT:
        case OV_BINARY_OP_INPLACE_SUBTRACT:
            return ov_obj_new_float(a - b);
        case OV_BINARY_OP_MULTIPLY:
        case OV_BINARY_OP_INPLACE_MULTIPLY:
            return ov_obj_new_float(a * b);
        case OV_BINARY_OP_TRUE_DIVIDE:
        case OV_BINARY_OP_INPLACE_TRUE_DIVIDE:
            // The test holds for -0.0 as well, so both zeros go to the generic operator.
            return b == 0 ? OV_OBJ_NULL : ov_obj_new_float(a / b);
        default:
            // Operators without a case above arrive here. Those that are not comparisons, such as
            // floor division, give null and so take the caller's general path.
            return ov_compare_values(op, a, b);
    }
}

// Any other binary operation. A big int with an int goes to the integer type's own operator
// without the generic dispatch (which would call it too; null sends it there); two small
// ints keep the small-int operators of the generic code. Out of line, so that the
// interpreter loop keeps its registers for the inline forms.
static OV_NOINLINE ov_obj_t binary_op_other(ov_binary_op_t op, ov_obj_t lhs, ov_obj_t rhs) {
    // Identity, membership and exception matching are not integer arithmetic and go straight to
    // ov_binary_op. The last test asks for at least one operand outside the small-int form.
    if (op != OV_BINARY_OP_IS && op != OV_BINARY_OP_IN && op != OV_BINARY_OP_EXCEPTION_MATCH
        && ov_obj_is_int(lhs) && ov_obj_is_int(rhs) && !(ov_obj_is_small_int(lhs) && ov_obj_is_small_int(rhs))) {
        if (ov_obj_t result = ov_obj_int_binary_op(op, lhs, rhs)) {
            return result;
        }
    }
    return ov_binary_op(op, lhs, rhs);
}

// The item of a list or tuple at a small-int index in range; null otherwise (the generic
// subscript then handles or reports it).
static inline ov_obj_t *seq_item_fast(ov_obj_t base, ov_obj_t index, bool store) {
    // Both tests come before the type is read, since a value that is not a heap or static object
    // has no type word to load.
    if (!ov_obj_is_small_int(index) || !ov_obj_is_obj(base)) {
        return nullptr;
    }
    // Comparing for the exact type keeps subclasses out: they may define their own item access,
    // which this shortcut would bypass. A store into a tuple is turned away too, so that the
    // generic subscript reports it.
    const ov_obj_type_t *type = ((ov_obj_base_t *)OV_OBJ_TO_PTR(base))->type;
    ov_obj_t *items;
    size_t len;
    if (type == &ov_type_list) {
        ov_obj_list_t *l = OV_OBJ_TO_PTR(base);
        items = l->items;
        len = l->len;
    } else if (type == &ov_type_tuple && !store) {
        ov_obj_tuple_t *t = OV_OBJ_TO_PTR(base);
        items = t->items;
        len = t->len;
    } else {
        return nullptr;
    }
    ov_int_t i = OV_OBJ_SMALL_INT_VALUE(index);
    if (i < 0) {
        // Negative indexes count from the end: with five items -2 becomes 3, while -6 becomes -1
        // and is refused by the range test.
        i += (ov_int_t)len;
    }
    if (i < 0 || (size_t)i >= len) {
        return nullptr;
    }
    // The address lies inside the container's own storage, so the caller must use it at once,
    // before the list can be resized.
    return &items[i];
}

// The for-loop's own iterator over an exact list or tuple, built in the loop's stack words:
// it never escapes to Python code, so the loop steps it inline. A list is read afresh at
// every step, so changes made by the loop body are seen as a list iterator would see them.
typedef struct _seq_it_t {
    // Must stay first: it lets the struct pass as an object, and FOR_ITER tests this same word for
    // null to tell an iterator kept in the loop's words from one kept elsewhere.
    ov_obj_base_t base;
    ov_obj_t seq;
    // Index of the item the next step returns, or SIZE_MAX once the loop has ended.
    size_t cur;
} seq_it_t;
static_assert(sizeof(seq_it_t) <= sizeof(ov_obj_iter_buf_t), "iterator fits the loop's words");

static inline ov_obj_t seq_it_step(seq_it_t *it) {
    size_t len;
    ov_obj_t *items;
    // What is not a list is taken for a tuple without a test, which holds because GET_ITER_STACK
    // builds this iterator for those two exact types alone.
    if (((ov_obj_base_t *)OV_OBJ_TO_PTR(it->seq))->type == &ov_type_list) {
        ov_obj_list_t *l = OV_OBJ_TO_PTR(it->seq);
        len = l->len;
        items = l->items;
    } else {
        ov_obj_tuple_t *t = OV_OBJ_TO_PTR(it->seq);
        len = t->len;
        items = t->items;
    }
    // The length is fresh, so with cur at 2 the removal of one of three items gives 2 < 2 and ends
    // the loop, while an append lets it run on.
    if (it->cur < len) {
        return items[it->cur++];
    }
    it->cur = SIZE_MAX;  // exhausted for good, even if the list grows again
    return OV_OBJ_STOP_ITERATION;
}

static ov_obj_t seq_it_iternext(ov_obj_t self_in) {
    // FOR_ITER recognises the type and calls seq_it_step itself; this form exists for the type's
    // iter slot.
    return seq_it_step((seq_it_t *)OV_OBJ_TO_PTR(self_in));
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_vm_seq_it, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, seq_it_iternext);

// A range iterator's step; null when the value is not a small int (the generic step makes it).
static inline ov_obj_t range_it_step(ov_obj_range_it_t *o) {
    ov_int_t cur = o->cur;
    // The sign of the step picks the comparison. With step 3 and stop 10, 9 is produced and 12
    // ends the loop; with step -3 and stop 0, 3 is produced and 0 ends it.
    if (!(o->step > 0 ? cur < o->stop : cur > o->stop)) {
        return OV_OBJ_STOP_ITERATION;
    }
    ov_int_t next;
    // The following value is worked out before o->cur is written, so giving up here leaves the
    // iterator unchanged and the generic step can redo the same position.
    if (!OV_SMALL_INT_FITS(cur) || __builtin_add_overflow(cur, o->step, &next)) {
        return OV_OBJ_NULL;
    }
    o->cur = next;
    return OV_OBJ_NEW_SMALL_INT(cur);
}

// LOAD_ATTR: its own frame keeps the method pair, which would otherwise stay in the
// interpreter's frame for the rest of the function as a root the collector sees.
static OV_NOINLINE ov_obj_t load_attr_fast(ov_obj_t obj, qstr attr) {
    ov_obj_t dest[2];
    if (!ov_obj_instance_load_method_fast(obj, attr, dest)) {
        return ov_load_attr(obj, attr);
    }
    // A null second word marks a plain value. Otherwise dest holds a function and its self, which
    // must be wrapped because LOAD_ATTR yields one object; LOAD_METHOD keeps the pair on the stack
    // and so avoids this allocation.
    return dest[1] == OV_OBJ_NULL ? dest[0] : ov_obj_new_bound_meth(dest[0], dest[1]);
}

// A call; bytecode functions, the most frequent callees, without the generic dispatch.
static inline ov_obj_t call_fast(ov_obj_t fun, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    if (ov_obj_is_type(fun, &ov_type_fun_bc)) {
        return ov_obj_fun_bc_call(fun, n_args, n_kw, args);
    }
    return ov_call_function_n_kw(fun, n_args, n_kw, args);
}

// Truth of a branch condition: comparisons leave a bool, counters a small int.
static inline bool is_true(ov_obj_t v) {
    // Identity settles the constants and a comparison with the tagged zero settles small ints.
    // What is left goes to ov_obj_is_true, which may run Python code and raise.
    if (v == ov_const_true) {
        return true;
    }
    if (v == ov_const_false || v == ov_const_none) {
        return false;
    }
    if (ov_obj_is_small_int(v)) {
        return v != OV_OBJ_NEW_SMALL_INT(0);
    }
    return ov_obj_is_true(v);
}

static inline bool is_stop_iteration(ov_obj_t exc) {
    return ov_obj_exception_match(exc, &ov_type_StopIteration);
}

// Where no background queue maintains the flag, every check runs the background hook.
__attribute__((weak)) volatile uint8_t ov_background_work_flag = 1;

static OV_NOINLINE void pending_check_slow(void) {
    background_callback_run_all();
    // Looked at after the callbacks have run, so an exception that one of them leaves pending is
    // delivered in this same pass.
    if (OV_STATE_THREAD(ov_pending_exception) != OV_OBJ_NULL) {
        ov_handle_pending_internal(OV_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
    }
}

// At every backward branch and method call: nothing queued and nothing pending is the
// common case, two loads inline.
static inline void pending_check(void) {
    // The slow path can raise into the running frame, so code_state->ip has to be stored before
    // this is called; DISPATCH_WITH_PEND_EXC_CHECK does that.
    if (OV_UNLIKELY(ov_background_work_maybe() || OV_STATE_THREAD(ov_pending_exception) != OV_OBJ_NULL)) {
        pending_check_slow();
    }
}

// Runs the frame from code_state->ip and code_state->sp. The outer loop arms an nlr buffer and the
// inner one executes opcodes; a raise lands in exception_handler, which either finds a block,
// updates code_state and goes round again, or gives up. After a return or a yield the result is at
// *code_state->sp; after an exception it is in state[0]. A non-null inject_exc_in is raised at the
// point of resumption, or passed on to the inner iterator of a yield from.
ov_vm_return_kind_t ov_execute_bytecode(ov_code_state_t *code_state, ov_obj_t inject_exc_in) {
#if OV_VM_COMPUTED_GOTO
#define ENTRY(op) entry_##op:
#define ENTRY_MULTI(op, n) entry_##op:
#define ENTRY_DEFAULT entry_default:
// ip is stored before the opcode byte is consumed, so code_state->ip names the running instruction
// whenever something raises. The line lookup, the choice of blocks and the StopIteration cases in
// exception_handler depend on that. sp is not stored here, because a handler gets its height from
// the block's val_sp.
#define DISPATCH()                              \
    do {                                        \
        code_state->ip = ip;                    \
        goto *entry_table[*ip++];               \
    } while (0)
#define R4(x) x, x, x, x
#define R16(x) R4(x), R4(x), R4(x), R4(x)
#define DEF &&entry_default
    // Indexed by the opcode byte, so the order must follow the numeric values of the OV_BC_
    // constants; a new opcode takes the place of the DEF at its own position. Opcodes that carry
    // their operand in the byte itself repeat one label across their range.
    static const void *const entry_table[256] = {
        /* 0x00 */ R16(DEF),
        /* 0x10 */ &&entry_OV_BC_LOAD_CONST_STRING, &&entry_OV_BC_LOAD_NAME, &&entry_OV_BC_LOAD_GLOBAL,
        &&entry_OV_BC_LOAD_ATTR, &&entry_OV_BC_LOAD_METHOD, &&entry_OV_BC_LOAD_SUPER_METHOD,
        &&entry_OV_BC_STORE_NAME, &&entry_OV_BC_STORE_GLOBAL, &&entry_OV_BC_STORE_ATTR,
        &&entry_OV_BC_DELETE_NAME, &&entry_OV_BC_DELETE_GLOBAL, &&entry_OV_BC_IMPORT_NAME,
        &&entry_OV_BC_IMPORT_FROM, DEF, DEF, DEF,
        /* 0x20 */ &&entry_OV_BC_MAKE_CLOSURE, &&entry_OV_BC_MAKE_CLOSURE_DEFARGS,
        &&entry_OV_BC_LOAD_CONST_SMALL_INT, &&entry_OV_BC_LOAD_CONST_OBJ, &&entry_OV_BC_LOAD_FAST_N,
        &&entry_OV_BC_LOAD_DEREF, &&entry_OV_BC_STORE_FAST_N, &&entry_OV_BC_STORE_DEREF,
        &&entry_OV_BC_DELETE_FAST, &&entry_OV_BC_DELETE_DEREF, &&entry_OV_BC_BUILD_TUPLE,
        &&entry_OV_BC_BUILD_LIST, &&entry_OV_BC_BUILD_MAP, &&entry_OV_BC_BUILD_SET,
        &&entry_OV_BC_BUILD_SLICE, &&entry_OV_BC_STORE_COMP,
        /* 0x30 */ &&entry_OV_BC_UNPACK_SEQUENCE, &&entry_OV_BC_UNPACK_EX, &&entry_OV_BC_MAKE_FUNCTION,
        &&entry_OV_BC_MAKE_FUNCTION_DEFARGS, &&entry_OV_BC_CALL_FUNCTION, &&entry_OV_BC_CALL_FUNCTION_VAR_KW,
        &&entry_OV_BC_CALL_METHOD, &&entry_OV_BC_CALL_METHOD_VAR_KW, DEF, DEF, DEF, DEF, DEF, DEF, DEF, DEF,
        /* 0x40 */ &&entry_OV_BC_UNWIND_JUMP, DEF, &&entry_OV_BC_JUMP, &&entry_OV_BC_POP_JUMP_IF_TRUE,
        &&entry_OV_BC_POP_JUMP_IF_FALSE, &&entry_OV_BC_JUMP_IF_TRUE_OR_POP, &&entry_OV_BC_JUMP_IF_FALSE_OR_POP,
        &&entry_OV_BC_SETUP_WITH, &&entry_OV_BC_SETUP_EXCEPT, &&entry_OV_BC_SETUP_FINALLY,
        &&entry_OV_BC_POP_EXCEPT_JUMP, &&entry_OV_BC_FOR_ITER, DEF, DEF, DEF, DEF,
        /* 0x50 */ &&entry_OV_BC_LOAD_CONST_FALSE, &&entry_OV_BC_LOAD_CONST_NONE, &&entry_OV_BC_LOAD_CONST_TRUE,
        &&entry_OV_BC_LOAD_NULL, &&entry_OV_BC_LOAD_BUILD_CLASS, &&entry_OV_BC_LOAD_SUBSCR,
        &&entry_OV_BC_STORE_SUBSCR, &&entry_OV_BC_DUP_TOP, &&entry_OV_BC_DUP_TOP_TWO, &&entry_OV_BC_POP_TOP,
        &&entry_OV_BC_ROT_TWO, &&entry_OV_BC_ROT_THREE, &&entry_OV_BC_WITH_CLEANUP, &&entry_OV_BC_END_FINALLY,
        &&entry_OV_BC_GET_ITER, &&entry_OV_BC_GET_ITER_STACK,
        /* 0x60 */ DEF, DEF, &&entry_OV_BC_STORE_MAP, &&entry_OV_BC_RETURN_VALUE, &&entry_OV_BC_RAISE_LAST,
        &&entry_OV_BC_RAISE_OBJ, &&entry_OV_BC_RAISE_FROM, &&entry_OV_BC_YIELD_VALUE, &&entry_OV_BC_YIELD_FROM,
        &&entry_OV_BC_IMPORT_STAR, DEF, DEF, DEF, DEF, DEF, DEF,
        /* 0x70 */ R16(&&entry_OV_BC_LOAD_CONST_SMALL_INT_MULTI), R16(&&entry_OV_BC_LOAD_CONST_SMALL_INT_MULTI),
        R16(&&entry_OV_BC_LOAD_CONST_SMALL_INT_MULTI), R16(&&entry_OV_BC_LOAD_CONST_SMALL_INT_MULTI),
        /* 0xb0 */ R16(&&entry_OV_BC_LOAD_FAST_MULTI),
        /* 0xc0 */ R16(&&entry_OV_BC_STORE_FAST_MULTI),
        /* 0xd0 */ R4(&&entry_OV_BC_UNARY_OP_MULTI), DEF, DEF, DEF,
        /* 0xd7 */ R16(&&entry_OV_BC_BINARY_OP_MULTI), R16(&&entry_OV_BC_BINARY_OP_MULTI),
        &&entry_OV_BC_BINARY_OP_MULTI, &&entry_OV_BC_BINARY_OP_MULTI, &&entry_OV_BC_BINARY_OP_MULTI,
        /* 0xfa */ DEF, DEF, DEF, DEF, DEF, DEF,
    };
    static_assert(sizeof(entry_table) == 256 * sizeof(void *), "one handler per byte");
#undef DEF
#undef R16
#undef R4
#else
#define ENTRY(op) case op:
// Case ranges include both ends, hence the - 1: 16 opcodes from 0xb0 cover 0xb0 to 0xbf.
#define ENTRY_MULTI(op, n) case op ... op + (n) - 1:
#define ENTRY_DEFAULT default:
#define DISPATCH() goto dispatch_loop
#endif

// The steps that end with the pending check: branches and method calls.
#define DISPATCH_WITH_PEND_EXC_CHECK() \
    do {                               \
        code_state->ip = ip;           \
        pending_check();               \
        DISPATCH();                    \
    } while (0)

// An exception raised by an opcode itself goes straight to the handling below.
#define RAISE(o)               \
    do {                       \
        nlr_pop();             \
        nlr.ret_val = (void *)(o); \
        goto exception_handler;    \
    } while (0)

    // Both change inside the protected region and are read after a jump back to it.
    volatile ov_obj_t inject_exc = inject_exc_in;
    // Locals are numbered downwards from the last state word, so local n is fastn[-n], while the
    // value stack grows upwards towards them.
    ov_obj_t *const fastn = &code_state->state[code_state->n_state - 1];
    // The block records begin directly after the n_state words, so n_state also fixes where they
    // are found.
    ov_exc_stack_t *const exc_stack = (ov_exc_stack_t *)(code_state->state + code_state->n_state);
    // exc_sp_idx counts the open blocks: 0 gives exc_stack - 1, the empty position, and 1 gives
    // exc_stack itself. A yield stores the count, so a resumed generator finds its blocks again.
    ov_exc_stack_t *volatile exc_sp = exc_stack + code_state->exc_sp_idx - 1;
    const uint16_t *const qstr_table = code_state->fun_bc->context->constants.qstr_table;

    for (;;) {
        // Armed anew on each turn, because the buffer is no longer in force when exception_handler
        // runs: a jump has used it up, or RAISE has popped it. Ways out of the function from the
        // protected region must call nlr_pop first, as return and yield do.
        nlr_buf_t nlr;
        if (nlr_push(&nlr) == 0) {
            // The working copies live in locals and are reloaded after a raise, so
            // exception_handler has to write its new ip and sp to code_state before it continues.
            const byte *ip = code_state->ip;
            ov_obj_t *sp = code_state->sp;
            ov_obj_t load_obj;  // value of a local or cell being loaded (see load_check)
            size_t unum;        // unwind count of a jump out of blocks

            // An exception thrown into a generator is raised as if the instruction at the
            // resumption point had raised it. At a YIELD_FROM it stays in inject_exc, for that
            // opcode to hand to the inner iterator.
            if (inject_exc != OV_OBJ_NULL && *ip != OV_BC_YIELD_FROM) {
                ov_obj_t exc = inject_exc;
                // Cleared before the raise; otherwise the next turn of the outer loop would raise
                // it a second time.
                inject_exc = OV_OBJ_NULL;
                exc = ov_make_raise_obj(exc);
                RAISE(exc);
            }

            for (;;) {
#if OV_VM_COMPUTED_GOTO
                DISPATCH();
#else
            dispatch_loop:
                code_state->ip = ip;
                switch (*ip++) {
#endif

                ENTRY(OV_BC_LOAD_CONST_FALSE) {
                    PUSH(ov_const_false);
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_CONST_NONE) {
                    PUSH(ov_const_none);
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_CONST_TRUE) {
                    PUSH(ov_const_true);
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_CONST_SMALL_INT) {
                    PUSH(OV_OBJ_NEW_SMALL_INT(ov_decode_sint(&ip)));
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_CONST_STRING) {
                    PUSH(OV_OBJ_NEW_QSTR(DECODE_QSTR));
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_CONST_OBJ) {
                    PUSH(code_state->fun_bc->context->constants.obj_table[DECODE_UINT]);
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_NULL) {
                    PUSH(OV_OBJ_NULL);
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_FAST_N) {
                    // An unassigned local is a null slot, so the value goes by way of load_check,
                    // which raises NameError instead of pushing null.
                    load_obj = fastn[-(ov_int_t)DECODE_UINT];
                    goto load_check;
                }
                ENTRY(OV_BC_LOAD_DEREF) {
                    // The slot holds a cell, and the variable's value is one step further in; null
                    // inside the cell again means unassigned.
                    load_obj = ov_obj_cell_get(fastn[-(ov_int_t)DECODE_UINT]);
                    goto load_check;
                }
                load_check:
                    if (OV_UNLIKELY(load_obj == OV_OBJ_NULL)) {
                        goto local_name_error;
                    }
                    PUSH(load_obj);
                    DISPATCH();
                local_name_error:
                    RAISE(ov_obj_new_exception_msg(&ov_type_NameError,
                        OV_ERROR_TEXT("local variable referenced before assignment")));
                ENTRY(OV_BC_LOAD_NAME) {
                    qstr qst = DECODE_QSTR;
                    PUSH(ov_load_name(qst));
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_GLOBAL) {
                    qstr qst = DECODE_QSTR;
                    PUSH(ov_load_global(qst));
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_ATTR) {
                    qstr qst = DECODE_QSTR;
                    SET_TOP(load_attr_fast(TOP(), qst));
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_METHOD) {
                    qstr qst = DECODE_QSTR;
                    // The result pair overwrites the object: the method goes to sp[0] and its
                    // self, or null, to sp[1]. CALL_METHOD expects this layout beneath the
                    // arguments.
                    if (!ov_obj_instance_load_method_fast(*sp, qst, sp)) {
                        ov_load_method(*sp, qst, sp);
                    }
                    sp += 1;
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_SUPER_METHOD) {
                    qstr qst = DECODE_QSTR;
                    // One word is dropped and the callee gets the address of the word below the
                    // new top, so the method pair it leaves ends exactly at sp.
                    sp -= 1;
                    ov_load_super_method(qst, sp - 1);
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_BUILD_CLASS) {
                    PUSH(ov_load_build_class());
                    DISPATCH();
                }
                ENTRY(OV_BC_LOAD_SUBSCR) {
                    ov_obj_t index = POP();
                    ov_obj_t *item = seq_item_fast(TOP(), index, false);
                    // ov_obj_subscr serves three operations through its last argument: the
                    // sentinel asks for a load, null for a deletion, and another value is stored.
                    SET_TOP(item != nullptr ? *item : ov_obj_subscr(TOP(), index, OV_OBJ_SENTINEL));
                    DISPATCH();
                }
                ENTRY(OV_BC_STORE_FAST_N) {
                    fastn[-(ov_int_t)DECODE_UINT] = POP();
                    DISPATCH();
                }
                ENTRY(OV_BC_STORE_DEREF) {
                    ov_obj_cell_set(fastn[-(ov_int_t)DECODE_UINT], POP());
                    DISPATCH();
                }
                ENTRY(OV_BC_STORE_NAME) {
                    qstr qst = DECODE_QSTR;
                    ov_store_name(qst, POP());
                    DISPATCH();
                }
                ENTRY(OV_BC_STORE_GLOBAL) {
                    qstr qst = DECODE_QSTR;
                    ov_store_global(qst, POP());
                    DISPATCH();
                }
                ENTRY(OV_BC_STORE_ATTR) {
                    qstr qst = DECODE_QSTR;
                    // The object is on top with the value beneath it. Both words are dropped only
                    // after the store, so they stay on the stack while setter code may run.
                    if (!ov_obj_instance_store_member_fast(sp[0], qst, sp[-1])) {
                        ov_store_attr(sp[0], qst, sp[-1]);
                    }
                    sp -= 2;
                    DISPATCH();
                }
                ENTRY(OV_BC_STORE_SUBSCR) {
                    // (value, obj, index); a null value deletes the item.
                    ov_obj_t *item = sp[-2] != OV_OBJ_NULL ? seq_item_fast(sp[-1], sp[0], true) : nullptr;
                    if (item != nullptr) {
                        *item = sp[-2];
                    } else {
                        ov_obj_subscr(sp[-1], sp[0], sp[-2]);
                    }
                    sp -= 3;
                    DISPATCH();
                }
                ENTRY(OV_BC_DELETE_FAST) {
                    ov_int_t n = (ov_int_t)DECODE_UINT;
                    // Null is the unassigned mark, so deleting a variable twice raises the same
                    // NameError as reading it after the first deletion.
                    if (fastn[-n] == OV_OBJ_NULL) {
                        goto local_name_error;
                    }
                    fastn[-n] = OV_OBJ_NULL;
                    DISPATCH();
                }
                ENTRY(OV_BC_DELETE_DEREF) {
                    ov_obj_t cell = fastn[-(ov_int_t)DECODE_UINT];
                    if (ov_obj_cell_get(cell) == OV_OBJ_NULL) {
                        goto local_name_error;
                    }
                    ov_obj_cell_set(cell, OV_OBJ_NULL);
                    DISPATCH();
                }
                ENTRY(OV_BC_DELETE_NAME) {
                    qstr qst = DECODE_QSTR;
                    ov_delete_name(qst);
                    DISPATCH();
                }
                ENTRY(OV_BC_DELETE_GLOBAL) {
                    qstr qst = DECODE_QSTR;
                    ov_delete_global(qst);
                    DISPATCH();
                }
                ENTRY(OV_BC_DUP_TOP) {
                    // The copy keeps the read of sp apart from the increment inside PUSH.
                    ov_obj_t top = TOP();
                    PUSH(top);
                    DISPATCH();
                }
                ENTRY(OV_BC_DUP_TOP_TWO) {
                    sp += 2;
                    // With (a, b) on top, sp[0] takes b and sp[-1] takes a, giving (a, b, a, b).
                    sp[0] = sp[-2];
                    sp[-1] = sp[-3];
                    DISPATCH();
                }
                ENTRY(OV_BC_POP_TOP) {
                    sp -= 1;
                    DISPATCH();
                }
                ENTRY(OV_BC_ROT_TWO) {
                    ov_obj_t top = sp[0];
                    sp[0] = sp[-1];
                    sp[-1] = top;
                    DISPATCH();
                }
                ENTRY(OV_BC_ROT_THREE) {
                    ov_obj_t top = sp[0];
                    // Turns (a, b, c) into (c, a, b): the old top sinks to third place.
                    sp[0] = sp[-1];
                    sp[-1] = sp[-2];
                    sp[-2] = top;
                    DISPATCH();
                }
                // Only a jump back can close a loop: forward branches skip the pending
                // check, which every loop and call still reaches.
                ENTRY(OV_BC_JUMP) {
                    ov_int_t off = DECODE_SLABEL;
                    ip += off;
                    if (off >= 0) {
                        DISPATCH();
                    }
                    // The jump target is already in code_state->ip when the check runs, so a
                    // pending exception is treated as raised at the target, with the blocks that
                    // are open there.
                    DISPATCH_WITH_PEND_EXC_CHECK();
                }
                ENTRY(OV_BC_POP_JUMP_IF_TRUE) {
                    ov_int_t off = DECODE_SLABEL;
                    if (!is_true(POP())) {
                        // The condition has been popped on this path too, unlike in the OR_POP
                        // opcodes, where the value can be the result.
                        DISPATCH();
                    }
                    ip += off;
                    if (off >= 0) {
                        DISPATCH();
                    }
                    DISPATCH_WITH_PEND_EXC_CHECK();
                }
                ENTRY(OV_BC_POP_JUMP_IF_FALSE) {
                    ov_int_t off = DECODE_SLABEL;
                    if (is_true(POP())) {
                        DISPATCH();
                    }
                    ip += off;
                    if (off >= 0) {
                        DISPATCH();
                    }
                    DISPATCH_WITH_PEND_EXC_CHECK();
                }
                ENTRY(OV_BC_JUMP_IF_TRUE_OR_POP) {
                    size_t off = DECODE_ULABEL;
                    // A taken jump keeps the operand as the value of the whole expression, and
                    // going on drops it to make room for the next one: `5 or x` leaves 5, while `0
                    // or x` drops 0 and evaluates x.
                    if (is_true(TOP())) {
                        ip += off;
                    } else {
                        sp -= 1;
                    }
                    DISPATCH();
                }
                ENTRY(OV_BC_JUMP_IF_FALSE_OR_POP) {
                    size_t off = DECODE_ULABEL;
                    if (!is_true(TOP())) {
                        ip += off;
                    } else {
                        sp -= 1;
                    }
                    DISPATCH();
                }
                ENTRY(OV_BC_SETUP_WITH) {
                    size_t off = DECODE_ULABEL;
                    ov_obj_t obj = TOP();
                    // __exit__ is looked up before __enter__ runs, so an object without it fails
                    // before it is entered. Its pair replaces obj in sp[0] and sp[1]; the
                    // __enter__ pair uses the two words above as scratch space.
                    ov_load_method(obj, OV_QSTR___exit__, sp);
                    ov_load_method(obj, OV_QSTR___enter__, sp + 2);
                    ov_obj_t ret = ov_call_method_n_kw(0, 0, sp + 2);
                    sp += 1;
                    // sp is on the second word of the exit pair, and the block records that
                    // height, so unwinding keeps the pair for WITH_CLEANUP. The block opens after
                    // __enter__ has returned; if __enter__ raises, __exit__ is not called.
                    PUSH_EXC_BLOCK(ip + off, true);
                    PUSH(ret);
                    DISPATCH();
                }
                ENTRY(OV_BC_WITH_CLEANUP) {
                    // (exit method, exit self, finally state X)
                    ov_obj_t x = TOP();
                    // Method, self, then type, value and traceback. The call gets its own array
                    // because the state on the stack is still needed afterwards; the traceback
                    // argument is None.
                    ov_obj_t args[5];
                    if (x == ov_const_none) {
                        args[0] = sp[-2];
                        args[1] = sp[-1];
                        args[2] = args[3] = args[4] = ov_const_none;
                        ov_call_method_n_kw(3, 0, args);
                        sp -= 2;
                        // The body ended normally: the exit pair is gone and None tells
                        // END_FINALLY to carry on.
                        SET_TOP(ov_const_none);
                    } else if (ov_obj_is_small_int(x)) {
                        // (exit pair, payload, sentinel): a return or jump passes through.
                        args[0] = sp[-3];
                        args[1] = sp[-2];
                        args[2] = args[3] = args[4] = ov_const_none;
                        ov_call_method_n_kw(3, 0, args);
                        // Payload and sentinel slide down over the exit pair, so (exit, self,
                        // payload, sentinel) becomes (payload, sentinel), the form in which
                        // END_FINALLY resumes the return or jump.
                        sp[-3] = sp[-1];
                        sp[-2] = sp[0];
                        sp -= 2;
                    } else {
                        args[0] = sp[-2];
                        args[1] = sp[-1];
                        args[2] = OV_OBJ_FROM_PTR(ov_obj_get_type(x));
                        args[3] = x;
                        args[4] = ov_const_none;
                        ov_obj_t ret = ov_call_method_n_kw(3, 0, args);
                        sp -= 2;
                        // A true result from __exit__ swallows the exception: None lets
                        // END_FINALLY carry on, while x makes it raise the exception again.
                        SET_TOP(ov_obj_is_true(ret) ? ov_const_none : x);
                    }
                    DISPATCH();
                }
                ENTRY(OV_BC_UNWIND_JUMP) {
                    {
                        ov_int_t off = DECODE_SLABEL;
                        PUSH((ov_obj_t)(ip + off));  // the destination, below the unwinding
                        // The low seven bits count the blocks to leave; the top bit says that a
                        // for-loop's iterator has to go as well.
                        unum = *ip;
                        ip += 1;
                    }
                unwind_jump:
                    // Leaves blocks from the inside out. The count drops before a finally runs, so
                    // the copy that END_FINALLY hands back no longer includes that block. For
                    // example 0x82 leaves two blocks and ends at 0x80, which is not zero, so the
                    // iterator words are dropped too.
                    while ((unum & 0x7f) > 0) {
                        unum -= 1;
                        ov_exc_stack_t *e = exc_sp;
                        if (OV_EXC_STACK_IS_FINALLY(e)) {
                            // ip is already past this instruction, so a handler at or after it has
                            // yet to run. One before ip is the finally being executed now, which
                            // the jump abandons.
                            if (e->handler >= ip) {
                                // Run the finally first; END_FINALLY resumes this unwind.
                                PUSH(OV_OBJ_NEW_SMALL_INT(unum));
                                ip = e->handler;
                                DISPATCH();
                            }
                            CANCEL_ACTIVE_FINALLY(sp);
                        }
                        POP_EXC_BLOCK();
                    }
                    // The destination was pushed beneath the unwinding state, so it is on top
                    // again once the blocks are gone.
                    ip = (const byte *)POP();
                    if (unum != 0) {
                        sp -= 4;  // the for-loop iterator
                    }
                    DISPATCH_WITH_PEND_EXC_CHECK();
                }
                ENTRY(OV_BC_SETUP_EXCEPT) {
                    size_t off = DECODE_ULABEL;
                    // Without the finally tag, a return or jump drops this block and does not run
                    // its handler.
                    PUSH_EXC_BLOCK(ip + off, false);
                    DISPATCH();
                }
                ENTRY(OV_BC_SETUP_FINALLY) {
                    size_t off = DECODE_ULABEL;
                    PUSH_EXC_BLOCK(ip + off, true);
                    DISPATCH();
                }
                ENTRY(OV_BC_END_FINALLY) {
                    // The block stays open until here so that its prev_exc serves a bare raise
                    // inside the handler. The top value then tells how the handler was entered:
                    // None for normal completion, a small int for a return or jump passing
                    // through, otherwise an exception still to be raised.
                    POP_EXC_BLOCK();
                    ov_obj_t x = TOP();
                    if (x == ov_const_none) {
                        sp -= 1;
                    } else if (ov_obj_is_small_int(x)) {
                        sp -= 1;
                        ov_int_t cause = OV_OBJ_SMALL_INT_VALUE(x);
                        if (cause < 0) {
                            // RETURN_VALUE pushes -1. With the sentinel dropped, the return value
                            // is on top again, and the search goes on with the next outer block.
                            goto unwind_return;
                        }
                        // Continue the unwind jump; its destination is on top again.
                        unum = (size_t)cause;
                        goto unwind_jump;
                    } else {
                        // Re-raised as it is: no traceback entry for this line.
                        RAISE(x);
                    }
                    DISPATCH();
                }
                ENTRY(OV_BC_GET_ITER) {
                    // No buffer is offered, so the iterator cannot live in the stack words as it
                    // can with GET_ITER_STACK.
                    SET_TOP(ov_getiter(TOP(), nullptr));
                    DISPATCH();
                }
                ENTRY(OV_BC_GET_ITER_STACK) {
                    // Taken out first, because the iterator is built over the word that holds it.
                    // The iterator area is four words from here, and both paths leave sp on the
                    // last of them.
                    ov_obj_t obj = TOP();
                    ov_obj_iter_buf_t *iter_buf = (ov_obj_iter_buf_t *)sp;
                    if (ov_obj_is_type(obj, &ov_type_list) || ov_obj_is_type(obj, &ov_type_tuple)) {
                        seq_it_t *it = (seq_it_t *)iter_buf;
                        it->base.type = &ov_type_vm_seq_it;
                        it->seq = obj;
                        it->cur = 0;
                        sp += 3;
                        DISPATCH();
                    }
                    ov_obj_t it = ov_getiter(obj, iter_buf);
                    if (it != OV_OBJ_FROM_PTR(iter_buf)) {
                        // Null in the first word tells FOR_ITER that the iterator is a separate
                        // object, held in the second word.
                        sp[0] = OV_OBJ_NULL;
                        sp[1] = it;
                    }
                    sp += 3;
                    DISPATCH();
                }
                ENTRY(OV_BC_FOR_ITER) {
                    size_t off = DECODE_ULABEL;
                    // Written back because a step may raise StopIteration rather than return the
                    // stop marker; exception_handler then takes the four iterator words off
                    // code_state->sp.
                    code_state->sp = sp;
                    ov_obj_t iter = sp[-3] == OV_OBJ_NULL ? sp[-2] : OV_OBJ_FROM_PTR(&sp[-3]);
                    ov_obj_t value;
                    // A value without a type word leaves iter_type null, which sends it to the
                    // generic step at the end of the chain.
                    const ov_obj_type_t *iter_type = ov_obj_is_obj(iter) ? ((ov_obj_base_t *)OV_OBJ_TO_PTR(iter))->type : nullptr;
                    if (iter_type == &ov_type_vm_seq_it) {
                        value = seq_it_step((seq_it_t *)OV_OBJ_TO_PTR(iter));
                    } else if (iter_type == &ov_type_range_it
                        && (value = range_it_step((ov_obj_range_it_t *)OV_OBJ_TO_PTR(iter))) != OV_OBJ_NULL) {
                        // stepped inline
                    } else if (iter_type == &ov_type_gen_instance) {
                        // A generator resumed straight, as its own step would resume it.
                        ov_obj_t ret;
                        // None is sent in, as a plain next() does. A yield supplies the next item,
                        // a normal return ends the loop and leaves its value in
                        // stop_iteration_arg, and an exception is raised at this instruction.
                        ov_vm_return_kind_t kind = ov_obj_gen_resume(iter, ov_const_none, OV_OBJ_NULL, &ret);
                        if (kind == OV_VM_RETURN_YIELD) {
                            value = ret;
                        } else if (kind == OV_VM_RETURN_NORMAL) {
                            OV_STATE_THREAD(stop_iteration_arg) = ret == ov_const_none ? OV_OBJ_NULL : ret;
                            value = OV_OBJ_STOP_ITERATION;
                        } else {
                            RAISE(ret);
                        }
                    } else if (iter_type != nullptr && (iter_type->flags & OV_TYPE_FLAG_ITER_MASK) == OV_TYPE_FLAG_ITER_IS_ITERNEXT) {
                        // A native iterator (range, list, tuple, generator...): its step directly.
                        OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_NULL;
                        value = ((ov_iternext_fun_t)OV_OBJ_TYPE_GET_SLOT(iter_type, iter))(iter);
                    } else {
                        // An iterator on this path may end by raising StopIteration as well as by
                        // returning the marker; exception_handler gives the raised form the same
                        // effect.
                        value = ov_iternext_allow_raise(iter);
                    }
                    if (value == OV_OBJ_STOP_ITERATION) {
                        // The four words include the one that held the iterable, so the stack
                        // returns to its height before the iterable was pushed.
                        sp -= 4;
                        ip += off;
                    } else {
                        PUSH(value);
                    }
                    DISPATCH();
                }
                ENTRY(OV_BC_POP_EXCEPT_JUMP) {
                    size_t off = DECODE_ULABEL;
                    // Ends an except clause that has done its work: once its block is popped, the
                    // caught exception is no longer the active one.
                    POP_EXC_BLOCK();
                    ip += off;
                    DISPATCH_WITH_PEND_EXC_CHECK();
                }
                ENTRY(OV_BC_BUILD_TUPLE) {
                    size_t n = DECODE_UINT;
                    // Moves sp to the first item, whose slot the tuple then takes: down by two for
                    // n = 3. For n = 0 it moves up by one to a fresh slot, which is why the
                    // subtraction has to be signed. BUILD_LIST and BUILD_SET work the same way.
                    sp -= (ov_int_t)n - 1;
                    SET_TOP(ov_obj_new_tuple(n, sp));
                    DISPATCH();
                }
                ENTRY(OV_BC_BUILD_LIST) {
                    size_t n = DECODE_UINT;
                    sp -= (ov_int_t)n - 1;
                    SET_TOP(ov_obj_new_list(n, sp));
                    DISPATCH();
                }
                ENTRY(OV_BC_BUILD_SET) {
                    size_t n = DECODE_UINT;
                    sp -= (ov_int_t)n - 1;
                    SET_TOP(ov_obj_new_set(n, sp));
                    DISPATCH();
                }
                ENTRY(OV_BC_BUILD_MAP) {
                    size_t n = DECODE_UINT;
                    // No pairs are taken from the stack here; STORE_MAP adds them to this dict one
                    // at a time.
                    PUSH(ov_obj_new_dict(n));
                    DISPATCH();
                }
                ENTRY(OV_BC_STORE_MAP) {
                    // (dict, value, key)
                    sp -= 2;
                    // sp has already dropped to the dict, and the value and key are read from the
                    // two words above it, which still hold them.
                    ov_obj_dict_store(sp[0], sp[2], sp[1]);
                    DISPATCH();
                }
                ENTRY(OV_BC_BUILD_SLICE) {
                    size_t n = DECODE_UINT;
                    ov_obj_t step = ov_const_none;
                    if (n == 3) {
                        step = POP();
                    }
                    ov_obj_t stop = POP();
                    ov_obj_t start = TOP();
                    ov_obj_t obj = sp[-1];
                    byte next = *ip;
                    // Peeks at the next opcode. When the slice goes straight into a subscript and
                    // the type allows it, both instructions are done here and no slice object is
                    // allocated.
                    if ((next == OV_BC_LOAD_SUBSCR || next == OV_BC_STORE_SUBSCR)
                        && (ov_obj_get_type(obj)->flags & OV_TYPE_FLAG_SUBSCR_ALLOWS_STACK_SLICE)) {
                        ov_obj_slice_t slice;
                        ov_obj_t s = stack_slice(&slice, start, stop, step);
                        // Steps over the merged subscript. code_state->ip still names BUILD_SLICE,
                        // so an error in the subscript is reported at this instruction.
                        ip += 1;
                        if (next == OV_BC_LOAD_SUBSCR) {
                            sp -= 1;
                            SET_TOP(ov_obj_subscr(obj, s, OV_OBJ_SENTINEL));
                        } else {
                            // The stack holds (value, obj, start) at this point, so the value is
                            // sp[-2] and three words are dropped.
                            ov_obj_subscr(obj, s, sp[-2]);
                            sp -= 3;
                        }
                        DISPATCH();
                    }
                    SET_TOP(ov_obj_new_slice(start, stop, step));
                    DISPATCH();
                }
                ENTRY(OV_BC_STORE_COMP) {
                    size_t u = DECODE_UINT;
                    // The operand packs two things: the low two bits choose the kind of container
                    // and the rest is its distance below the top, so 13 means kind 1 at depth 3.
                    // The depth is needed because the loop's iterator words lie between the
                    // container and the new item.
                    ov_obj_t container = sp[-(ov_int_t)(u >> 2)];
                    switch (u & 3) {
                        case OV_BC_STORE_COMP_LIST:
                            ov_obj_list_append(container, sp[0]);
                            sp -= 1;
                            break;
                        case OV_BC_STORE_COMP_DICT:
                            // Key on top, value beneath it: the same order as in STORE_MAP.
                            ov_obj_dict_store(container, sp[0], sp[-1]);
                            sp -= 2;
                            break;
                        default:
                            ov_obj_set_store(container, sp[0]);
                            sp -= 1;
                            break;
                    }
                    DISPATCH();
                }
                ENTRY(OV_BC_UNPACK_SEQUENCE) {
                    size_t n = DECODE_UINT;
                    ov_unpack_sequence(sp[0], n, sp);
                    // The items reuse the sequence's own slot, so three items raise sp by two, and
                    // none at all lowers it by one.
                    sp += (ov_int_t)n - 1;
                    DISPATCH();
                }
                ENTRY(OV_BC_UNPACK_EX) {
                    size_t u = DECODE_UINT;
                    ov_unpack_ex(sp[0], u, sp);
                    // The two parts of the operand count the plain targets on either side of the
                    // starred one. The starred list takes up the slot of the sequence itself: `a,
                    // *b, c, d` has three plain targets, so sp rises by three for four values.
                    sp += (u & 0xff) + (u >> 8);
                    DISPATCH();
                }
                ENTRY(OV_BC_MAKE_FUNCTION) {
                    size_t n = DECODE_UINT;
                    // Null stands for a function without default arguments; the DEFARGS form
                    // passes the address of two words of them instead.
                    PUSH(ov_make_function_from_proto_fun(code_state->fun_bc->child_table[n],
                        code_state->fun_bc->context, nullptr));
                    DISPATCH();
                }
                ENTRY(OV_BC_MAKE_FUNCTION_DEFARGS) {
                    size_t n = DECODE_UINT;
                    sp -= 1;
                    SET_TOP(ov_make_function_from_proto_fun(code_state->fun_bc->child_table[n],
                        code_state->fun_bc->context, sp));
                    DISPATCH();
                }
                ENTRY(OV_BC_MAKE_CLOSURE) {
                    size_t n = DECODE_UINT;
                    size_t n_closed = *ip++;
                    // sp moves to the first of the n_closed cells, where the closure is then
                    // stored.
                    sp -= (ov_int_t)n_closed - 1;
                    SET_TOP(ov_make_closure_from_proto_fun(code_state->fun_bc->child_table[n],
                        code_state->fun_bc->context, n_closed, sp));
                    DISPATCH();
                }
                ENTRY(OV_BC_MAKE_CLOSURE_DEFARGS) {
                    size_t n = DECODE_UINT;
                    size_t n_closed = *ip++;
                    // Two words of defaults lie beneath the cells, so the lowest word is n_closed
                    // + 2 - 1 below the top. Bit 0x100 in the count tells the callee that the
                    // defaults come first.
                    sp -= (ov_int_t)n_closed + 1;
                    SET_TOP(ov_make_closure_from_proto_fun(code_state->fun_bc->child_table[n],
                        code_state->fun_bc->context, 0x100 | n_closed, sp));
                    DISPATCH();
                }
                ENTRY(OV_BC_CALL_FUNCTION) {
                    DECODE_CALL_ARGS(0);
                    // sp is now on the callee and the arguments start one above it. An operand of
                    // 0x0102 means two positionals and one key/value pair, so sp has dropped by
                    // four. The result takes the callee's slot.
                    SET_TOP(call_fast(*sp, n_pos, n_kw, sp + 1));
                    DISPATCH();
                }
                ENTRY(OV_BC_CALL_FUNCTION_VAR_KW) {
                    DECODE_CALL_ARGS(1);
                    // The counts travel packed in u, since the runtime expands the * and **
                    // arguments itself. The flag says whether a self word follows the callee on
                    // the stack, as it does in the method form.
                    SET_TOP(ov_call_method_n_kw_var(false, u, sp));
                    DISPATCH();
                }
                ENTRY(OV_BC_CALL_METHOD) {
                    DECODE_CALL_ARGS(1);
                    // (method, self or null, arguments): self becomes the first argument.
                    size_t with_self = sp[1] != OV_OBJ_NULL;
                    // The arguments start at sp[1] when there is a self and at sp[2] when that
                    // word is null, so nothing has to be moved. A bound call with two positionals
                    // passes three arguments from sp[1].
                    SET_TOP(call_fast(sp[0], n_pos + with_self, n_kw, sp + 2 - with_self));
                    DISPATCH_WITH_PEND_EXC_CHECK();
                }
                ENTRY(OV_BC_CALL_METHOD_VAR_KW) {
                    DECODE_CALL_ARGS(2);
                    SET_TOP(ov_call_method_n_kw_var(true, u, sp));
                    DISPATCH();
                }
                ENTRY(OV_BC_RETURN_VALUE) {
                unwind_return:
                    // The return value is on top; run the finally blocks it passes.
                    while (exc_sp >= exc_stack) {
                        ov_exc_stack_t *e = exc_sp;
                        if (OV_EXC_STACK_IS_FINALLY(e)) {
                            // As in the unwind jump, a handler at or after ip has not run yet,
                            // while one before ip is running now and is given up by this return.
                            if (e->handler >= ip) {
                                ov_obj_t *finally_sp = OV_EXC_STACK_VAL_SP(e);
                                // The return value moves down to just above the block's saved
                                // height, which discards whatever the body left there, such as
                                // loop iterators. The -1 pushed on top makes END_FINALLY resume
                                // the return.
                                finally_sp[1] = sp[0];
                                sp = &finally_sp[1];
                                PUSH(OV_OBJ_NEW_SMALL_INT(-1));
                                ip = e->handler;
                                DISPATCH();
                            }
                            CANCEL_ACTIVE_FINALLY(sp);
                        }
                        POP_EXC_BLOCK();
                    }
                    // The blocks are finished and nothing more is caught in this frame; the result
                    // stays on top of the stack for the caller.
                    nlr_pop();
                    code_state->sp = sp;
                    // A function without a backward branch or a method call reaches no other
                    // check, so queued work gets its chance here. A pending exception is not
                    // raised at this point but waits for a later check.
                    if (OV_UNLIKELY(ov_background_work_maybe())) {
                        background_callback_run_all();
                    }
                    return OV_VM_RETURN_NORMAL;
                }
                ENTRY(OV_BC_RAISE_LAST) {
                    // A bare raise takes the exception from the block being handled, not from the
                    // stack, so it works at whatever depth the clause has reached.
                    ov_obj_t exc = active_exception(exc_sp, exc_stack);
                    if (exc == OV_OBJ_NULL) {
                        exc = ov_obj_new_exception_msg(&ov_type_RuntimeError,
                            OV_ERROR_TEXT("no active exception to reraise"));
                    }
                    RAISE(exc);
                }
                ENTRY(OV_BC_RAISE_OBJ) {
                    // The operand may stay on the stack, since the handler that catches the
                    // exception restores its own height.
                    ov_obj_t exc = ov_make_raise_obj(TOP());
                    set_context(exc, active_exception(exc_sp, exc_stack));
                    RAISE(exc);
                }
                ENTRY(OV_BC_RAISE_FROM) {
                    ov_obj_t cause = POP();
                    ov_obj_t exc = ov_make_raise_obj(TOP());
                    set_context(exc, active_exception(exc_sp, exc_stack));
                    // `raise X from Y` accepts a class for Y, which is turned into an instance
                    // before it is stored; another value, None included, is passed on as it is.
                    if (ov_obj_is_exception_type(cause)) {
                        cause = ov_make_raise_obj(cause);
                    }
                    ov_store_attr(exc, OV_QSTR___cause__, cause);
                    RAISE(exc);
                }
                ENTRY(OV_BC_YIELD_VALUE) {
                yield:
                    // Both yield opcodes leave through here. The yielded value stays on top of the
                    // saved stack, and ip, sp and the block count are what the next call needs to
                    // carry on; locals and block records already lie in code_state.
                    nlr_pop();
                    code_state->ip = ip;
                    code_state->sp = sp;
                    code_state->exc_sp_idx = (uint16_t)(exc_sp - exc_stack + 1);
                    return OV_VM_RETURN_YIELD;
                }
                ENTRY(OV_BC_YIELD_FROM) {
                    // The value being sent in lies above the iterator that this opcode delegates
                    // to.
                    ov_obj_t send_value = POP();
                    // Saved after the pop, so it names the iterator's slot: if ov_resume raises
                    // StopIteration, exception_handler writes the result there and steps over the
                    // opcode.
                    code_state->sp = sp;
                    ov_obj_t t_exc = inject_exc;
                    // Cleared before the call; otherwise an exception that the inner iterator
                    // handles would be injected again later.
                    inject_exc = OV_OBJ_NULL;
                    ov_obj_t ret_value;
                    ov_vm_return_kind_t kind;
                    if (t_exc != OV_OBJ_NULL) {
                        kind = ov_resume(TOP(), OV_OBJ_NULL, t_exc, &ret_value);
                    } else {
                        kind = ov_resume(TOP(), send_value, OV_OBJ_NULL, &ret_value);
                    }
                    if (kind == OV_VM_RETURN_YIELD) {
                        ip -= 1;  // the next resumption runs this opcode again
                        // Restores the shape this opcode starts from, the iterator with one value
                        // above it, so that it can be run again.
                        PUSH(ret_value);
                        goto yield;
                    }
                    if (kind == OV_VM_RETURN_NORMAL) {
                        // The inner iterator is finished, and its return value takes its slot as
                        // the value of the yield from expression.
                        SET_TOP(ret_value);
                        if (t_exc != OV_OBJ_NULL && ov_obj_exception_match(t_exc, &ov_type_GeneratorExit)) {
                            // The delegate finished; the exit still ends this generator.
                            RAISE(ov_make_raise_obj(t_exc));
                        }
                        DISPATCH();
                    }
                    RAISE(ret_value);
                }
                ENTRY(OV_BC_IMPORT_NAME) {
                    qstr qst = DECODE_QSTR;
                    ov_obj_t fromlist = POP();
                    // The word beneath the from-list is passed as the last argument, and the
                    // module takes its slot.
                    SET_TOP(ov_import_name(qst, fromlist, TOP()));
                    DISPATCH();
                }
                ENTRY(OV_BC_IMPORT_FROM) {
                    qstr qst = DECODE_QSTR;
                    // The module stays beneath the result, so further names can be taken from it
                    // without another import.
                    ov_obj_t obj = ov_import_from(TOP(), qst);
                    PUSH(obj);
                    DISPATCH();
                }
                ENTRY(OV_BC_IMPORT_STAR) {
                    ov_import_all(POP());
                    DISPATCH();
                }
                ENTRY_MULTI(OV_BC_LOAD_CONST_SMALL_INT_MULTI, 64) {
                    // ip is one past the opcode, so ip[-1] is the opcode byte, and the number is
                    // encoded in it. The EXCESS constant shifts the 64 values downwards.
                    PUSH(OV_OBJ_NEW_SMALL_INT((ov_int_t)ip[-1] - OV_BC_LOAD_CONST_SMALL_INT_MULTI
                        - OV_BC_LOAD_CONST_SMALL_INT_MULTI_EXCESS));
                    DISPATCH();
                }
                ENTRY_MULTI(OV_BC_LOAD_FAST_MULTI, 16) {
                    // The local's number is the distance from the base opcode: 0xb3 is 0xb0 + 3,
                    // which is local 3 at fastn[-3].
                    load_obj = fastn[-(ov_int_t)(ip[-1] - OV_BC_LOAD_FAST_MULTI)];
                    if (OV_UNLIKELY(load_obj == OV_OBJ_NULL)) {
                        goto local_name_error;
                    }
                    PUSH(load_obj);
                    DISPATCH();
                }
                ENTRY_MULTI(OV_BC_STORE_FAST_MULTI, 16) {
                    fastn[-(ov_int_t)(ip[-1] - OV_BC_STORE_FAST_MULTI)] = POP();
                    DISPATCH();
                }
                ENTRY_MULTI(OV_BC_UNARY_OP_MULTI, 4) {
                    // The distance from the base is used directly as the operator's enum value, so
                    // the opcode range and the enum must keep the same order. The binary operators
                    // depend on the same match.
                    SET_TOP(ov_unary_op((ov_unary_op_t)(ip[-1] - OV_BC_UNARY_OP_MULTI), TOP()));
                    DISPATCH();
                }
                ENTRY_MULTI(OV_BC_BINARY_OP_MULTI, 35) {
                    ov_binary_op_t op = (ov_binary_op_t)(ip[-1] - OV_BC_BINARY_OP_MULTI);
                    ov_obj_t rhs = POP();
                    ov_obj_t lhs = TOP();
                    // Small-integer arithmetic and comparisons stay here, without a call.
                    if (ov_obj_is_small_int(lhs) && ov_obj_is_small_int(rhs)) {
                        ov_int_t a = OV_OBJ_SMALL_INT_VALUE(lhs), b = OV_OBJ_SMALL_INT_VALUE(rhs);
                        switch (op) {
                            case OV_BINARY_OP_ADD:
                            case OV_BINARY_OP_INPLACE_ADD: {
                                ov_int_t r = a + b;
                                // The raw sum of two small ints fits ov_int_t, so testing the
                                // result is enough. One outside the small-int range leaves the
                                // switch for the generic operator.
                                if (OV_SMALL_INT_FITS(r)) {
                                    SET_TOP(OV_OBJ_NEW_SMALL_INT(r));
                                    DISPATCH();
                                }
                                break;
                            }
                            case OV_BINARY_OP_SUBTRACT:
                            case OV_BINARY_OP_INPLACE_SUBTRACT: {
                                ov_int_t r = a - b;
                                if (OV_SMALL_INT_FITS(r)) {
                                    SET_TOP(OV_OBJ_NEW_SMALL_INT(r));
                                    DISPATCH();
                                }
                                break;
                            }
                            case OV_BINARY_OP_MULTIPLY:
                            case OV_BINARY_OP_INPLACE_MULTIPLY: {
                                ov_int_t r;
                                // A product can exceed ov_int_t itself, so overflow has to be
                                // ruled out before the range test means anything.
                                if (!__builtin_mul_overflow(a, b, &r) && OV_SMALL_INT_FITS(r)) {
                                    SET_TOP(OV_OBJ_NEW_SMALL_INT(r));
                                    DISPATCH();
                                }
                                break;
                            }
                            case OV_BINARY_OP_FLOOR_DIVIDE:
                            case OV_BINARY_OP_INPLACE_FLOOR_DIVIDE:
                            case OV_BINARY_OP_MODULO:
                            case OV_BINARY_OP_INPLACE_MODULO: {
                                // Positive operands only: floor and truncation agree there, and
                                // a zero divisor raises in the generic code.
                                if (a >= 0 && b > 0) {
                                    bool div = op == OV_BINARY_OP_FLOOR_DIVIDE || op == OV_BINARY_OP_INPLACE_FLOOR_DIVIDE;
                                    // 7 and 2 give 3 and 1 here. For -7 and 2 Python wants -4 and
                                    // 1 where C gives -3 and -1, which is why such operands have
                                    // left this path.
                                    SET_TOP(OV_OBJ_NEW_SMALL_INT(div ? a / b : a % b));
                                    DISPATCH();
                                }
                                break;
                            }
                            case OV_BINARY_OP_AND:
                            case OV_BINARY_OP_INPLACE_AND:
                                // And, or and xor of two small ints stay within the small-int
                                // range, so these three cases need no range test.
                                SET_TOP(OV_OBJ_NEW_SMALL_INT(a & b));
                                DISPATCH();
                            case OV_BINARY_OP_OR:
                            case OV_BINARY_OP_INPLACE_OR:
                                SET_TOP(OV_OBJ_NEW_SMALL_INT(a | b));
                                DISPATCH();
                            case OV_BINARY_OP_XOR:
                            case OV_BINARY_OP_INPLACE_XOR:
                                SET_TOP(OV_OBJ_NEW_SMALL_INT(a ^ b));
                                DISPATCH();
                            default: {
                                // Comparisons are answered here. Null means the operator is
                                // something else, such as a shift or true division, and goes on to
                                // the general path.
                                ov_obj_t r = ov_compare_values(op, a, b);
                                if (r != OV_OBJ_NULL) {
                                    SET_TOP(r);
                                    DISPATCH();
                                }
                                break;
                            }
                        }
                    }
                    ov_obj_t result = float_binary_op_fast(op, lhs, rhs);
                    // Two small ints that come this far get null from the float shortcut and are
                    // settled by binary_op_other. lhs keeps its stack slot until the result
                    // replaces it.
                    SET_TOP(result != OV_OBJ_NULL ? result : binary_op_other(op, lhs, rhs));
                    DISPATCH();
                }

                ENTRY_DEFAULT {
                    // Not an instruction: reported to the caller directly, past this
                    // function's own handlers.
                    nlr_pop();
                    code_state->state[0] = ov_obj_new_exception_msg(&ov_type_NotImplementedError, OV_ERROR_TEXT("opcode"));
                    return OV_VM_RETURN_EXCEPTION;
                }

#if !OV_VM_COMPUTED_GOTO
                }  // switch
#endif
            }  // dispatch loop

        } else {
        exception_handler:
            ov_obj_t exc = OV_OBJ_FROM_PTR(nlr.ret_val);
            const byte *ip = code_state->ip;

            if (is_stop_iteration(exc)) {
                if (*ip == OV_BC_FOR_ITER) {
                    // The loop's iterator is exhausted: no traceback, no handlers.
                    const byte *p = ip + 1;
                    // Reads the loop's exit offset from the bytecode again, because the opcode's
                    // own locals are lost after a jump here. The outcome matches FOR_ITER's own
                    // exit: past the loop, with four words dropped.
                    size_t off = ov_bc_decode_jump_unsigned(&p);
                    code_state->ip = p + off;
                    code_state->sp -= 4;
                    continue;
                }
                if (*ip == OV_BC_YIELD_FROM) {
                    *code_state->sp = ov_obj_exception_get_value(exc);
                    // The value carried by StopIteration has replaced the iterator, because
                    // YIELD_FROM saved sp after its pop; going on after the opcode makes it the
                    // result of the expression.
                    code_state->ip = ip + 1;
                    continue;
                }
            }

            // These two opcodes raise an exception that already carries the entry for the place
            // where it arose; another entry would point at a line that did not cause it.
            if (*ip != OV_BC_END_FINALLY && *ip != OV_BC_RAISE_LAST) {
                qstr block_name;
                size_t line = ov_bc_get_line_of(code_state->fun_bc, ip, &block_name);
                ov_obj_exception_add_traceback(exc, qstr_table[0], line, block_name);
            }

            // The exception being handled where this one arose, looked up before the blocks
            // in use are dropped: an error inside an except clause, a finally block or an
            // __exit__ call happened during the handling of that exception. A context set
            // where the exception was raised is kept.
            ov_obj_t active = active_exception(exc_sp, exc_stack);
            if (active != OV_OBJ_NULL && ov_obj_exception_get_native(exc)->context == OV_OBJ_NULL) {
                // set_context also covers the case where the active exception is exc itself, as
                // after a bare raise, and then leaves the context empty.
                set_context(exc, active);
            }

            // Blocks whose handler is at or before ip are in use: the exception arose in them.
            while (exc_sp >= exc_stack && exc_sp->handler <= ip) {
                // Here ip is the address of the raising opcode, not the one after it, so a handler
                // equal to ip has already begun. The first block left has its handler still ahead
                // and is the one that receives the exception.
                exc_sp = exc_sp - 1;
            }

            if (exc_sp >= exc_stack) {
                ov_exc_stack_t *e = exc_sp;
                // Back to the height at which the block was opened; temporaries and inner loop
                // iterators above it are dropped.
                ov_obj_t *sp = OV_EXC_STACK_VAL_SP(e);
                // From now on active_exception finds exc through this block, for a bare raise and
                // for the context of later errors, until POP_EXCEPT_JUMP or END_FINALLY pops the
                // block.
                e->prev_exc = exc;
                // The handler starts with the exception on top: an except clause tests it there,
                // and END_FINALLY raises it again if it is still there.
                PUSH(exc);
                code_state->ip = e->handler;
                code_state->sp = sp;
                continue;
            }

            // No block is left that could resume this frame, so the bottom state word can be
            // reused to hand the exception to the caller.
            code_state->state[0] = exc;
            return OV_VM_RETURN_EXCEPTION;
        }
    }
}
