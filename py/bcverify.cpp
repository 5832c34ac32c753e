// Abstract interpretation of a code block at load time. Every reachable instruction gets one
// value-stack depth and one chain of open regions (exception handlers and for-loop
// iterators); the interpreter trusts these, so a block that could push past its frame, pop
// below a region it does not own, unwind more handlers than it set up or touch a local that
// is not there (or a cell that is not a cell) is refused before it can run.
//
// Regions. SETUP_EXCEPT/FINALLY/WITH open a handler region that is "protected" until its
// handler is entered (by an exception, or for finally/with also by a return, an unwind jump or
// falling into the handler after LOAD_CONST_NONE); GET_ITER_STACK opens an iterator region
// whose four slots hold raw words. A region is identified by the instruction that opens it:
// since every instruction has exactly one state, so does every region.
//
// The finally state. An entered finally or with handler finds its state X on the stack: one
// slot (None or an exception) or, when a return or unwind jump passes, two (payload and a
// small-int sentinel; the payload may be a raw code address). The depths here count X as one
// slot and reserve one more slot of headroom per entered finally. X is sealed: code in the
// handler may copy it (DUP_TOP) but not pop, replace or reach below it, until END_FINALLY
// consumes it (or WITH_CLEANUP moves it over the with's exit pair). An except handler's
// exception may be consumed; after that its END_FINALLY is refused, since END_FINALLY would
// read whatever replaced it as a finally state. (The handler the compiler emits for async
// with moves its state under the manager by hand, which this cannot follow: such blocks are
// refused, and the writer says so.)
#include "py/bcverify.h"

#include "py/bc.h"
#include "py/misc.h"
#include "py/stackctrl.h"

