// The compiler: walks the parse tree once to build scopes and classify names, numbers the
// locals, then drives the bytecode emitter through the stack-size, code-size and emit passes.
#include "py/compile.h"

#include <string.h>

#include "py/emit.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/ovstate.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

// Label numbers are 16-bit; bit 15 marks a break out of a for loop, 0xffff "no loop".
#define INVALID_LABEL (0xffff)
// comp_next_label hands out numbers below this, so the highest label is 0x7ffe. With bit 15 set it
// becomes 0xfffe, still different from INVALID_LABEL; a label 0x7fff with that bit set would read
// as "no loop".
#define MAX_LABEL (0x7fff)

// Fixed-width fields of the bytecode that the compiler must keep counts within.
#define MAX_CALL_ARGS (255)      // positional and keyword counts of a call, one byte each
// The position of a starred argument is used as a bit number, so positions 0 to 29 are accepted
// and the largest bitmap is 2^30 - 1.
#define MAX_STAR_ARG_POS (30)    // star-argument bitmap held in a small int
#define MAX_UNPACK_SIDE (255)    // both sides of a starred unpacking, one byte each
#define MAX_CLOSED_OVER (255)    // cells passed to MAKE_CLOSURE, one byte
#define MAX_CELL_LOCAL (255)     // local numbers in the cell list, one byte each
#define MAX_UNWIND_LEVELS (127)  // handler levels left by UNWIND_JUMP, seven bits
#define MAX_N_STATE (65534)      // frame slots, 16 bits in the frame header
// The handler level is counted in 16 bits; the limit stops it before it can wrap to zero.
#define MAX_EXC_LEVEL (0xfffe)
#define MAX_CHILDREN (0xffff)

// An augmented assignment visits its target twice. The load visit evaluates the object and index,
// keeps copies on the stack and reads the old value; the store visit uses those copies. In `f()[i]
// += 1` f is therefore called once.
typedef enum {
    ASSIGN_STORE = 0,
    ASSIGN_AUG_LOAD = 1,
    ASSIGN_AUG_STORE = 2,
} assign_kind_t;

// One instance serves the whole compilation. The label counter, the loop labels and the handler
// levels belong to the scope being compiled and are reset by compile_scope at the start of each
// pass; the scope list, the emitter and the first error last until the end.
typedef struct _compiler_t {
    uint8_t is_repl;
    uint8_t pass;
    // Used by two separate walks over a parameter list: the defaults, compiled in the defining
    // scope, and the names, entered in the function's own scope pass. Each walk clears it first.
    uint8_t have_star;
    ov_obj_t compile_error; // the first error, or null
    // Zero means that the failing node had no line; ov_compile_to_raw_code then takes the line of
    // the scope's own node.
    size_t compile_error_line;
    size_t next_label;
    uint16_t num_dict_params;
    uint16_t num_default_params;
    // INVALID_LABEL outside a loop. Inside a for loop that keeps its iterator on the stack, the
    // break label also carries the OV_EMIT_BREAK_FROM_FOR bit.
    uint16_t break_label;
    uint16_t continue_label;
    uint16_t cur_except_level;
    // The handler level at which the current loop began. Its distance from cur_except_level is the
    // number of handlers that a break or continue has to leave.
    uint16_t break_continue_except_level;
    // Counts the async for loops being compiled, one inside the other; it supplies the number in
    // the hidden iterator's name.
    uint16_t async_for_depth;
    // Linked in order of discovery, so a parent comes before its children.
    scope_t *scope_head;
    scope_t *scope_cur;
    emit_t *emit;
    ov_emit_common_t emit_common;
} compiler_t;

typedef void (*compile_function_t)(compiler_t *comp, ov_parse_node_struct_t *pns);
typedef void (*apply_list_fun_t)(compiler_t *comp, ov_parse_node_t pn);

static void compile_node(compiler_t *comp, ov_parse_node_t pn);

#define EMIT(fun) (ov_emit_bc_##fun(comp->emit))
#define EMIT_ARG(fun, ...) (ov_emit_bc_##fun(comp->emit, __VA_ARGS__))

// ---- Errors ------------------------------------------------------------------------------

static void compile_error_obj(compiler_t *comp, ov_parse_node_t pn, ov_obj_t exc) {
    // Only the first error is reported.
    if (comp->compile_error != OV_OBJ_NULL) {
        return;
    }
    comp->compile_error = exc;
    // A leaf node is a packed value with no line of its own, so the line is left as it was.
    if (OV_PARSE_NODE_IS_STRUCT(pn)) {
        comp->compile_error_line = ((ov_parse_node_struct_t *)pn)->source_line;
    }
}

static void compile_syntax_error(compiler_t *comp, ov_parse_node_t pn, ov_rom_error_text_t msg) {
    // Tested here as well as in compile_error_obj, so that no exception object is built for an
    // error that would be dropped.
    if (comp->compile_error != OV_OBJ_NULL) {
        return;
    }
    compile_error_obj(comp, pn, ov_obj_new_exception_msg(&ov_type_SyntaxError, msg));
}

static inline bool compile_failed(const compiler_t *comp) {
    return comp->compile_error != OV_OBJ_NULL;
}

// The compiler recurses on nested source; it stops with an error before the machine stack
// runs out. False when compilation must not go deeper.
static bool compile_stack_ok(compiler_t *comp, ov_parse_node_t pn) {
    // An earlier error also answers false, so that nested calls return quickly instead of walking
    // the rest of the tree.
    if (compile_failed(comp)) {
        return false;
    }
    if (!ov_stack_has_room()) {
        compile_error_obj(comp, pn, ov_obj_new_exception_msg(&ov_type_RuntimeError,
            OV_ERROR_TEXT("maximum recursion depth exceeded")));
        return false;
    }
    return true;
}

// ---- Labels, blocks, names ---------------------------------------------------------------

static size_t comp_next_label(compiler_t *comp) {
    // After the error the caller carries on with label 0 until it next checks for failure. The
    // code emitted with it is never used, because compile_body stops at a failed pass.
    if (comp->next_label >= MAX_LABEL) {
        compile_syntax_error(comp, OV_PARSE_NODE_NULL, OV_ERROR_TEXT("code block too complex"));
        return 0;
    }
    return comp->next_label++;
}

static void compile_increase_except_level(compiler_t *comp, size_t label, int kind) {
    // The block is set up before the level is raised, so code compiled from here on counts as
    // inside the handler. Each call is paired with compile_decrease_except_level, except when an
    // error ends the compilation.
    EMIT_ARG(setup_block, label, kind);
    if (comp->cur_except_level >= MAX_EXC_LEVEL) {
        compile_syntax_error(comp, OV_PARSE_NODE_NULL, OV_ERROR_TEXT("code block too complex"));
        return;
    }
    comp->cur_except_level += 1;
    // Keeps the deepest level the scope reaches, which is the size its exception stack needs.
    if (comp->cur_except_level > comp->scope_cur->exc_stack_size) {
        comp->scope_cur->exc_stack_size = comp->cur_except_level;
    }
}

static void compile_decrease_except_level(compiler_t *comp) {
    if (comp->cur_except_level > 0) {
        comp->cur_except_level -= 1;
    }
    EMIT(end_finally);
}

static scope_t *scope_new_and_link(compiler_t *comp, scope_kind_t kind, ov_parse_node_t pn, uint16_t emit_options) {
    scope_t *scope = scope_new(kind, pn, emit_options);
    // The scope being compiled is the parent. The new one goes to the tail of the list, which
    // compile_body is walking at that moment, so the same loop reaches it after its parent.
    scope->parent = comp->scope_cur;
    scope->next = nullptr;
    if (comp->scope_head == nullptr) {
        comp->scope_head = scope;
    } else {
        scope_t *s = comp->scope_head;
        while (s->next != nullptr) {
            s = s->next;
        }
        s->next = scope;
    }
    return scope;
}

// The parser gives a list node for several items, the bare item for one and null for none; f is
// called for each item and not at all for null.
static void apply_to_single_or_list(compiler_t *comp, ov_parse_node_t pn, size_t pn_list_kind, apply_list_fun_t f) {
    if (OV_PARSE_NODE_IS_STRUCT_KIND(pn, pn_list_kind)) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        size_t num_nodes = OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
        for (size_t i = 0; i < num_nodes; i++) {
            f(comp, pns->nodes[i]);
        }
    } else if (!OV_PARSE_NODE_IS_NULL(pn)) {
        f(comp, pn);
    }
}

static void compile_generic_all_nodes(compiler_t *comp, ov_parse_node_struct_t *pns) {
    size_t num_nodes = OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
    for (size_t i = 0; i < num_nodes; i++) {
        compile_node(comp, pns->nodes[i]);
        if (compile_failed(comp)) {
            // Later nodes cannot be reported, and the failing pass will not be used.
            return;
        }
    }
}

// The scope pass records how a name is used; the later passes, when its kind is known, emit the
// instruction that fits the kind. Both happen in this one function, so every pass walks the tree
// in the same way.
static void compile_load_id(compiler_t *comp, qstr qst) {
    if (comp->pass == OV_PASS_SCOPE) {
        ov_emit_common_get_id_for_load(comp->scope_cur, qst);
    } else {
        ov_emit_common_id_op(comp->emit, &ov_emit_bc_method_table_load_id_ops, comp->scope_cur, qst);
    }
}

static void compile_store_id(compiler_t *comp, qstr qst) {
    if (comp->pass == OV_PASS_SCOPE) {
        // Storing counts as a binding: it is what can make a name local to the scope, where a load
        // would not.
        ov_emit_common_get_id_for_modification(comp->scope_cur, qst);
    } else {
        ov_emit_common_id_op(comp->emit, &ov_emit_bc_method_table_store_id_ops, comp->scope_cur, qst);
    }
}

static void compile_delete_id(compiler_t *comp, qstr qst) {
    if (comp->pass == OV_PASS_SCOPE) {
        // A del binds the name just as a store does, so a name that a function deletes is not
        // taken for a global one.
        ov_emit_common_get_id_for_modification(comp->scope_cur, qst);
    } else {
        ov_emit_common_id_op(comp->emit, &ov_emit_bc_method_table_delete_id_ops, comp->scope_cur, qst);
    }
}

static void compile_generic_tuple(compiler_t *comp, ov_parse_node_struct_t *pns) {
    size_t n = OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
    compile_generic_all_nodes(comp, pns);
    // All the elements are on the stack by now, the first one deepest, and the instruction takes n
    // of them.
    EMIT_ARG(build, n, OV_EMIT_BUILD_TUPLE);
}

// The last child of a testlist_comp is a comp_for when the display is a comprehension.
static bool testlist_comp_is_comprehension(ov_parse_node_struct_t *pns) {
    // Counting is not enough, since (x, y) has two children as well; the kind of the second one
    // decides.
    return OV_PARSE_NODE_STRUCT_NUM_NODES(pns) == 2 && OV_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[1], OV_PN_comp_for);
}

// ---- Conditions --------------------------------------------------------------------------

static void c_if_cond(compiler_t *comp, ov_parse_node_t pn, bool jump_if, size_t label) {
    // Emits code that jumps to label when the truth of pn equals jump_if and otherwise falls
    // through. Nothing is left on the stack either way. The logical operators are turned into
    // jumps, so no intermediate truth value is built for them.
    if (!compile_stack_ok(comp, pn)) {
        return;
    }
    if (ov_parse_node_is_const_false(pn)) {
        // A constant needs no test: the jump is either certain or never taken. The callers rely on
        // this, since they do not place a label that a constant condition cannot reach.
        if (!jump_if) {
            EMIT_ARG(jump, label);
        }
        return;
    }
    if (ov_parse_node_is_const_true(pn)) {
        if (jump_if) {
            EMIT_ARG(jump, label);
        }
        return;
    }
    if (OV_PARSE_NODE_IS_STRUCT(pn)) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        size_t kind = OV_PARSE_NODE_STRUCT_KIND(pns);
        size_t n = OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
        if (kind == OV_PN_or_test || kind == OV_PN_and_test) {
            // For "or" jumping when true (and "and" jumping when false) every operand jumps
            // straight to the label; otherwise all but the last skip the test when decided.
            bool direct = (kind == OV_PN_or_test) == jump_if;
            if (direct) {
                for (size_t i = 0; i < n; i++) {
                    c_if_cond(comp, pns->nodes[i], jump_if, label);
                }
            } else {
                // For `a or b` with jump_if false, a jumps to label2 when it is true, b jumps to
                // label when it is false, and label2 is placed right after: a true a skips the
                // test of b and falls into the code that follows.
                size_t label2 = comp_next_label(comp);
                for (size_t i = 0; i + 1 < n; i++) {
                    c_if_cond(comp, pns->nodes[i], !jump_if, label2);
                }
                c_if_cond(comp, pns->nodes[n - 1], jump_if, label);
                EMIT_ARG(label_assign, label2);
            }
            return;
        }
        if (kind == OV_PN_not_test_2) {
            // `not` emits no instruction here; it swaps the sense of the jump.
            c_if_cond(comp, pns->nodes[0], !jump_if, label);
            return;
        }
    }
    compile_node(comp, pn);
    EMIT_ARG(pop_jump_if, jump_if, label);
}

// ---- Assignment --------------------------------------------------------------------------

static void c_assign(compiler_t *comp, ov_parse_node_t pn, assign_kind_t kind);

static void c_assign_atom_expr(compiler_t *comp, ov_parse_node_struct_t *pns, assign_kind_t assign_kind) {
    // On the store visit the object is still on the stack from the load visit; compiling it again
    // would repeat its side effects.
    if (assign_kind != ASSIGN_AUG_STORE) {
        compile_node(comp, pns->nodes[0]);
    }
    if (OV_PARSE_NODE_IS_STRUCT(pns->nodes[1])) {
        ov_parse_node_struct_t *pns1 = (ov_parse_node_struct_t *)pns->nodes[1];
        if (OV_PARSE_NODE_STRUCT_KIND(pns1) == OV_PN_atom_expr_trailers) {
            size_t n1 = OV_PARSE_NODE_STRUCT_NUM_NODES(pns1);
            if (assign_kind != ASSIGN_AUG_STORE) {
                // All trailers but the last are ordinary loads that lead to the object. The last
                // one is the place to store to: in `a.b[0] = v`, a.b is loaded and [0] is the
                // target.
                for (size_t i = 0; i + 1 < n1; i++) {
                    compile_node(comp, pns1->nodes[i]);
                }
            }
            pns1 = (ov_parse_node_struct_t *)pns1->nodes[n1 - 1];
        }
        if (OV_PARSE_NODE_STRUCT_KIND(pns1) == OV_PN_trailer_bracket) {
            if (assign_kind == ASSIGN_AUG_STORE) {
                // The stack holds object, index, result; turning the three gives result, object,
                // index, which is the order the store instruction takes.
                EMIT(rot_three);
                EMIT_ARG(subscr, OV_EMIT_SUBSCR_STORE);
            } else {
                compile_node(comp, pns1->nodes[0]);
                if (assign_kind == ASSIGN_AUG_LOAD) {
                    // One copy of the object and index is used up by the load, the other waits for
                    // the store visit.
                    EMIT(dup_top_two);
                    EMIT_ARG(subscr, OV_EMIT_SUBSCR_LOAD);
                } else {
                    // For a plain assignment the value was pushed before the target was compiled,
                    // so it already lies below the object and index.
                    EMIT_ARG(subscr, OV_EMIT_SUBSCR_STORE);
                }
            }
            return;
        }
        if (OV_PARSE_NODE_STRUCT_KIND(pns1) == OV_PN_trailer_period) {
            qstr attr = OV_PARSE_NODE_LEAF_ARG(pns1->nodes[0]);
            if (assign_kind == ASSIGN_AUG_LOAD) {
                // Keeps a copy of the object for the store visit, which later finds object and
                // result on the stack and swaps them.
                EMIT(dup_top);
                EMIT_ARG(attr, attr, OV_EMIT_ATTR_LOAD);
            } else {
                if (assign_kind == ASSIGN_AUG_STORE) {
                    EMIT(rot_two);
                }
                EMIT_ARG(attr, attr, OV_EMIT_ATTR_STORE);
            }
            return;
        }
    }
    // Reached when the last trailer is a call, as in `f() = 1`, or any other that is neither an
    // index nor an attribute.
    compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("can't assign to expression"));
}

// Unpacks into n targets, at most one of them starred.
static void c_assign_tuple(compiler_t *comp, size_t num, ov_parse_node_t *nodes) {
    // The largest size_t stands for "no star". It cannot equal a real index, so the comparison in
    // the storing loop needs no further test.
    size_t star_index = (size_t)-1;
    for (size_t i = 0; i < num; i++) {
        if (OV_PARSE_NODE_IS_STRUCT_KIND(nodes[i], OV_PN_star_expr)) {
            if (star_index != (size_t)-1) {
                compile_syntax_error(comp, nodes[i], OV_ERROR_TEXT("multiple *x in assignment"));
                return;
            }
            star_index = i;
        }
    }
    if (star_index == (size_t)-1) {
        EMIT_ARG(unpack_sequence, num);
    } else {
        // For `a, *b, c = v` num is 3 and star_index is 1, so right is 1: one value goes to a, the
        // last one to c and the rest to b.
        size_t right = num - star_index - 1;
        if (star_index > MAX_UNPACK_SIDE || right > MAX_UNPACK_SIDE) {
            compile_syntax_error(comp, nodes[star_index], OV_ERROR_TEXT("too many assignment targets"));
            return;
        }
        EMIT_ARG(unpack_ex, star_index, right);
    }
    // The targets are stored from left to right, which relies on the unpacking instruction leaving
    // the value of the first target on top of the stack.
    for (size_t i = 0; i < num; i++) {
        if (i == star_index) {
            // The star node is only a wrapper; its child is the real target.
            c_assign(comp, ((ov_parse_node_struct_t *)nodes[i])->nodes[0], ASSIGN_STORE);
        } else {
            c_assign(comp, nodes[i], ASSIGN_STORE);
        }
    }
}

