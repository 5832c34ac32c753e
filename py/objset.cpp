// set and frozenset over the core hash set: algebra, comparisons and the set methods.
#include "py/objexcept.h"
#include "py/objslice.h"
#include "py/ovprint.h"
#include "py/map.h"
#include "py/runtime.h"

// Implements set and frozenset with one object layout and one group of functions, told apart by
// the type in the object's header. Operands are first resolved to that native object, which also
// covers instances of subclasses. The algebra then runs through set_apply, either on a fresh copy
// (set_op_new) or on the receiver (set_op_update, after a check that it is not frozen). Methods
// accept any iterable and turn it into a temporary set, whereas the binary operators require a set
// on both sides.
static bool is_set_or_frozenset(ov_obj_t o) {
    return ov_obj_is_type(o, &ov_type_set) || ov_obj_is_type(o, &ov_type_frozenset);
}

// The set behind an operand: a set or frozenset, or the native one of an instance of a
// subclass of either; null for anything else.
static ov_obj_set_t *set_operand(ov_obj_t o) {
    if (is_set_or_frozenset(o)) {
        return OV_OBJ_TO_PTR(o);
    }
    // A subclass instance wraps one of the two kinds, and a cast names a single base, so both are
    // tried in turn.
    ov_obj_t native = ov_obj_cast_to_native_base(o, OV_OBJ_FROM_PTR(&ov_type_set));
    if (native == OV_OBJ_NULL) {
        native = ov_obj_cast_to_native_base(o, OV_OBJ_FROM_PTR(&ov_type_frozenset));
    }
    return native == OV_OBJ_NULL ? nullptr : (ov_obj_set_t *)OV_OBJ_TO_PTR(native);
}

// For receivers, where anything but a set is an error: it raises instead of returning null, so
// callers can use the result directly.
static ov_obj_set_t *native_set(ov_obj_t self_in) {
    ov_obj_set_t *self = set_operand(self_in);
    if (self == nullptr) {
        ov_raise_TypeError(nullptr);
    }
    return self;
}

// Takes the native object, not the Python one, so an instance of a frozenset subclass is judged by
// the set inside it.
static bool is_frozen(const ov_obj_set_t *s) {
    return s->base.type == &ov_type_frozenset;
}

// n sizes the table in advance. The type stored here is what is_frozen looks at later.
static ov_obj_set_t *set_new(const ov_obj_type_t *type, size_t n) {
    ov_obj_set_t *o = ov_obj_malloc(ov_obj_set_t, type);
    ov_set_init(&o->set, n);
    return o;
}

static void set_add_all(ov_obj_set_t *self, ov_obj_t iterable) {
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(iterable, &iter_buf);
    ov_obj_t item;
    // An item equal to one already present adds nothing, so [1, 1, 2] gives a set of two.
    while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
        ov_set_lookup(&self->set, item, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    }
}

