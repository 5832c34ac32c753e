// dict and OrderedDict over the core hash map, with their key/value/item views.
#include "py/objdict.h"

#include "py/map.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objslice.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// An empty read-only dictionary (a fixed map with no table).
const ov_obj_dict_t ov_const_empty_dict_obj = {{&ov_type_dict}, {1, 1, 0, 0, 0, nullptr}};

// The dictionary behind an operand: a dict or OrderedDict, or the native one of an instance of
// a subclass of either; null for anything else.
static ov_obj_dict_t *dict_operand(ov_obj_t o) {
    // The two built-in types are recognised directly; only other objects go through the search for
    // a native base.
    if (ov_obj_is_dict_or_ordereddict(o)) {
        return OV_OBJ_TO_PTR(o);
    }
    ov_obj_t native = ov_obj_cast_to_native_base(o, OV_OBJ_FROM_PTR(&ov_type_dict));
    if (native == OV_OBJ_NULL) {
        native = ov_obj_cast_to_native_base(o, OV_OBJ_FROM_PTR(&ov_type_ordereddict));
    }
    return native == OV_OBJ_NULL ? nullptr : (ov_obj_dict_t *)OV_OBJ_TO_PTR(native);
}

// For callers that need a dictionary: the null of dict_operand becomes a TypeError here.
static ov_obj_dict_t *native_dict(ov_obj_t self_in) {
    ov_obj_dict_t *self = dict_operand(self_in);
    if (self == nullptr) {
        ov_raise_TypeError(nullptr);
    }
    return self;
}

// Fixed maps are read-only tables. Methods that change an existing dictionary call this before
// their lookup, since the lookup itself may add or remove a slot.
static void check_writable(ov_obj_dict_t *self) {
    if (self->map.is_fixed) {
        ov_raise_TypeError(nullptr);
    }
}

// Sets up a dictionary in storage that the caller provides; ov_obj_new_dict does the same on a new
// heap object.
void ov_obj_dict_init(ov_obj_dict_t *dict, size_t n_args) {
    dict->base.type = &ov_type_dict;
    ov_map_init(&dict->map, n_args);
}

ov_obj_t ov_obj_new_dict(size_t n_args) {
    ov_obj_dict_t *o = ov_obj_malloc(ov_obj_dict_t, &ov_type_dict);
    ov_map_init(&o->map, n_args);
    return OV_OBJ_FROM_PTR(o);
}

size_t ov_obj_dict_len(ov_obj_t self_in) {
    return native_dict(self_in)->map.used;
}