static void c_assign(compiler_t *comp, ov_parse_node_t pn, assign_kind_t assign_kind) {
    if (!compile_stack_ok(comp, pn)) {
        return;
    }
    if (OV_PARSE_NODE_IS_ID(pn)) {
        qstr arg = OV_PARSE_NODE_LEAF_ARG(pn);
        if (assign_kind == ASSIGN_AUG_LOAD) {
            // In `x += 1` the name is first read, then stored on the second visit; a name leaves
            // nothing on the stack between the two.
            compile_load_id(comp, arg);
        } else {
            compile_store_id(comp, arg);
        }
        return;
    }
    if (!OV_PARSE_NODE_IS_STRUCT(pn)) {
        goto cannot_assign;
    }
    {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        switch (OV_PARSE_NODE_STRUCT_KIND(pns)) {
            case OV_PN_atom_expr_normal:
                c_assign_atom_expr(comp, pns, assign_kind);
                return;
            case OV_PN_testlist_star_expr:
            case OV_PN_exprlist:
                if (assign_kind != ASSIGN_STORE) {
                    // A sequence of targets has no single old value to load, so `a, b += v` is
                    // refused.
                    goto cannot_assign;
                }
                c_assign_tuple(comp, OV_PARSE_NODE_STRUCT_NUM_NODES(pns), pns->nodes);
                return;
            case OV_PN_atom_paren:
                // () is not a target; (a, b) is.
                if (OV_PARSE_NODE_IS_NULL(pns->nodes[0]) || assign_kind != ASSIGN_STORE) {
                    goto cannot_assign;
                }
                pn = pns->nodes[0];
                break;
            case OV_PN_atom_bracket:
                if (assign_kind != ASSIGN_STORE) {
                    goto cannot_assign;
                }
                pn = pns->nodes[0];
                if (OV_PARSE_NODE_IS_NULL(pn)) {
                    // `[] = v` unpacks into no targets at all.
                    c_assign_tuple(comp, 0, nullptr);
                    return;
                }
                if (!OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_testlist_comp)) {
                    // [x]: one target
                    c_assign_tuple(comp, 1, &pns->nodes[0]);
                    return;
                }
                break;
            default:
                goto cannot_assign;
        }
        // A parenthesised or bracketed sequence of targets.
        if (!OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_testlist_comp)) {
            goto cannot_assign;
        }
        ov_parse_node_struct_t *pns_list = (ov_parse_node_struct_t *)pn;
        // A generator expression or list comprehension has the same node kind as a tuple of
        // targets and has to be told apart before its children are taken for targets.
        if (testlist_comp_is_comprehension(pns_list)) {
            goto cannot_assign;
        }
        c_assign_tuple(comp, OV_PARSE_NODE_STRUCT_NUM_NODES(pns_list), pns_list->nodes);
        return;
    }
cannot_assign:
    compile_syntax_error(comp, pn, OV_ERROR_TEXT("can't assign to expression"));
}

// ---- Functions and classes ---------------------------------------------------------------

// Makes the function (or closure) of this_scope from the current scope: the cells it takes
// from here are loaded, in the order of the current scope's identifiers.
static void close_over_variables_etc(compiler_t *comp, scope_t *this_scope, size_t n_pos_defaults, size_t n_kw_defaults) {
    if (n_kw_defaults != 0) {
        // The flag goes on the new function's scope, not on the current one: it is the call of
        // that function that has to look for keyword defaults.
        this_scope->scope_flags |= OV_SCOPE_FLAG_DEFKWARGS;
    }
    this_scope->num_def_pos_args = (uint16_t)n_pos_defaults;
    size_t nfree = 0;
    scope_t *cur = comp->scope_cur;
    // The names of a module are looked up in its globals dictionary and not kept in cells, so a
    // function made at module level has nothing to close over.
    if (cur->kind != SCOPE_MODULE) {
        for (size_t i = 0; i < cur->id_info_len; i++) {
            id_info_t *id = &cur->id_info[i];
            if (id->kind != ID_INFO_KIND_CELL && id->kind != ID_INFO_KIND_FREE) {
                continue;
            }
            // The outer loop runs over the parent's identifiers because scope_compute_things
            // numbers the child's free variables in that same order. If the two loops disagreed, a
            // closure would receive its cells in the wrong slots.
            for (size_t j = 0; j < this_scope->id_info_len; j++) {
                id_info_t *id2 = &this_scope->id_info[j];
                if (id2->kind == ID_INFO_KIND_FREE && id->qst == id2->qst) {
                    // The cell object itself is passed: load it with the fast form.
                    EMIT_ARG(load_local, id->qst, id->local_num, OV_EMIT_IDOP_LOCAL_FAST);
                    nfree += 1;
                }
            }
        }
    }
    // The count is known once the cells have been loaded. An error at this point ends the
    // compilation, so the extra stack entries do no harm.
    if (nfree > MAX_CLOSED_OVER) {
        compile_syntax_error(comp, this_scope->pn, OV_ERROR_TEXT("too many closed-over variables"));
        return;
    }
    if (nfree == 0) {
        EMIT_ARG(make_function, this_scope, n_pos_defaults, n_kw_defaults);
    } else {
        EMIT_ARG(make_closure, this_scope, nfree, n_pos_defaults, n_kw_defaults);
    }
}

// Compiles the default value of one parameter, in the defining scope.
static void compile_funcdef_lambdef_param(compiler_t *comp, ov_parse_node_t pn) {
    // A bare name is a leaf and has no kind; the largest size_t marks it so that the comparisons
    // below do not match it.
    size_t pn_kind = OV_PARSE_NODE_IS_ID(pn) ? (size_t)-1 : OV_PARSE_NODE_STRUCT_KIND((ov_parse_node_struct_t *)pn);
    if (pn_kind == OV_PN_typedargslist_star || pn_kind == OV_PN_varargslist_star) {
        // The starred parameter itself has no default, but the ones after it are keyword-only and
        // their defaults go into the dict.
        comp->have_star = true;
        return;
    }
    if (pn_kind == OV_PN_typedargslist_dbl_star || pn_kind == OV_PN_varargslist_dbl_star) {
        return;
    }
    ov_parse_node_t pn_id;
    ov_parse_node_t pn_equal;
    if (pn_kind == (size_t)-1) {
        pn_id = pn;
        pn_equal = OV_PARSE_NODE_NULL;
    } else if (pn_kind == OV_PN_typedargslist_name) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        pn_id = pns->nodes[0];
        pn_equal = pns->nodes[2]; // nodes[1] is the annotation, never compiled
    } else {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        pn_id = pns->nodes[0];
        pn_equal = pns->nodes[1];
    }
    if (OV_PARSE_NODE_IS_NULL(pn_equal)) {
        // `def f(a=1, b)` is refused. After a star the rule does not hold: in `def f(a=1, *, b)` b
        // is required and can only be given by keyword.
        if (!comp->have_star && comp->num_default_params != 0) {
            compile_syntax_error(comp, pn, OV_ERROR_TEXT("non-default argument follows default argument"));
        }
        return;
    }
    if (comp->have_star) {
        comp->num_dict_params += 1;
        if (comp->num_dict_params == 1) {
            // The positional defaults become a tuple before the keyword dict is started.
            if (comp->num_default_params > 0) {
                EMIT_ARG(build, comp->num_default_params, OV_EMIT_BUILD_TUPLE);
            } else {
                // The function is made from a pair on the stack, a tuple of positional defaults
                // and a dict of keyword defaults. A null keeps the tuple's place when there are
                // only keyword defaults.
                EMIT(load_null);
            }
            EMIT_ARG(build, 0, OV_EMIT_BUILD_MAP);
        }
        compile_node(comp, pn_equal);
        // The name is pushed after the value because STORE_MAP takes the key from the top.
        EMIT_ARG(load_const_str, OV_PARSE_NODE_LEAF_ARG(pn_id));
        EMIT(store_map);
    } else {
        comp->num_default_params += 1;
        // The value just stays on the stack; the tuple is built from num_default_params of them,
        // either at the first keyword default or when the list ends.
        compile_node(comp, pn_equal);
    }
}

static void compile_funcdef_lambdef(compiler_t *comp, scope_t *scope, ov_parse_node_t pn_params, size_t pn_list_kind) {
    // Defaults can hold lambdas, which come back here: keep the outer definition's counts.
    bool orig_have_star = comp->have_star;
    uint16_t orig_num_dict_params = comp->num_dict_params;
    uint16_t orig_num_default_params = comp->num_default_params;
    comp->have_star = false;
    comp->num_dict_params = 0;
    comp->num_default_params = 0;
    apply_to_single_or_list(comp, pn_params, pn_list_kind, compile_funcdef_lambdef_param);
    if (!compile_failed(comp)) {
        // Only positional defaults were found: the tuple is still to be built and a null takes the
        // place of the dict. With no defaults of either sort nothing is pushed.
        if (comp->num_default_params > 0 && comp->num_dict_params == 0) {
            EMIT_ARG(build, comp->num_default_params, OV_EMIT_BUILD_TUPLE);
            EMIT(load_null);
        }
        close_over_variables_etc(comp, scope, comp->num_default_params, comp->num_dict_params);
    }
    comp->have_star = orig_have_star;
    comp->num_dict_params = orig_num_dict_params;
    comp->num_default_params = orig_num_default_params;
}

// funcdef: name, parameters, return annotation, body, scope.
static qstr compile_funcdef_helper(compiler_t *comp, ov_parse_node_struct_t *pns, uint16_t emit_options) {
    if (comp->pass == OV_PASS_SCOPE) {
        scope_t *s = scope_new_and_link(comp, SCOPE_FUNCTION, (ov_parse_node_t)pns, emit_options);
        // The scope is kept in a child slot of the parse node, so that the later passes find the
        // one made in the scope pass and do not create another.
        pns->nodes[4] = (ov_parse_node_t)s;
    }
    scope_t *fscope = (scope_t *)pns->nodes[4];
    compile_funcdef_lambdef(comp, fscope, pns->nodes[1], OV_PN_typedargslist);
    return fscope->simple_name;
}

static void compile_trailer_paren_helper(compiler_t *comp, ov_parse_node_t pn_arglist, bool is_method_call, size_t n_positional_extra);

// classdef: name, bases, body, scope.
static qstr compile_classdef_helper(compiler_t *comp, ov_parse_node_struct_t *pns, uint16_t emit_options) {
    if (comp->pass == OV_PASS_SCOPE) {
        scope_t *s = scope_new_and_link(comp, SCOPE_CLASS, (ov_parse_node_t)pns, emit_options);
        pns->nodes[3] = (ov_parse_node_t)s;
    }
    // The builder is called as builder(body function, class name, bases and keywords), so it has
    // to be loaded before the function that runs the class body.
    EMIT(load_build_class);
    scope_t *cscope = (scope_t *)pns->nodes[3];
    close_over_variables_etc(comp, cscope, 0, 0);
    EMIT_ARG(load_const_str, cscope->simple_name);
    ov_parse_node_t parents = pns->nodes[1];
    if (OV_PARSE_NODE_IS_STRUCT_KIND(parents, OV_PN_classdef_2)) {
        // class C(): the empty parentheses
        parents = OV_PARSE_NODE_NULL;
    }
    // The extra 2 accounts for the body function and the name already pushed. `class C(B)` thus
    // makes a call with three positional arguments.
    compile_trailer_paren_helper(comp, parents, false, 2);
    return cscope->simple_name;
}

static void compile_funcdef(compiler_t *comp, ov_parse_node_struct_t *pns) {
    qstr fname = compile_funcdef_helper(comp, pns, comp->scope_cur->emit_options);
    // The binding comes after the defaults are evaluated and the function is made, so a default
    // that names the function sees the older binding.
    compile_store_id(comp, fname);
}

static void compile_classdef(compiler_t *comp, ov_parse_node_struct_t *pns) {
    qstr cname = compile_classdef_helper(comp, pns, comp->scope_cur->emit_options);
    compile_store_id(comp, cname);
}

// A decorator naming orvane.xxx selects the emitter and is not called at run time.
static bool compile_built_in_decorator(compiler_t *comp, size_t name_len, ov_parse_node_t *name_nodes, uint16_t *emit_options) {
    if (OV_PARSE_NODE_LEAF_ARG(name_nodes[0]) != OV_QSTR_orvane) {
        // An ordinary decorator: the caller loads it and calls it at run time.
        return false;
    }
    if (name_len != 2 || OV_PARSE_NODE_LEAF_ARG(name_nodes[1]) != OV_QSTR_bytecode) {
        compile_syntax_error(comp, name_nodes[0], OV_ERROR_TEXT("invalid orvane decorator"));
        // True stops the caller from compiling the name as an ordinary decorator; the recorded
        // error ends the compilation.
        return true;
    }
    *emit_options = OV_EMIT_OPT_BYTECODE;
    return true;
}

static void compile_decorated(compiler_t *comp, ov_parse_node_struct_t *pns) {
    ov_parse_node_t *nodes;
    size_t n = ov_parse_node_extract_list(&pns->nodes[0], OV_PN_decorators, &nodes);
    uint16_t emit_options = comp->scope_cur->emit_options;
    size_t num_built_in = 0;
    for (size_t i = 0; i < n; i++) {
        ov_parse_node_struct_t *pns_decorator = (ov_parse_node_struct_t *)nodes[i];
        ov_parse_node_t *name_nodes;
        size_t name_len = ov_parse_node_extract_list(&pns_decorator->nodes[0], OV_PN_dotted_name, &name_nodes);
        // A built-in decorator pushes nothing, so it is counted and taken off the number of calls
        // made below.
        if (compile_built_in_decorator(comp, name_len, name_nodes, &emit_options)) {
            num_built_in += 1;
            continue;
        }
        compile_node(comp, name_nodes[0]);
        for (size_t j = 1; j < name_len; j++) {
            EMIT_ARG(attr, OV_PARSE_NODE_LEAF_ARG(name_nodes[j]), OV_EMIT_ATTR_LOAD);
        }
        // `@d(x)` calls d first and leaves its result on the stack as the decorator, before the
        // function or class is made.
        if (!OV_PARSE_NODE_IS_NULL(pns_decorator->nodes[1])) {
            compile_node(comp, pns_decorator->nodes[1]);
        }
    }
    ov_parse_node_struct_t *pns_body = (ov_parse_node_struct_t *)pns->nodes[1];
    qstr body_name;
    if (OV_PARSE_NODE_STRUCT_KIND(pns_body) == OV_PN_funcdef) {
        body_name = compile_funcdef_helper(comp, pns_body, emit_options);
    } else if (OV_PARSE_NODE_STRUCT_KIND(pns_body) == OV_PN_async_funcdef) {
        ov_parse_node_struct_t *pns0 = (ov_parse_node_struct_t *)pns_body->nodes[0];
        body_name = compile_funcdef_helper(comp, pns0, emit_options);
        scope_t *fscope = (scope_t *)pns0->nodes[4];
        // The function's own scope comes later in the scope list, so the flags are in place before
        // its body is compiled. An async function is a generator even without a yield.
        fscope->scope_flags |= OV_SCOPE_FLAG_GENERATOR | OV_SCOPE_FLAG_ASYNC;
    } else {
        body_name = compile_classdef_helper(comp, pns_body, emit_options);
    }
    // Innermost decorator first.
    for (size_t i = 0; i < n - num_built_in; i++) {
        // The decorators lie below the new function in source order. For @a above @b the stack is
        // a, b, f: the first call gives b(f) and the second a(b(f)).
        EMIT_ARG(call_function, 1, 0, 0);
    }
    compile_store_id(comp, body_name);
}

static void compile_lambdef(compiler_t *comp, ov_parse_node_struct_t *pns) {
    if (comp->pass == OV_PASS_SCOPE) {
        scope_t *s = scope_new_and_link(comp, SCOPE_LAMBDA, (ov_parse_node_t)pns, comp->scope_cur->emit_options);
        pns->nodes[2] = (ov_parse_node_t)s;
    }
    scope_t *this_scope = (scope_t *)pns->nodes[2];
    // Lambda defaults follow the same path as those of a function; only the parameter list has its
    // own node kind. The result is an expression value, so no name is bound.
    compile_funcdef_lambdef(comp, this_scope, pns->nodes[0], OV_PN_varargslist);
}

// pns is the node holding (element, comp_for); the comp_for's blank child keeps the scope.
static void compile_comprehension(compiler_t *comp, ov_parse_node_struct_t *pns, scope_kind_t kind) {
    ov_parse_node_struct_t *pns_comp_for = (ov_parse_node_struct_t *)pns->nodes[1];
    if (comp->pass == OV_PASS_SCOPE) {
        scope_t *s = scope_new_and_link(comp, kind, (ov_parse_node_t)pns, comp->scope_cur->emit_options);
        // The parent scope keeps compiling at this point. The comprehension's own body is compiled
        // when the loop in compile_body reaches the new scope.
        pns_comp_for->nodes[3] = (ov_parse_node_t)s;
    }
    scope_t *this_scope = (scope_t *)pns_comp_for->nodes[3];
    close_over_variables_etc(comp, this_scope, 0, 0);
    compile_node(comp, pns_comp_for->nodes[1]); // the outermost iterable, evaluated here
    if (kind == SCOPE_GEN_EXPR) {
        // A generator expression takes the iterator at once, so an object that cannot be iterated
        // raises here and not at the first next(). The other kinds get the iterable itself and ask
        // for the iterator in their own scope.
        EMIT_ARG(get_iter, false);
    }
    EMIT_ARG(call_function, 1, 0, 0);
}

// ---- Statements --------------------------------------------------------------------------

