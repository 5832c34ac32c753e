// The bytecode emitter: turns the compiler's calls into a code block (prelude, line table,
// cells, bytecode) over four passes, choosing the short jump forms where they reach.
#include "py/emit.h"

#include <string.h>

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/ovstate.h"

// Byte sink: in the passes before EMIT only the offsets advance. Writes are bounded by the
// block allocated in the CODE_SIZE pass: when a later pass needs more room (a jump grew) the
// extra bytes are counted, not written, and end_pass asks for another pass.
static uint8_t *code_info_reserve(emit_t *emit, size_t n) {
    size_t at = emit->code_info_offset;
    emit->code_info_offset += n;
    // A null result means the bytes were counted but must not be stored, so callers test the
    // pointer first. The bound is the size recorded by the previous pass: the bytecode follows
    // directly in the same block, and code info that grew past the bound would overwrite it.
    if (emit->pass < OV_PASS_EMIT || at + n > emit->code_info_size) {
        return nullptr;
    }
    return emit->code_base + at;
}

// Dead code returns before the offset moves, so it takes no room in any pass and labels behind it
// get the same offset as if it had not been there.
static uint8_t *bytecode_reserve(emit_t *emit, size_t n) {
    if (emit->suppress) {
        return nullptr;
    }
    size_t at = emit->bytecode_offset;
    emit->bytecode_offset += n;
    if (emit->pass < OV_PASS_EMIT || at + n > emit->bytecode_size) {
        return nullptr;
    }
    // The bytecode starts at the code-info length recorded at the end of the previous pass, so its
    // base stays fixed while this pass is still appending line entries.
    return emit->code_base + emit->code_info_size + at;
}

// Adapter for ov_encode_uint, which takes an untyped environment and asks it for room. The same
// call therefore measures a number in the early passes and writes it in the emit pass;
// bytecode_alloc does this for the other half of the block.
static uint8_t *code_info_alloc(void *env, size_t n) {
    return code_info_reserve(static_cast<emit_t *>(env), n);
}

static uint8_t *bytecode_alloc(void *env, size_t n) {
    return bytecode_reserve(static_cast<emit_t *>(env), n);
}

static void code_info_byte(emit_t *emit, uint8_t b) {
    uint8_t *c = code_info_reserve(emit, 1);
    if (c != nullptr) {
        c[0] = b;
    }
}

// Writes the name's index in the module table, not the qstr itself, so the length of the entry
// depends on how early the name was first used.
static void code_info_qstr(emit_t *emit, qstr qst) {
    ov_encode_uint(emit, code_info_alloc, ov_emit_common_use_qstr(emit->emit_common, qst));
}

// Stack accounting for one instruction, done in every pass after scope analysis (also for
// dead code, so the depth stays right at the next label).
static void stack_adjust(emit_t *emit, int delta) {
    if (emit->pass == OV_PASS_SCOPE) {
        return;
    }
    emit->stack_size += delta;
    // The depth is clamped at zero, so a surplus pop in unreachable code cannot carry a negative
    // count into the code that follows.
    if (emit->stack_size < 0) {
        emit->stack_size = 0;
    }
    // scope->stack_size is a high-water mark over the passes and is not lowered here. The next
    // start_pass reads it for the frame size, which is why a stack-size pass has to come before
    // the sizes are taken.
    if (emit->stack_size > emit->scope->stack_size) {
        // The scope record holds 16 bits; the compiler rejects deeper code before emitting.
        emit->scope->stack_size = (uint16_t)OV_MIN(emit->stack_size, UINT16_MAX);
    }
}

// The stack change is booked before the byte is reserved, and so also when suppress keeps the
// opcode out of the block.
static void bc_byte(emit_t *emit, int stack_adj, uint8_t b) {
    stack_adjust(emit, stack_adj);
    uint8_t *c = bytecode_reserve(emit, 1);
    if (c != nullptr) {
        c[0] = b;
    }
}

// For operand bytes that follow an opcode already accounted for: no stack effect is booked.
static void bc_raw_byte(emit_t *emit, uint8_t b) {
    uint8_t *c = bytecode_reserve(emit, 1);
    if (c != nullptr) {
        c[0] = b;
    }
}

// An opcode followed by a variable-length unsigned operand. Both halves obey suppress, so an
// instruction is left out whole or not at all.
static void bc_byte_uint(emit_t *emit, int stack_adj, uint8_t b, size_t val) {
    bc_byte(emit, stack_adj, b);
    ov_encode_uint(emit, bytecode_alloc, val);
}

static void bc_byte_qstr(emit_t *emit, int stack_adj, uint8_t b, qstr qst) {
    bc_byte_uint(emit, stack_adj, b, ov_emit_common_use_qstr(emit->emit_common, qst));
}

static void bc_byte_obj(emit_t *emit, int stack_adj, uint8_t b, ov_obj_t obj) {
    // The constant is registered in every pass so that indices are stable.
    bc_byte_uint(emit, stack_adj, b, ov_emit_common_use_const_obj(emit->emit_common, obj));
}

static void bc_byte_child(emit_t *emit, int stack_adj, uint8_t b, ov_raw_code_t *rc) {
    ov_emit_common_t *common = emit->emit_common;
    // The index is the position of this function among the scope's children. It advances in dead
    // code too, so a definition behind a return keeps its number and the count agrees between
    // passes.
    size_t idx = common->ct_cur_child;
    // The child array exists only once the CODE_SIZE pass has ended and counted it, so pointers
    // are stored in the emit pass alone, within that count.
    if (emit->pass == OV_PASS_EMIT && idx < emit->n_children) {
        common->children[idx] = rc;
    }
    if (emit->pass != OV_PASS_SCOPE) {
        common->ct_cur_child++;
    }
    bc_byte_uint(emit, stack_adj, b, idx);
}