ov_obj_t ov_obj_dict_store(ov_obj_t self_in, ov_obj_t key, ov_obj_t value) {
    ov_obj_dict_t *self = native_dict(self_in);
    check_writable(self);
    // The lookup returns the key's slot, adding one if needed, so a single assignment covers both
    // insertion and replacement.
    ov_map_lookup(&self->map, key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = value;
    // Hands back the object it was given, not the native dictionary found behind it.
    return self_in;
}

// Raises KeyError with the missing key as its argument. Unlike dict_subscr, it doesn't consult
// __missing__.
ov_obj_t ov_obj_dict_get(ov_obj_t self_in, ov_obj_t index) {
    ov_obj_dict_t *self = native_dict(self_in);
    ov_map_elem_t *elem = ov_map_lookup(&self->map, index, OV_MAP_LOOKUP);
    if (elem == nullptr) {
        ov_raise_type_arg(&ov_type_KeyError, index);
    }
    return elem->value;
}

ov_obj_t ov_obj_dict_delete(ov_obj_t self_in, ov_obj_t key) {
    ov_obj_dict_t *self = native_dict(self_in);
    check_writable(self);
    // The returned element is the removed slot, which still holds the old value; null means that
    // the key wasn't there.
    ov_map_elem_t *e = ov_map_lookup(&self->map, key, OV_MAP_LOOKUP_REMOVE_IF_FOUND);
    if (e == nullptr) {
        ov_raise_type_arg(&ov_type_KeyError, key);
    }
    e->value = OV_OBJ_NULL;  // the slot no longer keeps the value alive
    return self_in;
}

// The next filled slot at or after *cur, or null; *cur moves past it.
ov_map_elem_t *ov_dict_iter_next(ov_obj_dict_t *dict, size_t *cur) {
    ov_map_t *map = &dict->map;
    // An ordered map keeps its entries packed in slots 0..used-1. A hashed one may have them
    // anywhere, so the whole table is scanned and gaps are skipped.
    size_t max = map->is_ordered ? map->used : map->alloc;
    for (size_t i = *cur; i < max; i++) {
        if (ov_map_slot_is_filled(map, i)) {
            *cur = i + 1;
            return &map->table[i];
        }
    }
    *cur = max;
    return nullptr;
}

// Makes a dictionary of the given type with room for n entries. The ordering comes from proto when
// there is one, otherwise from the type.
static ov_obj_dict_t *dict_new_like(const ov_obj_type_t *type, ov_obj_dict_t *proto, size_t n) {
    ov_obj_dict_t *o = ov_obj_malloc(ov_obj_dict_t, type);
    ov_map_init(&o->map, n);
    // Has to be set before the first insertion, as it decides how the map lays out its entries.
    o->map.is_ordered = proto != nullptr ? proto->map.is_ordered : type == &ov_type_ordereddict;
    return o;
}

// A shallow copy: the new map refers to the same key and value objects.
ov_obj_t ov_obj_dict_copy(ov_obj_t self_in) {
    ov_obj_dict_t *self = native_dict(self_in);
    // Entries are inserted one by one here, so that the copy can be changed even though its source
    // can't.
    if (self->map.is_fixed) {
        // A read-only table becomes an ordinary map of the same entries.
        ov_obj_dict_t *d = dict_new_like(self->base.type, self, self->map.used);
        size_t cur = 0;
        ov_map_elem_t *e;
        while ((e = ov_dict_iter_next(self, &cur)) != nullptr) {
            ov_map_lookup(&d->map, e->key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = e->value;
        }
        return OV_OBJ_FROM_PTR(d);
    }
    // Same type, flags and table size: the entries keep their slots.
    ov_obj_dict_t *o = ov_obj_malloc(ov_obj_dict_t, self->base.type);
    ov_map_init_copy(&o->map, &self->map);
    return OV_OBJ_FROM_PTR(o);
}

// update(self, [other], **kw): dictionaries entry by entry, other iterables as pairs.
static void dict_update_from(ov_obj_dict_t *self, ov_obj_t other) {
    ov_obj_dict_t *src = dict_operand(other);
    if (src != nullptr) {
        // Updating from itself would change nothing, and returning early avoids adding to a map
        // while it is being walked.
        if (src == self) {
            return;
        }
        size_t cur = 0;
        ov_map_elem_t *e;
        while ((e = ov_dict_iter_next(src, &cur)) != nullptr) {
            ov_map_lookup(&self->map, e->key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = e->value;
        }
        return;
    }
    // Each item must itself be iterable and yield exactly two objects, so [("a", 1)] and ["ab"]
    // are both accepted, the latter storing "b" under "a".
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(other, &iter_buf);
    ov_obj_t item;
    while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
        ov_obj_iter_buf_t inner_buf;
        ov_obj_t inner = ov_getiter(item, &inner_buf);
        ov_obj_t key = ov_iternext(inner);
        // If the item is empty, its exhausted iterator isn't advanced again; the stop value is
        // passed on and the length check below reports it.
        ov_obj_t value = key == OV_OBJ_STOP_ITERATION ? OV_OBJ_STOP_ITERATION : ov_iternext(inner);
        // The third step must find the end, which rejects items that are too long. Pairs stored
        // before a bad item stay in the dictionary.
        if (value == OV_OBJ_STOP_ITERATION || ov_iternext(inner) != OV_OBJ_STOP_ITERATION) {
            ov_raise_ValueError(OV_ERROR_TEXT("dict update sequence has wrong length"));
        }
        ov_map_lookup(&self->map, key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = value;
    }
}

static void dict_update_kw(ov_obj_dict_t *self, ov_map_t *kw_args) {
    // A call without keyword arguments may pass no map.
    if (kw_args == nullptr) {
        return;
    }
    // The bound is the table size, not the entry count, because filled slots may have gaps between
    // them.
    for (size_t i = 0; i < kw_args->alloc; i++) {
        if (ov_map_slot_is_filled(kw_args, i)) {
            ov_map_lookup(&self->map, kw_args->table[i].key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kw_args->table[i].value;
        }
    }
}

static ov_obj_t dict_update(size_t n_args, const ov_obj_t *args, ov_map_t *kw_args) {
    ov_obj_dict_t *self = native_dict(args[0]);
    check_writable(self);
    // The count includes self, so at most one positional source is accepted.
    ov_arg_check_num(n_args, 0, 1, 2, true);
    if (n_args == 2) {
        dict_update_from(self, args[1]);
    }
    // Keywords come last and so win over the positional source: update({"a": 1}, a=2) leaves "a"
    // as 2.
    dict_update_kw(self, kw_args);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(dict_update_obj, 1, dict_update);

// Constructor shared by dict and OrderedDict; the type passed in selects the ordering. A
// positional source is applied first, then the keywords, which replace equal keys.
ov_obj_t ov_obj_dict_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_arg_check_num(n_args, n_kw, 0, 1, true);
    ov_obj_dict_t *o = dict_new_like(type, nullptr, 0);
    o->map.is_ordered = type == &ov_type_ordereddict;
    if (n_args == 1) {
        dict_update_from(o, args[0]);
    }
    for (size_t i = 0; i < n_kw; i++) {
        // Keyword pairs follow the positionals: with n_args 1 and two keywords, the keys are at
        // args[1] and args[3] and the values at args[2] and args[4].
        ov_map_lookup(&o->map, args[n_args + 2 * i], OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = args[n_args + 2 * i + 1];
    }
    return OV_OBJ_FROM_PTR(o);
}

static void dict_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    ov_obj_dict_t *self = native_dict(self_in);
    // Apart from JSON, a dictionary has a single text form, with keys and values shown by repr
    // even under str().
    if (kind != PRINT_JSON) {
        kind = PRINT_REPR;
    }
    // Other types than plain dict are shown as a call, such as OrderedDict({...}). JSON has no
    // such form, so there the braces stand alone.
    bool wrap = kind != PRINT_JSON && ov_obj_get_type(self_in) != &ov_type_dict;
    if (wrap) {
        ov_printf(print, "%q(", ov_obj_get_type_qstr(self_in));
    }
    ov_print_str(print, "{");
    size_t cur = 0;
    ov_map_elem_t *e;
    bool first = true;
    while ((e = ov_dict_iter_next(self, &cur)) != nullptr) {
        if (!first) {
            ov_print_str(print, ov_print_item_separator(print, kind));
        }
        first = false;
        // JSON object keys must be strings, so the key 1 is written as "1". String keys get their
        // quotes from their own printer.
        bool quote_key = kind == PRINT_JSON && !ov_obj_is_str(e->key);
        if (quote_key) {
            ov_print_str(print, "\"");
        }
        ov_obj_print_helper(print, e->key, kind);
        if (quote_key) {
            ov_print_str(print, "\"");
        }
        ov_print_str(print, ov_print_key_separator(print, kind));
        ov_obj_print_helper(print, e->value, kind);
    }
    ov_print_str(print, "}");
    if (wrap) {
        ov_print_str(print, ")");
    }
}

// Requests other than truth and length get null, hashing among them.
static ov_obj_t dict_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    ov_obj_dict_t *self = native_dict(self_in);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(self->map.used != 0);
        case OV_UNARY_OP_LEN:
            return OV_OBJ_NEW_SMALL_INT(self->map.used);
        default:
            return OV_OBJ_NULL;
    }
}

// Two OrderedDicts are equal only if their entries also come in the same order; the comparison
// further down ignores order. Something that isn't a dictionary is unequal, not an error.
static bool dict_equal(ov_obj_dict_t *lhs, ov_obj_t rhs_in) {
    ov_obj_dict_t *rhs = dict_operand(rhs_in);
    if (rhs == nullptr) {
        return false;
    }
    const ov_obj_type_t *rt = rhs->base.type;
    if (lhs->base.type == &ov_type_ordereddict && rt == &ov_type_ordereddict) {
        // Pairwise in order.
        if (lhs->map.used != rhs->map.used) {
            return false;
        }
        size_t c1 = 0, c2 = 0;
        ov_map_elem_t *a, *b;
        // Both cursors advance together, so the n-th entries are compared with each other, key and
        // value.
        while ((a = ov_dict_iter_next(lhs, &c1)) != nullptr) {
            b = ov_dict_iter_next(rhs, &c2);
            if (b == nullptr || !ov_obj_equal(a->key, b->key) || !ov_obj_equal(a->value, b->value)) {
                return false;
            }
        }
        return true;
    }
    if (rt != &ov_type_dict) {
        return false;
    }
    // Once the sizes match, finding each left key on the right with an equal value is enough: the
    // right side has no room for an extra key.
    if (lhs->map.used != rhs->map.used) {
        return false;
    }
    size_t cur = 0;
    ov_map_elem_t *e;
    while ((e = ov_dict_iter_next(lhs, &cur)) != nullptr) {
        ov_map_elem_t *r = ov_map_lookup(&rhs->map, e->key, OV_MAP_LOOKUP);
        if (r == nullptr || !ov_obj_equal(e->value, r->value)) {
            return false;
        }
    }
    return true;
}

static ov_obj_t dict_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    ov_obj_dict_t *lhs = native_dict(lhs_in);
    switch (op) {
        case OV_BINARY_OP_CONTAINS:
            // Membership tests the keys; values aren't searched.
            return ov_obj_new_bool(ov_map_lookup(&lhs->map, rhs_in, OV_MAP_LOOKUP) != nullptr);
        case OV_BINARY_OP_EQUAL:
            return ov_obj_new_bool(dict_equal(lhs, rhs_in));
        case OV_BINARY_OP_OR: {
            // Neither operand changes. The copy has the left operand's ordering, and the right
            // operand wins on shared keys: {"a": 1} | {"a": 2} is {"a": 2}.
            ov_obj_t copy = ov_obj_dict_copy(lhs_in);
            dict_update_from(native_dict(copy), rhs_in);
            return copy;
        }
        case OV_BINARY_OP_INPLACE_OR:
            check_writable(lhs);
            dict_update_from(lhs, rhs_in);
            // Returns the operand itself, so the name on the left stays bound to the same object,
            // subclass instance or not.
            return lhs_in;
        default:
            return OV_OBJ_NULL;
    }
}

// The value selects the request: the sentinel loads, null deletes, and anything else is stored.
static ov_obj_t dict_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    if (value == OV_OBJ_SENTINEL) {
        ov_obj_dict_t *self = native_dict(self_in);
        ov_map_elem_t *elem = ov_map_lookup(&self->map, index, OV_MAP_LOOKUP);
        if (elem != nullptr) {
            return elem->value;
        }
        // A subclass may supply values for missing keys (counters, default tables).
        if (OV_OBJ_FROM_PTR(self) != self_in) {
            ov_obj_t dest[3];
            // Fills dest[0] with the method and dest[1] with its self, or leaves dest[0] null if
            // the class has none. The key goes into dest[2] as the one positional argument.
            ov_load_method_maybe(self_in, OV_QSTR___missing__, dest);
            if (dest[0] != OV_OBJ_NULL) {
                dest[2] = index;
                return ov_call_method_n_kw(1, 0, dest);
            }
        }
        ov_raise_type_arg(&ov_type_KeyError, index);
    }
    if (value == OV_OBJ_NULL) {
        ov_obj_dict_delete(self_in, index);
    } else {
        ov_obj_dict_store(self_in, index, value);
    }
    return ov_const_none;
}