static void c_del_stmt(compiler_t *comp, ov_parse_node_t pn) {
    if (!compile_stack_ok(comp, pn)) {
        return;
    }
    if (OV_PARSE_NODE_IS_ID(pn)) {
        compile_delete_id(comp, OV_PARSE_NODE_LEAF_ARG(pn));
        return;
    }
    if (OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_atom_expr_normal)) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        // The object is loaded first and the last trailer names what to remove from it: `del
        // a.b[0]` loads a, then b, and deletes item 0.
        compile_node(comp, pns->nodes[0]);
        if (OV_PARSE_NODE_IS_STRUCT(pns->nodes[1])) {
            ov_parse_node_struct_t *pns1 = (ov_parse_node_struct_t *)pns->nodes[1];
            if (OV_PARSE_NODE_STRUCT_KIND(pns1) == OV_PN_atom_expr_trailers) {
                size_t n = OV_PARSE_NODE_STRUCT_NUM_NODES(pns1);
                for (size_t i = 0; i + 1 < n; i++) {
                    compile_node(comp, pns1->nodes[i]);
                }
                pns1 = (ov_parse_node_struct_t *)pns1->nodes[n - 1];
            }
            if (OV_PARSE_NODE_STRUCT_KIND(pns1) == OV_PN_trailer_bracket) {
                compile_node(comp, pns1->nodes[0]);
                EMIT_ARG(subscr, OV_EMIT_SUBSCR_DELETE);
                return;
            }
            if (OV_PARSE_NODE_STRUCT_KIND(pns1) == OV_PN_trailer_period) {
                EMIT_ARG(attr, OV_PARSE_NODE_LEAF_ARG(pns1->nodes[0]), OV_EMIT_ATTR_DELETE);
                return;
            }
        }
        // Reached for `del f()`, whose last trailer is a call.
        goto cannot_delete;
    }
    if (OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_atom_paren)) {
        pn = ((ov_parse_node_struct_t *)pn)->nodes[0];
        if (OV_PARSE_NODE_IS_NULL(pn)) {
            goto cannot_delete;
        }
        if (OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_testlist_comp)) {
            ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
            if (testlist_comp_is_comprehension(pns)) {
                goto cannot_delete;
            }
            // `del (a, b)` deletes the elements one by one, so either can be a name, an item, an
            // attribute or another bracketed group.
            for (size_t i = 0; i < OV_PARSE_NODE_STRUCT_NUM_NODES(pns); i++) {
                c_del_stmt(comp, pns->nodes[i]);
            }
            return;
        }
        c_del_stmt(comp, pn);
        return;
    }
cannot_delete:
    compile_syntax_error(comp, pn, OV_ERROR_TEXT("can't delete expression"));
}

static void compile_del_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    apply_to_single_or_list(comp, pns->nodes[0], OV_PN_exprlist, c_del_stmt);
}

static void compile_pass_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    (void)comp;
    (void)pns;
}

static void compile_break_cont_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    uint16_t label = OV_PARSE_NODE_STRUCT_KIND(pns) == OV_PN_break_stmt ? comp->break_label : comp->continue_label;
    // The labels are reset for each scope, so a break in a function defined inside a loop does not
    // see that loop.
    if (label == INVALID_LABEL) {
        compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("'break'/'continue' outside loop"));
        return;
    }
    // A loop that began at level 1 with a break inside a further try has a current level of 2: one
    // handler is left on the way, and its finally clause gets to run.
    size_t levels = (size_t)comp->cur_except_level - comp->break_continue_except_level;
    if (levels > MAX_UNWIND_LEVELS) {
        compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("too many nested blocks"));
        return;
    }
    EMIT_ARG(unwind_jump, label, levels);
}

static void compile_return_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    // Module and class bodies end in a return too, but compile_scope emits that one itself; here
    // the statement has to belong to a function.
    if (comp->scope_cur->kind != SCOPE_FUNCTION && comp->scope_cur->kind != SCOPE_LAMBDA) {
        compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("'return' outside function"));
        return;
    }
    if (OV_PARSE_NODE_IS_NULL(pns->nodes[0])) {
        EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
    } else {
        compile_node(comp, pns->nodes[0]);
    }
    EMIT(return_value);
}

static void compile_yield_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    compile_node(comp, pns->nodes[0]);
    // The yield expression leaves the value that was sent in; as a statement it is not wanted.
    EMIT(pop_top);
}

static void compile_raise_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    if (OV_PARSE_NODE_IS_NULL(pns->nodes[0])) {
        // With no operands the instruction raises the current exception again; the number passed
        // tells how many values to take from the stack.
        EMIT_ARG(raise_varargs, 0);
    } else if (OV_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[0], OV_PN_raise_stmt_arg)) {
        // raise x from y
        ov_parse_node_struct_t *pns0 = (ov_parse_node_struct_t *)pns->nodes[0];
        compile_node(comp, pns0->nodes[0]);
        compile_node(comp, pns0->nodes[1]);
        EMIT_ARG(raise_varargs, 2);
    } else {
        compile_node(comp, pns->nodes[0]);
        EMIT_ARG(raise_varargs, 1);
    }
}

// Imports the (possibly dotted) module name and returns in *q_base the name to bind.
static void do_import_name(compiler_t *comp, ov_parse_node_t pn, qstr *q_base) {
    bool is_as = false;
    if (OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_dotted_as_name)) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        *q_base = OV_PARSE_NODE_LEAF_ARG(pns->nodes[1]);
        pn = pns->nodes[0];
        is_as = true;
    }
    if (OV_PARSE_NODE_IS_NULL(pn)) {
        // from . import x: the empty name
        *q_base = OV_QSTR_;
        EMIT_ARG(import, OV_QSTR_, OV_EMIT_IMPORT_NAME);
    } else if (OV_PARSE_NODE_IS_ID(pn)) {
        qstr q_full = OV_PARSE_NODE_LEAF_ARG(pn);
        if (!is_as) {
            *q_base = q_full;
        }
        EMIT_ARG(import, q_full, OV_EMIT_IMPORT_NAME);
    } else {
        // a.b.c: the dotted name is interned whole
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        size_t n = OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
        if (!is_as) {
            *q_base = OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]);
        }
        vstr_t vstr;
        vstr_init(&vstr, 16);
        for (size_t i = 0; i < n; i++) {
            if (i > 0) {
                vstr_add_byte(&vstr, '.');
            }
            size_t len;
            const byte *data = qstr_data(OV_PARSE_NODE_LEAF_ARG(pns->nodes[i]), &len);
            vstr_add_strn(&vstr, (const char *)data, len);
        }
        qstr q_full = qstr_from_strn(vstr.buf, vstr.len);
        vstr_clear(&vstr);
        EMIT_ARG(import, q_full, OV_EMIT_IMPORT_NAME);
        if (is_as) {
            // `import a.b.c as x` receives a from the import and walks the attributes b and c to
            // get the module that x stands for.
            for (size_t i = 1; i < n; i++) {
                EMIT_ARG(attr, OV_PARSE_NODE_LEAF_ARG(pns->nodes[i]), OV_EMIT_ATTR_LOAD);
            }
        }
    }
}

static void compile_dotted_as_name(compiler_t *comp, ov_parse_node_t pn) {
    // The import instruction takes the level and the from-list from the stack, so they are pushed
    // in this order before the name is given.
    EMIT_ARG(load_const_small_int, 0); // level 0
    EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE); // no from-list
    qstr q_base;
    do_import_name(comp, pn, &q_base);
    compile_store_id(comp, q_base);
}

static void compile_import_name(compiler_t *comp, ov_parse_node_struct_t *pns) {
    apply_to_single_or_list(comp, pns->nodes[0], OV_PN_dotted_as_names, compile_dotted_as_name);
}

static void compile_import_from(compiler_t *comp, ov_parse_node_struct_t *pns) {
    ov_parse_node_t pn_import_source = pns->nodes[0];
    size_t import_level = 0;
    ov_parse_node_t pn_rel = OV_PARSE_NODE_NULL;
    bool relative = false;
    if (OV_PARSE_NODE_IS_TOKEN(pn_import_source) || OV_PARSE_NODE_IS_STRUCT_KIND(pn_import_source, OV_PN_one_or_more_period_or_ellipsis)) {
        // from .. import x
        pn_rel = pn_import_source;
        pn_import_source = OV_PARSE_NODE_NULL;
        relative = true;
    } else if (OV_PARSE_NODE_IS_STRUCT_KIND(pn_import_source, OV_PN_import_from_2b)) {
        // from ..m import x
        ov_parse_node_struct_t *pns_2b = (ov_parse_node_struct_t *)pn_import_source;
        pn_rel = pns_2b->nodes[0];
        pn_import_source = pns_2b->nodes[1];
        relative = true;
    }
    if (relative) {
        ov_parse_node_t *nodes;
        size_t n = ov_parse_node_extract_list(&pn_rel, OV_PN_one_or_more_period_or_ellipsis, &nodes);
        for (size_t i = 0; i < n; i++) {
            // An ellipsis token stands for three dots: four dots read as an ellipsis and a period
            // give 3 + 1, level 4.
            import_level += OV_PARSE_NODE_IS_TOKEN_KIND(nodes[i], OV_TOKEN_DEL_PERIOD) ? 1 : 3;
        }
    }

    if (OV_PARSE_NODE_IS_TOKEN_KIND(pns->nodes[1], OV_TOKEN_OP_STAR)) {
        // The names a star import brings in are known only at run time, and a function's locals
        // are numbered at compile time.
        if (comp->scope_cur->kind != SCOPE_MODULE) {
            compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("import * not at module level"));
            return;
        }
        EMIT_ARG(load_const_small_int, (intptr_t)import_level);
        EMIT_ARG(load_const_str, OV_QSTR__star_);
        EMIT_ARG(build, 1, OV_EMIT_BUILD_TUPLE);
        qstr dummy;
        do_import_name(comp, pn_import_source, &dummy);
        EMIT_ARG(import, OV_QSTR_, OV_EMIT_IMPORT_STAR);
        return;
    }

    EMIT_ARG(load_const_small_int, (intptr_t)import_level);
    ov_parse_node_t *pn_nodes;
    size_t n = ov_parse_node_extract_list(&pns->nodes[1], OV_PN_import_as_names, &pn_nodes);
    for (size_t i = 0; i < n; i++) {
        ov_parse_node_struct_t *pns3 = (ov_parse_node_struct_t *)pn_nodes[i];
        // The tuple holds the original names and not their aliases. Being a real tuple and not
        // None, it also makes the import return the innermost module.
        EMIT_ARG(load_const_str, OV_PARSE_NODE_LEAF_ARG(pns3->nodes[0]));
    }
    EMIT_ARG(build, n, OV_EMIT_BUILD_TUPLE);
    qstr dummy;
    do_import_name(comp, pn_import_source, &dummy);
    for (size_t i = 0; i < n; i++) {
        ov_parse_node_struct_t *pns3 = (ov_parse_node_struct_t *)pn_nodes[i];
        qstr id2 = OV_PARSE_NODE_LEAF_ARG(pns3->nodes[0]);
        // Each of these leaves the module below the fetched attribute, so that the next name can
        // use it again; the final pop removes it.
        EMIT_ARG(import, id2, OV_EMIT_IMPORT_FROM);
        if (OV_PARSE_NODE_IS_NULL(pns3->nodes[1])) {
            compile_store_id(comp, id2);
        } else {
            compile_store_id(comp, OV_PARSE_NODE_LEAF_ARG(pns3->nodes[1]));
        }
    }
    EMIT(pop_top);
}

static void compile_declare_global(compiler_t *comp, ov_parse_node_t pn, id_info_t *id_info) {
    // A name that was already used or bound in this scope no longer has the undecided kind, so a
    // late `global x` is an error. Repeating the declaration is allowed.
    if (id_info->kind != ID_INFO_KIND_UNDECIDED && id_info->kind != ID_INFO_KIND_GLOBAL_EXPLICIT) {
        compile_syntax_error(comp, pn, OV_ERROR_TEXT("identifier redefined as global"));
        return;
    }
    id_info->kind = ID_INFO_KIND_GLOBAL_EXPLICIT;
    // The module's own entry is marked as well, so that both scopes reach the name in the same
    // way.
    id_info_t *g = scope_find_global(comp->scope_cur, id_info->qst);
    if (g != nullptr) {
        g->kind = ID_INFO_KIND_GLOBAL_EXPLICIT;
    }
}

static void compile_declare_nonlocal(compiler_t *comp, ov_parse_node_t pn, id_info_t *id_info) {
    if (id_info->kind == ID_INFO_KIND_UNDECIDED) {
        // Treated for a moment like an unbound read, because scope_check_to_close_over then looks
        // for the name in the enclosing functions. If it stays an implicit global, no enclosing
        // function binds it.
        id_info->kind = ID_INFO_KIND_GLOBAL_IMPLICIT;
        scope_check_to_close_over(comp->scope_cur, id_info);
        if (id_info->kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
            compile_syntax_error(comp, pn, OV_ERROR_TEXT("no binding for nonlocal found"));
        }
    } else if (id_info->kind != ID_INFO_KIND_FREE) {
        compile_syntax_error(comp, pn, OV_ERROR_TEXT("identifier redefined as nonlocal"));
    }
}

static void compile_declare_global_or_nonlocal(compiler_t *comp, ov_parse_node_t pn, id_info_t *id_info, bool is_global) {
    if (is_global) {
        compile_declare_global(comp, pn, id_info);
    } else {
        compile_declare_nonlocal(comp, pn, id_info);
    }
}

static void compile_global_nonlocal_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    // Declarations only change how names are classified, and that is settled after the scope pass;
    // they emit no code.
    if (comp->pass != OV_PASS_SCOPE) {
        return;
    }
    bool is_global = OV_PARSE_NODE_STRUCT_KIND(pns) == OV_PN_global_stmt;
    if (!is_global && comp->scope_cur->kind == SCOPE_MODULE) {
        compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("can't declare nonlocal in outer code"));
        return;
    }
    ov_parse_node_t *nodes;
    size_t n = ov_parse_node_extract_list(&pns->nodes[0], OV_PN_name_list, &nodes);
    for (size_t i = 0; i < n; i++) {
        qstr qst = OV_PARSE_NODE_LEAF_ARG(nodes[i]);
        // A new entry starts as undecided, which is how the two declaring functions tell an unused
        // name from one already in use.
        id_info_t *id_info = scope_find_or_add_id(comp->scope_cur, qst, ID_INFO_KIND_UNDECIDED, nullptr);
        compile_declare_global_or_nonlocal(comp, (ov_parse_node_t)pns, id_info, is_global);
    }
}

static void compile_assert_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    // With optimisation on, neither the condition nor the message is compiled, so their side
    // effects are gone too.
    if (OV_STATE_VM(ov_optimise_value) != 0) {
        return;
    }
    size_t l_end = comp_next_label(comp);
    // A true condition jumps past the raise, and the message is evaluated only on failure.
    c_if_cond(comp, pns->nodes[0], true, l_end);
    EMIT_ARG(load_global, OV_QSTR_AssertionError, OV_EMIT_IDOP_GLOBAL_GLOBAL);
    if (!OV_PARSE_NODE_IS_NULL(pns->nodes[1])) {
        compile_node(comp, pns->nodes[1]);
        // Without a message the class itself is raised; with one it is called first to make the
        // instance.
        EMIT_ARG(call_function, 1, 0, 0);
    }
    EMIT_ARG(raise_varargs, 1);
    EMIT_ARG(label_assign, l_end);
}

// Whether the code under pn holds a yield of the scope it is in (nested functions, lambdas,
// classes and comprehensions have scopes of their own and are not searched).
static bool node_has_own_yield(ov_parse_node_t pn) {
    if (!OV_PARSE_NODE_IS_STRUCT(pn)) {
        return false;
    }
    ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
    switch (OV_PARSE_NODE_STRUCT_KIND(pns)) {
        case OV_PN_yield_expr:
        case OV_PN_yield_stmt:
            return true;
        case OV_PN_funcdef:
        case OV_PN_lambdef:
        case OV_PN_lambdef_nocond:
        case OV_PN_classdef:
        case OV_PN_comp_for:
        case OV_PN_const_object: // holds an object word, not child nodes
            // These kinds end the search: a yield below one of them belongs to another scope, and
            // the word inside a constant object must not be followed as if it were a node.
            return false;
        default:
            break;
    }
    size_t n = OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
    for (size_t i = 0; i < n; i++) {
        if (node_has_own_yield(pns->nodes[i])) {
            return true;
        }
    }
    return false;
}

// Code under a constant condition that can never run is not compiled. A yield in it still
// makes the function a generator, as in the empty-generator idiom `if False: yield`, so the
// scope pass looks for one.
static void compile_skipped(compiler_t *comp, ov_parse_node_t pn) {
    if (comp->pass == OV_PASS_SCOPE && (comp->scope_cur->kind == SCOPE_FUNCTION || comp->scope_cur->kind == SCOPE_LAMBDA)
        && node_has_own_yield(pn)) {
        // The flag has to be set in the scope pass, because the later passes emit code that
        // depends on whether the function is a generator.
        comp->scope_cur->scope_flags |= OV_SCOPE_FLAG_GENERATOR;
    }
}