namespace {

enum region_kind_t : uint8_t {
    REGION_ITER,
    REGION_EXCEPT,
    REGION_FINALLY,
    REGION_WITH,
};

// The innermost open region as seen by one instruction. node is an index into the node
// table times two, plus one when the handler has been entered; -1 when no region is open.
// xpos is the slot of the handler's sealed state X (entered handlers), else -1.
struct region_ref_t {
    int32_t node;
    int32_t xpos;
};

static inline bool ref_equal(region_ref_t a, region_ref_t b) {
    return a.node == b.node && a.xpos == b.xpos;
}

struct node_t {
    uint32_t at;          // offset of the opening instruction
    uint32_t handler;     // handler offset (handler regions)
    int32_t base;         // handler regions: depth when opened; iterator: depth above its slots
    region_kind_t kind;
    bool made;
    region_ref_t parent;
    // Cached from the parent's chain, so that no rule walks the whole chain.
    int32_t parent_consume_floor;
    int32_t parent_read_floor;
    int32_t parent_headroom;
    uint32_t parent_handlers;
};

// What is known of the lowest slots (see NULL_SLOTS): which may hold a null, which hold None
// or a dict, and which hold a tuple just built (and its length): a function's defaults must
// be what its code expects.
#define TUPLE_FACTS (4)
struct facts_t {
    uint64_t nulls;
    uint64_t nones;
    uint64_t dicts;
    int32_t tuple_slot[TUPLE_FACTS]; // -1 when unused
    uint32_t tuple_len[TUPLE_FACTS];
};

struct fstate_t {
    int32_t depth;        // -1 until the instruction is reached
    region_ref_t top;
    facts_t facts;
    bool queued;
};

struct flow_t {
    const uint8_t *ops;
    size_t bc_len;
    bool generator;
    size_t n_exc_stack;
    uint32_t *leaders;    // sorted offsets that a jump or handler can reach
    size_t n_leaders;
    fstate_t *states;     // one per leader
    node_t *nodes;        // one per region-opening instruction, in offset order
    size_t n_nodes;
    uint32_t *work;       // leaders waiting to be followed
    size_t n_work;
    int32_t max_real;     // deepest real stack use seen
    facts_t facts;        // of the instruction being followed
    int32_t *child_defaults; // per child: how its defaults are made, -1 until a MAKE is reached
};

// Nulls on the stack (LOAD_NULL, the self slot of a method pair, defaults and keyword-mapping
// markers) may only reach the instructions that expect them; the interpreter would follow
// one as an object anywhere else. Tracked for the lowest NULL_SLOTS slots; a null above
// them is refused.
#define NULL_SLOTS (64)

static inline uint64_t slot_bit(int64_t slot) {
    return slot >= 0 && slot < NULL_SLOTS ? (uint64_t)1 << slot : 0;
}

static inline uint64_t slots_below(int64_t depth) {
    return depth <= 0 ? 0 : depth >= NULL_SLOTS ? ~(uint64_t)0 : ((uint64_t)1 << depth) - 1;
}

static int64_t tuple_len_at(const facts_t &k, int64_t slot);

// Forgets what was known of the slots at and above depth.
static void truncate_facts(facts_t *k, int64_t depth) {
    k->nulls &= slots_below(depth);
    k->nones &= slots_below(depth);
    k->dicts &= slots_below(depth);
    for (int i = 0; i < TUPLE_FACTS; ++i) {
        if (k->tuple_slot[i] >= depth) {
            k->tuple_slot[i] = -1;
            k->tuple_len[i] = 0;
        }
    }
}

// What holds on both of two paths: a slot may be null if it may be on either; the rest must
// hold on both.
static facts_t facts_join(const facts_t &a, const facts_t &b) {
    facts_t j = a;
    j.nulls = a.nulls | b.nulls;
    j.nones = a.nones & b.nones;
    j.dicts = a.dicts & b.dicts;
    for (int i = 0; i < TUPLE_FACTS; ++i) {
        if (j.tuple_slot[i] >= 0 && tuple_len_at(b, j.tuple_slot[i]) != (int64_t)j.tuple_len[i]) {
            j.tuple_slot[i] = -1;
            j.tuple_len[i] = 0;
        }
    }
    return j;
}

static bool facts_equal(const facts_t &a, const facts_t &b) {
    if (a.nulls != b.nulls || a.nones != b.nones || a.dicts != b.dicts) {
        return false;
    }
    for (int i = 0; i < TUPLE_FACTS; ++i) {
        if (a.tuple_slot[i] != b.tuple_slot[i] || a.tuple_len[i] != b.tuple_len[i]) {
            return false;
        }
    }
    return true;
}

static void add_tuple_fact(facts_t *k, int64_t slot, size_t len) {
    int free_at = -1;
    for (int i = 0; i < TUPLE_FACTS; ++i) {
        if (k->tuple_slot[i] < 0) {
            free_at = i;
            break;
        }
    }
    if (free_at >= 0 && slot < NULL_SLOTS) { // when full, the tuple is just not known
        k->tuple_slot[free_at] = (int32_t)slot;
        k->tuple_len[free_at] = (uint32_t)len;
    }
}

static int64_t tuple_len_at(const facts_t &k, int64_t slot) {
    for (int i = 0; i < TUPLE_FACTS; ++i) {
        if (k.tuple_slot[i] == slot) {
            return k.tuple_len[i];
        }
    }
    return -1;
}

// Operand decoding of an instruction that passed the structural check.
struct insn_t {
    uint8_t op;
    size_t size;
    size_t uint;          // Q, U, S, C, CB, O, L operand
    uint8_t byte;         // CB/JSB trailing byte
    size_t target;        // jump target, as a bytecode offset
};

static insn_t decode(const uint8_t *ops, size_t at) {
    insn_t in = {};
    const uint8_t *ip = ops + at;
    in.op = *ip;
    in.size = ov_bc_opcode_size(ip);
    const uint8_t *p = ip + 1;
    switch (ov_bc_opcode_info.e[in.op].format) {
        case OV_BC_FMT_NONE:
            break;
        case OV_BC_FMT_CB:
            in.uint = ov_decode_uint(&p);
            in.byte = *p;
            break;
        case OV_BC_FMT_JS:
        case OV_BC_FMT_JSB: {
            intptr_t off = ov_bc_decode_jump_signed(&p);
            in.target = (size_t)((intptr_t)(p - ops) + off);
            in.byte = *p;
            break;
        }
        case OV_BC_FMT_JU: {
            size_t off = ov_bc_decode_jump_unsigned(&p);
            in.target = (size_t)(p - ops) + off;
            break;
        }
        default:
            in.uint = ov_decode_uint(&p);
            break;
    }
    return in;
}

static bool is_jump_format(uint8_t op) {
    ov_bc_format_t f = ov_bc_opcode_info.e[op].format;
    return f == OV_BC_FMT_JS || f == OV_BC_FMT_JSB || f == OV_BC_FMT_JU;
}

// LOAD_NULL may start an iterator region built by hand (see follow()).
static bool opens_region(uint8_t op) {
    return op == OV_BC_SETUP_EXCEPT || op == OV_BC_SETUP_FINALLY || op == OV_BC_SETUP_WITH
           || op == OV_BC_GET_ITER_STACK || op == OV_BC_LOAD_NULL;
}

// Local number named by an instruction, or -1.
static int64_t local_of(const insn_t &in) {
    if (in.op >= OV_BC_LOAD_FAST_MULTI && in.op < OV_BC_LOAD_FAST_MULTI + OV_BC_FAST_MULTI_NUM) {
        return in.op - OV_BC_LOAD_FAST_MULTI;
    }
    if (in.op >= OV_BC_STORE_FAST_MULTI && in.op < OV_BC_STORE_FAST_MULTI + OV_BC_FAST_MULTI_NUM) {
        return in.op - OV_BC_STORE_FAST_MULTI;
    }
    if (ov_bc_opcode_info.e[in.op].format == OV_BC_FMT_L) {
        return (int64_t)in.uint;
    }
    return -1;
}

static bool loads_fast(uint8_t op) {
    return op == OV_BC_LOAD_FAST_N || (op >= OV_BC_LOAD_FAST_MULTI && op < OV_BC_LOAD_FAST_MULTI + OV_BC_FAST_MULTI_NUM);
}

static bool writes_fast(uint8_t op) {
    return op == OV_BC_STORE_FAST_N || op == OV_BC_DELETE_FAST
           || (op >= OV_BC_STORE_FAST_MULTI && op < OV_BC_STORE_FAST_MULTI + OV_BC_FAST_MULTI_NUM);
}

static bool uses_cell(uint8_t op) {
    return op == OV_BC_LOAD_DEREF || op == OV_BC_STORE_DEREF || op == OV_BC_DELETE_DEREF;
}

// Slots an ordinary instruction reads from the top of the stack and how many of those it
// consumes; what it leaves is consumed + the table's net effect. Returns false for the
// instructions with their own rules below.
static bool stack_shape(const insn_t &in, int64_t *reads, int64_t *consumed) {
    int64_t c;
    int64_t r = -1;
    size_t n_pos = in.uint & 0xff;
    size_t n_kw = (in.uint >> 8) & 0xff;
    switch (in.op) {
        case OV_BC_LOAD_CONST_STRING:
        case OV_BC_LOAD_NAME:
        case OV_BC_LOAD_GLOBAL:
        case OV_BC_DELETE_NAME:
        case OV_BC_DELETE_GLOBAL:
        case OV_BC_LOAD_CONST_SMALL_INT:
        case OV_BC_LOAD_CONST_OBJ:
        case OV_BC_LOAD_FAST_N:
        case OV_BC_LOAD_DEREF:
        case OV_BC_DELETE_FAST:
        case OV_BC_DELETE_DEREF:
        case OV_BC_BUILD_MAP:
        case OV_BC_MAKE_FUNCTION:
        case OV_BC_LOAD_CONST_FALSE:
        case OV_BC_LOAD_CONST_NONE:
        case OV_BC_LOAD_CONST_TRUE:
        case OV_BC_LOAD_NULL:
        case OV_BC_LOAD_BUILD_CLASS:
        case OV_BC_SETUP_EXCEPT:
        case OV_BC_SETUP_FINALLY:
        case OV_BC_RAISE_LAST:
            c = 0;
            break;
        case OV_BC_IMPORT_FROM:
        case OV_BC_DUP_TOP:
            c = 0;
            r = 1;
            break;
        case OV_BC_DUP_TOP_TWO:
            c = 0;
            r = 2;
            break;
        case OV_BC_LOAD_ATTR:
        case OV_BC_LOAD_METHOD:
        case OV_BC_STORE_NAME:
        case OV_BC_STORE_GLOBAL:
        case OV_BC_STORE_FAST_N:
        case OV_BC_STORE_DEREF:
        case OV_BC_POP_JUMP_IF_TRUE:
        case OV_BC_POP_JUMP_IF_FALSE:
        case OV_BC_POP_TOP:
        case OV_BC_GET_ITER:
        case OV_BC_RETURN_VALUE:
        case OV_BC_RAISE_OBJ:
        case OV_BC_YIELD_VALUE:
        case OV_BC_IMPORT_STAR:
            c = 1;
            break;
        case OV_BC_STORE_ATTR:
        case OV_BC_IMPORT_NAME:
        case OV_BC_MAKE_FUNCTION_DEFARGS:
        case OV_BC_LOAD_SUBSCR:
        case OV_BC_ROT_TWO:
        case OV_BC_RAISE_FROM:
        case OV_BC_YIELD_FROM:
            c = 2;
            break;
        case OV_BC_LOAD_SUPER_METHOD:
        case OV_BC_STORE_SUBSCR:
        case OV_BC_ROT_THREE:
        case OV_BC_STORE_MAP:
            c = 3;
            break;
        case OV_BC_MAKE_CLOSURE:
            c = in.byte;
            break;
        case OV_BC_MAKE_CLOSURE_DEFARGS:
            c = (int64_t)in.byte + 2;
            break;
        case OV_BC_BUILD_TUPLE:
        case OV_BC_BUILD_LIST:
        case OV_BC_BUILD_SET:
            c = (int64_t)in.uint;
            break;
        case OV_BC_BUILD_SLICE:
            // Also reads the object below, to see whether the slice can live on the C stack.
            c = (int64_t)in.uint;
            r = c + 1;
            break;
        case OV_BC_STORE_COMP:
            // The container lies below the loops' iterators; follow() checks its slot.
            c = (in.uint & 3) == OV_BC_STORE_COMP_DICT ? 2 : 1;
            break;
        case OV_BC_UNPACK_SEQUENCE:
        case OV_BC_UNPACK_EX:
            c = 1;
            break;
        case OV_BC_CALL_FUNCTION:
            c = (int64_t)(n_pos + 2 * n_kw) + 1;
            break;
        case OV_BC_CALL_FUNCTION_VAR_KW:
        case OV_BC_CALL_METHOD:
            c = (int64_t)(n_pos + 2 * n_kw) + 2;
            break;
        case OV_BC_CALL_METHOD_VAR_KW:
            c = (int64_t)(n_pos + 2 * n_kw) + 3;
            break;
        default:
            if (in.op >= OV_BC_LOAD_CONST_SMALL_INT_MULTI && in.op < OV_BC_LOAD_FAST_MULTI + OV_BC_FAST_MULTI_NUM) {
                c = 0; // small ints and fast loads
            } else if (in.op >= OV_BC_STORE_FAST_MULTI && in.op < OV_BC_UNARY_OP_MULTI + OV_BC_UNARY_OP_MULTI_NUM) {
                c = 1; // fast stores and unary operations
            } else if (in.op >= OV_BC_BINARY_OP_MULTI && in.op < OV_BC_BINARY_OP_MULTI + OV_BC_BINARY_OP_MULTI_NUM) {
                c = 2;
            } else {
                return false;
            }
            break;
    }
    *consumed = c;
    *reads = r < 0 ? c : r;
    return true;
}

// ---- Regions --------------------------------------------------------------------------------

static node_t *node_of(flow_t *f, region_ref_t ref) {
    return ref.node < 0 ? nullptr : &f->nodes[ref.node >> 1];
}

static bool entered(region_ref_t ref) {
    return ref.node >= 0 && (ref.node & 1) != 0;
}

static bool is_handler(const node_t *n) {
    return n != nullptr && n->kind != REGION_ITER;
}

static bool is_finally_kind(const node_t *n) {
    return n != nullptr && (n->kind == REGION_FINALLY || n->kind == REGION_WITH);
}

// Lowest slot an instruction may consume down to, and lowest slot it may read: a sealed
// finally state may be read but not consumed, an iterator's slots neither, and the slots
// below an open handler's base are left as they were when it was set up.
static void floors(flow_t *f, region_ref_t ref, int32_t *consume_floor, int32_t *read_floor) {
    node_t *n = node_of(f, ref);
    if (n == nullptr) {
        *consume_floor = 0;
        *read_floor = 0;
    } else if (n->kind == REGION_ITER) {
        *consume_floor = n->base;
        *read_floor = n->base;
    } else if (entered(ref) && ref.xpos >= 0) {
        *consume_floor = ref.xpos + 1;
        *read_floor = ref.xpos;
    } else {
        // What lies below a handler's base is what its handler will find there.
        *consume_floor = n->base;
        *read_floor = n->parent_read_floor;
    }
}

// One slot of headroom for each entered finally whose state may be two slots.
static int32_t headroom(flow_t *f, region_ref_t ref) {
    node_t *n = node_of(f, ref);
    return n == nullptr ? 0 : n->parent_headroom + (entered(ref) && is_finally_kind(n));
}

static size_t handler_depth(flow_t *f, region_ref_t ref) {
    node_t *n = node_of(f, ref);
    return n == nullptr ? 0 : n->parent_handlers + is_handler(n);
}

// The interpreter decides by address whether a handler is in use (entered) when it unwinds:
// the handler of a protected region lies after the instruction, that of an entered one at or
// before it. The static phases must agree wherever a return or unwind consults them.
// Whether slot holds an object: not one of an open iterator's raw words.
static bool object_slot(flow_t *f, region_ref_t ref, int64_t slot) {
    for (node_t *n; (n = node_of(f, ref)) != nullptr; ref = n->parent) {
        if (n->kind == REGION_ITER && slot >= n->base - 4 && slot < n->base) {
            return false;
        }
    }
    return slot >= 0;
}

static bool phases_match_addresses(flow_t *f, size_t at, region_ref_t ref) {
    for (node_t *n; (n = node_of(f, ref)) != nullptr; ref = n->parent) {
        if (is_handler(n) && (entered(ref) ? n->handler > at : n->handler <= at)) {
            return false;
        }
    }
    return true;
}

// ---- Worklist -------------------------------------------------------------------------------

static size_t find_u32(const uint32_t *a, size_t n, uint32_t v, size_t stride_bytes) {
    size_t lo = 0;
    size_t hi = n;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        uint32_t x = *(const uint32_t *)((const uint8_t *)a + mid * stride_bytes);
        if (x < v) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < n && *(const uint32_t *)((const uint8_t *)a + lo * stride_bytes) == v ? lo : SIZE_MAX;
}

static size_t leader_index(flow_t *f, size_t at) {
    return find_u32(f->leaders, f->n_leaders, (uint32_t)at, sizeof(uint32_t));
}

static node_t *node_at(flow_t *f, size_t at) {
    size_t i = find_u32(&f->nodes[0].at, f->n_nodes, (uint32_t)at, sizeof(node_t));
    return i == SIZE_MAX ? nullptr : &f->nodes[i];
}

// Records the real stack use; whether it fits the frame is decided once the deepest use is
// known, so that the writer can learn the frame a block needs.
static const char *check_room(flow_t *f, int32_t depth, region_ref_t top, int32_t transient) {
    int32_t real = depth + headroom(f, top) + transient;
    if (real > f->max_real) {
        f->max_real = real;
    }
    return real > 0xffff ? "value stack overflows the frame" : nullptr;
}

// Control reaches leader `at` with (depth, top): the first arrival fixes its depth and
// regions, later ones must agree; what is known of the slots is what holds on every path,
// and the leader is followed again when that shrinks.
static const char *reach(flow_t *f, size_t at, int32_t depth, region_ref_t top) {
    size_t i = leader_index(f, at);
    if (i == SIZE_MAX) {
        return "jump to an unknown place"; // cannot happen after the structural check
    }
    const char *fault = check_room(f, depth, top, 0);
    if (fault != nullptr) {
        return fault;
    }
    fstate_t *s = &f->states[i];
    facts_t facts = f->facts;
    truncate_facts(&facts, depth);
    if (s->depth < 0) {
        s->depth = depth;
        s->top = top;
        s->facts = facts;
    } else {
        if (s->depth != depth || !ref_equal(s->top, top)) {
            return "paths meet with different stacks";
        }
        facts_t joined = facts_join(s->facts, facts);
        if (facts_equal(joined, s->facts)) {
            return nullptr;
        }
        s->facts = joined;
    }
    if (!s->queued) {
        s->queued = true;
        f->work[f->n_work++] = (uint32_t)i;
    }
    return nullptr;
}

static const char *open_region(flow_t *f, const insn_t &in, size_t at, int32_t base, region_ref_t parent,
    region_kind_t kind, region_ref_t *out) {
    node_t *n = node_at(f, at);
    if (n == nullptr) {
        return "region opened twice"; // cannot happen: every opener has its node
    }
    if (n->made) {
        // Followed again with the same depth and regions: the same region.
        out->node = (int32_t)((n - f->nodes) * 2);
        out->xpos = -1;
        return nullptr;
    }
    n->made = true;
    n->kind = kind;
    n->base = base;
    n->handler = (uint32_t)in.target;
    n->parent = parent;
    floors(f, parent, &n->parent_consume_floor, &n->parent_read_floor);
    n->parent_headroom = headroom(f, parent);
    n->parent_handlers = (uint32_t)handler_depth(f, parent);
    out->node = (int32_t)((n - f->nodes) * 2);
    out->xpos = -1;
    if (kind != REGION_ITER && handler_depth(f, *out) > f->n_exc_stack) {
        return "too many nested handlers";
    }
    return nullptr;
}

// An unwind jump: leave (unum & 0x7f) handlers, running each protected finally on the way,
// then drop the loop's iterator if asked; the stack must be exactly where each step expects.
static const char *unwind(flow_t *f, const insn_t &in, int32_t depth, region_ref_t top) {
    size_t n = in.byte & 0x7f;
    for (size_t i = 0; i < n; ++i) {
        node_t *h = node_of(f, top);
        if (!is_handler(h)) {
            return "unwind past the handlers";
        }
        if (is_finally_kind(h)) {
            if (!entered(top)) {
                // The destination lands above the handler's own base; its END_FINALLY
                // resumes this unwind from where the state was (below a with's exit pair).
                if (depth != h->base) {
                    return "unwind through finally at the wrong depth";
                }
                depth = h->kind == REGION_WITH ? h->base - 2 : h->base;
            } else {
                // The destination replaces the running finally's state.
                if (top.xpos < 0 || depth != top.xpos + 1) {
                    return "unwind out of finally at the wrong depth";
                }
                depth = top.xpos;
            }
        }
        top = h->parent;
    }
    if (in.byte & OV_BC_UNWIND_JUMP_DROP_ITER) {
        node_t *it = node_of(f, top);
        if (it == nullptr || it->kind != REGION_ITER || depth != it->base) {
            return "unwind drops no iterator";
        }
        depth = it->base - 4;
        top = it->parent;
    }
    return reach(f, in.target, depth, top);
}

// Checks that the slots an ordinary instruction reads hold no null unless it expects one
// there, and updates the null slots for what it leaves.
static const char *track_nulls(flow_t *f, const insn_t &in, int32_t depth, int64_t reads, int64_t consumed) {
    int64_t low = depth - consumed;          // first consumed slot
    uint64_t read_mask = slots_below(depth) & ~slots_below(depth - reads);
    uint64_t allowed = 0;
    facts_t after = f->facts;
    truncate_facts(&after, low); // what stays below
    uint64_t out = after.nulls;
    size_t n_pos = in.uint & 0xff;
    size_t n_kw = (in.uint >> 8) & 0xff;
    auto keys = [&](int64_t first) {
        for (size_t i = 0; i < n_kw; ++i) {
            allowed |= slot_bit(first + (int64_t)(n_pos + 2 * i)); // a null key carries a mapping
        }
    };
    auto bit_of = [&](int64_t slot) { return (f->facts.nulls & slot_bit(slot)) != 0; };
    auto put = [&](int64_t slot, bool is_null) {
        if (is_null) {
            out |= slot_bit(slot);
        }
    };
    switch (in.op) {
        case OV_BC_POP_TOP:
        case OV_BC_STORE_FAST_N:
        case OV_BC_STORE_DEREF:
            allowed = read_mask; // an unbound local or cell is what a null means there
            break;
        case OV_BC_DUP_TOP:
            allowed = read_mask;
            out = f->facts.nulls;
            put(depth, bit_of(depth - 1));
            break;
        case OV_BC_DUP_TOP_TWO:
            allowed = read_mask;
            out = f->facts.nulls;
            put(depth, bit_of(depth - 2));
            put(depth + 1, bit_of(depth - 1));
            break;
        case OV_BC_ROT_TWO:
            allowed = read_mask;
            put(depth - 2, bit_of(depth - 1));
            put(depth - 1, bit_of(depth - 2));
            break;
        case OV_BC_ROT_THREE:
            allowed = read_mask;
            put(depth - 3, bit_of(depth - 1));
            put(depth - 2, bit_of(depth - 3));
            put(depth - 1, bit_of(depth - 2));
            break;
        case OV_BC_LOAD_NULL:
            if (depth >= NULL_SLOTS) {
                return "null too deep in the stack";
            }
            put(depth, true);
            break;
        case OV_BC_LOAD_METHOD:
            put(depth, true); // the self slot
            break;
        case OV_BC_LOAD_SUPER_METHOD:
            put(depth - 2, true);
            break;
        case OV_BC_MAKE_FUNCTION_DEFARGS:
        case OV_BC_MAKE_CLOSURE_DEFARGS:
            allowed = slot_bit(low) | slot_bit(low + 1); // no positional or keyword defaults
            break;
        case OV_BC_STORE_SUBSCR:
        case OV_BC_STORE_ATTR:
            allowed = slot_bit(low); // storing null deletes
            break;
        case OV_BC_CALL_METHOD:
            allowed = slot_bit(low + 1);
            break;
        case OV_BC_CALL_METHOD_VAR_KW:
            allowed = slot_bit(low + 1);
            keys(low + 2);
            break;
        case OV_BC_CALL_FUNCTION_VAR_KW:
            keys(low + 1);
            break;
        default:
            break;
    }
    if (f->facts.nulls & read_mask & ~allowed) {
        return "null used as a value";
    }
    switch (in.op) {
        case OV_BC_BUILD_TUPLE:
            add_tuple_fact(&after, low, in.uint);
            break;
        case OV_BC_BUILD_MAP:
            after.dicts |= slot_bit(low);
            break;
        case OV_BC_STORE_MAP:
            after.dicts |= f->facts.dicts & slot_bit(low); // the dict stays
            break;
        case OV_BC_LOAD_CONST_NONE:
            after.nones |= slot_bit(low);
            break;
        case OV_BC_MAKE_FUNCTION:
        case OV_BC_MAKE_CLOSURE:
        case OV_BC_MAKE_FUNCTION_DEFARGS:
        case OV_BC_MAKE_CLOSURE_DEFARGS: {
            // The function's positional defaults are a tuple of the length its signature
            // gives (or none), its keyword defaults a dict exactly when it takes them.
            int32_t made = 0;
            if (in.op == OV_BC_MAKE_FUNCTION_DEFARGS || in.op == OV_BC_MAKE_CLOSURE_DEFARGS) {
                uint64_t absent = f->facts.nulls | f->facts.nones;
                int64_t n_defaults = (absent & slot_bit(low)) ? 0 : tuple_len_at(f->facts, low);
                bool kw = (f->facts.dicts & slot_bit(low + 1)) != 0;
                if (n_defaults < 0 || (!kw && !(absent & slot_bit(low + 1)))) {
                    return "function defaults of the wrong kind";
                }
                made = (int32_t)OV_BC_MADE(0, n_defaults, kw);
            }
            int32_t *d = &f->child_defaults[in.uint];
            if (*d >= 0 && *d != made) {
                return "child made with different defaults";
            }
            *d = made;
            break;
        }
        default:
            break;
    }
    after.nulls = out;
    f->facts = after;
    return nullptr;
}

// LOAD_NULL, a load of a local or cell, LOAD_NULL, LOAD_NULL, with no jump landing inside.
static bool hand_made_iterator(flow_t *f, size_t at) {
    size_t q = at + 1;
    if (q >= f->bc_len || leader_index(f, q) != SIZE_MAX) {
        return false;
    }
    uint8_t op = f->ops[q];
    if (!loads_fast(op) && op != OV_BC_LOAD_DEREF) {
        return false;
    }
    q += ov_bc_opcode_size(f->ops + q);
    for (int i = 0; i < 2; ++i, ++q) {
        if (q >= f->bc_len || f->ops[q] != OV_BC_LOAD_NULL || leader_index(f, q) != SIZE_MAX) {
            return false;
        }
    }
    return true;
}

// Follows straight-line code from one leader until control leaves it.
static const char *follow(flow_t *f, size_t li) {
    size_t at = f->leaders[li];
    int32_t depth = f->states[li].depth;
    region_ref_t top = f->states[li].top;
    f->facts = f->states[li].facts;
    uint8_t prev_op = 0; // of the instruction that fell through to this one
    for (;;) {
        insn_t in = decode(f->ops, at);
        size_t next = at + in.size;
        int32_t cfloor;
        int32_t rfloor;
        floors(f, top, &cfloor, &rfloor);
        node_t *tn = node_of(f, top);
        const char *fault = nullptr;
        switch (in.op) {
            case OV_BC_JUMP:
                return reach(f, in.target, depth, top);
            case OV_BC_JUMP_IF_TRUE_OR_POP:
            case OV_BC_JUMP_IF_FALSE_OR_POP:
                if (depth - 1 < cfloor) {
                    return "stack underflow";
                }
                if (f->facts.nulls & slot_bit(depth - 1)) {
                    return "null used as a value";
                }
                if ((fault = reach(f, in.target, depth, top)) != nullptr) {
                    return fault;
                }
                depth -= 1;
                break;
            case OV_BC_SETUP_EXCEPT:
            case OV_BC_SETUP_FINALLY:
            case OV_BC_SETUP_WITH: {
                int32_t base = depth;
                region_kind_t kind = in.op == OV_BC_SETUP_EXCEPT ? REGION_EXCEPT : REGION_FINALLY;
                if (in.op == OV_BC_SETUP_WITH) {
                    // The manager becomes the __exit__ pair; __enter__ is called one slot higher.
                    if (depth - 1 < cfloor) {
                        return "stack underflow";
                    }
                    if (f->facts.nulls & slot_bit(depth - 1)) {
                        return "null used as a value";
                    }
                    if ((fault = check_room(f, depth + 3, top, 0)) != nullptr) {
                        return fault;
                    }
                    base = depth + 1;
                    kind = REGION_WITH;
                    // The pair's self slot may be null; the entered value is not.
                    truncate_facts(&f->facts, depth - 1);
                    f->facts.nulls |= slot_bit(depth);
                }
                region_ref_t inner;
                if ((fault = open_region(f, in, at, base, top, kind, &inner)) != nullptr) {
                    return fault;
                }
                region_ref_t handler = {inner.node | 1, base};
                if ((fault = reach(f, in.target, base + 1, handler)) != nullptr) {
                    return fault;
                }
                depth = in.op == OV_BC_SETUP_WITH ? base + 1 : depth;
                top = inner;
                break;
            }
            case OV_BC_POP_EXCEPT_JUMP:
                if (!is_handler(tn) || (entered(top) && tn->kind != REGION_EXCEPT)) {
                    return "pop of a handler that is not there";
                }
                return reach(f, in.target, depth, tn->parent);
            case OV_BC_END_FINALLY:
                if (!is_handler(tn) || !entered(top) || top.xpos < 0 || depth != top.xpos + 1
                    || (tn->kind == REGION_WITH && top.xpos != tn->base - 2)) {
                    return "END_FINALLY without its state"; // a with's after WITH_CLEANUP
                }
                if (!phases_match_addresses(f, at, top)) {
                    return "handler outside its region";
                }
                depth = top.xpos;
                top = tn->parent;
                truncate_facts(&f->facts, depth);
                break;
            case OV_BC_WITH_CLEANUP:
                if (tn == nullptr || tn->kind != REGION_WITH || !entered(top) || top.xpos != tn->base
                    || depth != tn->base + 1) {
                    return "WITH_CLEANUP outside its handler";
                }
                // The state moves down over the exit pair.
                top.xpos = tn->base - 2;
                depth = tn->base - 1;
                truncate_facts(&f->facts, top.xpos);
                break;
            case OV_BC_GET_ITER_STACK: {
                if (depth - 1 < cfloor) {
                    return "stack underflow";
                }
                if (f->facts.nulls & slot_bit(depth - 1)) {
                    return "null used as a value";
                }
                truncate_facts(&f->facts, depth - 1); // raw words from here on
                region_ref_t inner;
                if ((fault = open_region(f, in, at, depth + 3, top, REGION_ITER, &inner)) != nullptr) {
                    return fault;
                }
                depth += 3;
                top = inner;
                break;
            }
            case OV_BC_FOR_ITER:
                if (tn == nullptr || tn->kind != REGION_ITER || depth != tn->base) {
                    return "FOR_ITER without its iterator";
                }
                if ((fault = reach(f, in.target, depth - 4, tn->parent)) != nullptr) {
                    return fault;
                }
                truncate_facts(&f->facts, depth);
                depth += 1;
                break;
            case OV_BC_UNWIND_JUMP:
                if ((fault = check_room(f, depth + 1, top, 0)) != nullptr) {
                    return fault;
                }
                if (!phases_match_addresses(f, at, top)) {
                    return "handler outside its region";
                }
                return unwind(f, in, depth, top);
            default: {
                if (in.op == OV_BC_LOAD_NULL && hand_made_iterator(f, at)) {
                    // A generator expression gets its iterator as an object: null, the
                    // iterator, two unused slots; FOR_ITER then calls the object.
                    region_ref_t inner;
                    if ((fault = open_region(f, in, at, depth + 4, top, REGION_ITER, &inner)) != nullptr) {
                        return fault;
                    }
                    depth += 4;
                    top = inner;
                    if ((fault = check_room(f, depth, top, 0)) != nullptr) {
                        return fault;
                    }
                    next = at + 1;
                    next += ov_bc_opcode_size(f->ops + next) + 2;
                    break;
                }
                if (in.op == OV_BC_POP_TOP && tn != nullptr && tn->kind == REGION_ITER && depth == tn->base) {
                    // A break with no handler to leave drops the iterator's four slots.
                    for (size_t i = 1; i < 4; ++i) {
                        if (next + i - 1 >= f->bc_len || f->ops[next + i - 1] != OV_BC_POP_TOP
                            || leader_index(f, next + i - 1) != SIZE_MAX) {
                            return "iterator slots popped one by one";
                        }
                    }
                    next += 3;
                    depth -= 4;
                    top = tn->parent;
                    truncate_facts(&f->facts, depth);
                    break;
                }
                int64_t reads;
                int64_t consumed;
                if (!stack_shape(in, &reads, &consumed)) {
                    return "instruction without a stack rule";
                }
                if ((ov_bc_opcode_info.e[in.op].format == OV_BC_FMT_U && in.op != OV_BC_BUILD_MAP && in.uint > 0xffff)
                    || (in.op == OV_BC_BUILD_SLICE && in.uint != 2 && in.uint != 3)
                    || (in.op == OV_BC_UNPACK_EX && in.uint > 0xffff)
                    || (in.op == OV_BC_STORE_COMP && (int64_t)(in.uint >> 2) < consumed)) {
                    return "bad operand";
                }
                if (in.op == OV_BC_STORE_COMP && !object_slot(f, top, depth - 1 - (int64_t)(in.uint >> 2))) {
                    return "comprehension store into no container";
                }
                if (in.op == OV_BC_IMPORT_STAR && prev_op != OV_BC_IMPORT_NAME) {
                    return "import * of something not imported"; // it takes the module's dict as is
                }
                if ((in.op == OV_BC_YIELD_VALUE || in.op == OV_BC_YIELD_FROM) && !f->generator) {
                    return "yield outside a generator";
                }
                // An except handler's exception may be consumed; from then on the handler
                // has no state for END_FINALLY.
                if (tn != nullptr && tn->kind == REGION_EXCEPT && entered(top) && top.xpos >= 0
                    && consumed > 0 && depth - consumed <= top.xpos) {
                    top.xpos = -1;
                    floors(f, top, &cfloor, &rfloor);
                }
                if (depth - reads < rfloor || depth - consumed < cfloor) {
                    return "stack underflow";
                }
                if ((fault = track_nulls(f, in, depth, reads, consumed)) != nullptr) {
                    return fault;
                }
                if (in.op == OV_BC_RETURN_VALUE && !phases_match_addresses(f, at, top)) {
                    return "handler outside its region";
                }
                depth += ov_bc_stack_effect(f->ops + at);
                if ((fault = check_room(f, depth, top, 0)) != nullptr) {
                    return fault;
                }
                if (in.op == OV_BC_POP_JUMP_IF_TRUE || in.op == OV_BC_POP_JUMP_IF_FALSE) {
                    if ((fault = reach(f, in.target, depth, top)) != nullptr) {
                        return fault;
                    }
                }
                if (in.op == OV_BC_RETURN_VALUE || in.op == OV_BC_RAISE_LAST || in.op == OV_BC_RAISE_OBJ
                    || in.op == OV_BC_RAISE_FROM) {
                    return nullptr;
                }
                break;
            }
        }
        if (next >= f->bc_len) {
            return "bytecode falls off the end";
        }
        if (leader_index(f, next) != SIZE_MAX) {
            // Falling into a finally or with handler after LOAD_CONST_NONE enters it with
            // None as its state: the only way in that is not an exception or an unwind.
            node_t *h = node_of(f, top);
            if (f->ops[at] == OV_BC_LOAD_CONST_NONE && is_finally_kind(h) && !entered(top) && h->handler == next
                && depth == h->base + 1) {
                top.node |= 1;
                top.xpos = h->base;
            }
            return reach(f, next, depth, top);
        }
        prev_op = in.op;
        at = next;
    }
}

} // namespace