// ---- Iterators and views -------------------------------------------------------------------------

typedef struct _ov_obj_dict_view_it_t {
    ov_obj_base_t base;
    ov_dict_view_kind_t kind;
    // Keeps the dictionary reachable while the iterator is in use.
    ov_obj_t dict;
    // Slot position kept by ov_dict_iter_next, not a count of items produced: it also moves past
    // empty slots.
    size_t cur;
} ov_obj_dict_view_it_t;

static ov_obj_t dict_view_it_iternext(ov_obj_t self_in) {
    ov_obj_dict_view_it_t *self = OV_OBJ_TO_PTR(self_in);
    ov_map_elem_t *e = ov_dict_iter_next(native_dict(self->dict), &self->cur);
    if (e == nullptr) {
        return OV_OBJ_STOP_ITERATION;
    }
    switch (self->kind) {
        // Items need a new tuple on each step; keys and values are returned straight from the
        // slot.
        case OV_DICT_VIEW_ITEMS: {
            ov_obj_t items[2] = {e->key, e->value};
            return ov_obj_new_tuple(2, items);
        }
        case OV_DICT_VIEW_KEYS:
            return e->key;
        default:
            return e->value;
    }
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_dict_view_it, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, dict_view_it_iternext);

// Builds the iterator in the storage that ov_iter_storage supplies for iter_buf, so a loop with a
// buffer of its own can hold the iterator there; the assertion guards that size.
static ov_obj_t dict_view_iter_new(ov_obj_t dict, ov_dict_view_kind_t kind, ov_obj_iter_buf_t *iter_buf) {
    static_assert(sizeof(ov_obj_dict_view_it_t) <= sizeof(ov_obj_iter_buf_t), "iterator fits the caller's buffer");
    ov_obj_dict_view_it_t *o = (ov_obj_dict_view_it_t *)ov_iter_storage(iter_buf);
    o->base.type = &ov_type_dict_view_it;
    o->kind = kind;
    o->dict = dict;
    o->cur = 0;
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t dict_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    // Iterating over a dictionary yields its keys.
    return dict_view_iter_new(self_in, OV_DICT_VIEW_KEYS, iter_buf);
}