static void compile_if_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    size_t l_end = comp_next_label(comp);
    if (ov_parse_node_is_const_false(pns->nodes[0])) {
        // The body is left out and no label for the failing case is needed; the elif and else
        // parts are compiled as if they came first.
        compile_skipped(comp, pns->nodes[1]);
    } else {
        size_t l_fail = comp_next_label(comp);
        c_if_cond(comp, pns->nodes[0], false, l_fail);
        compile_node(comp, pns->nodes[1]);
        // The condition emitted no jump, so nothing refers to l_fail and it is never placed.
        if (ov_parse_node_is_const_true(pns->nodes[0])) {
            // The other branches are never taken.
            compile_skipped(comp, pns->nodes[2]);
            compile_skipped(comp, pns->nodes[3]);
            EMIT_ARG(label_assign, l_end);
            return;
        }
        // Without elif or else the end follows directly, so a jump over nothing is saved.
        if (!(OV_PARSE_NODE_IS_NULL(pns->nodes[2]) && OV_PARSE_NODE_IS_NULL(pns->nodes[3]))) {
            EMIT_ARG(jump, l_end);
        }
        EMIT_ARG(label_assign, l_fail);
    }
    ov_parse_node_t *pn_elif;
    size_t n_elif = ov_parse_node_extract_list(&pns->nodes[2], OV_PN_if_stmt_elif_list, &pn_elif);
    for (size_t i = 0; i < n_elif; i++) {
        ov_parse_node_struct_t *pns_elif = (ov_parse_node_struct_t *)pn_elif[i];
        if (ov_parse_node_is_const_false(pns_elif->nodes[0])) {
            compile_skipped(comp, pns_elif->nodes[1]);
            continue;
        }
        size_t l_fail = comp_next_label(comp);
        c_if_cond(comp, pns_elif->nodes[0], false, l_fail);
        compile_node(comp, pns_elif->nodes[1]);
        if (ov_parse_node_is_const_true(pns_elif->nodes[0])) {
            // The whole remaining elif nodes are searched, conditions included, since a yield can
            // stand in a condition as well.
            for (size_t j = i + 1; j < n_elif; j++) {
                compile_skipped(comp, pn_elif[j]);
            }
            compile_skipped(comp, pns->nodes[3]);
            EMIT_ARG(label_assign, l_end);
            return;
        }
        EMIT_ARG(jump, l_end);
        EMIT_ARG(label_assign, l_fail);
    }
    // Does nothing when there is no else, because compile_node ignores a null node.
    compile_node(comp, pns->nodes[3]);
    EMIT_ARG(label_assign, l_end);
}

// Loops save the labels of the enclosing loop and restore them before their else clause.
#define START_BREAK_CONTINUE_BLOCK \
    uint16_t old_break_label = comp->break_label; \
    uint16_t old_continue_label = comp->continue_label; \
    uint16_t old_break_continue_except_level = comp->break_continue_except_level; \
    size_t break_label = comp_next_label(comp); \
    size_t continue_label = comp_next_label(comp); \
    comp->break_label = (uint16_t)break_label; \
    comp->continue_label = (uint16_t)continue_label; \
    comp->break_continue_except_level = comp->cur_except_level;

// Uses the local variables declared by START_BREAK_CONTINUE_BLOCK, so both have to stand in the
// same C++ block.
#define END_BREAK_CONTINUE_BLOCK \
    comp->break_label = old_break_label; \
    comp->continue_label = old_continue_label; \
    comp->break_continue_except_level = old_break_continue_except_level;

static void compile_while_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    START_BREAK_CONTINUE_BLOCK
    if (ov_parse_node_is_const_false(pns->nodes[0])) {
        compile_skipped(comp, pns->nodes[1]);
    } else {
        size_t top_label = comp_next_label(comp);
        if (!ov_parse_node_is_const_true(pns->nodes[0])) {
            // The test stands at the bottom, so the first round has to jump down to it. A constant
            // true condition goes straight into the body.
            EMIT_ARG(jump, continue_label);
        }
        EMIT_ARG(label_assign, top_label);
        compile_node(comp, pns->nodes[1]);
        EMIT_ARG(label_assign, continue_label);
        // Each round costs one conditional jump back to the top. `continue` lands here and has the
        // condition tested again; for `while True` this becomes a plain jump.
        c_if_cond(comp, pns->nodes[0], true, top_label);
    }
    END_BREAK_CONTINUE_BLOCK
    compile_node(comp, pns->nodes[2]);
    // The else clause lies between the loop and this label, so it runs when the condition turns
    // false and a break skips it. A break inside the else clause already belongs to the enclosing
    // loop.
    EMIT_ARG(label_assign, break_label);
}

// for x in range(start, end, step) with a constant step: a counter on the stack instead of
// an iterator. The end (unless a constant) is evaluated once, before the start.
static void compile_for_stmt_optimised_range(compiler_t *comp, ov_parse_node_t pn_var, ov_parse_node_t pn_start,
    ov_parse_node_t pn_end, ov_parse_node_t pn_step, ov_parse_node_t pn_body, ov_parse_node_t pn_else) {
    START_BREAK_CONTINUE_BLOCK
    size_t top_label = comp_next_label(comp);
    size_t entry_label = comp_next_label(comp);
    bool end_on_stack = !OV_PARSE_NODE_IS_SMALL_INT(pn_end);
    if (end_on_stack) {
        compile_node(comp, pn_end);
    }
    compile_node(comp, pn_start);
    // The test comes before the first round, so an empty range such as range(0) never runs the
    // body.
    EMIT_ARG(jump, entry_label);
    EMIT_ARG(label_assign, top_label);
    // The loop variable gets a copy. Assigning to it in the body does not change the counter, as
    // with a real range iterator.
    EMIT(dup_top);
    c_assign(comp, pn_var, ASSIGN_STORE);
    compile_node(comp, pn_body);
    EMIT_ARG(label_assign, continue_label);
    compile_node(comp, pn_step);
    EMIT_ARG(binary_op, OV_BINARY_OP_INPLACE_ADD);
    EMIT_ARG(label_assign, entry_label);
    if (end_on_stack) {
        // With end below the counter i, copying both gives end, i, end, i; the swap puts the copy
        // of i under that of end, ready for i < end.
        EMIT(dup_top_two);
        EMIT(rot_two);
    } else {
        EMIT(dup_top);
        compile_node(comp, pn_end);
    }
    // The sign of the step picks the comparison. range(5, 0, -2) tests "more": it runs for 5, 3
    // and 1, then -1 > 0 fails.
    EMIT_ARG(binary_op, OV_PARSE_NODE_LEAF_SMALL_INT(pn_step) >= 0 ? OV_BINARY_OP_LESS : OV_BINARY_OP_MORE);
    EMIT_ARG(pop_jump_if, true, top_label);
    END_BREAK_CONTINUE_BLOCK
    // The counter (and end) are dropped before the else clause, which may break out of an
    // enclosing loop.
    size_t end_label = 0;
    if (!OV_PARSE_NODE_IS_NULL(pn_else)) {
        EMIT(pop_top);
        if (end_on_stack) {
            EMIT(pop_top);
        }
        compile_node(comp, pn_else);
        end_label = comp_next_label(comp);
        EMIT_ARG(jump, end_label);
        // The jump over the break exit ends the path on which the counter was popped. The
        // emitter's depth is raised again, because a break arrives with the counter, and perhaps
        // the end, still on the stack.
        EMIT_ARG(adjust_stack_size, 1 + (end_on_stack ? 1 : 0));
    }
    EMIT_ARG(label_assign, break_label);
    // Without an else clause the normal end of the loop falls in here as well, with the same
    // entries to drop.
    EMIT(pop_top);
    if (end_on_stack) {
        EMIT(pop_top);
    }
    if (!OV_PARSE_NODE_IS_NULL(pn_else)) {
        EMIT_ARG(label_assign, end_label);
    }
}

static bool range_arg_is_plain(ov_parse_node_t pn) {
    if (!OV_PARSE_NODE_IS_STRUCT(pn)) {
        return true;
    }
    size_t k = OV_PARSE_NODE_STRUCT_KIND((ov_parse_node_struct_t *)pn);
    // A star, double star, keyword or generator argument cannot be used directly as a start, end
    // or step.
    return k != OV_PN_arglist_star && k != OV_PN_arglist_dbl_star && k != OV_PN_argument;
}

// for_stmt: target, iterable, body, else.
static void compile_for_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    // The counter form handles only a single name as target and a call of range with one argument
    // list; everything else goes through the iterator protocol below.
    if (OV_PARSE_NODE_IS_ID(pns->nodes[0]) && OV_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[1], OV_PN_atom_expr_normal)) {
        ov_parse_node_struct_t *pns_it = (ov_parse_node_struct_t *)pns->nodes[1];
        if (OV_PARSE_NODE_IS_ID(pns_it->nodes[0]) && OV_PARSE_NODE_LEAF_ARG(pns_it->nodes[0]) == OV_QSTR_range
            && OV_PARSE_NODE_IS_STRUCT_KIND(pns_it->nodes[1], OV_PN_trailer_paren)) {
            ov_parse_node_t pn_range_args = ((ov_parse_node_struct_t *)pns_it->nodes[1])->nodes[0];
            ov_parse_node_t *args;
            size_t n_args = ov_parse_node_extract_list(&pn_range_args, OV_PN_arglist, &args);
            if (1 <= n_args && n_args <= 3) {
                // These are the defaults of range: with one argument it is the end, with two the
                // first becomes the start.
                ov_parse_node_t pn_start = ov_parse_node_new_small_int(0);
                ov_parse_node_t pn_end = args[0];
                ov_parse_node_t pn_step = ov_parse_node_new_small_int(1);
                if (n_args >= 2) {
                    pn_start = args[0];
                    pn_end = args[1];
                }
                bool optimise = true;
                for (size_t i = 0; i < n_args; i++) {
                    optimise = optimise && range_arg_is_plain(args[i]);
                }
                if (n_args == 3) {
                    pn_step = args[2];
                    // The step has to be known now, since its sign selects the comparison. A step
                    // of zero has no direction and is left to the real range call.
                    if (!OV_PARSE_NODE_IS_SMALL_INT(pn_step) || OV_PARSE_NODE_LEAF_SMALL_INT(pn_step) == 0) {
                        optimise = false;
                    }
                }
                if (optimise) {
                    compile_for_stmt_optimised_range(comp, pns->nodes[0], pn_start, pn_end, pn_step, pns->nodes[2], pns->nodes[3]);
                    return;
                }
            }
        }
    }

    START_BREAK_CONTINUE_BLOCK
    comp->break_label |= OV_EMIT_BREAK_FROM_FOR;
    // Separate from the break label: exhaustion goes here and on to the else clause, while a break
    // leaves the iterator through the marked label and skips that clause.
    size_t pop_label = comp_next_label(comp);
    compile_node(comp, pns->nodes[1]);
    // True asks for the iterator in its stack form, which occupies several slots for the length of
    // the loop.
    EMIT_ARG(get_iter, true);
    EMIT_ARG(label_assign, continue_label);
    EMIT_ARG(for_iter, pop_label);
    c_assign(comp, pns->nodes[0], ASSIGN_STORE);
    compile_node(comp, pns->nodes[2]);
    EMIT_ARG(jump, continue_label);
    EMIT_ARG(label_assign, pop_label);
    EMIT(for_iter_end);
    END_BREAK_CONTINUE_BLOCK
    compile_node(comp, pns->nodes[3]);
    // Placed with the plain local label; the extra bit was set only in the copy that break
    // statements read.
    EMIT_ARG(label_assign, break_label);
}

static void compile_try_except(compiler_t *comp, ov_parse_node_t pn_body, size_t n_except, ov_parse_node_t *pn_excepts, ov_parse_node_t pn_else) {
    // l1 starts the handlers, success_label the else clause, and l2, made below, follows
    // everything. The body runs inside the handler block; the else clause is compiled after it, so
    // its exceptions are not caught by these clauses.
    size_t l1 = comp_next_label(comp);
    size_t success_label = comp_next_label(comp);
    compile_increase_except_level(comp, l1, OV_EMIT_SETUP_BLOCK_EXCEPT);
    compile_node(comp, pn_body);
    EMIT_ARG(pop_except_jump, success_label, false);
    EMIT_ARG(label_assign, l1);
    EMIT(start_except_handler);
    // The exception instance is on top of the stack.
    size_t l2 = comp_next_label(comp);
    for (size_t i = 0; i < n_except; i++) {
        ov_parse_node_struct_t *pns_except = (ov_parse_node_struct_t *)pn_excepts[i];
        qstr qstr_exception_local = 0;
        size_t end_finally_label = comp_next_label(comp);
        // An error matching this clause's exception is reported at its line.
        EMIT_ARG(set_source_line, pns_except->source_line);
        if (OV_PARSE_NODE_IS_NULL(pns_except->nodes[0])) {
            if (i + 1 != n_except) {
                // A bare except matches everything, so clauses after it could never run. The level
                // is lowered before the return to keep the calls paired.
                compile_syntax_error(comp, pn_excepts[i], OV_ERROR_TEXT("default 'except' must be last"));
                compile_decrease_except_level(comp);
                return;
            }
        } else {
            ov_parse_node_t pns_exception_expr = pns_except->nodes[0];
            if (OV_PARSE_NODE_IS_STRUCT_KIND(pns_exception_expr, OV_PN_try_stmt_as_name)) {
                ov_parse_node_struct_t *pns3 = (ov_parse_node_struct_t *)pns_exception_expr;
                pns_exception_expr = pns3->nodes[0];
                qstr_exception_local = OV_PARSE_NODE_LEAF_ARG(pns3->nodes[1]);
            }
            // The match uses up its operand, so a copy is tested and the original stays for the
            // handler or for the next clause.
            EMIT(dup_top);
            compile_node(comp, pns_exception_expr);
            EMIT_ARG(binary_op, OV_BINARY_OP_EXCEPTION_MATCH);
            EMIT_ARG(pop_jump_if, false, end_finally_label);
        }
        // Zero is no real name and means there is no `as` part; the instance is then just dropped.
        if (qstr_exception_local == 0) {
            EMIT(pop_top);
        } else {
            compile_store_id(comp, qstr_exception_local);
        }
        // except E as e: the clause runs as try/finally so that e is unbound afterwards.
        size_t l3 = 0;
        if (qstr_exception_local != 0) {
            l3 = comp_next_label(comp);
            compile_increase_except_level(comp, l3, OV_EMIT_SETUP_BLOCK_FINALLY);
        }
        compile_node(comp, pns_except->nodes[1]);
        if (qstr_exception_local != 0) {
            EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
            EMIT_ARG(label_assign, l3);
            EMIT_ARG(adjust_stack_size, 1); // a possible return value
            // The name is stored once more before the delete because the clause may have deleted
            // it itself, and deleting an unbound name would raise.
            EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
            compile_store_id(comp, qstr_exception_local);
            compile_delete_id(comp, qstr_exception_local);
            EMIT_ARG(adjust_stack_size, -1);
            compile_decrease_except_level(comp);
        }
        // A handled exception skips the remaining clauses and the else clause.
        EMIT_ARG(pop_except_jump, l2, true);
        EMIT_ARG(label_assign, end_finally_label);
        EMIT_ARG(adjust_stack_size, 1); // the exception instance again
    }
    // Falling out of the last clause means that nothing matched: the end of the block raises the
    // exception again.
    compile_decrease_except_level(comp);
    EMIT(end_except_handler);
    EMIT_ARG(label_assign, success_label);
    compile_node(comp, pn_else);
    EMIT_ARG(label_assign, l2);
}

// pn_finally is the try_stmt_finally node.
static void compile_try_finally(compiler_t *comp, ov_parse_node_t pn_body, size_t n_except, ov_parse_node_t *pn_except,
    ov_parse_node_t pn_else, ov_parse_node_t pn_finally) {
    size_t l_finally_block = comp_next_label(comp);
    compile_increase_except_level(comp, l_finally_block, OV_EMIT_SETUP_BLOCK_FINALLY);
    if (n_except == 0) {
        // A return or break that passes through the finally block keeps extra words on the stack.
        // Reserving them here makes the computed stack size large enough.
        EMIT_ARG(adjust_stack_size, 3); // a possible unwind-jump state
        compile_node(comp, pn_body);
        EMIT_ARG(adjust_stack_size, -3);
    } else {
        // With except clauses the whole try/except/else becomes the body of the finally block, so
        // an exception raised in a handler still runs the finally clause.
        compile_try_except(comp, pn_body, n_except, pn_except, pn_else);
    }
    // On the normal path None takes the place of an exception and tells the end of the finally
    // block that there is nothing to raise again.
    EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
    EMIT_ARG(label_assign, l_finally_block);
    // A return or an unwind that passes through leaves two words of state here, not one.
    EMIT_ARG(adjust_stack_size, 1);
    compile_node(comp, ((ov_parse_node_struct_t *)pn_finally)->nodes[0]);
    EMIT_ARG(adjust_stack_size, -1);
    compile_decrease_except_level(comp);
}

// try_stmt: body, then one of try_stmt_finally, try_stmt_except_and_more (excepts, else,
// finally), a try_stmt_except_list or a single try_stmt_except.
static void compile_try_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    ov_parse_node_struct_t *pns2 = (ov_parse_node_struct_t *)pns->nodes[1];
    size_t kind = OV_PARSE_NODE_STRUCT_KIND(pns2);
    if (kind == OV_PN_try_stmt_finally) {
        // The finally node itself is passed on; compile_try_finally takes its child.
        compile_try_finally(comp, pns->nodes[0], 0, nullptr, OV_PARSE_NODE_NULL, pns->nodes[1]);
    } else if (kind == OV_PN_try_stmt_except_and_more) {
        ov_parse_node_t *pn_excepts;
        size_t n_except = ov_parse_node_extract_list(&pns2->nodes[0], OV_PN_try_stmt_except_list, &pn_excepts);
        if (OV_PARSE_NODE_IS_NULL(pns2->nodes[2])) {
            compile_try_except(comp, pns->nodes[0], n_except, pn_excepts, pns2->nodes[1]);
        } else {
            compile_try_finally(comp, pns->nodes[0], n_except, pn_excepts, pns2->nodes[1], pns2->nodes[2]);
        }
    } else {
        ov_parse_node_t *pn_excepts;
        // The same call covers one clause and a list of them: a single node comes back as a list
        // of length 1.
        size_t n_except = ov_parse_node_extract_list(&pns->nodes[1], OV_PN_try_stmt_except_list, &pn_excepts);
        compile_try_except(comp, pns->nodes[0], n_except, pn_excepts, OV_PARSE_NODE_NULL);
    }
}