static const char *analyse(const uint8_t *code, size_t len, size_t n_children, int made, int *child_free,
    size_t *n_state_needed) {
    int n_free = made == OV_BC_FLOW_NOT_MADE ? OV_BC_FLOW_NOT_MADE : OV_BC_MADE_CELLS(made);
    ov_bytecode_prelude_t pre;
    ov_bc_prelude_decode(code, &pre);
    const uint8_t *ops = pre.opcodes;
    size_t bc_len = (size_t)(code + len - ops);
    size_t n_params = pre.sig.n_pos_args + pre.sig.n_kwonly_args
                      + ((pre.sig.scope_flags & OV_SCOPE_FLAG_VARARGS) != 0)
                      + ((pre.sig.scope_flags & OV_SCOPE_FLAG_VARKEYWORDS) != 0);
    for (size_t i = 0; i < n_children; ++i) {
        child_free[i] = OV_BC_FLOW_NOT_MADE;
    }

    // First pass: leaders, region openers and the locals the block names.
    size_t n_jumps = 0;
    size_t n_nodes = 0;
    size_t n_locals = n_params;
    for (size_t i = 0; i < pre.n_cell; ++i) {
        n_locals = OV_MAX(n_locals, (size_t)pre.cells[i] + 1);
    }
    for (size_t at = 0; at < bc_len; at += ov_bc_opcode_size(ops + at)) {
        insn_t in = decode(ops, at);
        n_jumps += is_jump_format(in.op);
        n_nodes += opens_region(in.op);
        int64_t local = local_of(in);
        if (local >= 0) {
            n_locals = OV_MAX(n_locals, (size_t)local + 1);
        }
    }
    if (pre.sig.n_def_pos_args > pre.sig.n_pos_args) {
        return "more defaults than parameters";
    }
    if (n_free != OV_BC_FLOW_NOT_MADE) {
        if ((size_t)n_free > pre.sig.n_pos_args) {
            return "closure passes cells the function has no room for";
        }
        if (pre.sig.n_def_pos_args != (size_t)OV_BC_MADE_DEFAULTS(made)
            || ((pre.sig.scope_flags & OV_SCOPE_FLAG_DEFKWARGS) != 0) != (OV_BC_MADE_KW_DEFAULTS(made) != 0)) {
            return "function made with defaults its code does not expect";
        }
        n_locals = OV_MAX(n_locals, (size_t)n_free);
    }
    *n_state_needed = n_locals;

    flow_t f = {};
    f.ops = ops;
    f.bc_len = bc_len;
    f.generator = (pre.sig.scope_flags & OV_SCOPE_FLAG_GENERATOR) != 0;
    f.n_exc_stack = pre.sig.n_exc_stack;
    // Locals as bits: which hold cells (made by the prelude or passed by the closure).
    size_t cell_bytes = (n_locals + 7) / 8;
    uint8_t *is_cell = m_new(uint8_t, OV_MAX(cell_bytes, (size_t)1));
    for (size_t i = 0; i < cell_bytes; ++i) {
        is_cell[i] = 0;
    }
    for (size_t i = 0; i < pre.n_cell; ++i) {
        is_cell[pre.cells[i] / 8] |= (uint8_t)(1 << (pre.cells[i] % 8));
    }
    for (int i = 0; i < n_free; ++i) {
        is_cell[i / 8] |= (uint8_t)(1 << (i % 8));
    }
    f.leaders = m_new(uint32_t, n_jumps + 1);
    f.nodes = m_new0(node_t, OV_MAX(n_nodes, (size_t)1));
    // Leaders in order, without repeats, through a bitmap of the jump targets.
    uint8_t *is_target = m_new0(uint8_t, bc_len / 8 + 1);
    is_target[0] = 1;
    for (size_t at = 0; at < bc_len; at += ov_bc_opcode_size(ops + at)) {
        insn_t in = decode(ops, at);
        if (opens_region(in.op)) {
            f.nodes[f.n_nodes++].at = (uint32_t)at;
        }
        if (is_jump_format(in.op)) {
            is_target[in.target / 8] |= (uint8_t)(1 << (in.target % 8));
        }
    }
    for (size_t at = 0; at < bc_len; ++at) {
        if (is_target[at / 8] & (1 << (at % 8))) {
            f.leaders[f.n_leaders++] = (uint32_t)at;
        }
    }
    m_free(is_target);

    // Second pass: cell discipline, and closures get their cells straight from cell locals.
    const char *fault = nullptr;
    size_t cell_run = 0; // consecutive loads of cell locals that no jump lands inside
    for (size_t at = 0; at < bc_len && fault == nullptr; at += ov_bc_opcode_size(ops + at)) {
        insn_t in = decode(ops, at);
        int64_t local = local_of(in);
        bool cell = local >= 0 && (is_cell[local / 8] & (1 << (local % 8))) != 0;
        bool check_cells = n_free != OV_BC_FLOW_NOT_MADE; // a block never made never runs
        if (check_cells && uses_cell(in.op) && !cell) {
            fault = "cell access to a plain local";
        } else if (check_cells && writes_fast(in.op) && cell) {
            fault = "plain store over a cell";
        }
        bool lands = leader_index(&f, at) != SIZE_MAX;
        if (in.op == OV_BC_MAKE_CLOSURE || in.op == OV_BC_MAKE_CLOSURE_DEFARGS || in.op == OV_BC_MAKE_FUNCTION
            || in.op == OV_BC_MAKE_FUNCTION_DEFARGS) {
            int k = in.op == OV_BC_MAKE_CLOSURE || in.op == OV_BC_MAKE_CLOSURE_DEFARGS ? in.byte : 0;
            if (check_cells && k > 0 && (lands || cell_run < (size_t)k)) {
                fault = "closure made from values that are not cells";
            } else if (child_free[in.uint] != OV_BC_FLOW_NOT_MADE && child_free[in.uint] != k) {
                fault = "child made with different numbers of cells";
            }
            child_free[in.uint] = k;
        }
        if (loads_fast(in.op) && cell) {
            cell_run = lands ? 1 : cell_run + 1;
        } else {
            cell_run = 0;
        }
    }

    // Third pass: the abstract interpretation proper.
    if (fault == nullptr) {
        f.states = m_new(fstate_t, f.n_leaders);
        f.work = m_new(uint32_t, f.n_leaders);
        f.child_defaults = m_new(int32_t, OV_MAX(n_children, (size_t)1));
        for (size_t i = 0; i < f.n_leaders; ++i) {
            f.states[i].depth = -1;
            f.states[i].queued = false;
        }
        for (size_t i = 0; i < n_children; ++i) {
            f.child_defaults[i] = -1;
        }
        f.facts = facts_t{};
        for (int i = 0; i < TUPLE_FACTS; ++i) {
            f.facts.tuple_slot[i] = -1;
        }
        region_ref_t none = {-1, -1};
        fault = reach(&f, 0, 0, none);
        while (fault == nullptr && f.n_work > 0) {
            uint32_t li = f.work[--f.n_work];
            f.states[li].queued = false;
            fault = follow(&f, li);
        }
        for (size_t i = 0; i < n_children; ++i) {
            // A child whose making is never reached is never made.
            child_free[i] = f.child_defaults[i] < 0 || child_free[i] == OV_BC_FLOW_NOT_MADE
                                ? OV_BC_FLOW_NOT_MADE
                                : child_free[i] | f.child_defaults[i];
        }
        m_free(f.child_defaults);
        m_free(f.work);
        m_free(f.states);
    }
    if (n_free == OV_BC_FLOW_NOT_MADE) {
        for (size_t i = 0; i < n_children; ++i) {
            child_free[i] = OV_BC_FLOW_NOT_MADE; // made only by a block that never runs
        }
    }
    m_free(f.nodes);
    m_free(f.leaders);
    m_free(is_cell);
    *n_state_needed = OV_MAX(n_locals + (size_t)f.max_real, (size_t)1);
    return fault;
}