// A view stores a reference and no entries, so later changes to the dictionary show through it.
typedef struct _ov_obj_dict_view_t {
    ov_obj_base_t base;
    ov_obj_t dict;
    ov_dict_view_kind_t kind;
} ov_obj_dict_view_t;

// Indexed by the view kind, so the order here must match the values of ov_dict_view_kind_t.
static const qstr dict_view_names[] = {OV_QSTR_dict_items, OV_QSTR_dict_keys, OV_QSTR_dict_values};

static ov_obj_t dict_view_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    ov_obj_dict_view_t *self = OV_OBJ_TO_PTR(self_in);
    return dict_view_iter_new(self->dict, self->kind, iter_buf);
}

static void dict_view_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_dict_view_t *self = OV_OBJ_TO_PTR(self_in);
    ov_printf(print, "%q([", dict_view_names[self->kind]);
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = dict_view_getiter(self_in, &iter_buf);
    ov_obj_t item;
    bool first = true;
    // The iterator's type is known here, so its step function is called directly.
    while ((item = dict_view_it_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
        if (!first) {
            ov_print_str(print, ", ");
        }
        first = false;
        ov_obj_print_helper(print, item, PRINT_REPR);
    }
    ov_print_str(print, "])");
}

static ov_obj_t dict_view_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    ov_obj_dict_view_t *self = OV_OBJ_TO_PTR(self_in);
    switch (op) {
        case OV_UNARY_OP_BOOL:
        case OV_UNARY_OP_LEN:
            // Answered by the dictionary, so the view's length and truth follow its current
            // contents.
            return dict_unary_op(op, self->dict);
        case OV_UNARY_OP_HASH:
            // A values view hashes by its own address, with the two low bits shifted out. Keys and
            // items views compare by content that can change, so they give no hash.
            if (self->kind == OV_DICT_VIEW_VALUES) {
                return OV_OBJ_NEW_SMALL_INT((ov_uint_t)self_in >> 2);
            }
            return OV_OBJ_NULL;
        default:
            return OV_OBJ_NULL;
    }
}