static void compile_with_stmt_helper(compiler_t *comp, size_t n, ov_parse_node_t *nodes, ov_parse_node_t body) {
    if (!compile_stack_ok(comp, body)) {
        return;
    }
    if (n == 0) {
        compile_node(comp, body);
        return;
    }
    size_t l_end = comp_next_label(comp);
    if (OV_PARSE_NODE_IS_STRUCT_KIND(nodes[0], OV_PN_with_item)) {
        // a as b
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)nodes[0];
        compile_node(comp, pns->nodes[0]);
        // The block is set up after the expression is evaluated but before the target is stored,
        // so an error in the assignment already calls the manager's exit.
        compile_increase_except_level(comp, l_end, OV_EMIT_SETUP_BLOCK_WITH);
        c_assign(comp, pns->nodes[1], ASSIGN_STORE);
    } else {
        compile_node(comp, nodes[0]);
        compile_increase_except_level(comp, l_end, OV_EMIT_SETUP_BLOCK_WITH);
        // Without `as` the value that entering the block gave is dropped.
        EMIT(pop_top);
    }
    // `with a, b:` becomes `with a: with b:`. Each level handles one item and leaves the rest to
    // the next call, so b is left before a.
    compile_with_stmt_helper(comp, n - 1, nodes + 1, body);
    EMIT_ARG(with_cleanup, l_end);
    compile_decrease_except_level(comp);
}

static void compile_with_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    ov_parse_node_t *nodes;
    size_t n = ov_parse_node_extract_list(&pns->nodes[0], OV_PN_with_stmt_list, &nodes);
    compile_with_stmt_helper(comp, n, nodes, pns->nodes[1]);
}

static void compile_yield_from(compiler_t *comp) {
    // None is the first value sent into the iterator, which starts it.
    EMIT_ARG(get_iter, false);
    EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
    EMIT_ARG(yield, OV_EMIT_YIELD_FROM);
}

static void compile_await_object_method(compiler_t *comp, qstr method) {
    // Calls a method with no arguments on the object on top of the stack and waits for the
    // awaitable it returns, leaving the awaited result.
    EMIT_ARG(load_method, method, false);
    EMIT_ARG(call_method, 0, 0, 0);
    compile_yield_from(comp);
}

// async for: the asynchronous iterator lives in a hidden local whose name cannot clash
// with a Python name; nested loops get distinct names.
static void compile_async_for_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    char name[16];
    size_t len = 0;
    name[len++] = '$';
    for (unsigned d = comp->async_for_depth, p = 10000; p > 0; p /= 10) {
        // Leading zeros are skipped but the last digit is written in any case: depth 0 gives "$0"
        // and depth 12 gives "$12". The depth has 16 bits, so at most six characters are used.
        if (d >= p || p == 1 || len > 1) {
            name[len++] = (char)('0' + (d / p) % 10);
        }
    }
    qstr context = qstr_from_strn(name, len);
    comp->async_for_depth++;

    size_t while_else_label = comp_next_label(comp);
    size_t try_exception_label = comp_next_label(comp);
    size_t try_else_label = comp_next_label(comp);
    size_t try_finally_label = comp_next_label(comp);

    compile_node(comp, pns->nodes[1]);
    EMIT_ARG(load_method, OV_QSTR___aiter__, false);
    EMIT_ARG(call_method, 0, 0, 0);
    // Kept in a local, not on the stack, so a break or continue in the body has no iterator to
    // remove.
    compile_store_id(comp, context);

    START_BREAK_CONTINUE_BLOCK
    EMIT_ARG(label_assign, continue_label);
    compile_increase_except_level(comp, try_exception_label, OV_EMIT_SETUP_BLOCK_EXCEPT);
    compile_load_id(comp, context);
    // Just this await and the assignment lie inside the handler. The body comes after it, so a
    // StopAsyncIteration raised by the body is not mistaken for the end of the loop.
    compile_await_object_method(comp, OV_QSTR___anext__);
    c_assign(comp, pns->nodes[0], ASSIGN_STORE);
    EMIT_ARG(pop_except_jump, try_else_label, false);

    EMIT_ARG(label_assign, try_exception_label);
    EMIT(start_except_handler);
    EMIT(dup_top);
    EMIT_ARG(load_global, OV_QSTR_StopAsyncIteration, OV_EMIT_IDOP_GLOBAL_GLOBAL);
    EMIT_ARG(binary_op, OV_BINARY_OP_EXCEPTION_MATCH);
    // Any other exception goes on to the end of the handler, where it is raised again.
    EMIT_ARG(pop_jump_if, false, try_finally_label);
    EMIT(pop_top);
    // The end of the iteration leads to the else clause; a break goes to break_label behind it.
    EMIT_ARG(pop_except_jump, while_else_label, true);

    EMIT_ARG(label_assign, try_finally_label);
    EMIT_ARG(adjust_stack_size, 1); // the exception is on the stack here
    compile_decrease_except_level(comp);
    EMIT(end_except_handler);

    EMIT_ARG(label_assign, try_else_label);
    compile_node(comp, pns->nodes[2]);
    EMIT_ARG(jump, continue_label);
    END_BREAK_CONTINUE_BLOCK

    EMIT_ARG(label_assign, while_else_label);
    compile_node(comp, pns->nodes[3]);
    EMIT_ARG(label_assign, break_label);
    comp->async_for_depth--;
}

static void compile_async_with_stmt_helper(compiler_t *comp, size_t n, ov_parse_node_t *nodes, ov_parse_node_t body) {
    if (!compile_stack_ok(comp, body)) {
        return;
    }
    if (n == 0) {
        compile_node(comp, body);
        return;
    }
    size_t l_finally_block = comp_next_label(comp);
    size_t l_aexit_no_exc = comp_next_label(comp);
    size_t l_ret_unwind_jump = comp_next_label(comp);
    size_t l_end = comp_next_label(comp);

    if (OV_PARSE_NODE_IS_STRUCT_KIND(nodes[0], OV_PN_with_item)) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)nodes[0];
        compile_node(comp, pns->nodes[0]);
        // The copy stays on the stack for the whole body, because __aexit__ is later looked up on
        // it.
        EMIT(dup_top);
        compile_await_object_method(comp, OV_QSTR___aenter__);
        c_assign(comp, pns->nodes[1], ASSIGN_STORE);
    } else {
        compile_node(comp, nodes[0]);
        EMIT(dup_top);
        compile_await_object_method(comp, OV_QSTR___aenter__);
        EMIT(pop_top);
    }
    // __aexit__ is looked up when needed, which keeps the value stack shallow.
    compile_increase_except_level(comp, l_finally_block, OV_EMIT_SETUP_BLOCK_FINALLY);
    EMIT_ARG(adjust_stack_size, 3); // a possible unwind-jump state
    compile_async_with_stmt_helper(comp, n - 1, nodes + 1, body);
    EMIT_ARG(adjust_stack_size, -3);

    // Three ways to arrive here: the body finished (stack: ctx_mgr), an exception is passing
    // (ctx_mgr, exc), or a return or jump is passing (ctx_mgr, X, INT).
    EMIT_ARG(async_with_setup_finally, l_aexit_no_exc, l_finally_block, l_ret_unwind_jump);

    // An exception: call __aexit__(type(exc), exc, None) and swallow it when the result is true.
    EMIT(dup_top);
    EMIT(rot_three);
    EMIT(rot_two);
    EMIT_ARG(load_method, OV_QSTR___aexit__, false);
    // Two turns carry the spare exception over the method and self, giving (exc, method, self,
    // exc) with the argument on top.
    EMIT(rot_three);
    EMIT(rot_three);
    EMIT(dup_top);
    EMIT_ARG(attr, OV_QSTR___class__, OV_EMIT_ATTR_LOAD);
    EMIT(rot_two);
    // Completes (type, exc, None) above the method and self; no traceback object is passed.
    EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
    EMIT_ARG(call_method, 3, 0, 0);
    compile_yield_from(comp);
    // A false result leaves the exception on the stack, so the end of the block raises it again. A
    // true one replaces it with None, which ends the block normally.
    EMIT_ARG(pop_jump_if, false, l_end);
    EMIT(pop_top);
    EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
    EMIT_ARG(jump, l_end);
    // The code after the jump is entered with a different stack: the manager and two words of
    // state.
    EMIT_ARG(adjust_stack_size, 2);

    // A return or jump: move the state above the manager, then as for a normal exit.
    EMIT_ARG(label_assign, l_ret_unwind_jump);
    // Two turns change (mgr, X, INT) into (X, INT, mgr), so the call below finds the manager on
    // top and leaves the state alone.
    EMIT(rot_three);
    EMIT(rot_three);
    EMIT_ARG(label_assign, l_aexit_no_exc);
    EMIT_ARG(load_method, OV_QSTR___aexit__, false);
    // All three arguments are None when no exception is passing, and the result of the call is
    // ignored.
    EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
    EMIT(dup_top);
    EMIT(dup_top);
    EMIT_ARG(call_method, 3, 0, 0);
    compile_yield_from(comp);
    EMIT(pop_top);
    EMIT_ARG(adjust_stack_size, -1);

    EMIT_ARG(label_assign, l_end);
    compile_decrease_except_level(comp);
}

static void compile_async_with_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    ov_parse_node_t *nodes;
    size_t n = ov_parse_node_extract_list(&pns->nodes[0], OV_PN_with_stmt_list, &nodes);
    compile_async_with_stmt_helper(comp, n, nodes, pns->nodes[1]);
}

static void compile_async_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    ov_parse_node_struct_t *pns0 = (ov_parse_node_struct_t *)pns->nodes[0];
    if (OV_PARSE_NODE_STRUCT_KIND(pns0) == OV_PN_funcdef) {
        compile_funcdef(comp, pns0);
        scope_t *fscope = (scope_t *)pns0->nodes[4];
        // In the scope pass this happens before the function's own scope is reached, so its body
        // is compiled as that of an async function.
        fscope->scope_flags |= OV_SCOPE_FLAG_GENERATOR | OV_SCOPE_FLAG_ASYNC;
        return;
    }
    // Waiting suspends the function, so these statements need a scope that is already marked as a
    // generator.
    if (!(comp->scope_cur->scope_flags & OV_SCOPE_FLAG_GENERATOR)) {
        compile_syntax_error(comp, (ov_parse_node_t)pns0, OV_ERROR_TEXT("async for/with outside async function"));
        return;
    }
    if (OV_PARSE_NODE_STRUCT_KIND(pns0) == OV_PN_for_stmt) {
        compile_async_for_stmt(comp, pns0);
    } else {
        compile_async_with_stmt(comp, pns0);
    }
}

static void compile_namedexpr_helper(compiler_t *comp, ov_parse_node_t pn_name, ov_parse_node_t pn_expr) {
    if (!OV_PARSE_NODE_IS_ID(pn_name)) {
        compile_syntax_error(comp, pn_name, OV_ERROR_TEXT("can't assign to expression"));
        return;
    }
    compile_node(comp, pn_expr);
    // The value is needed twice, once for the store and once as the result of the expression.
    EMIT(dup_top);
    qstr target = OV_PARSE_NODE_LEAF_ARG(pn_name);
    // In a comprehension the name binds in the enclosing scope, honouring its declarations.
    if (comp->pass == OV_PASS_SCOPE && SCOPE_IS_COMP_LIKE(comp->scope_cur->kind)) {
        // Entering the name in the parent first gives the comprehension something to refer to;
        // otherwise the nonlocal declaration below would find no binding.
        id_info_t *id_info_parent = ov_emit_common_get_id_for_modification(comp->scope_cur->parent, target);
        if (id_info_parent->kind == ID_INFO_KIND_GLOBAL_EXPLICIT) {
            scope_find_or_add_id(comp->scope_cur, target, ID_INFO_KIND_GLOBAL_EXPLICIT, nullptr);
        } else {
            id_info_t *id_info = scope_find_or_add_id(comp->scope_cur, target, ID_INFO_KIND_UNDECIDED, nullptr);
            // A parent without a parent is the module, so the name is a global there; in a
            // function it is closed over.
            bool is_global = comp->scope_cur->parent->parent == nullptr;
            if (!is_global && id_info->kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
                // Read earlier in the comprehension: it must now be closed over.
                id_info->kind = ID_INFO_KIND_UNDECIDED;
            }
            compile_declare_global_or_nonlocal(comp, pn_name, id_info, is_global);
        }
    }
    compile_store_id(comp, target);
}

static void compile_namedexpr(compiler_t *comp, ov_parse_node_struct_t *pns) {
    compile_namedexpr_helper(comp, pns->nodes[0], pns->nodes[1]);
}

// expr_stmt: target, then nothing, an annotation, an augmented assignment, a chain of
// assignments or the value of a plain assignment.
static void compile_expr_stmt(compiler_t *comp, ov_parse_node_struct_t *pns) {
    ov_parse_node_t pn_rhs = pns->nodes[1];
    if (OV_PARSE_NODE_IS_NULL(pn_rhs)) {
        // In the interactive interpreter a top-level expression is handed to the printing
        // function. Inside a function its value is dropped as usual.
        if (comp->is_repl && comp->scope_cur->kind == SCOPE_MODULE) {
            compile_load_id(comp, OV_QSTR___repl_print__);
            compile_node(comp, pns->nodes[0]);
            EMIT_ARG(call_function, 1, 0, 0);
            EMIT(pop_top);
        } else if ((OV_PARSE_NODE_IS_LEAF(pns->nodes[0]) && !OV_PARSE_NODE_IS_ID(pns->nodes[0]))
                   || OV_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[0], OV_PN_const_object)) {
            // a lone constant does nothing
        } else {
            compile_node(comp, pns->nodes[0]);
            EMIT(pop_top);
        }
        return;
    }
    if (OV_PARSE_NODE_IS_STRUCT(pn_rhs)) {
        ov_parse_node_struct_t *pns1 = (ov_parse_node_struct_t *)pn_rhs;
        size_t kind = OV_PARSE_NODE_STRUCT_KIND(pns1);
        if (kind == OV_PN_annassign) {
            if (OV_PARSE_NODE_IS_NULL(pns1->nodes[1])) {
                // x: T declares x local in a function; the annotation is not evaluated
                if (comp->pass == OV_PASS_SCOPE && comp->scope_cur->kind == SCOPE_FUNCTION && OV_PARSE_NODE_IS_ID(pns->nodes[0])) {
                    id_info_t *id = scope_find_or_add_id(comp->scope_cur, OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]), ID_INFO_KIND_LOCAL, nullptr);
                    // An earlier read may have made the name an implicit global; the annotation
                    // turns it into a local for the whole function.
                    if (id->kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
                        id->kind = ID_INFO_KIND_LOCAL;
                    }
                }
                return;
            }
            // `x: T = v` becomes a plain assignment of v; the annotation is left out.
            pn_rhs = pns1->nodes[1];
        } else if (kind == OV_PN_expr_stmt_augassign) {
            c_assign(comp, pns->nodes[0], ASSIGN_AUG_LOAD);
            compile_node(comp, pns1->nodes[1]);
            ov_token_kind_t tok = (ov_token_kind_t)OV_PARSE_NODE_LEAF_ARG(pns1->nodes[0]);
            // The augmented-assignment tokens and the in-place operators are listed in the same
            // order, so their distance from the first, "|=" and in-place or, is the same. A change
            // to one list has to be made in the other.
            EMIT_ARG(binary_op, (ov_binary_op_t)(OV_BINARY_OP_INPLACE_OR + (tok - OV_TOKEN_DEL_PIPE_EQUAL)));
            c_assign(comp, pns->nodes[0], ASSIGN_AUG_STORE);
            return;
        } else if (kind == OV_PN_expr_stmt_assign_list) {
            // a = b = v: v is stored into the targets from left to right
            size_t rhs = OV_PARSE_NODE_STRUCT_NUM_NODES(pns1) - 1;
            compile_node(comp, pns1->nodes[rhs]);
            // For `a = b = c = v` the list holds b, c and v, so rhs is 2: v is copied twice and
            // stored three times, and the last target takes the original.
            if (rhs > 0) {
                EMIT(dup_top);
            }
            c_assign(comp, pns->nodes[0], ASSIGN_STORE);
            for (size_t i = 0; i < rhs; i++) {
                if (i + 1 < rhs) {
                    EMIT(dup_top);
                }
                c_assign(comp, pns1->nodes[i], ASSIGN_STORE);
            }
            return;
        }
    }
    // a, b = c, d: swap on the stack instead of building a tuple.
    if (OV_PARSE_NODE_IS_STRUCT_KIND(pn_rhs, OV_PN_testlist_star_expr)
        && OV_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[0], OV_PN_testlist_star_expr)) {
        ov_parse_node_struct_t *pns0 = (ov_parse_node_struct_t *)pns->nodes[0];
        ov_parse_node_struct_t *pns1 = (ov_parse_node_struct_t *)pn_rhs;
        if (OV_PARSE_NODE_STRUCT_NUM_NODES(pns0) == 2 && OV_PARSE_NODE_STRUCT_NUM_NODES(pns1) == 2
            && !OV_PARSE_NODE_IS_STRUCT_KIND(pns0->nodes[0], OV_PN_star_expr)
            && !OV_PARSE_NODE_IS_STRUCT_KIND(pns0->nodes[1], OV_PN_star_expr)
            && !OV_PARSE_NODE_IS_STRUCT_KIND(pns1->nodes[0], OV_PN_star_expr)
            && !OV_PARSE_NODE_IS_STRUCT_KIND(pns1->nodes[1], OV_PN_star_expr)) {
            compile_node(comp, pns1->nodes[0]);
            compile_node(comp, pns1->nodes[1]);
            // With c and d pushed, the swap puts c on top; it is stored into a and then d into b.
            // Both values are evaluated before either store, so `a, b = b, a` works. Starred items
            // need the general route.
            EMIT(rot_two);
            c_assign(comp, pns0->nodes[0], ASSIGN_STORE);
            c_assign(comp, pns0->nodes[1], ASSIGN_STORE);
            return;
        }
    }
    compile_node(comp, pn_rhs);
    c_assign(comp, pns->nodes[0], ASSIGN_STORE);
}

// ---- Expressions -------------------------------------------------------------------------