// n_args is just the initial size; with duplicates among the items the set ends up smaller.
ov_obj_t ov_obj_new_set(size_t n_args, ov_obj_t *items) {
    ov_obj_set_t *o = set_new(&ov_type_set, n_args);
    for (size_t i = 0; i < n_args; i++) {
        ov_set_lookup(&o->set, items[i], OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    }
    return OV_OBJ_FROM_PTR(o);
}

void ov_obj_set_store(ov_obj_t self_in, ov_obj_t item) {
    ov_set_lookup(&native_set(self_in)->set, item, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
}

// The kind of the copy is chosen by the caller and need not match that of src.
static ov_obj_set_t *set_copy_as(const ov_obj_type_t *type, ov_obj_set_t *src) {
    ov_obj_set_t *o = ov_obj_malloc(ov_obj_set_t, type);
    ov_set_init_copy(&o->set, &src->set);
    return o;
}

static ov_obj_t set_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_arg_check_num(n_args, n_kw, 0, 1, false);
    // A frozenset cannot change, so handing back the same object instead of a copy makes no
    // difference to its users.
    if (n_args == 1 && type == &ov_type_frozenset && ov_obj_is_type(args[0], &ov_type_frozenset)) {
        return args[0];
    }
    // The object gets one of the two built-in types whatever type is passed in, because is_frozen
    // compares with exactly these records.
    ov_obj_set_t *o = set_new(type == &ov_type_frozenset ? &ov_type_frozenset : &ov_type_set, 0);
    if (n_args == 1) {
        set_add_all(o, args[0]);
    }
    return OV_OBJ_FROM_PTR(o);
}

static void set_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_set_t *self = native_set(self_in);
    bool frozen = ov_obj_is_type(self_in, &ov_type_frozenset);
    // An empty set needs its own spelling, since {} would read as an empty dictionary.
    if (self->set.used == 0) {
        ov_print_str(print, frozen ? "frozenset()" : "set()");
        return;
    }
    if (frozen) {
        ov_print_str(print, "frozenset(");
    }
    ov_print_str(print, "{");
    // Filled slots lie scattered through the table, so the comma depends on what has been printed
    // and not on the slot number.
    bool first = true;
    for (size_t i = 0; i < self->set.alloc; i++) {
        if (ov_set_slot_is_filled(&self->set, i)) {
            if (!first) {
                ov_print_str(print, ", ");
            }
            first = false;
            ov_obj_print_helper(print, self->set.table[i], PRINT_REPR);
        }
    }
    ov_print_str(print, "}");
    if (frozen) {
        ov_print_str(print, ")");
    }
}

// ---- Iteration ---------------------------------------------------------------------------------

typedef struct _set_it_t {
    ov_obj_base_t base;
    // The object as it was passed in, perhaps a subclass instance; it is resolved again at each
    // step.
    ov_obj_t set;
    // The next table slot to look at, not the number of items delivered.
    size_t cur;
} set_it_t;

static ov_obj_t set_it_iternext(ov_obj_t self_in) {
    set_it_t *self = OV_OBJ_TO_PTR(self_in);
    // Table and size are read afresh on each call, so a table that was reallocated between two
    // steps is not reached through an old pointer. Items come in slot order, not in the order they
    // were added.
    ov_set_t *set = &native_set(self->set)->set;
    for (size_t i = self->cur; i < set->alloc; i++) {
        if (ov_set_slot_is_filled(set, i)) {
            self->cur = i + 1;
            return set->table[i];
        }
    }
    // Parks the position at the end, so that further calls on an unchanged table stop at once.
    self->cur = set->alloc;
    return OV_OBJ_STOP_ITERATION;
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_set_it, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, set_it_iternext);

static ov_obj_t set_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    static_assert(sizeof(set_it_t) <= sizeof(ov_obj_iter_buf_t), "iterator fits the caller's buffer");
    set_it_t *o = (set_it_t *)ov_iter_storage(iter_buf);
    o->base.type = &ov_type_set_it;
    // Holding the set itself and not its table keeps the set reachable while the iteration runs.
    o->set = self_in;
    o->cur = 0;
    return OV_OBJ_FROM_PTR(o);
}

// ---- Algebra -------------------------------------------------------------------------------------

static void check_mutable(ov_obj_t self_in) {
    if (is_frozen(native_set(self_in))) {
        ov_raise_TypeError(nullptr);
    }
}

// other as a set: itself when it is one, else a temporary set of its items. A caller keeps a
// temporary in a volatile local while it works: the compiler may otherwise hold only the
// address of its table record, which points into the object and does not keep it alive, and
// any lookup may allocate (an __eq__ or __hash__ in Python, a list of items to drop).
static ov_obj_set_t *as_set(ov_obj_t other) {
    // A real set is returned uncopied, so the result may be the very object a caller is changing;
    // set_apply tests for that.
    ov_obj_set_t *native = set_operand(other);
    if (native != nullptr) {
        return native;
    }
    ov_obj_set_t *o = set_new(&ov_type_set, 0);
    set_add_all(o, other);
    return o;
}

// The lookup yields null for an absent item, which cannot be mistaken for a stored one.
static bool set_contains(ov_obj_set_t *s, ov_obj_t item) {
    return ov_set_lookup(&s->set, item, OV_MAP_LOOKUP) != OV_OBJ_NULL;
}