// A new set of what an iterable yields: set(iterable).
static ov_obj_t set_of(ov_obj_t iterable) {
    return ov_call_function_1(OV_OBJ_FROM_PTR(&ov_type_set), iterable);
}

// These can be operands of set operations as they are; other iterables are first turned into a set
// with set_of.
static bool is_set_or_frozenset(ov_obj_t o) {
    return ov_obj_is_type(o, &ov_type_set) || ov_obj_is_type(o, &ov_type_frozenset);
}

// Keys and items views qualify. A values view doesn't, as its values may repeat or be unhashable.
static bool is_set_like_view(ov_obj_t o) {
    return ov_obj_is_type(o, &ov_type_dict_view) && ((ov_obj_dict_view_t *)OV_OBJ_TO_PTR(o))->kind != OV_DICT_VIEW_VALUES;
}

static ov_obj_t dict_view_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    ov_obj_dict_view_t *self = OV_OBJ_TO_PTR(lhs_in);
    // A key test is one map lookup, with no need to build a set or walk the entries. An items view
    // has no such shortcut and ends in the default case below.
    if (op == OV_BINARY_OP_CONTAINS && self->kind == OV_DICT_VIEW_KEYS) {
        return dict_binary_op(op, self->dict, rhs_in);
    }
    if (self->kind == OV_DICT_VIEW_VALUES) {
        // Other views answer `in` by iteration (the runtime's fallback).
        return OV_OBJ_NULL;
    }
    // Keys and items views act as sets of what they yield: the algebra takes any iterable on
    // the right and gives a set; comparisons are with sets and other such views.
    switch (op) {
        case OV_BINARY_OP_AND:
        case OV_BINARY_OP_OR:
        case OV_BINARY_OP_XOR:
        case OV_BINARY_OP_SUBTRACT:
            // The left side becomes a new set, so the dictionary is never changed: for {"a": 1,
            // "b": 2}, keys() & ["b", "c"] gives {"b"}. A set on the right is used as it is.
            return ov_binary_op(op, set_of(lhs_in), is_set_or_frozenset(rhs_in) ? rhs_in : set_of(rhs_in));
        case OV_BINARY_OP_EQUAL:
        case OV_BINARY_OP_LESS:
        case OV_BINARY_OP_LESS_EQUAL:
        case OV_BINARY_OP_MORE:
        case OV_BINARY_OP_MORE_EQUAL:
            // Stricter than the algebra above: a list is accepted by &, but isn't comparable.
            if (is_set_or_frozenset(rhs_in) || is_set_like_view(rhs_in)) {
                return ov_binary_op(op, set_of(lhs_in), is_set_like_view(rhs_in) ? set_of(rhs_in) : rhs_in);
            }
            // Against any other object equality is plainly false, while the ordering operators are
            // reported as unsupported.
            return op == OV_BINARY_OP_EQUAL ? ov_const_false : OV_OBJ_NULL;
        default:
            return OV_OBJ_NULL;
    }
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_dict_view, OV_QSTR_dict_view, OV_TYPE_FLAG_ITER_IS_GETITER | OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE,
    print, dict_view_print,
    unary_op, dict_view_unary_op,
    binary_op, dict_view_binary_op,
    iter, dict_view_getiter);