// A jump. Signed jumps (0x40 to 0x44) take offset + 64 in one byte or offset + 16384 in two;
// unsigned ones take the offset in one byte up to 127 or two bytes up to 32767.
static void bc_byte_label(emit_t *emit, int stack_adj, uint8_t b, size_t label) {
    bc_byte(emit, stack_adj, b);
    if (emit->suppress) {
        return;
    }
    // Relies on the opcode numbering: the signed jumps come first, with POP_JUMP_IF_FALSE as the
    // last of them.
    bool is_signed = b <= OV_BC_POP_JUMP_IF_FALSE;
    bool long_form = true;
    intptr_t offset = 0;
    // Backward labels already hold this pass's offsets, while forward ones still hold those of the
    // previous pass. A forward distance can thus be out of date, which is one reason the emit pass
    // may have to be repeated.
    if (emit->pass >= OV_PASS_CODE_SIZE) {
        // bytecode_offset is now just past the opcode; the offset counts from after the operand.
        size_t target = label < emit->max_num_labels ? emit->label_offsets[label] : 0;
        // The 2 stands for the opcode and a one-byte operand. With the opcode at 10 and the target
        // at 20 the offset is 20 - 10 - 2 = 8, counted from the next instruction at 12.
        offset = (intptr_t)target - (intptr_t)(emit->bytecode_offset - 1) - 2;
        if (!emit->force_long_jumps) {
            long_form = is_signed ? !(-64 <= offset && offset <= 63) : !(0 <= offset && offset <= 127);
        }
        // The second operand byte moves the reference point one further on: the 8 of a short jump
        // becomes 7 in the long form.
        if (long_form) {
            offset -= 1;
        }
    }
    // The bias makes signed offsets non-negative for storage. An offset of 8 is stored as 72 in
    // the short form; its long counterpart 7 becomes 16391, written as 0x87, 0x80.
    if (is_signed) {
        offset += long_form ? 0x4000 : 0x40;
    }
    // Only noted here, because a later pass may still move the target closer. end_pass raises the
    // error once the layout has settled, and start_pass clears the flag for each new try.
    if (emit->pass >= OV_PASS_CODE_SIZE && (offset < 0 || offset > 0x7fff)) {
        emit->overflow = true;
    }
    uint8_t *c = bytecode_reserve(emit, long_form ? 2 : 1);
    if (c != nullptr) {
        if (long_form) {
            // Bit 7 of the first byte marks the long form and the low seven bits of the value sit
            // beside it; a short operand stays below 0x80, so the two can be told apart.
            c[0] = (uint8_t)(0x80 | (offset & 0x7f));
            c[1] = (uint8_t)((offset >> 7) & 0xff);
        } else {
            c[0] = (uint8_t)offset;
        }
    }
}

// ---- Constant tables ---------------------------------------------------------------------

void ov_emit_common_init(ov_emit_common_t *common, qstr source_file) {
    memset(common, 0, sizeof(*common));
    ov_map_init(&common->qstr_map, 1);
    common->const_obj_list = ov_obj_new_list(0, nullptr);
    // Registered before any other name, so the source file has index 0 in the module's name table.
    ov_emit_common_use_qstr(common, source_file);
}