static void compile_test_if_expr(compiler_t *comp, ov_parse_node_struct_t *pns) {
    ov_parse_node_struct_t *pns_test_if_else = (ov_parse_node_struct_t *)pns->nodes[1];
    size_t l_fail = comp_next_label(comp);
    size_t l_end = comp_next_label(comp);
    // The condition comes first, although it stands in the middle of the source, and only the
    // chosen branch is evaluated.
    c_if_cond(comp, pns_test_if_else->nodes[0], false, l_fail);
    compile_node(comp, pns->nodes[0]);
    EMIT_ARG(jump, l_end);
    EMIT_ARG(label_assign, l_fail);
    EMIT_ARG(adjust_stack_size, -1); // only one of the two values is pushed
    compile_node(comp, pns_test_if_else->nodes[1]);
    EMIT_ARG(label_assign, l_end);
}

static void compile_or_and_test(compiler_t *comp, ov_parse_node_struct_t *pns) {
    bool cond = OV_PARSE_NODE_STRUCT_KIND(pns) == OV_PN_or_test;
    size_t l_end = comp_next_label(comp);
    size_t n = OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
    for (size_t i = 0; i < n; i++) {
        compile_node(comp, pns->nodes[i]);
        if (i + 1 < n) {
            // An operand that decides the result stays on the stack as the value of the
            // expression, and the others are not evaluated. One that does not decide is popped. `a
            // or b` therefore gives a or b itself and not a truth value.
            EMIT_ARG(jump_if_or_pop, cond, l_end);
        }
    }
    EMIT_ARG(label_assign, l_end);
}

static void compile_not_test_2(compiler_t *comp, ov_parse_node_struct_t *pns) {
    compile_node(comp, pns->nodes[0]);
    EMIT_ARG(unary_op, OV_UNARY_OP_NOT);
}

// comparison: operands with the operators between them.
static void compile_comparison(compiler_t *comp, ov_parse_node_struct_t *pns) {
    size_t num_nodes = OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
    compile_node(comp, pns->nodes[0]);
    // More than one operator, as in `a < b < c`, which has five nodes: three operands and two
    // operators.
    bool multi = num_nodes > 3;
    size_t l_fail = 0;
    if (multi) {
        l_fail = comp_next_label(comp);
    }
    for (size_t i = 1; i + 1 < num_nodes; i += 2) {
        compile_node(comp, pns->nodes[i + 1]);
        if (i + 2 < num_nodes) {
            // Keeps the middle operand for the next comparison. From (a, b) this gives (b, a, b):
            // a < b uses the upper two and b remains, so b is evaluated once.
            EMIT(dup_top);
            EMIT(rot_three);
        }
        ov_binary_op_t op;
        if (OV_PARSE_NODE_IS_TOKEN(pns->nodes[i])) {
            size_t tok = OV_PARSE_NODE_LEAF_ARG(pns->nodes[i]);
            // The comparison tokens from "<" on stand in the same order as the operators; `in` is
            // picked out separately.
            op = tok == OV_TOKEN_KW_IN ? OV_BINARY_OP_IN : (ov_binary_op_t)(OV_BINARY_OP_LESS + (tok - OV_TOKEN_OP_LESS));
        } else {
            ov_parse_node_struct_t *pns2 = (ov_parse_node_struct_t *)pns->nodes[i];
            if (OV_PARSE_NODE_STRUCT_KIND(pns2) == OV_PN_comp_op_not_in) {
                op = OV_BINARY_OP_NOT_IN;
            } else {
                // comp_op_is, with a child when it is "is not"
                op = OV_PARSE_NODE_IS_NULL(pns2->nodes[0]) ? OV_BINARY_OP_IS : OV_BINARY_OP_IS_NOT;
            }
        }
        EMIT_ARG(binary_op, op);
        if (i + 2 < num_nodes) {
            // A false result ends the chain with (b, False) on the stack; a true one is popped and
            // b is compared with the next operand.
            EMIT_ARG(jump_if_or_pop, false, l_fail);
        }
    }
    if (multi) {
        size_t l_end = comp_next_label(comp);
        EMIT_ARG(jump, l_end);
        EMIT_ARG(label_assign, l_fail);
        // A failed comparison arrives with one entry more than a completed chain. The swap and pop
        // take away the kept operand and leave the result.
        EMIT_ARG(adjust_stack_size, 1);
        EMIT(rot_two);
        EMIT(pop_top);
        EMIT_ARG(label_assign, l_end);
    }
}

static void compile_star_expr(compiler_t *comp, ov_parse_node_struct_t *pns) {
    // Starred targets are unwrapped by c_assign_tuple and starred call arguments have a node kind
    // of their own, so a star that gets here stands in a place where a value is needed.
    compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("*x must be assignment target"));
}

// expr, xor_expr, and_expr: one operator between all operands.
static void compile_binary_op(compiler_t *comp, ov_parse_node_struct_t *pns) {
    static_assert((int)OV_BINARY_OP_OR + (int)OV_PN_xor_expr - (int)OV_PN_expr == (int)OV_BINARY_OP_XOR, "operator order");
    static_assert((int)OV_BINARY_OP_OR + (int)OV_PN_and_expr - (int)OV_PN_expr == (int)OV_BINARY_OP_AND, "operator order");
    // Node kinds and operators run in parallel: the distance of the kind from expr, added to "or",
    // gives "xor" or "and". The assertions above break the build if either order changes.
    ov_binary_op_t op = (ov_binary_op_t)((int)OV_BINARY_OP_OR + (int)OV_PARSE_NODE_STRUCT_KIND(pns) - (int)OV_PN_expr);
    size_t num_nodes = OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
    compile_node(comp, pns->nodes[0]);
    for (size_t i = 1; i < num_nodes; ++i) {
        compile_node(comp, pns->nodes[i]);
        EMIT_ARG(binary_op, op);
    }
}

// shift_expr, arith_expr, term: operator tokens between the operands.
static void compile_term(compiler_t *comp, ov_parse_node_struct_t *pns) {
    size_t num_nodes = OV_PARSE_NODE_STRUCT_NUM_NODES(pns);
    compile_node(comp, pns->nodes[0]);
    // Operands have even indexes and operators odd ones. Applying each operator as soon as its
    // right operand is ready makes the chain left-associative: `a - b - c` is (a - b) - c.
    for (size_t i = 1; i + 1 < num_nodes; i += 2) {
        compile_node(comp, pns->nodes[i + 1]);
        size_t tok = OV_PARSE_NODE_LEAF_ARG(pns->nodes[i]);
        EMIT_ARG(binary_op, (ov_binary_op_t)(tok - OV_TOKEN_BINARY_OP_OFFSET));
    }
}

static void compile_factor_2(compiler_t *comp, ov_parse_node_struct_t *pns) {
    compile_node(comp, pns->nodes[1]);
    size_t tok = OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]);
    ov_unary_op_t op;
    if (tok == OV_TOKEN_OP_TILDE) {
        op = OV_UNARY_OP_INVERT;
    } else {
        // Plus and minus are neighbours in both lists, so the distance from the plus token selects
        // the operator.
        op = (ov_unary_op_t)(OV_UNARY_OP_POSITIVE + (tok - OV_TOKEN_OP_PLUS));
    }
    EMIT_ARG(unary_op, op);
}

static void compile_power(compiler_t *comp, ov_parse_node_struct_t *pns) {
    compile_generic_all_nodes(comp, pns);
    EMIT_ARG(binary_op, OV_BINARY_OP_POWER);
}

// Arguments of a call; the callable (or method and self) is already on the stack.
static void compile_trailer_paren_helper(compiler_t *comp, ov_parse_node_t pn_arglist, bool is_method_call, size_t n_positional_extra) {
    ov_parse_node_t *args;
    // An empty argument list gives zero items and a single argument a list of one.
    size_t n_args = ov_parse_node_extract_list(&pn_arglist, OV_PN_arglist, &args);
    size_t n_positional = n_positional_extra;
    size_t n_keyword = 0;
    size_t star_flags = 0;
    size_t star_args = 0;
    for (size_t i = 0; i < n_args; i++) {
        ov_parse_node_t arg = args[i];
        size_t kind = OV_PARSE_NODE_IS_STRUCT(arg) ? OV_PARSE_NODE_STRUCT_KIND((ov_parse_node_struct_t *)arg) : (size_t)-1;
        ov_parse_node_struct_t *pns_arg = (ov_parse_node_struct_t *)arg;
        if (kind == OV_PN_arglist_star) {
            if (star_flags & OV_EMIT_STAR_FLAG_DOUBLE) {
                compile_syntax_error(comp, arg, OV_ERROR_TEXT("* arg after **"));
                return;
            }
            if (n_keyword > 0) {
                // The values would land among the keyword pairs on the stack.
                compile_syntax_error(comp, arg, OV_ERROR_TEXT("* arg after keyword arg"));
                return;
            }
            // The bitmap of spread positions is a small int.
            if (n_positional - n_positional_extra >= MAX_STAR_ARG_POS) {
                compile_syntax_error(comp, arg, OV_ERROR_TEXT("too many args"));
                return;
            }
            star_flags |= OV_EMIT_STAR_FLAG_SINGLE;
            // For `f(a, *b)` one positional argument precedes the star, so bit 1 is set and the
            // bitmap is 2.
            star_args |= (size_t)1 << (n_positional - n_positional_extra);
            compile_node(comp, pns_arg->nodes[0]);
            n_positional++;
        } else if (kind == OV_PN_arglist_dbl_star) {
            star_flags |= OV_EMIT_STAR_FLAG_DOUBLE;
            // a keyword pair with a null key carries the mapping
            EMIT(load_null);
            compile_node(comp, pns_arg->nodes[0]);
            // Counted as one keyword pair, so any later positional argument meets the same tests
            // as after a named one.
            n_keyword++;
        } else if (kind == OV_PN_argument) {
            if (OV_PARSE_NODE_IS_STRUCT_KIND(pns_arg->nodes[1], OV_PN_argument_3)) {
                // f(x := v)
                if (n_keyword > 0 || (star_flags & OV_EMIT_STAR_FLAG_DOUBLE)) {
                    compile_syntax_error(comp, arg, OV_ERROR_TEXT("positional arg after keyword arg"));
                    return;
                }
                // The assignment leaves its value on the stack, and that is the positional
                // argument.
                compile_namedexpr_helper(comp, pns_arg->nodes[0], ((ov_parse_node_struct_t *)pns_arg->nodes[1])->nodes[0]);
                n_positional++;
            } else if (OV_PARSE_NODE_IS_STRUCT_KIND(pns_arg->nodes[1], OV_PN_comp_for)) {
                // f(x for x in y)
                compile_comprehension(comp, pns_arg, SCOPE_GEN_EXPR);
                n_positional++;
            } else {
                if (!OV_PARSE_NODE_IS_ID(pns_arg->nodes[0])) {
                    // The name of a keyword argument goes into the code as a constant string, so
                    // `f(a.b=1)` has nothing it could use.
                    compile_syntax_error(comp, arg, OV_ERROR_TEXT("LHS of keyword arg must be an id"));
                    return;
                }
                EMIT_ARG(load_const_str, OV_PARSE_NODE_LEAF_ARG(pns_arg->nodes[0]));
                compile_node(comp, pns_arg->nodes[1]);
                n_keyword++;
            }
        } else {
            if (star_flags & OV_EMIT_STAR_FLAG_DOUBLE) {
                compile_syntax_error(comp, arg, OV_ERROR_TEXT("positional arg after **"));
                return;
            }
            if (n_keyword > 0) {
                compile_syntax_error(comp, arg, OV_ERROR_TEXT("positional arg after keyword arg"));
                return;
            }
            compile_node(comp, arg);
            n_positional++;
        }
        if (compile_failed(comp)) {
            return;
        }
    }
    // Each count has one byte in the instruction.
    if (n_positional > MAX_CALL_ARGS || n_keyword > MAX_CALL_ARGS) {
        compile_syntax_error(comp, pn_arglist, OV_ERROR_TEXT("too many args"));
        return;
    }
    if (star_flags != 0) {
        // The bitmap lies on top of all the arguments, and the call takes it only when star_flags
        // says it is there.
        EMIT_ARG(load_const_small_int, (intptr_t)star_args);
    }
    if (is_method_call) {
        EMIT_ARG(call_method, n_positional, n_keyword, star_flags);
    } else {
        EMIT_ARG(call_function, n_positional, n_keyword, star_flags);
    }
}

static void compile_atom_brace_helper(compiler_t *comp, ov_parse_node_struct_t *pns, bool create_map);

// atom_expr_normal: subject, then one trailer or an atom_expr_trailers list.
static void compile_atom_expr_normal(compiler_t *comp, ov_parse_node_struct_t *pns) {
    compile_node(comp, pns->nodes[0]);
    if (OV_PARSE_NODE_IS_NULL(pns->nodes[1])) {
        return;
    }
    size_t num_trail = 1;
    // A single trailer is treated as an array of one, so the code below works on pns_trail and
    // num_trail in both cases.
    ov_parse_node_struct_t **pns_trail = (ov_parse_node_struct_t **)&pns->nodes[1];
    if (OV_PARSE_NODE_STRUCT_KIND(pns_trail[0]) == OV_PN_atom_expr_trailers) {
        num_trail = OV_PARSE_NODE_STRUCT_NUM_NODES(pns_trail[0]);
        pns_trail = (ov_parse_node_struct_t **)&pns_trail[0]->nodes[0];
    }
    size_t i = 0;
    if (comp->scope_cur->kind == SCOPE_FUNCTION && OV_PARSE_NODE_IS_ID(pns->nodes[0])
        && OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]) == OV_QSTR_super
        && OV_PARSE_NODE_STRUCT_KIND(pns_trail[0]) == OV_PN_trailer_paren
        && OV_PARSE_NODE_IS_NULL(pns_trail[0]->nodes[0])) {
        // super() in a function: the class cell and the first parameter are passed in
        compile_load_id(comp, OV_QSTR___class__);
        bool found = false;
        // The first identifier flagged as a parameter serves as self, whatever it is called. A
        // function without parameters has none to offer.
        for (size_t n = 0; n < comp->scope_cur->id_info_len; ++n) {
            id_info_t *id = &comp->scope_cur->id_info[n];
            if (id->flags & ID_FLAG_IS_PARAM) {
                compile_load_id(comp, id->qst);
                found = true;
                break;
            }
        }
        if (!found) {
            compile_syntax_error(comp, (ov_parse_node_t)pns_trail[0], OV_ERROR_TEXT("super() can't find self"));
            return;
        }
        if (num_trail >= 3 && OV_PARSE_NODE_STRUCT_KIND(pns_trail[1]) == OV_PN_trailer_period
            && OV_PARSE_NODE_STRUCT_KIND(pns_trail[2]) == OV_PN_trailer_paren) {
            // super().m(...) without making the super object
            EMIT_ARG(load_method, OV_PARSE_NODE_LEAF_ARG(pns_trail[1]->nodes[0]), true);
            compile_trailer_paren_helper(comp, pns_trail[2]->nodes[0], true, 0);
            i = 3;
        } else {
            EMIT_ARG(call_function, 2, 0, 0);
            // super() alone, or with other trailers: the object is made and the loop below goes on
            // with the second trailer.
            i = 1;
        }
    } else if (OV_PARSE_NODE_IS_ID(pns->nodes[0]) && OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]) == OV_QSTR_OrderedDict
               && OV_PARSE_NODE_STRUCT_KIND(pns_trail[0]) == OV_PN_trailer_paren
               && OV_PARSE_NODE_IS_STRUCT_KIND(pns_trail[0]->nodes[0], OV_PN_atom_brace)) {
        // OrderedDict({...}): the pairs go straight into the new dict, in source order
        EMIT_ARG(call_function, 0, 0, 0);
        compile_atom_brace_helper(comp, (ov_parse_node_struct_t *)pns_trail[0]->nodes[0], false);
        i = 1;
    }
    for (; i < num_trail; i++) {
        if (i + 1 < num_trail && OV_PARSE_NODE_STRUCT_KIND(pns_trail[i]) == OV_PN_trailer_period
            && OV_PARSE_NODE_STRUCT_KIND(pns_trail[i + 1]) == OV_PN_trailer_paren) {
            // a.f(...) as a method call
            EMIT_ARG(load_method, OV_PARSE_NODE_LEAF_ARG(pns_trail[i]->nodes[0]), false);
            compile_trailer_paren_helper(comp, pns_trail[i + 1]->nodes[0], true, 0);
            i += 1;
        } else {
            compile_node(comp, (ov_parse_node_t)pns_trail[i]);
        }
    }
}

static void compile_atom_expr_await(compiler_t *comp, ov_parse_node_struct_t *pns) {
    if (comp->scope_cur->kind != SCOPE_FUNCTION && comp->scope_cur->kind != SCOPE_LAMBDA) {
        compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("'await' outside function"));
        return;
    }
    compile_atom_expr_normal(comp, pns);
    // `await f(x)` compiles the whole call first and then waits on its result.
    compile_await_object_method(comp, OV_QSTR___await__);
}

static void compile_atom_paren(compiler_t *comp, ov_parse_node_struct_t *pns) {
    if (OV_PARSE_NODE_IS_NULL(pns->nodes[0])) {
        EMIT_ARG(build, 0, OV_EMIT_BUILD_TUPLE);
        return;
    }
    if (!OV_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[0], OV_PN_testlist_comp)) {
        // Parentheses round a single expression only group; they add no instruction.
        compile_node(comp, pns->nodes[0]);
        return;
    }
    ov_parse_node_struct_t *pns_list = (ov_parse_node_struct_t *)pns->nodes[0];
    if (testlist_comp_is_comprehension(pns_list)) {
        compile_comprehension(comp, pns_list, SCOPE_GEN_EXPR);
    } else {
        compile_generic_tuple(comp, pns_list);
    }
}