static bool set_issubset_internal(ov_obj_set_t *a, ov_obj_set_t *b, bool proper) {
    // Sizes settle many cases without a lookup: a larger set cannot be a subset, nor can one of
    // equal size be a proper subset. Past this point proper needs no further attention.
    if (a->set.used > b->set.used || (proper && a->set.used == b->set.used)) {
        return false;
    }
    for (size_t i = 0; i < a->set.alloc; i++) {
        if (ov_set_slot_is_filled(&a->set, i) && !set_contains(b, a->set.table[i])) {
            return false;
        }
    }
    // Also reached when a is empty, which is a subset of every set, and a proper one of every
    // non-empty set.
    return true;
}

// In place on self: keep only the items that are (keep = true) or are not in other.
static void set_filter(ov_obj_set_t *self, ov_obj_set_t *other, bool keep) {
    // Collect first: removing while scanning would skip items moved by the probing.
    ov_obj_t drop = ov_obj_new_list(0, nullptr);
    for (size_t i = 0; i < self->set.alloc; i++) {
        // One test serves both operations. With self {1, 2, 3} and other {2, 3, 4}, keep = true
        // drops 1 and leaves the intersection {2, 3}; keep = false drops 2 and 3 and leaves the
        // difference {1}.
        if (ov_set_slot_is_filled(&self->set, i) && set_contains(other, self->set.table[i]) != keep) {
            ov_obj_list_append(drop, self->set.table[i]);
        }
    }
    size_t n;
    ov_obj_t *items;
    ov_obj_list_get(drop, &n, &items);
    for (size_t i = 0; i < n; i++) {
        ov_set_lookup(&self->set, items[i], OV_MAP_LOOKUP_REMOVE_IF_FOUND);
    }
}

// Toggles each item of other in self: {1, 2} with {2, 3} loses 2 and gains 3, giving {1, 3}. Other
// must hold no duplicates, because a second toggle would undo the first; as_set ensures this by
// turning a list such as [3, 3] into {3}. It must also not be self, whose table would change
// during the scan.
static void set_symmetric_update(ov_obj_set_t *self, ov_obj_set_t *other) {
    for (size_t i = 0; i < other->set.alloc; i++) {
        if (ov_set_slot_is_filled(&other->set, i)) {
            ov_set_lookup(&self->set, other->set.table[i], OV_MAP_LOOKUP_ADD_IF_NOT_FOUND_OR_REMOVE_IF_FOUND);
        }
    }
}