const char *ov_bc_verify_flow(const uint8_t *code, size_t len, size_t n_children, int n_free, int *child_free) {
    size_t needed;
    const char *fault = analyse(code, len, n_children, n_free, child_free, &needed);
    if (fault == nullptr) {
        const uint8_t *ip = code;
        size_t n_state;
        size_t n_exc_stack;
        ov_bc_decode_n_state(&ip, &n_state, &n_exc_stack);
        if (needed > n_state) {
            fault = "value stack overflows the frame";
        }
    }
    return fault;
}

size_t ov_bc_flow_n_state(const uint8_t *code, size_t len, size_t n_children, int n_free, int *child_free) {
    size_t needed;
    return analyse(code, len, n_children, n_free, child_free, &needed) == nullptr ? needed : 0;
}

static const char *verify_tree(const ov_raw_code_t *rc, int n_free) {
    OV_STACK_CHECK(); // children nest
    if (rc->kind != OV_CODE_BYTECODE) {
        return "no code";
    }
    int *child_free = m_new(int, OV_MAX((size_t)rc->n_children, (size_t)1));
    const char *fault = ov_bc_verify_flow(rc->fun_data, rc->fun_data_len, rc->n_children, n_free, child_free);
    for (size_t i = 0; fault == nullptr && i < rc->n_children; ++i) {
        fault = verify_tree(rc->children[i], child_free[i]);
    }
    m_free(child_free);
    return fault;
}

const char *ov_raw_code_verify_flow(const ov_raw_code_t *rc) {
    return verify_tree(rc, 0);
}