static void compile_atom_bracket(compiler_t *comp, ov_parse_node_struct_t *pns) {
    if (OV_PARSE_NODE_IS_NULL(pns->nodes[0])) {
        EMIT_ARG(build, 0, OV_EMIT_BUILD_LIST);
        return;
    }
    if (OV_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[0], OV_PN_testlist_comp)) {
        ov_parse_node_struct_t *pns2 = (ov_parse_node_struct_t *)pns->nodes[0];
        if (testlist_comp_is_comprehension(pns2)) {
            compile_comprehension(comp, pns2, SCOPE_LIST_COMP);
        } else {
            // `[a, b]` and `[x for x in y]` share a node kind; here it is a plain list and the
            // children are its elements.
            compile_generic_all_nodes(comp, pns2);
            EMIT_ARG(build, OV_PARSE_NODE_STRUCT_NUM_NODES(pns2), OV_EMIT_BUILD_LIST);
        }
        return;
    }
    compile_node(comp, pns->nodes[0]);
    EMIT_ARG(build, 1, OV_EMIT_BUILD_LIST);
}

static void compile_atom_brace_helper(compiler_t *comp, ov_parse_node_struct_t *pns, bool create_map) {
    ov_parse_node_t pn = pns->nodes[0];
    if (OV_PARSE_NODE_IS_NULL(pn)) {
        // create_map is false when the caller already has a dict on the stack; an empty pair of
        // braces then adds nothing to it.
        if (create_map) {
            EMIT_ARG(build, 0, OV_EMIT_BUILD_MAP);
        }
        return;
    }
    if (OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_dictorsetmaker_item)) {
        // {k: v}
        if (create_map) {
            EMIT_ARG(build, 1, OV_EMIT_BUILD_MAP);
        }
        compile_node(comp, pn);
        EMIT(store_map);
        return;
    }
    if (!OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_dictorsetmaker)) {
        // {x}
        compile_node(comp, pn);
        EMIT_ARG(build, 1, OV_EMIT_BUILD_SET);
        return;
    }
    ov_parse_node_struct_t *pns_maker = (ov_parse_node_struct_t *)pn;
    ov_parse_node_struct_t *pns1 = (ov_parse_node_struct_t *)pns_maker->nodes[1];
    bool first_is_pair = OV_PARSE_NODE_IS_STRUCT_KIND(pns_maker->nodes[0], OV_PN_dictorsetmaker_item);
    if (OV_PARSE_NODE_STRUCT_KIND(pns1) == OV_PN_comp_for) {
        // In `{k: v for ...}` the first node is a pair, so the comprehension stores a key and
        // value for each round; otherwise it makes a set.
        compile_comprehension(comp, pns_maker, first_is_pair ? SCOPE_DICT_COMP : SCOPE_SET_COMP);
        return;
    }
    // dictorsetmaker_list: the elements after the first
    ov_parse_node_t *nodes;
    size_t n = ov_parse_node_extract_list(&pns1->nodes[0], OV_PN_dictorsetmaker_list2, &nodes);
    if (first_is_pair) {
        if (create_map) {
            // The number of pairs is known now and is given to the instruction in advance; the
            // pairs themselves are stored one by one.
            EMIT_ARG(build, 1 + n, OV_EMIT_BUILD_MAP);
        }
        compile_node(comp, pns_maker->nodes[0]);
        EMIT(store_map);
    } else {
        // The elements of a set stay on the stack until all have been evaluated, and one
        // instruction collects them at the end.
        compile_node(comp, pns_maker->nodes[0]);
    }
    for (size_t i = 0; i < n; i++) {
        bool is_pair = OV_PARSE_NODE_IS_STRUCT_KIND(nodes[i], OV_PN_dictorsetmaker_item);
        // The first element decides between dict and set, and each later one has to be of the same
        // sort.
        if (first_is_pair && !is_pair) {
            compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("expecting key:value for dict"));
            return;
        }
        if (!first_is_pair && is_pair) {
            compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("expecting just a value for set"));
            return;
        }
        compile_node(comp, nodes[i]);
        if (first_is_pair) {
            EMIT(store_map);
        }
    }
    if (!first_is_pair) {
        EMIT_ARG(build, 1 + n, OV_EMIT_BUILD_SET);
    }
}

static void compile_atom_brace(compiler_t *comp, ov_parse_node_struct_t *pns) {
    compile_atom_brace_helper(comp, pns, true);
}

static void compile_trailer_paren(compiler_t *comp, ov_parse_node_struct_t *pns) {
    compile_trailer_paren_helper(comp, pns->nodes[0], false, 0);
}

static void compile_trailer_bracket(compiler_t *comp, ov_parse_node_struct_t *pns) {
    compile_node(comp, pns->nodes[0]);
    EMIT_ARG(subscr, OV_EMIT_SUBSCR_LOAD);
}

static void compile_trailer_period(compiler_t *comp, ov_parse_node_struct_t *pns) {
    EMIT_ARG(attr, OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]), OV_EMIT_ATTR_LOAD);
}

// A slice: start (subscript_2) or none (subscript_3), then the stop and step parts.
static void compile_subscript(compiler_t *comp, ov_parse_node_struct_t *pns) {
    if (OV_PARSE_NODE_STRUCT_KIND(pns) == OV_PN_subscript_2) {
        // `a[b:c]` has its start here and the rest in the second child; from then on both forms
        // are read alike.
        compile_node(comp, pns->nodes[0]);
        pns = (ov_parse_node_struct_t *)pns->nodes[1];
    } else {
        EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
    }
    ov_parse_node_t pn = pns->nodes[0];
    if (OV_PARSE_NODE_IS_NULL(pn)) {
        // [a:]
        EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
        EMIT_ARG(build, 2, OV_EMIT_BUILD_SLICE);
        return;
    }
    if (OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_subscript_3c)) {
        // [a::c]
        EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
        ov_parse_node_t step = ((ov_parse_node_struct_t *)pn)->nodes[0];
        // `[a::]` has an empty step and gives the same two-part slice as `[a:]`.
        if (OV_PARSE_NODE_IS_NULL(step)) {
            EMIT_ARG(build, 2, OV_EMIT_BUILD_SLICE);
        } else {
            compile_node(comp, step);
            EMIT_ARG(build, 3, OV_EMIT_BUILD_SLICE);
        }
        return;
    }
    if (OV_PARSE_NODE_IS_STRUCT_KIND(pn, OV_PN_subscript_3d)) {
        // [a:b:c]
        ov_parse_node_struct_t *pns3d = (ov_parse_node_struct_t *)pn;
        compile_node(comp, pns3d->nodes[0]);
        ov_parse_node_struct_t *pns_sliceop = (ov_parse_node_struct_t *)pns3d->nodes[1];
        if (OV_PARSE_NODE_IS_NULL(pns_sliceop->nodes[0])) {
            EMIT_ARG(build, 2, OV_EMIT_BUILD_SLICE);
        } else {
            compile_node(comp, pns_sliceop->nodes[0]);
            EMIT_ARG(build, 3, OV_EMIT_BUILD_SLICE);
        }
        return;
    }
    // [a:b]
    compile_node(comp, pn);
    EMIT_ARG(build, 2, OV_EMIT_BUILD_SLICE);
}

static void compile_dictorsetmaker_item(compiler_t *comp, ov_parse_node_struct_t *pns) {
    // STORE_MAP and STORE_COMP want the value below the key.
    compile_node(comp, pns->nodes[1]);
    compile_node(comp, pns->nodes[0]);
}

static void compile_yield_expr(compiler_t *comp, ov_parse_node_struct_t *pns) {
    if (comp->scope_cur->kind != SCOPE_FUNCTION && comp->scope_cur->kind != SCOPE_LAMBDA) {
        compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("'yield' outside function"));
        return;
    }
    if (OV_PARSE_NODE_IS_NULL(pns->nodes[0])) {
        EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
        EMIT_ARG(yield, OV_EMIT_YIELD_VALUE);
    } else if (OV_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[0], OV_PN_yield_arg_from)) {
        // An async function uses yield-from internally for await, but the source may not use it
        // there.
        if (comp->scope_cur->scope_flags & OV_SCOPE_FLAG_ASYNC) {
            compile_syntax_error(comp, pns->nodes[0], OV_ERROR_TEXT("'yield from' inside async function"));
            return;
        }
        compile_node(comp, ((ov_parse_node_struct_t *)pns->nodes[0])->nodes[0]);
        // The result of the whole expression is the value that the inner generator returns, and it
        // stays on the stack.
        compile_yield_from(comp);
    } else {
        compile_node(comp, pns->nodes[0]);
        EMIT_ARG(yield, OV_EMIT_YIELD_VALUE);
    }
}

static void compile_const_object(compiler_t *comp, ov_parse_node_struct_t *pns) {
    // The child slot holds the object itself and not a node, so it must not be passed to
    // compile_node.
    EMIT_ARG(load_const_obj, (ov_obj_t)pns->nodes[0]);
}

static void compile_unexpected(compiler_t *comp, ov_parse_node_struct_t *pns) {
    compile_syntax_error(comp, (ov_parse_node_t)pns, OV_ERROR_TEXT("invalid syntax"));
}

// One handler per rule that can reach the compiler, indexed by rule number.
static const compile_function_t compile_function[] = {
    compile_generic_all_nodes,  // file_input
    compile_generic_all_nodes,  // file_input_2
    compile_decorated,
    compile_funcdef,
    compile_generic_all_nodes,  // simple_stmt_2
    compile_expr_stmt,
    compile_generic_tuple,      // testlist_star_expr
    compile_del_stmt,
    compile_pass_stmt,
    compile_break_cont_stmt,    // break_stmt
    compile_break_cont_stmt,    // continue_stmt
    compile_return_stmt,
    compile_yield_stmt,
    compile_raise_stmt,
    compile_import_name,
    compile_import_from,
    compile_global_nonlocal_stmt, // global_stmt
    compile_global_nonlocal_stmt, // nonlocal_stmt
    compile_assert_stmt,
    compile_async_stmt,
    compile_if_stmt,
    compile_while_stmt,
    compile_for_stmt,
    compile_try_stmt,
    compile_with_stmt,
    compile_generic_all_nodes,  // suite_block_stmts
    compile_namedexpr,          // namedexpr_test
    compile_test_if_expr,
    compile_lambdef,
    compile_lambdef,            // lambdef_nocond
    compile_or_and_test,        // or_test
    compile_or_and_test,        // and_test
    compile_not_test_2,
    compile_comparison,
    compile_star_expr,
    compile_binary_op,          // expr
    compile_binary_op,          // xor_expr
    compile_binary_op,          // and_expr
    compile_term,               // shift_expr
    compile_term,               // arith_expr
    compile_term,               // term
    compile_factor_2,
    compile_power,
    compile_atom_expr_await,
    compile_atom_expr_normal,
    compile_atom_paren,
    compile_atom_bracket,
    compile_atom_brace,
    compile_trailer_paren,
    compile_trailer_bracket,
    compile_trailer_period,
    compile_generic_tuple,      // subscriptlist
    compile_subscript,          // subscript_2
    compile_subscript,          // subscript_3
    compile_generic_tuple,      // testlist
    compile_dictorsetmaker_item,
    compile_classdef,
    compile_yield_expr,
    compile_const_object,
};
// Ties the length of the table to the last rule with a handler. The order of the rows is not
// checked by this, so a new rule needs its row in the matching place.
static_assert(sizeof(compile_function) / sizeof(compile_function[0]) == OV_PN_const_object + 1,
    "one handler per compiled rule");

static void compile_node(compiler_t *comp, ov_parse_node_t pn) {
    // Accepting null lets the callers pass optional children without testing them. After an error
    // no further code is emitted.
    if (compile_failed(comp) || OV_PARSE_NODE_IS_NULL(pn)) {
        return;
    }
    if (OV_PARSE_NODE_IS_SMALL_INT(pn)) {
        EMIT_ARG(load_const_small_int, OV_PARSE_NODE_LEAF_SMALL_INT(pn));
        return;
    }
    if (OV_PARSE_NODE_IS_LEAF(pn)) {
        uintptr_t arg = OV_PARSE_NODE_LEAF_ARG(pn);
        switch (OV_PARSE_NODE_LEAF_KIND(pn)) {
            case OV_PARSE_NODE_ID:
                compile_load_id(comp, arg);
                break;
            case OV_PARSE_NODE_STRING:
                EMIT_ARG(load_const_str, arg);
                break;
            default: // token
                // A blank line leaves a newline token in the tree, which has no code.
                if (arg == OV_TOKEN_NEWLINE) {
                    break;
                }
                if (arg == OV_TOKEN_KW___DEBUG__) {
                    // __debug__ becomes a constant at compile time, so it follows the optimisation
                    // setting in force now and not the one at run time.
                    arg = OV_STATE_VM(ov_optimise_value) == 0 ? OV_TOKEN_KW_TRUE : OV_TOKEN_KW_FALSE;
                }
                EMIT_ARG(load_const_tok, (ov_token_kind_t)arg);
                break;
        }
        return;
    }
    // Leaves have been dealt with above and do not recurse, so the stack is checked only for nodes
    // that have children.
    if (!compile_stack_ok(comp, pn)) {
        return;
    }
    ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
    EMIT_ARG(set_source_line, pns->source_line);
    size_t kind = OV_PARSE_NODE_STRUCT_KIND(pns);
    // Rules with a higher number have no row in the table, so the test also protects the index
    // below.
    if (kind > OV_PN_const_object) {
        compile_unexpected(comp, pns);
        return;
    }
    compile_function[kind](comp, pns);
}

// ---- Parameters (in the function's own scope pass) -------------------------------------

static void compile_scope_func_lambda_param(compiler_t *comp, ov_parse_node_t pn, size_t pn_name, size_t pn_star, size_t pn_dbl_star) {
    scope_t *scope = comp->scope_cur;
    // The flag is set when the double-star parameter is entered, so any parameter that comes after
    // it ends up here.
    if (scope->scope_flags & OV_SCOPE_FLAG_VARKEYWORDS) {
        // nothing may follow **kw
        compile_syntax_error(comp, pn, OV_ERROR_TEXT("invalid syntax"));
        return;
    }
    qstr param_name = 0;
    uint8_t param_flag = ID_FLAG_IS_PARAM;
    bool named = false;
    if (OV_PARSE_NODE_IS_ID(pn)) {
        param_name = OV_PARSE_NODE_LEAF_ARG(pn);
        named = true;
    } else {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        size_t kind = OV_PARSE_NODE_STRUCT_KIND(pns);
        if (kind == pn_name) {
            param_name = OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]);
            named = true;
        } else if (kind == pn_star) {
            // A second star is refused, whether either of them has a name or not.
            if (comp->have_star) {
                compile_syntax_error(comp, pn, OV_ERROR_TEXT("invalid syntax"));
                return;
            }
            comp->have_star = true;
            param_flag = ID_FLAG_IS_PARAM | ID_FLAG_IS_STAR_PARAM;
            ov_parse_node_t pn_star_name = pns->nodes[0];
            if (OV_PARSE_NODE_IS_STRUCT_KIND(pn_star_name, OV_PN_tfpdef)) {
                // An annotated `*args: T` wraps its name in a further node; the annotation is
                // passed over.
                pn_star_name = ((ov_parse_node_struct_t *)pn_star_name)->nodes[0];
            }
            if (OV_PARSE_NODE_IS_ID(pn_star_name)) {
                // *args; a bare * only starts the keyword-only parameters
                scope->scope_flags |= OV_SCOPE_FLAG_VARARGS;
                param_name = OV_PARSE_NODE_LEAF_ARG(pn_star_name);
            }
        } else if (kind == pn_dbl_star) {
            param_name = OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]);
            param_flag = ID_FLAG_IS_PARAM | ID_FLAG_IS_DBL_STAR_PARAM;
            scope->scope_flags |= OV_SCOPE_FLAG_VARKEYWORDS;
        } else {
            compile_syntax_error(comp, pn, OV_ERROR_TEXT("invalid syntax"));
            return;
        }
    }
    if (named) {
        // `def f(a, *args, b)` counts a as positional and b as keyword-only. The starred
        // parameters are in neither count; the scope flags announce them.
        if (comp->have_star) {
            scope->num_kwonly_args += 1;
        } else {
            scope->num_pos_args += 1;
        }
    }
    // Zero is left over from a bare star, which names nothing and gets no identifier.
    if (param_name != 0) {
        bool added;
        id_info_t *id_info = scope_find_or_add_id(scope, param_name, ID_INFO_KIND_UNDECIDED, &added);
        if (!added) {
            compile_syntax_error(comp, pn, OV_ERROR_TEXT("argument name reused"));
            return;
        }
        // A parameter is bound by the call, so it is local from the start; an assignment in the
        // body changes nothing about that.
        id_info->kind = ID_INFO_KIND_LOCAL;
        id_info->flags = param_flag;
    }
}

static void compile_scope_func_param(compiler_t *comp, ov_parse_node_t pn) {
    compile_scope_func_lambda_param(comp, pn, OV_PN_typedargslist_name, OV_PN_typedargslist_star, OV_PN_typedargslist_dbl_star);
}

static void compile_scope_lambda_param(compiler_t *comp, ov_parse_node_t pn) {
    compile_scope_func_lambda_param(comp, pn, OV_PN_varargslist_name, OV_PN_varargslist_star, OV_PN_varargslist_dbl_star);
}

// ---- Scopes ------------------------------------------------------------------------------