// Returns the index of a name, adding it on first use. Names are not removed, so the indices run
// from 0 without gaps, and asking again in a later pass gives the same number.
size_t ov_emit_common_use_qstr(ov_emit_common_t *common, qstr qst) {
    if (qst > UINT16_MAX) {
        // The module's name table has 16-bit entries.
        ov_raise_msg(&ov_type_SyntaxError, OV_ERROR_TEXT("too many names"));
    }
    ov_map_elem_t *elem = ov_map_lookup(&common->qstr_map, OV_OBJ_NEW_QSTR(qst), OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    // A null value marks an entry the lookup has just added. used already counts it, so the second
    // name registered gets 2 - 1 = 1.
    if (elem->value == OV_OBJ_NULL) {
        elem->value = OV_OBJ_NEW_SMALL_INT(common->qstr_map.used - 1);
    }
    return (size_t)OV_OBJ_SMALL_INT_VALUE(elem->value);
}

// Constants are shared only when they are the same value of the same type: 1, 1.0 and True
// stay apart, and so do 0.0 and -0.0.
static bool strictly_equal(ov_obj_t a, ov_obj_t b) {
    // Identity comes first, which also lets a NaN constant match itself when the same object is
    // offered in the next pass; by value it would compare unequal and be added again.
    if (a == b) {
        return true;
    }
    const ov_obj_type_t *ta = ov_obj_get_type(a);
    if (ta != ov_obj_get_type(b)) {
        return false;
    }
    // Tuples are compared item by item with the same strict rule, so (1, 2) and (1.0, 2) remain
    // two constants although ordinary equality would merge them.
    if (ta == &ov_type_tuple) {
        size_t na, nb;
        ov_obj_t *ia, *ib;
        ov_obj_tuple_get(a, &na, &ia);
        ov_obj_tuple_get(b, &nb, &ib);
        if (na != nb) {
            return false;
        }
        for (size_t i = 0; i < na; ++i) {
            if (!strictly_equal(ia[i], ib[i])) {
                return false;
            }
        }
        return true;
    }
    if (ta == &ov_type_float) {
        ov_float_t fa = ov_obj_float_get(a);
        ov_float_t fb = ov_obj_float_get(b);
        // The sign bit is compared as well because 0.0 == -0.0 holds in floating point, and
        // sharing them would change the sign of a literal.
        return fa == fb && __builtin_signbit(fa) == __builtin_signbit(fb);
    }
    return ov_obj_equal(a, b);
}

// Linear search with the strict comparison, then append. Entries keep their position, so the index
// returned in one pass is valid in the next and in the finished table.
size_t ov_emit_common_use_const_obj(ov_emit_common_t *common, ov_obj_t obj) {
    size_t len;
    ov_obj_t *items;
    ov_obj_list_get(common->const_obj_list, &len, &items);
    for (size_t i = 0; i < len; ++i) {
        if (strictly_equal(items[i], obj)) {
            return i;
        }
    }
    ov_obj_list_append(common->const_obj_list, obj);
    return len;
}

// To be called when no more code will be emitted: the tables are exact copies with no room to
// grow, and an index handed out later would lie outside them.
void ov_emit_common_populate_module_context(ov_emit_common_t *common, ov_module_context_t *context) {
    size_t n_qstr = common->qstr_map.used;
    size_t n_obj;
    ov_obj_t *items;
    ov_obj_list_get(common->const_obj_list, &n_obj, &items);
    // The name table is padded so that the objects behind it are aligned. Five names take 10
    // bytes, rounded up to 16 where an object is 8 bytes wide.
    size_t qstr_bytes = OV_ALIGN_UP(n_qstr * sizeof(uint16_t), sizeof(ov_obj_t));
    uint8_t *block = (uint8_t *)m_malloc(qstr_bytes + n_obj * sizeof(ov_obj_t));
    context->constants.qstr_table = (uint16_t *)block;
    context->constants.obj_table = (ov_obj_t *)(block + qstr_bytes);
    // The map is walked in slot order, which is not the order of first use, so the stored index
    // decides where each name goes.
    for (size_t i = 0; i < common->qstr_map.alloc; ++i) {
        ov_map_elem_t *elem = &common->qstr_map.table[i];
        if (ov_map_slot_is_filled(&common->qstr_map, i)) {
            size_t idx = (size_t)OV_OBJ_SMALL_INT_VALUE(elem->value);
            context->constants.qstr_table[idx] = (uint16_t)OV_OBJ_QSTR_VALUE(elem->key);
        }
    }
    for (size_t i = 0; i < n_obj; ++i) {
        context->constants.obj_table[i] = items[i];
    }
}

// ---- Names -------------------------------------------------------------------------------

id_info_t *ov_emit_common_get_id_for_modification(scope_t *scope, qstr qst) {
    bool added;
    id_info_t *id = scope_find_or_add_id(scope, qst, ID_INFO_KIND_GLOBAL_IMPLICIT, &added);
    // Assignment makes a name local to a function, even one that was read earlier in the same
    // scope. Names with another kind, such as those declared global, keep it. Outside functions
    // the name stays implicit and is only marked as assigned.
    if (added || id->kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
        id->kind = SCOPE_IS_FUNC_LIKE(scope->kind) ? ID_INFO_KIND_LOCAL : ID_INFO_KIND_GLOBAL_IMPLICIT_ASSIGNED;
    }
    return id;
}

// A first read settles nothing: the name is entered as an implicit global, and a later assignment
// in a function can still turn it into a local.
id_info_t *ov_emit_common_get_id_for_load(scope_t *scope, qstr qst) {
    return scope_find_or_add_id(scope, qst, ID_INFO_KIND_GLOBAL_IMPLICIT, nullptr);
}

// Picks the instruction family from the name's final kind; the table passed in decides whether it
// loads, stores or deletes. Kinds are read afresh at each use, so scope analysis must be complete
// before the emitted instruction can be relied on.
void ov_emit_common_id_op(emit_t *emit, const ov_emit_method_table_id_ops_t *ops, scope_t *scope, qstr qst) {
    id_info_t *id = scope_find(scope, qst);
    if (id == nullptr) {
        // Only names added after the scope pass (never in a consistent compilation).
        ops->global(emit, qst, OV_EMIT_IDOP_GLOBAL_NAME);
        return;
    }
    switch (id->kind) {
        case ID_INFO_KIND_GLOBAL_IMPLICIT:
        case ID_INFO_KIND_GLOBAL_IMPLICIT_ASSIGNED:
        case ID_INFO_KIND_UNDECIDED:
            // The by-name form suits module and class bodies, whose names live in a namespace and
            // not in numbered slots.
            ops->global(emit, qst, OV_EMIT_IDOP_GLOBAL_NAME);
            break;
        case ID_INFO_KIND_GLOBAL_EXPLICIT:
            ops->global(emit, qst, OV_EMIT_IDOP_GLOBAL_GLOBAL);
            break;
        case ID_INFO_KIND_LOCAL:
            ops->local(emit, qst, id->local_num, OV_EMIT_IDOP_LOCAL_FAST);
            break;
        default:
            // What is left, cell variables among it, holds its value inside a cell, so the access
            // goes through the slot to the cell's content.
            ops->local(emit, qst, id->local_num, OV_EMIT_IDOP_LOCAL_DEREF);
            break;
    }
}

const ov_emit_method_table_id_ops_t ov_emit_bc_method_table_load_id_ops = {
    ov_emit_bc_load_local, ov_emit_bc_load_global,
};
const ov_emit_method_table_id_ops_t ov_emit_bc_method_table_store_id_ops = {
    ov_emit_bc_store_local, ov_emit_bc_store_global,
};
const ov_emit_method_table_id_ops_t ov_emit_bc_method_table_delete_id_ops = {
    ov_emit_bc_delete_local, ov_emit_bc_delete_global,
};

// ---- Lifetime and passes -----------------------------------------------------------------

emit_t *emit_bc_new(ov_emit_common_t *emit_common) {
    // Zeroed memory matters: a null label_offsets tells start_pass and emit_bc_free that no label
    // array exists yet.
    emit_t *emit = m_new0(emit_t, 1);
    emit->emit_common = emit_common;
    return emit;
}

// Called when the number of labels is known and before the stack-size pass. The array is not
// initialised here; start_pass clears it at the beginning of that pass. At least one element is
// allocated so that a count of zero still gives a block.
void emit_bc_set_max_num_labels(emit_t *emit, size_t max_num_labels) {
    emit->max_num_labels = max_num_labels;
    emit->label_offsets = (size_t *)m_malloc_without_collect(sizeof(size_t) * OV_MAX(max_num_labels, (size_t)1));
}

// Frees the label array and the emitter itself. Finished code is not touched: end_pass has handed
// it to the raw code and cleared code_base.
void emit_bc_free(emit_t *emit) {
    if (emit->label_offsets != nullptr) {
        m_free(emit->label_offsets);
    }
    m_free(emit);
}

void ov_emit_bc_start_pass(emit_t *emit, pass_kind_t pass, scope_t *scope) {
    // The repeat count and the long-jump switch belong to one scope, so they are reset at its
    // early passes and survive repeated emit passes.
    if (pass == OV_PASS_STACK_SIZE || pass == OV_PASS_SCOPE) {
        emit->emit_repeats = 0;
        emit->force_long_jumps = false;
    }
    emit->pass = pass;
    emit->stack_size = 0;
    emit->suppress = false;
    emit->overflow = false;
    emit->scope = scope;
    emit->last_source_line_offset = 0;
    emit->last_source_line = 1;
    emit->bytecode_offset = 0;
    emit->code_info_offset = 0;
    if (pass == OV_PASS_STACK_SIZE && emit->label_offsets != nullptr) {
        // Until a label is assigned, jumps to it are taken as long forward jumps.
        for (size_t i = 0; i < emit->max_num_labels; ++i) {
            emit->label_offsets[i] = 0;
        }
    }
    if (pass == OV_PASS_SCOPE) {
        return;
    }
    // Numbering restarts with each pass so that a child meets the same index in the emit pass as
    // when it was counted.
    emit->emit_common->ct_cur_child = 0;

    // Signature.
    ov_bc_signature_t sig;
    // The frame holds the locals and the deepest stack seen so far. During the stack-size pass
    // that depth is still incomplete, which is harmless because nothing is written and the next
    // pass encodes the signature anew.
    size_t n_state = (size_t)scope->num_locals + scope->stack_size;
    // A frame has at least one slot, even for a block without locals and stack use.
    sig.n_state = n_state == 0 ? 1 : n_state;
    sig.n_exc_stack = scope->exc_stack_size;
    sig.scope_flags = scope->scope_flags & OV_SCOPE_FLAG_ALL_SIG;
    sig.n_pos_args = scope->num_pos_args;
    sig.n_kwonly_args = scope->num_kwonly_args;
    sig.n_def_pos_args = scope->num_def_pos_args;
    size_t n = ov_bc_encode_signature(nullptr, &sig);
    uint8_t *c = code_info_reserve(emit, n);
    if (c != nullptr) {
        ov_bc_encode_signature(c, &sig);
    }
    // Size field, from the previous pass's sizes (not counted in the stack-size pass).
    if (pass >= OV_PASS_CODE_SIZE) {
        // Remembers what the size field is about to say. The line table may change length during
        // this pass, and end_pass compares the two to detect a field that has become stale.
        emit->n_info_encoded = emit->n_info;
        n = ov_bc_encode_size(nullptr, emit->n_info, emit->n_cell);
        c = code_info_reserve(emit, n);
        if (c != nullptr) {
            ov_bc_encode_size(c, emit->n_info, emit->n_cell);
        }
    }
    emit->prelude_info_start = emit->code_info_offset;

    // Code info: the block name, then one name per positional and keyword-only parameter
    // in local-number order (closed-over cells passed as leading arguments have none).
    code_info_qstr(emit, scope->simple_name);
    for (size_t i = 0; i < (size_t)scope->num_pos_args + scope->num_kwonly_args; ++i) {
        // The placeholder stays when no parameter owns this slot, so the number of names always
        // equals the number of arguments and later names do not shift.
        qstr qst = OV_QSTR__star_;
        for (size_t j = 0; j < scope->id_info_len; ++j) {
            id_info_t *id = &scope->id_info[j];
            if ((id->flags & ID_FLAG_IS_PARAM) && id->local_num == i) {
                qst = id->qst;
                break;
            }
        }
        code_info_qstr(emit, qst);
    }
}

// Closes a pass and decides what happens next: CODE_SIZE allocates the block, EMIT either accepts
// the layout or records the new sizes and returns false, and the other passes only keep their
// counts.
bool ov_emit_bc_end_pass(emit_t *emit) {
    if (emit->pass == OV_PASS_SCOPE) {
        return true;
    }
    // Taken before the cells are appended, so n_info covers the names and the line table only; the
    // cells are counted separately in n_cell.
    emit->n_info = emit->code_info_offset - emit->prelude_info_start;
    // Cells: the local number of every cell variable, in identifier order.
    emit->n_cell = 0;
    for (size_t i = 0; i < emit->scope->id_info_len; ++i) {
        id_info_t *id = &emit->scope->id_info[i];
        if (id->kind == ID_INFO_KIND_CELL) {
            code_info_byte(emit, (uint8_t)id->local_num);
            emit->n_cell++;
        }
    }
    ov_emit_common_t *common = emit->emit_common;
    if (emit->pass == OV_PASS_CODE_SIZE) {
        emit->code_info_size = emit->code_info_offset;
        emit->bytecode_size = emit->bytecode_offset;
        emit->code_alloc = emit->code_info_size + emit->bytecode_size;
        // Allocated from the sizes of this pass, so that the emit pass has a fixed block to write
        // into.
        emit->code_base = (uint8_t *)m_malloc_without_collect(OV_MAX(emit->code_alloc, (size_t)1));
        memset(emit->code_base, 0, emit->code_alloc);
        emit->n_children = common->ct_cur_child;
        common->children = emit->n_children == 0 ? nullptr : m_new0(ov_raw_code_t *, emit->n_children);
        return true;
    }
    if (emit->pass != OV_PASS_EMIT) {
        return true;
    }
    // The block is final only when nothing moved, including the code-info length that the
    // size field recorded at the start of this pass.
    if (emit->code_info_offset != emit->code_info_size || emit->bytecode_offset != emit->bytecode_size
        || emit->n_info != emit->n_info_encoded) {
        size_t need = emit->code_info_offset + emit->bytecode_offset;
        if (need > emit->code_alloc) {
            // A jump grew: give the next pass room for the new layout.
            emit->code_base = (uint8_t *)m_realloc(emit->code_base, need);
            emit->code_alloc = need;
        }
        emit->code_info_size = emit->code_info_offset;
        emit->bytecode_size = emit->bytecode_offset;
        // Jump sizes settle in a pass or two; should they keep changing, making every jump
        // long gives a layout that is stable on the next pass.
        if (++emit->emit_repeats >= 4) {
            // Long jumps have one fixed size, so the code length no longer depends on distances
            // and the feedback between jump forms and label offsets ends.
            emit->force_long_jumps = true;
        }
        return false;
    }
    // Checked after the layout test, since an overflow seen in a layout that is about to change
    // says nothing about the final one.
    if (emit->overflow) {
        ov_raise_msg(&ov_type_RuntimeError, OV_ERROR_TEXT("bytecode overflow"));
    }
    size_t len = emit->code_info_size + emit->bytecode_size;
    uint8_t *code = emit->code_base;
    if (len < emit->code_alloc) {
        // Give back what the shrinking passes saved; in place, the block does not move.
        uint8_t *shrunk = (uint8_t *)m_realloc_maybe(code, OV_MAX(len, (size_t)1), false);
        if (shrunk != nullptr) {
            code = shrunk;
        }
    }
    // Ownership passes to the raw code together with the children array. Clearing the pointer
    // leaves the emitter free to take a new block for the next scope.
    emit->code_base = nullptr;
    ov_emit_glue_assign_bytecode(emit->scope->raw_code, code, len, common->children, emit->n_children,
        emit->scope->scope_flags);
    return true;
}

void ov_emit_bc_adjust_stack_size(emit_t *emit, int delta) {
    stack_adjust(emit, delta);
}

void ov_emit_bc_set_source_line(emit_t *emit, size_t source_line) {
    // At optimisation levels above 2 no line entries are written, which leaves the names and cells
    // as the only code info after the sizes.
    if (OV_STATE_VM(ov_optimise_value) > 2) {
        return;
    }
    // The table can only step forward. A smaller or equal line, as when a loop's condition is
    // emitted after its body, adds no entry and the code stays under the last line recorded.
    if (source_line <= emit->last_source_line) {
        return;
    }
    // The bytes emitted since the last entry belong to the old line, so each entry says how many
    // bytes to skip and then how many lines to advance.
    size_t bytes = emit->bytecode_offset - emit->last_source_line_offset;
    size_t lines = source_line - emit->last_source_line;
    while (bytes > 0 || lines > 0) {
        // Small line steps use one-byte entries. Long byte runs do too, as the two-byte form has
        // only four bits for bytes; once enough bytes are used up, a large line step can switch to
        // the two-byte form.
        if (lines <= 6 || bytes > OV_BC_LINE_TWO_BYTE_MAX_B) {
            size_t b = OV_MIN(bytes, (size_t)OV_BC_LINE_ONE_BYTE_MAX_B);
            // While bytes are left over for another entry the line does not move, so the step
            // takes effect only at the end of the run.
            size_t l = bytes > OV_BC_LINE_ONE_BYTE_MAX_B ? 0 : OV_MIN(lines, (size_t)OV_BC_LINE_ONE_BYTE_MAX_L);
            code_info_byte(emit, (uint8_t)(b | l << 5));
            bytes -= b;
            lines -= l;
        } else {
            size_t l = OV_MIN(lines, (size_t)OV_BC_LINE_TWO_BYTE_MAX_L);
            uint8_t *c = code_info_reserve(emit, 2);
            if (c != nullptr) {
                // Bit 7 marks the two-byte form, the low four bits hold the bytes, and bits 8 to
                // 10 of the line step land in bits 4 to 6. An entry of 5 bytes and 300 lines
                // (0x12c) becomes 0x95, 0x2c.
                c[0] = (uint8_t)(0x80 | bytes | ((l >> 4) & 0x70));
                c[1] = (uint8_t)(l & 0xff);
            }
            bytes = 0;
            lines -= l;
        }
    }
    emit->last_source_line_offset = emit->bytecode_offset;
    emit->last_source_line = source_line;
}

// Code after a label can be reached again, so suppression ends here. The offset is stored anew in
// each pass after scope analysis: jumps back to it see the current value, jumps forward to it the
// one from the pass before.
void ov_emit_bc_label_assign(emit_t *emit, size_t label) {
    emit->suppress = false;
    if (emit->pass == OV_PASS_SCOPE) {
        return;
    }
    if (label < emit->max_num_labels) {
        emit->label_offsets[label] = emit->bytecode_offset;
    }
}

// ---- Instructions ------------------------------------------------------------------------

void ov_emit_bc_import(emit_t *emit, qstr qst, int kind) {
    // The star form is handled apart because it carries no name and has no entry in this table.
    static const uint8_t ops[] = {OV_BC_IMPORT_NAME, OV_BC_IMPORT_FROM};
    if (kind == OV_EMIT_IMPORT_STAR) {
        bc_byte(emit, -1, OV_BC_IMPORT_STAR);
    } else {
        bc_byte_qstr(emit, kind == OV_EMIT_IMPORT_NAME ? -1 : 1, ops[kind], qst);
    }
}

void ov_emit_bc_load_const_tok(emit_t *emit, ov_token_kind_t tok) {
    switch (tok) {
        case OV_TOKEN_KW_FALSE:
            bc_byte(emit, 1, OV_BC_LOAD_CONST_FALSE);
            break;
        case OV_TOKEN_KW_NONE:
            bc_byte(emit, 1, OV_BC_LOAD_CONST_NONE);
            break;
        case OV_TOKEN_KW_TRUE:
            bc_byte(emit, 1, OV_BC_LOAD_CONST_TRUE);
            break;
        default: // OV_TOKEN_ELLIPSIS
            bc_byte_obj(emit, 1, OV_BC_LOAD_CONST_OBJ, OV_OBJ_FROM_PTR(&ov_const_ellipsis_obj));
            break;
    }
}

void ov_emit_bc_load_const_small_int(emit_t *emit, intptr_t arg) {
    if (OV_BC_SMALL_INT_MULTI_MIN <= arg && arg <= OV_BC_SMALL_INT_MULTI_MAX) {
        // Small values are folded into the opcode. The excess is added because arg can be negative
        // and the opcode range starts at its lowest value.
        bc_byte(emit, 1, (uint8_t)(OV_BC_LOAD_CONST_SMALL_INT_MULTI + OV_BC_LOAD_CONST_SMALL_INT_MULTI_EXCESS + arg));
    } else {
        bc_byte(emit, 1, OV_BC_LOAD_CONST_SMALL_INT);
        // The length is worked out first because the signed encoding is written straight into the
        // reserved bytes, unlike the unsigned one with its callback.
        uint8_t *c = bytecode_reserve(emit, ov_encode_sint_len(arg));
        if (c != nullptr) {
            ov_encode_sint(c, arg);
        }
    }
}

void ov_emit_bc_load_const_str(emit_t *emit, qstr qst) {
    bc_byte_qstr(emit, 1, OV_BC_LOAD_CONST_STRING, qst);
}

void ov_emit_bc_load_const_obj(emit_t *emit, ov_obj_t obj) {
    bc_byte_obj(emit, 1, OV_BC_LOAD_CONST_OBJ, obj);
}

void ov_emit_bc_load_null(emit_t *emit) {
    bc_byte(emit, 1, OV_BC_LOAD_NULL);
}

void ov_emit_bc_load_local(emit_t *emit, qstr qst, size_t local_num, int kind) {
    (void)qst;
    if (kind == OV_EMIT_IDOP_LOCAL_FAST) {
        // The first few locals have the slot number inside the opcode, so these accesses take one
        // byte instead of two or more.
        if (local_num < OV_BC_FAST_MULTI_NUM) {
            bc_byte(emit, 1, (uint8_t)(OV_BC_LOAD_FAST_MULTI + local_num));
        } else {
            bc_byte_uint(emit, 1, OV_BC_LOAD_FAST_N, local_num);
        }
    } else {
        bc_byte_uint(emit, 1, OV_BC_LOAD_DEREF, local_num);
    }
}

void ov_emit_bc_load_global(emit_t *emit, qstr qst, int kind) {
    bc_byte_qstr(emit, 1, kind == OV_EMIT_IDOP_GLOBAL_NAME ? OV_BC_LOAD_NAME : OV_BC_LOAD_GLOBAL, qst);
}

// The ordinary form replaces the object by a method and self pair, net +1. The super form takes
// three items to reach the same pair, net -1. ov_emit_bc_call_method expects that pair beneath the
// arguments.
void ov_emit_bc_load_method(emit_t *emit, qstr qst, bool is_super) {
    bc_byte_qstr(emit, is_super ? -1 : 1, is_super ? OV_BC_LOAD_SUPER_METHOD : OV_BC_LOAD_METHOD, qst);
}

void ov_emit_bc_load_build_class(emit_t *emit) {
    bc_byte(emit, 1, OV_BC_LOAD_BUILD_CLASS);
}

void ov_emit_bc_store_local(emit_t *emit, qstr qst, size_t local_num, int kind) {
    (void)qst;
    if (kind == OV_EMIT_IDOP_LOCAL_FAST) {
        if (local_num < OV_BC_FAST_MULTI_NUM) {
            bc_byte(emit, -1, (uint8_t)(OV_BC_STORE_FAST_MULTI + local_num));
        } else {
            bc_byte_uint(emit, -1, OV_BC_STORE_FAST_N, local_num);
        }
    } else {
        bc_byte_uint(emit, -1, OV_BC_STORE_DEREF, local_num);
    }
}

void ov_emit_bc_store_global(emit_t *emit, qstr qst, int kind) {
    bc_byte_qstr(emit, -1, kind == OV_EMIT_IDOP_GLOBAL_NAME ? OV_BC_STORE_NAME : OV_BC_STORE_GLOBAL, qst);
}

void ov_emit_bc_delete_local(emit_t *emit, qstr qst, size_t local_num, int kind) {
    (void)qst;
    bc_byte_uint(emit, 0, kind == OV_EMIT_IDOP_LOCAL_FAST ? OV_BC_DELETE_FAST : OV_BC_DELETE_DEREF, local_num);
}

void ov_emit_bc_delete_global(emit_t *emit, qstr qst, int kind) {
    bc_byte_qstr(emit, 0, kind == OV_EMIT_IDOP_GLOBAL_NAME ? OV_BC_DELETE_NAME : OV_BC_DELETE_GLOBAL, qst);
}

void ov_emit_bc_subscr(emit_t *emit, int kind) {
    if (kind == OV_EMIT_SUBSCR_LOAD) {
        bc_byte(emit, -1, OV_BC_LOAD_SUBSCR);
    } else {
        if (kind == OV_EMIT_SUBSCR_DELETE) {
            // Deletion is a store of null. The stack goes from object, index to object, index,
            // null, and the rotation puts null at the bottom, where the store looks for its value.
            ov_emit_bc_load_null(emit);
            ov_emit_bc_rot_three(emit);
        }
        bc_byte(emit, -3, OV_BC_STORE_SUBSCR);
    }
}

void ov_emit_bc_attr(emit_t *emit, qstr qst, int kind) {
    if (kind == OV_EMIT_ATTR_LOAD) {
        bc_byte_qstr(emit, 0, OV_BC_LOAD_ATTR, qst);
    } else {
        if (kind == OV_EMIT_ATTR_DELETE) {
            // The same scheme with one operand less: null is pushed over the object and swapped
            // beneath it, giving the order value, object that the store expects.
            ov_emit_bc_load_null(emit);
            ov_emit_bc_rot_two(emit);
        }
        bc_byte_qstr(emit, -2, OV_BC_STORE_ATTR, qst);
    }
}

void ov_emit_bc_dup_top(emit_t *emit) {
    bc_byte(emit, 1, OV_BC_DUP_TOP);
}

void ov_emit_bc_dup_top_two(emit_t *emit) {
    bc_byte(emit, 2, OV_BC_DUP_TOP_TWO);
}

void ov_emit_bc_pop_top(emit_t *emit) {
    bc_byte(emit, -1, OV_BC_POP_TOP);
}

void ov_emit_bc_rot_two(emit_t *emit) {
    bc_byte(emit, 0, OV_BC_ROT_TWO);
}

void ov_emit_bc_rot_three(emit_t *emit) {
    bc_byte(emit, 0, OV_BC_ROT_THREE);
}

void ov_emit_bc_jump(emit_t *emit, size_t label) {
    bc_byte_label(emit, 0, OV_BC_JUMP, label);
    // Set after the jump is written, or the jump itself would be dropped. Code up to the next
    // assigned label is then left out.
    emit->suppress = true;
}

void ov_emit_bc_pop_jump_if(emit_t *emit, bool cond, size_t label) {
    bc_byte_label(emit, -1, cond ? OV_BC_POP_JUMP_IF_TRUE : OV_BC_POP_JUMP_IF_FALSE, label);
}

void ov_emit_bc_jump_if_or_pop(emit_t *emit, bool cond, size_t label) {
    // The -1 describes falling through, where the value is popped. On a taken jump it stays, and
    // since the other path pushes its own operand before the label, both arrive with the same
    // depth.
    bc_byte_label(emit, -1, cond ? OV_BC_JUMP_IF_TRUE_OR_POP : OV_BC_JUMP_IF_FALSE_OR_POP, label);
}

void ov_emit_bc_unwind_jump(emit_t *emit, size_t label, size_t except_depth) {
    // The flag shares the word with the label number, so it is split off before the label is used
    // as an index; label numbers must therefore stay below 0x8000.
    bool from_for = (label & OV_EMIT_BREAK_FROM_FOR) != 0;
    label &= ~(size_t)OV_EMIT_BREAK_FROM_FOR;
    if (except_depth == 0) {
        if (from_for) {
            // No handler levels to leave: drop the iterator's four slots by hand. They are
            // not counted as stack changes: the loop's exit accounts for the iterator.
            for (int i = 0; i < 4; ++i) {
                bc_raw_byte(emit, OV_BC_POP_TOP);
            }
        }
        ov_emit_bc_jump(emit, label);
    } else {
        bc_byte_label(emit, 0, OV_BC_UNWIND_JUMP, label);
        // An extra operand byte after the jump offset: seven bits for the number of handler levels
        // to leave, and a flag for dropping the iterator. It must be written before suppress is
        // set.
        bc_raw_byte(emit, (uint8_t)((except_depth & 0x7f) | (from_for ? OV_BC_UNWIND_JUMP_DROP_ITER : 0)));
        emit->suppress = true;
    }
}

void ov_emit_bc_setup_block(emit_t *emit, size_t label, int kind) {
    static const uint8_t ops[] = {OV_BC_SETUP_WITH, OV_BC_SETUP_EXCEPT, OV_BC_SETUP_FINALLY};
    // SETUP_WITH replaces the manager by the __exit__ pair and pushes the entered value.
    bc_byte_label(emit, kind == OV_EMIT_SETUP_BLOCK_WITH ? 2 : 0, ops[kind], label);
}

void ov_emit_bc_with_cleanup(emit_t *emit, size_t label) {
    // None stands for no exception when the body ends normally. The label comes after it because
    // the handler arrives with its own item already on the stack. With the pair at depth 2, the
    // count runs 3, 5, 1, and END_FINALLY takes the last one.
    ov_emit_bc_load_const_tok(emit, OV_TOKEN_KW_NONE);
    ov_emit_bc_label_assign(emit, label);
    // +2: room to call __exit__; -4 cancels that and the pair left by SETUP_WITH.
    bc_byte(emit, 2, OV_BC_WITH_CLEANUP);
    stack_adjust(emit, -4);
}

void ov_emit_bc_end_finally(emit_t *emit) {
    bc_byte(emit, -1, OV_BC_END_FINALLY);
}

void ov_emit_bc_get_iter(emit_t *emit, bool use_stack) {
    // The stack form expands the iterable's one slot to the four of an iterator kept on the stack,
    // hence +3; the other form swaps the iterable for an iterator object in the same slot.
    bc_byte(emit, use_stack ? 3 : 0, use_stack ? OV_BC_GET_ITER_STACK : OV_BC_GET_ITER);
}

void ov_emit_bc_for_iter(emit_t *emit, size_t label) {
    // The +1 is the next item, pushed for the loop body. When the iterator is exhausted the jump
    // is taken, and for_iter_end removes the iterator's four slots from the count at the exit.
    bc_byte_label(emit, 1, OV_BC_FOR_ITER, label);
}

void ov_emit_bc_for_iter_end(emit_t *emit) {
    stack_adjust(emit, -4);
}

void ov_emit_bc_pop_except_jump(emit_t *emit, size_t label, bool within_exc_handler) {
    bc_byte_label(emit, 0, OV_BC_POP_EXCEPT_JUMP, label);
    (void)within_exc_handler;
    emit->suppress = true;
}

void ov_emit_bc_unary_op(emit_t *emit, ov_unary_op_t op) {
    bc_byte(emit, 0, (uint8_t)((int)OV_BC_UNARY_OP_MULTI + (int)op));
}

void ov_emit_bc_binary_op(emit_t *emit, ov_binary_op_t op) {
    bool invert = false;
    // The negated tests have no opcode of their own here: x not in y is emitted as the IN test
    // followed by NOT, and is not likewise.
    if (op == OV_BINARY_OP_NOT_IN) {
        invert = true;
        op = OV_BINARY_OP_IN;
    } else if (op == OV_BINARY_OP_IS_NOT) {
        invert = true;
        op = OV_BINARY_OP_IS;
    }
    bc_byte(emit, -1, (uint8_t)((int)OV_BC_BINARY_OP_MULTI + (int)op));
    if (invert) {
        bc_byte(emit, 0, (uint8_t)((int)OV_BC_UNARY_OP_MULTI + (int)OV_UNARY_OP_NOT));
    }
}

void ov_emit_bc_build(emit_t *emit, size_t n_args, int kind) {
    static const uint8_t ops[] = {OV_BC_BUILD_TUPLE, OV_BC_BUILD_LIST, OV_BC_BUILD_MAP, OV_BC_BUILD_SET, OV_BC_BUILD_SLICE};
    // A map starts without items, so its count adds nothing to what is popped and store_map adds
    // the pairs one by one. The other kinds consume their items: a tuple of 3 nets 1 - 3 = -2.
    int stack_adj = kind == OV_EMIT_BUILD_MAP ? 1 : 1 - (int)n_args;
    bc_byte_uint(emit, stack_adj, ops[kind], n_args);
}

void ov_emit_bc_store_map(emit_t *emit) {
    bc_byte(emit, -2, OV_BC_STORE_MAP);
}

void ov_emit_bc_store_comp(emit_t *emit, scope_kind_t kind, size_t collection_stack_index) {
    int t;
    int n;
    if (kind == SCOPE_LIST_COMP) {
        n = 0;
        t = OV_BC_STORE_COMP_LIST;
    } else if (kind == SCOPE_DICT_COMP) {
        n = 1;
        t = OV_BC_STORE_COMP_DICT;
    } else {
        n = 0;
        t = OV_BC_STORE_COMP_SET;
    }
    // The collection lies collection_stack_index (+1 for a dict's key and value) below the top.
    bc_byte_uint(emit, -1 - n, OV_BC_STORE_COMP, ((collection_stack_index + n) << 2) | t);
}

void ov_emit_bc_unpack_sequence(emit_t *emit, size_t n_args) {
    // The sequence is popped and its n_args items take its place, so unpacking two values nets +1.
    bc_byte_uint(emit, -1 + (int)n_args, OV_BC_UNPACK_SEQUENCE, n_args);
}

void ov_emit_bc_unpack_ex(emit_t *emit, size_t n_left, size_t n_right) {
    // The starred target receives one list, which takes over the slot of the sequence, so only the
    // plain targets add to the depth. For a, *b, c the net is +2 and the operand 1 | 1 << 8 = 257.
    bc_byte_uint(emit, (int)(n_left + n_right), OV_BC_UNPACK_EX, n_left | (n_right << 8));
}

void ov_emit_bc_make_function(emit_t *emit, scope_t *scope, size_t n_pos_defaults, size_t n_kw_defaults) {
    if (n_pos_defaults == 0 && n_kw_defaults == 0) {
        bc_byte_child(emit, 1, OV_BC_MAKE_FUNCTION, scope->raw_code);
    } else {
        // With defaults of either kind the instruction takes two items and pushes the function, so
        // the effect is -1 whatever the counts; the caller has to push both items even when one
        // kind is absent.
        bc_byte_child(emit, -1, OV_BC_MAKE_FUNCTION_DEFARGS, scope->raw_code);
    }
}

// Like make_function, with the closed-over cells popped as well. Two cells without defaults net 1
// - 2 = -1, with defaults -3. The cell count follows the child index as a single byte, so it must
// fit in eight bits.
void ov_emit_bc_make_closure(emit_t *emit, scope_t *scope, size_t n_closed_over, size_t n_pos_defaults, size_t n_kw_defaults) {
    if (n_pos_defaults == 0 && n_kw_defaults == 0) {
        bc_byte_child(emit, 1 - (int)n_closed_over, OV_BC_MAKE_CLOSURE, scope->raw_code);
    } else {
        bc_byte_child(emit, -1 - (int)n_closed_over, OV_BC_MAKE_CLOSURE_DEFARGS, scope->raw_code);
    }
    bc_raw_byte(emit, (uint8_t)n_closed_over);
}

static void emit_call(emit_t *emit, int stack_adj, uint8_t op, size_t n_positional, size_t n_keyword, size_t star_flags) {
    if (star_flags) {
        // The star bitmap is one more stack item.
        stack_adj -= 1;
        // The star variant of each call opcode is the number directly after the plain one.
        op = (uint8_t)(op + 1);
    }
    // Both counts share one operand: f(a, b=1) gives 1 << 8 | 1 = 257. The positional count must
    // stay below 256 to keep out of the keyword field.
    bc_byte_uint(emit, stack_adj, op, (n_keyword << 8) | n_positional);
}

void ov_emit_bc_call_function(emit_t *emit, size_t n_positional, size_t n_keyword, size_t star_flags) {
    // A keyword argument takes two slots, its name and its value. The callable's own slot is
    // reused for the result and does not show up in the sum.
    emit_call(emit, -(int)n_positional - 2 * (int)n_keyword, OV_BC_CALL_FUNCTION, n_positional, n_keyword, star_flags);
}

void ov_emit_bc_call_method(emit_t *emit, size_t n_positional, size_t n_keyword, size_t star_flags) {
    // One more than for a function, because the method and self pair occupies two slots and the
    // result only one.
    emit_call(emit, -1 - (int)n_positional - 2 * (int)n_keyword, OV_BC_CALL_METHOD, n_positional, n_keyword, star_flags);
}

void ov_emit_bc_return_value(emit_t *emit) {
    bc_byte(emit, -1, OV_BC_RETURN_VALUE);
    emit->suppress = true;
}

void ov_emit_bc_raise_varargs(emit_t *emit, size_t n_args) {
    static const uint8_t ops[] = {OV_BC_RAISE_LAST, OV_BC_RAISE_OBJ, OV_BC_RAISE_FROM};
    // n_args is both the number of items popped and the index of the opcode, so it has to be 0, 1
    // or 2.
    bc_byte(emit, -(int)n_args, ops[n_args]);
    emit->suppress = true;
}

void ov_emit_bc_yield(emit_t *emit, int kind) {
    // The kind doubles as the stack effect: a plain yield swaps the value given out for the one
    // received, while yield from takes two items and leaves one.
    bc_byte(emit, -kind, kind == OV_EMIT_YIELD_VALUE ? OV_BC_YIELD_VALUE : OV_BC_YIELD_FROM);
    // Set regardless of suppress, so a yield in unreachable code still makes the function a
    // generator. The flag is in place before the signature is written in the emit pass.
    emit->scope->scope_flags |= OV_SCOPE_FLAG_GENERATOR;
}

void ov_emit_bc_start_except_handler(emit_t *emit) {
    // The exception instance, and room for a possible unwind state (3 more).
    stack_adjust(emit, 4);
}

void ov_emit_bc_end_except_handler(emit_t *emit) {
    // Gives back the three spare slots; the one for the exception itself stays counted.
    stack_adjust(emit, -3);
}

// The fixed part of an async with's exit (see the compiler): the body fell through with the
// manager on the stack, or the finally handler was entered by an exception, a return or a jump.
void ov_emit_bc_async_with_setup_finally(emit_t *emit, size_t label_aexit_no_exc, size_t label_finally_block,
    size_t label_ret_unwind_jump) {
    ov_emit_bc_load_const_tok(emit, OV_TOKEN_KW_NONE); // no exception for END_FINALLY
    // Puts None beneath the manager, so the manager is on top for the exit call and None remains
    // for END_FINALLY afterwards.
    ov_emit_bc_rot_two(emit);
    ov_emit_bc_jump(emit, label_aexit_no_exc);
    // Ends the suppression set by the jump just before, so the handler's code is emitted even
    // though nothing falls through into it.
    ov_emit_bc_label_assign(emit, label_finally_block);
    // An exception on top means case 2; anything else is a return or an unwind jump.
    ov_emit_bc_dup_top(emit);
    // Emitted directly as a global load without going through ov_emit_common_id_op, so the name
    // needs no entry in the scope's identifier list.
    ov_emit_bc_load_global(emit, OV_QSTR_BaseException, OV_EMIT_IDOP_GLOBAL_GLOBAL);
    ov_emit_bc_binary_op(emit, OV_BINARY_OP_EXCEPTION_MATCH);
    // The test used a copy, so the original item is still on top on both paths: the exception when
    // falling through, the return or jump state at the label.
    ov_emit_bc_pop_jump_if(emit, false, label_ret_unwind_jump);
}