// Where both hold equal items, the one already in self stays.
static void set_union_update(ov_obj_set_t *self, ov_obj_set_t *other) {
    for (size_t i = 0; i < other->set.alloc; i++) {
        if (ov_set_slot_is_filled(&other->set, i)) {
            ov_set_lookup(&self->set, other->set.table[i], OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
        }
    }
}

typedef enum { SET_UNION, SET_INTERSECTION, SET_DIFFERENCE, SET_SYMMETRIC } set_op_t;

// Applies op with other to target in place.
static void set_apply(ov_obj_set_t *target, ov_obj_t other_in, set_op_t op) {
    ov_obj_set_t *volatile keep = as_set(other_in);
    ov_obj_set_t *other = keep;
    // Reached by in-place calls such as s -= s or s.update(s). The helpers below would scan a
    // table while changing it, so the result is produced directly.
    if (other == target) {
        // x op x: union and intersection keep x, the others empty it.
        if (op == SET_DIFFERENCE || op == SET_SYMMETRIC) {
            ov_set_clear(&target->set);
        }
        return;
    }
    switch (op) {
        case SET_UNION:
            set_union_update(target, other);
            break;
        case SET_INTERSECTION:
            set_filter(target, other, true);
            break;
        case SET_DIFFERENCE:
            set_filter(target, other, false);
            break;
        case SET_SYMMETRIC:
            set_symmetric_update(target, other);
            break;
    }
    (void)keep;
}

// A new set (of self's kind) with op applied for each of the other arguments.
static ov_obj_t set_op_new(size_t n_args, const ov_obj_t *args, set_op_t op) {
    ov_obj_set_t *self = native_set(args[0]);
    // The receiver decides the kind of the result: a frozenset gives a frozenset even when the
    // other operands are sets. Working on a copy leaves the receiver untouched and also means the
    // target cannot be one of the arguments.
    ov_obj_set_t *res = set_copy_as(is_frozen(self) ? &ov_type_frozenset : &ov_type_set, self);
    // Arguments are applied from left to right, each to the result so far: {1, 2,
    // 3}.difference({2}, [3]) goes through {1, 3} to {1}. Without arguments the plain copy is
    // returned.
    for (size_t i = 1; i < n_args; i++) {
        set_apply(res, args[i], op);
    }
    return OV_OBJ_FROM_PTR(res);
}

static ov_obj_t set_op_update(size_t n_args, const ov_obj_t *args, set_op_t op) {
    check_mutable(args[0]);
    ov_obj_set_t *self = native_set(args[0]);
    // The receiver changes step by step, so if a later argument raises, the effect of the earlier
    // ones remains.
    for (size_t i = 1; i < n_args; i++) {
        set_apply(self, args[i], op);
    }
    return ov_const_none;
}

static ov_obj_t set_union(size_t n_args, const ov_obj_t *args) {
    return set_op_new(n_args, args, SET_UNION);
}
// The minimum of 1 is the receiver, so union() without arguments is allowed and returns a copy.
static OV_DEFINE_CONST_FUN_OBJ_VAR(set_union_obj, 1, set_union);

static ov_obj_t set_update(size_t n_args, const ov_obj_t *args) {
    return set_op_update(n_args, args, SET_UNION);
}
// Called with the receiver alone, the loop in set_op_update does not run and the set stays as it
// is.
static OV_DEFINE_CONST_FUN_OBJ_VAR(set_update_obj, 1, set_update);

static ov_obj_t set_intersection(size_t n_args, const ov_obj_t *args) {
    return set_op_new(n_args, args, SET_INTERSECTION);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR(set_intersection_obj, 1, set_intersection);

static ov_obj_t set_intersection_update(size_t n_args, const ov_obj_t *args) {
    return set_op_update(n_args, args, SET_INTERSECTION);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR(set_intersection_update_obj, 1, set_intersection_update);

static ov_obj_t set_difference(size_t n_args, const ov_obj_t *args) {
    return set_op_new(n_args, args, SET_DIFFERENCE);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR(set_difference_obj, 1, set_difference);

static ov_obj_t set_difference_update(size_t n_args, const ov_obj_t *args) {
    return set_op_update(n_args, args, SET_DIFFERENCE);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR(set_difference_update_obj, 1, set_difference_update);

static ov_obj_t set_symmetric_difference(ov_obj_t self_in, ov_obj_t other) {
    // Unlike union or difference, this takes exactly one operand; the array puts it in the form
    // the shared helper expects.
    ov_obj_t args[2] = {self_in, other};
    return set_op_new(2, args, SET_SYMMETRIC);
}
static OV_DEFINE_CONST_FUN_OBJ_2(set_symmetric_difference_obj, set_symmetric_difference);

static ov_obj_t set_symmetric_difference_update(ov_obj_t self_in, ov_obj_t other) {
    ov_obj_t args[2] = {self_in, other};
    return set_op_update(2, args, SET_SYMMETRIC);
}
static OV_DEFINE_CONST_FUN_OBJ_2(set_symmetric_difference_update_obj, set_symmetric_difference_update);

static ov_obj_t set_isdisjoint(ov_obj_t self_in, ov_obj_t other) {
    ov_obj_set_t *self = native_set(self_in);
    ov_obj_set_t *volatile keep = as_set(other);
    ov_obj_set_t *o = keep;
    bool disjoint = true;
    // Stops at the first common item. An empty receiver leaves disjoint true.
    for (size_t i = 0; disjoint && i < self->set.alloc; i++) {
        disjoint = !(ov_set_slot_is_filled(&self->set, i) && set_contains(o, self->set.table[i]));
    }
    (void)keep;
    return ov_obj_new_bool(disjoint);
}
static OV_DEFINE_CONST_FUN_OBJ_2(set_isdisjoint_obj, set_isdisjoint);

static ov_obj_t set_issubset(ov_obj_t self_in, ov_obj_t other) {
    // Any iterable is accepted here, while the <= operator leaves a right operand that is not a
    // set unhandled.
    ov_obj_set_t *volatile keep = as_set(other);
    bool result = set_issubset_internal(native_set(self_in), keep, false);
    (void)keep;
    return ov_obj_new_bool(result);
}
static OV_DEFINE_CONST_FUN_OBJ_2(set_issubset_obj, set_issubset);

static ov_obj_t set_issuperset(ov_obj_t self_in, ov_obj_t other) {
    ov_obj_set_t *volatile keep = as_set(other);
    // The same test with the roles exchanged: self is a superset when other is a subset of it.
    bool result = set_issubset_internal(keep, native_set(self_in), false);
    (void)keep;
    return ov_obj_new_bool(result);
}
static OV_DEFINE_CONST_FUN_OBJ_2(set_issuperset_obj, set_issuperset);

static ov_obj_t set_add(ov_obj_t self_in, ov_obj_t item) {
    check_mutable(self_in);
    // Adding an item equal to a stored one keeps the stored one and raises nothing.
    ov_set_lookup(&native_set(self_in)->set, item, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(set_add_obj, set_add);

static ov_obj_t set_clear(ov_obj_t self_in) {
    check_mutable(self_in);
    ov_set_clear(&native_set(self_in)->set);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(set_clear_obj, set_clear);

static ov_obj_t set_copy(ov_obj_t self_in) {
    return OV_OBJ_FROM_PTR(set_copy_as(ov_obj_get_type(self_in) == &ov_type_frozenset ? &ov_type_frozenset : &ov_type_set,
        native_set(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(set_copy_obj, set_copy);

static ov_obj_t set_discard(ov_obj_t self_in, ov_obj_t item) {
    check_mutable(self_in);
    // The result of the lookup is ignored on purpose: discarding an absent item is no error, which
    // is the difference from set_remove.
    ov_set_lookup(&native_set(self_in)->set, item, OV_MAP_LOOKUP_REMOVE_IF_FOUND);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(set_discard_obj, set_discard);

static ov_obj_t set_remove(ov_obj_t self_in, ov_obj_t item) {
    check_mutable(self_in);
    // Null means that nothing was removed; the missing item itself becomes the argument of the
    // KeyError.
    if (ov_set_lookup(&native_set(self_in)->set, item, OV_MAP_LOOKUP_REMOVE_IF_FOUND) == OV_OBJ_NULL) {
        ov_raise_type_arg(&ov_type_KeyError, item);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(set_remove_obj, set_remove);

static ov_obj_t set_pop(ov_obj_t self_in) {
    check_mutable(self_in);
    // Which item goes depends on the table layout, so callers cannot count on an order. Null
    // reports an empty set.
    ov_obj_t item = ov_set_remove_first(&native_set(self_in)->set);
    if (item == OV_OBJ_NULL) {
        ov_raise_msg_varg(&ov_type_KeyError, OV_ERROR_TEXT("pop from empty %q"), OV_QSTR_set);
    }
    return item;
}
static OV_DEFINE_CONST_FUN_OBJ_1(set_pop_obj, set_pop);

static ov_obj_t set_contains_meth(ov_obj_t self_in, ov_obj_t item) {
    return ov_obj_new_bool(set_contains(native_set(self_in), item));
}
static OV_DEFINE_CONST_FUN_OBJ_2(set_contains_obj, set_contains_meth);

// ---- Operators ---------------------------------------------------------------------------------

static ov_obj_t set_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    ov_obj_set_t *self = native_set(self_in);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(self->set.used != 0);
        case OV_UNARY_OP_LEN:
            return OV_OBJ_NEW_SMALL_INT(self->set.used);
        case OV_UNARY_OP_HASH:
            if (ov_obj_is_type(self_in, &ov_type_frozenset)) {
                // A fixed seed plus the element hashes, so equal frozensets hash alike.
                ov_uint_t h = (ov_uint_t)OV_OBJ_FROM_PTR(&ov_type_frozenset);
                // Addition gives the same sum in any order. That matters because two equal
                // frozensets may hold their items in different slots, depending on how they were
                // built. The sum is unsigned, so overflow simply wraps around.
                for (size_t i = 0; i < self->set.alloc; i++) {
                    if (ov_set_slot_is_filled(&self->set, i)) {
                        h += (ov_uint_t)OV_OBJ_SMALL_INT_VALUE(ov_unary_op(OV_UNARY_OP_HASH, self->set.table[i]));
                    }
                }
                // The mask brings the sum into the non-negative small int range, so the hash can
                // be stored without an allocation.
                return OV_OBJ_NEW_SMALL_INT(h & OV_SMALL_INT_POSITIVE_MASK);
            }
            // A mutable set has no hash; null reports the operation as unsupported.
            return OV_OBJ_NULL;
        default:
            return OV_OBJ_NULL;
    }
}

static ov_obj_t set_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    ov_obj_set_t *lhs = native_set(lhs_in);
    // Handled before the right operand is resolved, because here it is the item looked for and
    // need not be a set.
    if (op == OV_BINARY_OP_CONTAINS) {
        return ov_obj_new_bool(set_contains(lhs, rhs_in));
    }
    ov_obj_set_t *rhs = set_operand(rhs_in);
    if (rhs == nullptr) {
        // Comparing with something that is not a set is simply false, but for the other operators
        // null reports the operand as unsupported. Hence {1} | [2] is refused where {1}.union([2])
        // works.
        return op == OV_BINARY_OP_EQUAL ? ov_const_false : OV_OBJ_NULL;
    }
    // In-place forms change the left operand only when it is a set; a frozenset gives a new one.
    bool inplace = op >= OV_BINARY_OP_INPLACE_OR && op <= OV_BINARY_OP_INPLACE_POWER && !is_frozen(lhs);
    set_op_t sop;
    switch (op) {
        case OV_BINARY_OP_LESS:
            // Ordering means inclusion, so it is only partial: for {1} and {2} all four of these
            // comparisons are false. The "more" forms exchange the operands.
            return ov_obj_new_bool(set_issubset_internal(lhs, rhs, true));
        case OV_BINARY_OP_MORE:
            return ov_obj_new_bool(set_issubset_internal(rhs, lhs, true));
        case OV_BINARY_OP_LESS_EQUAL:
            return ov_obj_new_bool(set_issubset_internal(lhs, rhs, false));
        case OV_BINARY_OP_MORE_EQUAL:
            return ov_obj_new_bool(set_issubset_internal(rhs, lhs, false));
        case OV_BINARY_OP_EQUAL:
            // With equal sizes, one inclusion is enough: {1, 2} and {1, 3} have the same size, but
            // 2 is not found. The kinds are not compared, so a set can equal a frozenset.
            return ov_obj_new_bool(lhs->set.used == rhs->set.used && set_issubset_internal(lhs, rhs, false));
        case OV_BINARY_OP_OR:
        case OV_BINARY_OP_INPLACE_OR:
            sop = SET_UNION;
            break;
        case OV_BINARY_OP_AND:
        case OV_BINARY_OP_INPLACE_AND:
            sop = SET_INTERSECTION;
            break;
        case OV_BINARY_OP_SUBTRACT:
        case OV_BINARY_OP_INPLACE_SUBTRACT:
            sop = SET_DIFFERENCE;
            break;
        case OV_BINARY_OP_XOR:
        case OV_BINARY_OP_INPLACE_XOR:
            sop = SET_SYMMETRIC;
            break;
        default:
            return OV_OBJ_NULL;
    }
    if (inplace) {
        // Returns the left operand as it was passed in, so the variable stays bound to the same
        // object and other references to it see the change.
        set_apply(lhs, rhs_in, sop);
        return lhs_in;
    }
    // Plain operators, and in-place ones on a frozenset, build a new set of the left operand's
    // kind.
    ov_obj_t args[2] = {lhs_in, rhs_in};
    return set_op_new(2, args, sop);
}

// ---- Type records ------------------------------------------------------------------------------

#define FROZENSET_METHODS                                                                            \
    {OV_ROM_QSTR(OV_QSTR_copy), OV_ROM_PTR(&set_copy_obj)},                                          \
    {OV_ROM_QSTR(OV_QSTR_difference), OV_ROM_PTR(&set_difference_obj)},                              \
    {OV_ROM_QSTR(OV_QSTR_intersection), OV_ROM_PTR(&set_intersection_obj)},                          \
    {OV_ROM_QSTR(OV_QSTR_isdisjoint), OV_ROM_PTR(&set_isdisjoint_obj)},                              \
    {OV_ROM_QSTR(OV_QSTR_issubset), OV_ROM_PTR(&set_issubset_obj)},                                  \
    {OV_ROM_QSTR(OV_QSTR_issuperset), OV_ROM_PTR(&set_issuperset_obj)},                              \
    {OV_ROM_QSTR(OV_QSTR_symmetric_difference), OV_ROM_PTR(&set_symmetric_difference_obj)},          \
    {OV_ROM_QSTR(OV_QSTR_union), OV_ROM_PTR(&set_union_obj)},                                        \
    {OV_ROM_QSTR(OV_QSTR___contains__), OV_ROM_PTR(&set_contains_obj)},

// The shared macro supplies the methods that leave the receiver alone; the entries after it change
// the receiver, and each of them goes through check_mutable.
static const ov_rom_map_elem_t set_locals_dict_table[] = {
    FROZENSET_METHODS
    {OV_ROM_QSTR(OV_QSTR_add), OV_ROM_PTR(&set_add_obj)},
    {OV_ROM_QSTR(OV_QSTR_clear), OV_ROM_PTR(&set_clear_obj)},
    {OV_ROM_QSTR(OV_QSTR_discard), OV_ROM_PTR(&set_discard_obj)},
    {OV_ROM_QSTR(OV_QSTR_difference_update), OV_ROM_PTR(&set_difference_update_obj)},
    {OV_ROM_QSTR(OV_QSTR_intersection_update), OV_ROM_PTR(&set_intersection_update_obj)},
    {OV_ROM_QSTR(OV_QSTR_pop), OV_ROM_PTR(&set_pop_obj)},
    {OV_ROM_QSTR(OV_QSTR_remove), OV_ROM_PTR(&set_remove_obj)},
    {OV_ROM_QSTR(OV_QSTR_symmetric_difference_update), OV_ROM_PTR(&set_symmetric_difference_update_obj)},
    {OV_ROM_QSTR(OV_QSTR_update), OV_ROM_PTR(&set_update_obj)},
};
static OV_DEFINE_CONST_DICT(set_locals_dict, set_locals_dict_table);

static const ov_rom_map_elem_t frozenset_locals_dict_table[] = {
    FROZENSET_METHODS
};
static OV_DEFINE_CONST_DICT(frozenset_locals_dict, frozenset_locals_dict_table);

// The flag lets equality between a set and a frozenset reach set_binary_op although their types
// differ.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_set, OV_QSTR_set, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE,
    make_new, set_make_new,
    print, set_print,
    unary_op, set_unary_op,
    binary_op, set_binary_op,
    iter, set_getiter,
    locals_dict, &set_locals_dict);

// Uses the same functions as set; the two records differ in name and dictionary, and the functions
// look at the object's type wherever behaviour has to differ.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_frozenset, OV_QSTR_frozenset, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE,
    make_new, set_make_new,
    print, set_print,
    unary_op, set_unary_op,
    binary_op, set_binary_op,
    iter, set_getiter,
    locals_dict, &frozenset_locals_dict);