// The for/if clauses of a comprehension: the element is added to the collection that lies
// below the iterators (4 slots each) or, for a generator expression, yielded.
static void compile_scope_comp_iter(compiler_t *comp, ov_parse_node_struct_t *pns_comp_for, ov_parse_node_t pn_inner_expr, size_t for_depth) {
    if (!compile_stack_ok(comp, (ov_parse_node_t)pns_comp_for)) {
        return;
    }
    // l_top fetches the next item of this clause. l_end is reached when the iterator is exhausted.
    size_t l_top = comp_next_label(comp);
    size_t l_end = comp_next_label(comp);
    EMIT_ARG(label_assign, l_top);
    EMIT_ARG(for_iter, l_end);
    c_assign(comp, pns_comp_for->nodes[0], ASSIGN_STORE);
    ov_parse_node_t pn_iter = pns_comp_for->nodes[2];
    for (;;) {
        if (OV_PARSE_NODE_IS_NULL(pn_iter)) {
            compile_node(comp, pn_inner_expr);
            if (comp->scope_cur->kind == SCOPE_GEN_EXPR) {
                EMIT_ARG(yield, OV_EMIT_YIELD_VALUE);
                EMIT(pop_top);
            } else {
                // The collection lies under the iterators and the new element on top of them. At
                // depth 0 that is 4 slots and so 5 below the top; for a second for clause, at
                // depth 1, it is 9.
                EMIT_ARG(store_comp, comp->scope_cur->kind, 4 * for_depth + 5);
            }
            break;
        }
        if (OV_PARSE_NODE_IS_STRUCT_KIND(pn_iter, OV_PN_comp_if)) {
            ov_parse_node_struct_t *pns_comp_if = (ov_parse_node_struct_t *)pn_iter;
            // A false condition goes on to the next item of the clause it belongs to. Further
            // conditions follow in the same loop, so several of them act like `and`.
            c_if_cond(comp, pns_comp_if->nodes[0], false, l_top);
            pn_iter = pns_comp_if->nodes[1];
            continue;
        }
        // a nested for clause
        ov_parse_node_struct_t *pns_comp_for2 = (ov_parse_node_struct_t *)pn_iter;
        // The iterable of an inner for is evaluated again for each item of the outer one and can
        // use the outer variable.
        compile_node(comp, pns_comp_for2->nodes[1]);
        EMIT_ARG(get_iter, true);
        compile_scope_comp_iter(comp, pns_comp_for2, pn_inner_expr, for_depth + 1);
        break;
    }
    EMIT_ARG(jump, l_top);
    EMIT_ARG(label_assign, l_end);
    EMIT(for_iter_end);
}

// Runs one pass over one scope; false means the emitter wants the emit pass again.
static bool compile_scope(compiler_t *comp, scope_t *scope, pass_kind_t pass) {
    // Everything counted within a scope starts from nothing in each pass. The labels must come out
    // with the same numbers every time, since jumps in the emit pass use positions recorded in an
    // earlier one.
    comp->pass = (uint8_t)pass;
    comp->scope_cur = scope;
    comp->next_label = 0;
    comp->cur_except_level = 0;
    comp->break_label = INVALID_LABEL;
    comp->continue_label = INVALID_LABEL;
    comp->break_continue_except_level = 0;
    EMIT_ARG(start_pass, pass, scope);
    // Cleared only once: both sizes are maxima that later passes raise again.
    if (pass == OV_PASS_SCOPE) {
        scope->stack_size = 0;
        scope->exc_stack_size = 0;
    }

    if (OV_PARSE_NODE_IS_STRUCT_KIND(scope->pn, OV_PN_eval_input)) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)scope->pn;
        compile_node(comp, pns->nodes[0]);
        // An expression compiled for eval returns its value; the other module code below returns
        // None.
        EMIT(return_value);
    } else if (scope->kind == SCOPE_MODULE) {
        compile_node(comp, scope->pn);
        EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
        EMIT(return_value);
    } else if (scope->kind == SCOPE_FUNCTION) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)scope->pn;
        // The names are entered in the first pass and before the body, so that the parameters come
        // first among the identifiers. The later passes use what was recorded.
        if (pass == OV_PASS_SCOPE) {
            comp->have_star = false;
            apply_to_single_or_list(comp, pns->nodes[1], OV_PN_typedargslist, compile_scope_func_param);
        }
        // nodes[2], the return annotation, is not compiled
        compile_node(comp, pns->nodes[3]);
        // Covers a body that runs off its end; after an explicit return this is never reached.
        EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
        EMIT(return_value);
    } else if (scope->kind == SCOPE_LAMBDA) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)scope->pn;
        EMIT_ARG(set_source_line, pns->source_line);
        if (pass == OV_PASS_SCOPE) {
            comp->have_star = false;
            apply_to_single_or_list(comp, pns->nodes[0], OV_PN_varargslist, compile_scope_lambda_param);
        }
        compile_node(comp, pns->nodes[1]);
        if (scope->scope_flags & OV_SCOPE_FLAG_GENERATOR) {
            // a generator lambda returns None, not its expression's value
            EMIT(pop_top);
            EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
        }
        EMIT(return_value);
    } else if (SCOPE_IS_COMP_LIKE(scope->kind)) {
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)scope->pn;
        ov_parse_node_struct_t *pns_comp_for = (ov_parse_node_struct_t *)pns->nodes[1];
        // The iterator argument has the blank name, which no Python name can equal.
        qstr qstr_arg = OV_QSTR_;
        // The scope is a function with this one parameter, to which compile_comprehension passes
        // the iterable or the iterator.
        if (pass == OV_PASS_SCOPE) {
            scope_find_or_add_id(scope, qstr_arg, ID_INFO_KIND_LOCAL, nullptr);
            scope->num_pos_args = 1;
        }
        EMIT_ARG(set_source_line, pns->source_line);
        if (scope->kind == SCOPE_LIST_COMP) {
            EMIT_ARG(build, 0, OV_EMIT_BUILD_LIST);
        } else if (scope->kind == SCOPE_DICT_COMP) {
            EMIT_ARG(build, 0, OV_EMIT_BUILD_MAP);
        } else if (scope->kind == SCOPE_SET_COMP) {
            EMIT_ARG(build, 0, OV_EMIT_BUILD_SET);
        }
        if (scope->kind == SCOPE_GEN_EXPR) {
            // the argument is already an iterator: put it in stack form (null, iterator, -, -)
            EMIT(load_null);
            compile_load_id(comp, qstr_arg);
            EMIT(load_null);
            EMIT(load_null);
        } else {
            compile_load_id(comp, qstr_arg);
            EMIT_ARG(get_iter, true);
        }
        compile_scope_comp_iter(comp, pns_comp_for, pns->nodes[0], 0);
        if (scope->kind == SCOPE_GEN_EXPR) {
            // The other kinds return the collection that is still on the stack.
            EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
        }
        EMIT(return_value);
    } else {
        // class body
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)scope->pn;
        if (pass == OV_PASS_SCOPE) {
            // Entered as a plain local. If a method uses super() or __class__, the closure
            // analysis turns it into a cell, and the code at the end of the body looks for that.
            scope_find_or_add_id(scope, OV_QSTR___class__, ID_INFO_KIND_LOCAL, nullptr);
        }
        // The body's dictionary does not have __name__, so this reads the name of the surrounding
        // module and stores it as the class's __module__.
        compile_load_id(comp, OV_QSTR___name__);
        compile_store_id(comp, OV_QSTR___module__);
        EMIT_ARG(load_const_str, OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]));
        compile_store_id(comp, OV_QSTR___qualname__);
        compile_node(comp, pns->nodes[2]);
        id_info_t *id = scope_find(scope, OV_QSTR___class__);
        if (id == nullptr || id->kind == ID_INFO_KIND_LOCAL) {
            // No method refers to the class, so the builder gets None and has no cell to fill.
            EMIT_ARG(load_const_tok, OV_TOKEN_KW_NONE);
        } else {
            // the cell itself: the class builder stores the new class into it
            EMIT_ARG(load_local, OV_QSTR___class__, id->local_num, OV_EMIT_IDOP_LOCAL_FAST);
        }
        EMIT(return_value);
    }
    return ov_emit_bc_end_pass(comp->emit);
}

// Numbers the locals of a scope once its names are classified, and checks the counts the
// bytecode keeps in fixed-width fields.
static void scope_compute_things(compiler_t *comp, scope_t *scope) {
    // The *args parameter goes after the other ordinary parameters (before **kw).
    if (scope->scope_flags & OV_SCOPE_FLAG_VARARGS) {
        // Searching from the end remembers the last ordinary parameter and swaps it with the star
        // parameter. For `def f(a, *args, b)` the order a, args, b becomes a, b, args. If no
        // ordinary parameter follows the star, nothing moves.
        id_info_t *id_param = nullptr;
        for (size_t i = scope->id_info_len; i-- > 0;) {
            id_info_t *id = &scope->id_info[i];
            if (id->flags & ID_FLAG_IS_STAR_PARAM) {
                if (id_param != nullptr) {
                    id_info_t temp = *id_param;
                    *id_param = *id;
                    *id = temp;
                }
                break;
            }
            if (id_param == nullptr && id->flags == ID_FLAG_IS_PARAM) {
                id_param = id;
            }
        }
    }
    size_t num_locals = 0;
    for (size_t i = 0; i < scope->id_info_len; i++) {
        id_info_t *id = &scope->id_info[i];
        if (scope->kind == SCOPE_CLASS && id->qst == OV_QSTR___class__) {
            // only a cell when a method uses it, and then numbered below
            continue;
        }
        if (SCOPE_IS_FUNC_LIKE(scope->kind) && id->kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
            // In a function a name that is not bound anywhere in it cannot turn out to be a local,
            // so it can be read directly from the globals. Module and class bodies keep the slower
            // lookup by name.
            id->kind = ID_INFO_KIND_GLOBAL_EXPLICIT;
        }
        // Parameters get the first numbers because they head the list. One that inner functions
        // use is a cell by now, but still takes the number of the argument that fills it.
        if (id->kind == ID_INFO_KIND_LOCAL || (id->flags & ID_FLAG_IS_PARAM)) {
            id->local_num = (uint16_t)num_locals++;
        }
    }
    for (size_t i = 0; i < scope->id_info_len; i++) {
        id_info_t *id = &scope->id_info[i];
        if (id->kind == ID_INFO_KIND_CELL && !(id->flags & ID_FLAG_IS_PARAM)) {
            id->local_num = (uint16_t)num_locals++;
        }
    }
    // Free variables come first, in the order of the parent's identifiers: the closure
    // passes their cells as the leading positional arguments.
    size_t num_free = 0;
    if (scope->parent != nullptr) {
        for (size_t i = 0; i < scope->parent->id_info_len; i++) {
            id_info_t *id = &scope->parent->id_info[i];
            if (id->kind != ID_INFO_KIND_CELL && id->kind != ID_INFO_KIND_FREE) {
                continue;
            }
            for (size_t j = 0; j < scope->id_info_len; j++) {
                id_info_t *id2 = &scope->id_info[j];
                if (id2->kind == ID_INFO_KIND_FREE && id->qst == id2->qst) {
                    // Matches the loop in close_over_variables_etc: the parent's identifiers are
                    // the outer loop there as well.
                    id2->local_num = (uint16_t)num_free++;
                }
            }
        }
    }
    if (num_free > 0) {
        for (size_t i = 0; i < scope->id_info_len; i++) {
            id_info_t *id = &scope->id_info[i];
            if (id->kind != ID_INFO_KIND_FREE || (id->flags & ID_FLAG_IS_PARAM)) {
                // Makes room for the free variables. For a parameter a and a free variable x, a
                // was given 0 and moves to 1, and x takes 0.
                id->local_num = (uint16_t)(id->local_num + num_free);
            }
        }
        num_locals += num_free;
        // The cells arrive as hidden arguments in front of the real ones, so they count as
        // positional parameters.
        scope->num_pos_args = (uint16_t)(scope->num_pos_args + num_free);
    }
    // id_info_len is below 65536, so the counts fit their 16-bit fields; the cell list has
    // one byte per local number.
    scope->num_locals = (uint16_t)num_locals;
    for (size_t i = 0; i < scope->id_info_len; i++) {
        id_info_t *id = &scope->id_info[i];
        if (id->kind == ID_INFO_KIND_CELL && id->local_num > MAX_CELL_LOCAL) {
            compile_syntax_error(comp, scope->pn, OV_ERROR_TEXT("too many local variables"));
            return;
        }
    }
}

static void compiler_free_scopes(compiler_t *comp) {
    // Clears the list as well, and copes with an empty one, as when an exception came before the
    // first scope was made.
    for (scope_t *s = comp->scope_head; s != nullptr;) {
        scope_t *next = s->next;
        scope_free(s);
        s = next;
    }
    comp->scope_head = nullptr;
}

static ov_raw_code_t *compile_body(compiler_t *comp, ov_parse_tree_t *parse_tree, qstr source_file,
    ov_module_context_t *context) {
    comp->break_label = INVALID_LABEL;
    comp->continue_label = INVALID_LABEL;
    ov_emit_common_init(&comp->emit_common, source_file);

    scope_t *module_scope = scope_new_and_link(comp, SCOPE_MODULE, parse_tree->root, OV_EMIT_OPT_NONE);
    comp->emit = emit_bc_new(&comp->emit_common);

    // Scope analysis: children are appended while their parent is processed.
    size_t max_num_labels = 0;
    // Every scope has to be classified before any is numbered: an inner function met late in the
    // list can still turn a local of its parent into a cell.
    for (scope_t *s = comp->scope_head; s != nullptr && !compile_failed(comp); s = s->next) {
        compile_scope(comp, s, OV_PASS_SCOPE);
        for (size_t i = 0; i < s->id_info_len; ++i) {
            id_info_t *id = &s->id_info[i];
            if (id->kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
                // A name that is read but not bound may belong to an enclosing function. Parents
                // come earlier in the list, so their names are already known when a child asks.
                scope_check_to_close_over(s, id);
            }
        }
        // The emitter's label table is shared by all scopes, so it has to be large enough for the
        // one that uses the most.
        max_num_labels = OV_MAX(max_num_labels, comp->next_label);
    }
    for (scope_t *s = comp->scope_head; s != nullptr && !compile_failed(comp); s = s->next) {
        scope_compute_things(comp, s);
    }
    if (!compile_failed(comp)) {
        emit_bc_set_max_num_labels(comp->emit, max_num_labels);
    }
    for (scope_t *s = comp->scope_head; s != nullptr && !compile_failed(comp); s = s->next) {
        compile_scope(comp, s, OV_PASS_STACK_SIZE);
        if (compile_failed(comp)) {
            break;
        }
        // Locals and value stack share one frame, so it is their sum that has to fit. The stack
        // depth is known only after this pass.
        if ((size_t)s->num_locals + s->stack_size > MAX_N_STATE) {
            compile_syntax_error(comp, s->pn, OV_ERROR_TEXT("code block too complex"));
            break;
        }
        if (comp->emit_common.ct_cur_child > MAX_CHILDREN) {
            compile_syntax_error(comp, s->pn, OV_ERROR_TEXT("code block too complex"));
            break;
        }
        compile_scope(comp, s, OV_PASS_CODE_SIZE);
        // A pass that ends with false asks to be run again, so the emit pass is repeated until the
        // emitter is content.
        while (!compile_failed(comp) && !compile_scope(comp, s, OV_PASS_EMIT)) {
        }
    }

    if (compile_failed(comp)) {
        return nullptr;
    }
    // Runs last, when every scope has added its names and constants, and moves them into the
    // context that the code uses.
    ov_emit_common_populate_module_context(&comp->emit_common, context);
    return module_scope->raw_code;
}

ov_raw_code_t *ov_compile_to_raw_code(ov_parse_tree_t *parse_tree, qstr source_file, bool is_repl,
    ov_module_context_t *context, size_t *n_qstr, size_t *n_obj) {
    compiler_t comp_state;
    // Null pointers and zero counts let the clean-up run no matter how early an exception comes.
    memset(&comp_state, 0, sizeof(comp_state));
    compiler_t *comp = &comp_state;
    comp->is_repl = is_repl;

    // Everything the compilation owns is released whether it succeeds, reports a compile
    // error or is cut short by an exception (MemoryError, "bytecode overflow").
    ov_raw_code_t *volatile rc = nullptr;
    volatile bool raised = false; // volatile: set after the non-local exit lands here
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        rc = compile_body(comp, parse_tree, source_file, context);
        nlr_pop();
    } else {
        comp->compile_error = (ov_obj_t)nlr.ret_val;
        // An exception from outside already carries its own description; the flag keeps the code
        // below from adding a source line to it.
        raised = true;
    }

    if (rc == nullptr && !raised) {
        // A compile error: name the file, the line and the block.
        scope_t *cur = comp->scope_cur;
        // Errors recorded without a node, such as running out of labels, are reported at the line
        // where the block begins.
        if (comp->compile_error_line == 0 && cur != nullptr && OV_PARSE_NODE_IS_STRUCT(cur->pn)) {
            comp->compile_error_line = ((ov_parse_node_struct_t *)cur->pn)->source_line;
        }
        ov_obj_exception_add_traceback(comp->compile_error, source_file, comp->compile_error_line,
            cur != nullptr ? cur->simple_name : (qstr)OV_QSTR__lt_module_gt_);
    }
    if (comp->emit != nullptr) {
        emit_bc_free(comp->emit);
        comp->emit = nullptr;
    }
    compiler_free_scopes(comp);
    // The scopes point into the parse tree, so the tree is released after them and after the error
    // line has been read.
    ov_parse_tree_clear(parse_tree);
    if (rc == nullptr) {
        // Raised again only after everything has been released, since control does not come back
        // from here. The exception is either the compile error or the one caught above.
        nlr_raise(comp->compile_error);
    }
    // The two counts are wanted only by some callers; a null pointer leaves them out.
    if (n_qstr != nullptr) {
        *n_qstr = comp->emit_common.qstr_map.used;
    }
    if (n_obj != nullptr) {
        size_t len;
        ov_obj_t *items;
        ov_obj_list_get(comp->emit_common.const_obj_list, &len, &items);
        *n_obj = len;
    }
    return rc;
}

ov_obj_t ov_compile(ov_parse_tree_t *parse_tree, qstr source_file, bool is_repl) {
    ov_module_context_t *context = m_new0(ov_module_context_t, 1);
    context->module.base.type = &ov_type_module;
    // The compiled code runs in the globals that are current now. The import code relies on that
    // to be pointed at the new module's dictionary.
    context->module.globals = ov_globals_get();
    ov_raw_code_t *rc = ov_compile_to_raw_code(parse_tree, source_file, is_repl, context, nullptr, nullptr);
    // The result is a function object for the module body. Nothing has run yet; the caller starts
    // it by calling it.
    return ov_make_function_from_proto_fun(rc, context, nullptr);
}