static ov_obj_t dict_view_new(ov_obj_t dict, ov_dict_view_kind_t kind) {
    ov_obj_dict_view_t *o = ov_obj_malloc(ov_obj_dict_view_t, &ov_type_dict_view);
    o->dict = dict;
    o->kind = kind;
    return OV_OBJ_FROM_PTR(o);
}

// ---- Methods -----------------------------------------------------------------------------------

static ov_obj_t dict_items(ov_obj_t self_in) {
    // Called for its type check alone, so a wrong self raises now and not when the view is first
    // used. The view then keeps self_in, the object the caller holds; dict_keys and dict_values do
    // the same.
    native_dict(self_in);
    return dict_view_new(self_in, OV_DICT_VIEW_ITEMS);
}
static OV_DEFINE_CONST_FUN_OBJ_1(dict_items_obj, dict_items);

static ov_obj_t dict_keys(ov_obj_t self_in) {
    native_dict(self_in);
    return dict_view_new(self_in, OV_DICT_VIEW_KEYS);
}
static OV_DEFINE_CONST_FUN_OBJ_1(dict_keys_obj, dict_keys);

static ov_obj_t dict_values(ov_obj_t self_in) {
    native_dict(self_in);
    return dict_view_new(self_in, OV_DICT_VIEW_VALUES);
}
static OV_DEFINE_CONST_FUN_OBJ_1(dict_values_obj, dict_values);

static ov_obj_t dict_clear(ov_obj_t self_in) {
    ov_obj_dict_t *self = native_dict(self_in);
    check_writable(self);
    ov_map_clear(&self->map);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(dict_clear_obj, dict_clear);

static OV_DEFINE_CONST_FUN_OBJ_1(dict_copy_obj, ov_obj_dict_copy);

static ov_obj_t dict_fromkeys(size_t n_args, const ov_obj_t *args) {
    // Reached through a classmethod, so args[0] is the class and the new dictionary takes that
    // type.
    const ov_obj_type_t *type = (const ov_obj_type_t *)OV_OBJ_TO_PTR(args[0]);
    // The value isn't copied per key: a list given here is shared by all the entries.
    ov_obj_t value = n_args > 2 ? args[2] : ov_const_none;
    ov_obj_t len = ov_obj_len_maybe(args[1]);
    // The length is only a hint (a user __len__ may say anything): bounded, the map grows anyway.
    ov_int_t hint = ov_obj_is_small_int(len) ? OV_OBJ_SMALL_INT_VALUE(len) : 0;
    // Lengths from 1 to 4095 reserve the table up front. Others, such as 5000, zero, a negative
    // number or no length at all, start from an empty map that grows as keys arrive.
    ov_obj_dict_t *o = dict_new_like(type, nullptr, hint > 0 && hint < 4096 ? (size_t)hint : 0);
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(args[1], &iter_buf);
    ov_obj_t key;
    while ((key = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
        // Repeated keys land in the same slot, so the result can be smaller than the hint.
        ov_map_lookup(&o->map, key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = value;
    }
    return OV_OBJ_FROM_PTR(o);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(dict_fromkeys_fun_obj, 2, 3, dict_fromkeys);
static const ov_rom_obj_static_class_method_t dict_fromkeys_obj = {{&ov_type_classmethod}, OV_ROM_PTR(&dict_fromkeys_fun_obj)};

// get, pop and setdefault share the lookup; pop removes, setdefault adds.
static ov_obj_t dict_get_helper(size_t n_args, const ov_obj_t *args, ov_map_lookup_kind_t kind) {
    ov_obj_dict_t *self = native_dict(args[0]);
    // A plain get works on a read-only dictionary; pop and setdefault are refused there even if
    // they would have changed nothing.
    if (kind != OV_MAP_LOOKUP) {
        check_writable(self);
    }
    ov_map_elem_t *e = ov_map_lookup(&self->map, args[1], kind);
    if (kind == OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
        // A null value marks a slot the lookup has just added, and only then is the default
        // stored. A key that was present keeps its value, None included.
        if (e->value == OV_OBJ_NULL) {
            e->value = n_args > 2 ? args[2] : ov_const_none;
        }
        return e->value;
    }
    if (e == nullptr) {
        // A given default is returned for a missing key. Without one, pop raises KeyError and get
        // returns None.
        if (n_args > 2) {
            return args[2];
        }
        if (kind == OV_MAP_LOOKUP_REMOVE_IF_FOUND) {
            ov_raise_type_arg(&ov_type_KeyError, args[1]);
        }
        return ov_const_none;
    }
    // Read before the slot is cleared, since for pop the element is the removed slot; clearing it
    // stops the table from keeping the value alive.
    ov_obj_t value = e->value;
    if (kind == OV_MAP_LOOKUP_REMOVE_IF_FOUND) {
        e->value = OV_OBJ_NULL;
    }
    return value;
}

static ov_obj_t dict_get(size_t n_args, const ov_obj_t *args) {
    return dict_get_helper(n_args, args, OV_MAP_LOOKUP);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(dict_get_obj, 2, 3, dict_get);

static ov_obj_t dict_pop(size_t n_args, const ov_obj_t *args) {
    return dict_get_helper(n_args, args, OV_MAP_LOOKUP_REMOVE_IF_FOUND);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(dict_pop_obj, 2, 3, dict_pop);

static ov_obj_t dict_setdefault(size_t n_args, const ov_obj_t *args) {
    return dict_get_helper(n_args, args, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(dict_setdefault_obj, 2, 3, dict_setdefault);

static ov_obj_t dict_popitem(ov_obj_t self_in) {
    ov_obj_dict_t *self = native_dict(self_in);
    check_writable(self);
    if (self->map.used == 0) {
        ov_raise_msg_varg(&ov_type_KeyError, OV_ERROR_TEXT("pop from empty %q"), OV_QSTR_dict);
    }
    ov_map_elem_t *e;
    // An ordered map gives up its last entry, which is at index used - 1: with three entries, slot
    // 2. A hashed one gives up the first filled slot.
    if (self->map.is_ordered) {
        e = &self->map.table[self->map.used - 1];
    } else {
        size_t cur = 0;
        e = ov_dict_iter_next(self, &cur);
    }
    // Copied out before the removal, as e points into the table that the removal changes.
    ov_obj_t items[2] = {e->key, e->value};
    // The key was just read from this map, so the lookup is relied on to find it and its result
    // isn't tested.
    ov_map_lookup(&self->map, items[0], OV_MAP_LOOKUP_REMOVE_IF_FOUND)->value = OV_OBJ_NULL;
    return ov_obj_new_tuple(2, items);
}
static OV_DEFINE_CONST_FUN_OBJ_1(dict_popitem_obj, dict_popitem);

static ov_obj_t dict_move_to_end(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    static const ov_arg_t allowed[] = {
        {OV_QSTR_key, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_last, OV_ARG_BOOL, {.u_bool = true}},
    };
    ov_arg_val_t vals[2];
    // Self is left out of the parsing, so that key is the first argument and last, true by
    // default, the second.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed), allowed, vals);
    // The rotation below relies on packed entries, so other types are turned away before their
    // table is touched.
    if (!ov_obj_is_type(pos_args[0], &ov_type_ordereddict)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q, not %q"), OV_QSTR_self,
            OV_QSTR_OrderedDict, ov_obj_get_type_qstr(pos_args[0]));
    }
    ov_obj_dict_t *self = OV_OBJ_TO_PTR(pos_args[0]);
    check_writable(self);
    ov_map_t *map = &self->map;
    ov_map_elem_t *e = ov_map_lookup(map, vals[0].u_obj, OV_MAP_LOOKUP);
    if (e == nullptr) {
        ov_raise_type_arg(&ov_type_KeyError, vals[0].u_obj);
    }
    // Ordered maps keep entries 0..used-1 in order: rotate the entry to the chosen end.
    size_t pos = (size_t)(e - map->table);
    // Saved first, because the memmove overwrites its slot.
    ov_map_elem_t moved = *e;
    if (vals[1].u_bool) {
        // Closes the gap from the right: moving B in A B C D has pos 1, shifts two entries left
        // and gives A C D B. An entry that is already last moves nothing.
        memmove(&map->table[pos], &map->table[pos + 1], (map->used - pos - 1) * sizeof(ov_map_elem_t));
        map->table[map->used - 1] = moved;
    } else {
        // Shifts the entries before it one slot right: moving C in A B C D to the front has pos 2
        // and gives C A B D.
        memmove(&map->table[1], &map->table[0], pos * sizeof(ov_map_elem_t));
        map->table[0] = moved;
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(dict_move_to_end_obj, 2, dict_move_to_end);

static ov_obj_t dict_getitem_meth(ov_obj_t self_in, ov_obj_t key) {
    // An explicit __getitem__ call raises KeyError for a missing key without trying __missing__,
    // unlike the subscript form.
    return ov_obj_dict_get(self_in, key);
}
static OV_DEFINE_CONST_FUN_OBJ_2(dict_getitem_obj, dict_getitem_meth);

static ov_obj_t dict_setitem_meth(ov_obj_t self_in, ov_obj_t key, ov_obj_t value) {
    // The store returns the dictionary, which is dropped because __setitem__ has to return None.
    ov_obj_dict_store(self_in, key, value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(dict_setitem_obj, dict_setitem_meth);

static ov_obj_t dict_delitem_meth(ov_obj_t self_in, ov_obj_t key) {
    ov_obj_dict_delete(self_in, key);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(dict_delitem_obj, dict_delitem_meth);

// Entries common to both method tables. The last one ends in a comma so that a table can add its
// own entries after it, as the OrderedDict one does.
#define DICT_METHODS                                                         \
    {OV_ROM_QSTR(OV_QSTR_clear), OV_ROM_PTR(&dict_clear_obj)},               \
    {OV_ROM_QSTR(OV_QSTR_copy), OV_ROM_PTR(&dict_copy_obj)},                 \
    {OV_ROM_QSTR(OV_QSTR_fromkeys), OV_ROM_PTR(&dict_fromkeys_obj)},         \
    {OV_ROM_QSTR(OV_QSTR_get), OV_ROM_PTR(&dict_get_obj)},                   \
    {OV_ROM_QSTR(OV_QSTR_items), OV_ROM_PTR(&dict_items_obj)},               \
    {OV_ROM_QSTR(OV_QSTR_keys), OV_ROM_PTR(&dict_keys_obj)},                 \
    {OV_ROM_QSTR(OV_QSTR_pop), OV_ROM_PTR(&dict_pop_obj)},                   \
    {OV_ROM_QSTR(OV_QSTR_popitem), OV_ROM_PTR(&dict_popitem_obj)},           \
    {OV_ROM_QSTR(OV_QSTR_setdefault), OV_ROM_PTR(&dict_setdefault_obj)},     \
    {OV_ROM_QSTR(OV_QSTR_update), OV_ROM_PTR(&dict_update_obj)},             \
    {OV_ROM_QSTR(OV_QSTR_values), OV_ROM_PTR(&dict_values_obj)},             \
    {OV_ROM_QSTR(OV_QSTR___getitem__), OV_ROM_PTR(&dict_getitem_obj)},       \
    {OV_ROM_QSTR(OV_QSTR___setitem__), OV_ROM_PTR(&dict_setitem_obj)},       \
    {OV_ROM_QSTR(OV_QSTR___delitem__), OV_ROM_PTR(&dict_delitem_obj)},

static const ov_rom_map_elem_t dict_locals_dict_table[] = {
    DICT_METHODS
};
static OV_DEFINE_CONST_DICT(dict_locals_dict, dict_locals_dict_table);

static const ov_rom_map_elem_t ordereddict_locals_dict_table[] = {
    DICT_METHODS
    {OV_ROM_QSTR(OV_QSTR_move_to_end), OV_ROM_PTR(&dict_move_to_end_obj)},
};
static OV_DEFINE_CONST_DICT(ordereddict_locals_dict, ordereddict_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_dict, OV_QSTR_dict, OV_TYPE_FLAG_PRINT_JSON,
    make_new, ov_obj_dict_make_new,
    print, dict_print,
    unary_op, dict_unary_op,
    binary_op, dict_binary_op,
    subscr, dict_subscr,
    iter, dict_getiter,
    locals_dict, &dict_locals_dict);

// Has the same handlers as dict. The difference comes from the type passed to the constructor,
// which turns on ordering, and from the type checks in printing, equality and move_to_end.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_ordereddict, OV_QSTR_OrderedDict, OV_TYPE_FLAG_PRINT_JSON,
    make_new, ov_obj_dict_make_new,
    print, dict_print,
    unary_op, dict_unary_op,
    binary_op, dict_binary_op,
    subscr, dict_subscr,
    iter, dict_getiter,
    parent, &ov_type_dict,
    locals_dict, &ordereddict_locals_dict);
