// The `type` type and user classes: creation, instances, the depth-first attribute walk, and
// the dispatch of operators, calls, subscripts, iteration, buffers and printing to special
// methods. Native bases carry their state in a sub-object of the instance.
#include "py/objtype.h"

#include "py/objfun.h"
#include "py/objnamedtuple.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// ---- Native bases ---------------------------------------------------------------------------

// Counts native bases over the whole hierarchy; *last gets the last one found.
static int count_native_bases(const ov_obj_type_t *type, const ov_obj_type_t **last) {
    int count = 0;
    for (;;) {
        if (type == &ov_type_object) {
            return count;
        }
        if (!ov_obj_is_instance_type(type)) {
            *last = type;
            return count + 1;
        }
        if (!OV_OBJ_TYPE_HAS_SLOT(type, parent)) {
            return count;
        }
        ov_obj_t parent = OV_OBJ_FROM_PTR(OV_OBJ_TYPE_GET_SLOT(type, parent));
        if (ov_obj_is_type(parent, &ov_type_tuple)) {
            const ov_obj_tuple_t *bases = OV_OBJ_TO_PTR(parent);
            for (size_t i = 0; i + 1 < bases->len; i++) {
                count += count_native_bases((const ov_obj_type_t *)OV_OBJ_TO_PTR(bases->items[i]), last);
            }
            type = (const ov_obj_type_t *)OV_OBJ_TO_PTR(bases->items[bases->len - 1]);
        } else {
            type = (const ov_obj_type_t *)OV_OBJ_TO_PTR(parent);
        }
    }
}

// Stands in subobj[0] until the native object exists; called bound to the instance (from
// `super().__init__(...)`), it makes the native object from the call's arguments.
static ov_obj_t native_base_init_wrapper(size_t n_args, const ov_obj_t *args, ov_map_t *kw_args) {
    ov_obj_instance_t *self = OV_OBJ_TO_PTR(args[0]);
    const ov_obj_type_t *native_base = NULL;
    count_native_bases(self->base.type, &native_base);
    size_t n_pos = n_args - 1;
    size_t n_kw = kw_args == NULL ? 0 : kw_args->used;
    ov_obj_t *call_args = m_new(ov_obj_t, n_pos + 2 * n_kw + 1);
    memcpy(call_args, args + 1, n_pos * sizeof(ov_obj_t));
    size_t k = n_pos;
    for (size_t i = 0; n_kw != 0 && i < kw_args->alloc; i++) {
        if (ov_map_slot_is_filled(kw_args, i)) {
            call_args[k++] = kw_args->table[i].key;
            call_args[k++] = kw_args->table[i].value;
        }
    }
    self->subobj[0] = OV_OBJ_TYPE_GET_SLOT(native_base, make_new)(native_base, n_pos, n_kw, call_args);
    m_del(ov_obj_t, call_args, n_pos + 2 * n_kw + 1);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(native_base_init_wrapper_obj, 1, native_base_init_wrapper);

void ov_obj_assert_native_inited(ov_obj_t native_object) {
    if (native_object == OV_OBJ_FROM_PTR(&native_base_init_wrapper_obj)) {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("Call super().__init__() before accessing native object."));
    }
}

void *ov_obj_native_of(ov_obj_t obj, const ov_obj_type_t *type) {
    ov_obj_t native = ov_obj_cast_to_native_base(obj, OV_OBJ_FROM_PTR(type));
    ov_obj_assert_native_inited(native);
    return OV_OBJ_TO_PTR(native);
}

ov_obj_t ov_obj_cast_to_native_base(ov_obj_t self_in, ov_obj_t native_type) {
    const ov_obj_type_t *self_type = ov_obj_get_type(self_in);
    if (OV_OBJ_FROM_PTR(self_type) == native_type) {
        return self_in;
    }
    if (!ov_obj_is_instance_type(self_type) || !ov_obj_is_subclass_fast(OV_OBJ_FROM_PTR(self_type), native_type)) {
        return OV_OBJ_NULL;
    }
    return ((ov_obj_instance_t *)OV_OBJ_TO_PTR(self_in))->subobj[0];
}

// ---- Instances ----------------------------------------------------------------------------

struct class_lookup_data {
    ov_obj_instance_t *obj;  // the instance, or the class for lookups on a class
    qstr attr;
    size_t slot_offset;  // offset of the native slot that counts as a hit; 0 for none
    ov_obj_t *dest;
    bool is_type;
};

static bool native_type_has_slot(const ov_obj_type_t *type, size_t slot_offset) {
    if (*((const uint8_t *)type + slot_offset) != 0) {
        return true;
    }
    // A native type that is its own iterator iterates without an iter slot of its own.
    return slot_offset == OV_OBJ_TYPE_OFFSETOF_SLOT(iter) &&
           (type->flags & OV_TYPE_FLAG_ITER_MASK) != OV_TYPE_FLAG_ITER_IS_GETITER;
}

static bool lookup_found(const class_lookup_data *lookup) {
    return lookup->dest[0] != OV_OBJ_NULL;
}

// What a class walk found in a dictionary: the member and the class whose dictionary holds
// it. Hits of a native slot or a native base object fill dest directly.
struct class_hit {
    ov_obj_t member;
    const ov_obj_type_t *holder;
    bool pure;  // the walk met only user classes: its result depends on (class, name) alone
};

// Depth-first, left to right, `object` skipped; the first hit wins. A native slot hit leaves
// OV_OBJ_SENTINEL in dest[0]. Returns whether the walk is over.
static bool class_find(class_lookup_data *lookup, const ov_obj_type_t *type, class_hit *hit) {
    // Only the walk over several bases recurses; a single chain is followed in the loop.
    ov_cstack_check();
    for (;;) {
        if (!ov_obj_is_instance_type(type)) {
            hit->pure = false;
            if (lookup->slot_offset != 0 && native_type_has_slot(type, lookup->slot_offset)) {
                lookup->dest[0] = OV_OBJ_SENTINEL;
                return true;
            }
        }
        if (OV_OBJ_TYPE_HAS_SLOT(type, locals_dict)) {
            ov_map_t *locals_map = &OV_OBJ_TYPE_GET_SLOT(type, locals_dict)->map;
            ov_map_elem_t *elem = ov_map_lookup(locals_map, OV_OBJ_NEW_QSTR(lookup->attr), OV_MAP_LOOKUP);
            if (elem != NULL) {
                hit->member = elem->value;
                hit->holder = type;
                return true;
            }
        }
        if (!lookup->is_type && !ov_obj_is_instance_type(type) && type != &ov_type_object) {
            ov_obj_t native = lookup->obj->subobj[0];
            if (native != OV_OBJ_FROM_PTR(&native_base_init_wrapper_obj)) {
                ov_load_method_maybe(native, lookup->attr, lookup->dest);
                if (lookup_found(lookup)) {
                    return true;
                }
            }
        }
        if (!OV_OBJ_TYPE_HAS_SLOT(type, parent)) {
            return false;
        }
        ov_obj_t parent = OV_OBJ_FROM_PTR(OV_OBJ_TYPE_GET_SLOT(type, parent));
        if (ov_obj_is_type(parent, &ov_type_tuple)) {
            const ov_obj_tuple_t *bases = OV_OBJ_TO_PTR(parent);
            for (size_t i = 0; i + 1 < bases->len; i++) {
                const ov_obj_type_t *base = OV_OBJ_TO_PTR(bases->items[i]);
                if (base == &ov_type_object) {
                    continue;
                }
                if (class_find(lookup, base, hit)) {
                    return true;
                }
            }
            type = (const ov_obj_type_t *)OV_OBJ_TO_PTR(bases->items[bases->len - 1]);
        } else {
            type = (const ov_obj_type_t *)OV_OBJ_TO_PTR(parent);
        }
        if (type == &ov_type_object) {
            return false;
        }
    }
}

// ---- The class-walk cache -------------------------------------------------------------------

// What the walk from a user class found for a name (or that it found nothing), for walks
// that met only user classes. Such a result changes only when a class dictionary does, or
// when a new class takes the address of a freed one: every class store and delete and every
// class creation starts a new epoch, and an entry holds only within the epoch that made it.
// When the 16-bit epoch wraps, the whole cache is cleared, so an old entry never comes back.
typedef struct _class_cache_entry_t {
    const ov_obj_type_t *type;
    ov_obj_t member;  // null: not found in the classes
    uint16_t attr;
    uint16_t epoch;
} class_cache_entry_t;
// Each pair has two places, picked by two independent bits of one hash: a program's hot
// (class, name) pairs are many, and with one place any two of them sharing it would keep
// replacing each other (several classes answering the same method names, say).
#define CLASS_CACHE_BITS (7)
static class_cache_entry_t class_cache[1 << CLASS_CACHE_BITS];
uint16_t ov_class_cache_epoch = 1;

ov_attr_cache_entry_t ov_attr_cache[1 << OV_ATTR_CACHE_BITS];

static void class_cache_new_epoch(void) {
    if (++ov_class_cache_epoch == 0) {
        memset(class_cache, 0, sizeof(class_cache));
        memset(ov_attr_cache, 0, sizeof(ov_attr_cache));
        ov_class_cache_epoch = 1;
    }
}

// Classes sit at neighbouring addresses and names have neighbouring numbers: the words are
// mixed until both groups of index bits depend on all of theirs.
static inline uint32_t class_cache_hash(const ov_obj_type_t *type, qstr attr) {
    uint32_t h = (uint32_t)(uintptr_t)type * 0x9e3779b1u + (uint32_t)attr * 0x85ebca77u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    return h ^ (h >> 12);
}
static inline class_cache_entry_t *class_cache_first(uint32_t h) {
    return &class_cache[h >> (32 - CLASS_CACHE_BITS)];
}
static inline class_cache_entry_t *class_cache_second(uint32_t h) {
    return &class_cache[((h * 0x85ebca6bu) ^ (h >> 7)) >> (32 - CLASS_CACHE_BITS)];
}

static inline bool class_cache_entry_is(const class_cache_entry_t *e, const ov_obj_type_t *type, qstr attr) {
    return e->type == type && e->attr == attr && e->epoch == ov_class_cache_epoch;
}

// The entry for (type, attr) made in this epoch, or null.
static inline const class_cache_entry_t *class_cache_find(const ov_obj_type_t *type, qstr attr) {
    uint32_t h = class_cache_hash(type, attr);
    const class_cache_entry_t *e = class_cache_first(h);
    if (class_cache_entry_is(e, type, attr)) {
        return e;
    }
    e = class_cache_second(h);
    return class_cache_entry_is(e, type, attr) ? e : nullptr;
}

static inline bool class_cache_entry_is_live(const class_cache_entry_t *e) {
    return e->epoch == ov_class_cache_epoch && e->type != nullptr;
}

// A free place of the two, else the first after moving its pair to that pair's other place
// when that one is free, else the second, whichever pair holds it.
static void class_cache_store(const ov_obj_type_t *type, qstr attr, ov_obj_t member) {
    uint32_t h = class_cache_hash(type, attr);
    class_cache_entry_t *e = class_cache_first(h);
    if (class_cache_entry_is_live(e)) {
        class_cache_entry_t *second = class_cache_second(h);
        if (class_cache_entry_is_live(second)) {
            uint32_t other_h = class_cache_hash(e->type, e->attr);
            class_cache_entry_t *other = class_cache_first(other_h) == e ? class_cache_second(other_h) : class_cache_first(other_h);
            if (class_cache_entry_is_live(other)) {
                e = second;
            } else {
                *other = *e;
            }
        } else {
            e = second;
        }
    }
    *e = {type, member, (uint16_t)attr, ov_class_cache_epoch};
}

static void class_lookup(class_lookup_data *lookup, const ov_obj_type_t *type) {
    class_hit hit = {OV_OBJ_NULL, type, false};
    if (ov_obj_is_instance_type(type)) {
        const class_cache_entry_t *entry = class_cache_find(type, lookup->attr);
        if (entry != nullptr) {
            hit.member = entry->member;
        } else {
            hit.pure = true;
            class_find(lookup, type, &hit);
            if (hit.pure) {
                class_cache_store(type, lookup->attr, hit.member);
            }
        }
    } else {
        class_find(lookup, type, &hit);
    }
    ov_obj_t member = hit.member;
    if (member == OV_OBJ_NULL) {
        return;
    }
    if (lookup->is_type) {
        if (ov_obj_is_type(member, &ov_type_classmethod)) {
            // On a class, a class method binds to that class.
            lookup->dest[0] = ((ov_obj_static_class_method_t *)OV_OBJ_TO_PTR(member))->fun;
            lookup->dest[1] = OV_OBJ_FROM_PTR(lookup->obj);
        } else {
            ov_convert_member_lookup(OV_OBJ_NULL, hit.holder, member, lookup->dest);
        }
    } else if (ov_obj_is_type(member, &ov_type_property)) {
        lookup->dest[0] = member;
        // A native base's property reads and writes the native object inside the instance.
        if (!ov_obj_is_instance_type(hit.holder)) {
            ov_obj_t native = lookup->obj->subobj[0];
            ov_obj_assert_native_inited(native);
            lookup->dest[1] = native;
        }
    } else {
        ov_convert_member_lookup(OV_OBJ_FROM_PTR(lookup->obj), hit.holder, member, lookup->dest);
    }
}

// The instance's member at the slot, when it is the name looked up.
static inline ov_map_elem_t *member_at(ov_obj_instance_t *self, size_t slot, ov_obj_t key) {
    if (slot >= self->members.alloc) {
        return nullptr;
    }
    ov_map_elem_t *elem = &self->members.table[slot];
    return elem->key == key ? elem : nullptr;
}

// The member of the instance at the slot where the entry found it the time before; that slot
// becomes the entry's first, so that a run of look-ups in instances of that layout after one
// in the other is answered inline from its second look-up on.
static inline ov_map_elem_t *attr_cache_member_before(ov_attr_cache_entry_t *e, const ov_obj_type_t *type,
    ov_obj_t key, ov_obj_instance_t *self) {
    if (e->type != type || e->key != key || e->member != OV_OBJ_NULL) {
        return nullptr;
    }
    ov_map_elem_t *elem = member_at(self, e->slot_before, key);
    if (elem != nullptr) {
        uint16_t slot = e->slot;
        e->slot = e->slot_before;
        e->slot_before = slot;
    }
    return elem;
}

static inline void attr_cache_note_member(ov_attr_cache_entry_t *e, const ov_obj_type_t *type, ov_obj_t key,
    const ov_obj_instance_t *self, const ov_map_elem_t *elem) {
    size_t slot = (size_t)(elem - self->members.table);
    if (slot > UINT16_MAX) {
        return;
    }
    bool same = e->type == type && e->key == key && e->member == OV_OBJ_NULL;
    ov_attr_cache_entry_t n = {type, key, OV_OBJ_NULL, {same ? e->slot : (uint16_t)slot}, (uint16_t)slot};
    *e = n;
}

// An instance of a class with plain attributes stores every name as a member: a new one is
// added here as the generic store would add it. Out of line: inlined into the interpreter
// loop, its register spills left stale object words in that long-lived frame, which the
// collector scans conservatively (dead objects stayed alive).
bool ov_obj_instance_store_member_fast(ov_obj_t obj, qstr attr, ov_obj_t value) {
    ov_obj_instance_t *self = ov_obj_plain_instance(obj);
    if (value == OV_OBJ_NULL || self == nullptr) {  // a null value deletes
        return false;
    }
    ov_obj_t key = OV_OBJ_NEW_QSTR(attr);
    ov_attr_cache_entry_t *e = ov_attr_cache_entry(self->base.type, key);
    ov_map_elem_t *elem;
    if (e->type == self->base.type && e->key == key && (elem = ov_attr_cache_member(e, self)) != nullptr) {
        elem->value = value;
        return true;
    }
    elem = attr_cache_member_before(e, self->base.type, key, self);
    if (elem == nullptr) {
        elem = ov_obj_instance_member(self, attr);
        if (elem == nullptr) {
            ov_obj_instance_note_member(attr);
            elem = ov_map_lookup(&self->members, key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
        }
        attr_cache_note_member(e, self->base.type, key, self, elem);
    }
    elem->value = value;
    return true;
}

// A class member as LOAD_METHOD gives it for the instance obj.
static inline void bind_class_member(ov_obj_t obj, const ov_obj_type_t *type, ov_obj_t member, ov_obj_t *dest) {
    if (ov_obj_is_type(member, &ov_type_fun_bc)) {
        dest[0] = member;
        dest[1] = obj;
        return;
    }
    dest[0] = OV_OBJ_NULL;
    dest[1] = OV_OBJ_NULL;
    ov_convert_member_lookup(obj, type, member, dest);
}

// The fast look-up when the cache entry did not answer: the member scan and the class cache,
// whose answers are kept in the entry for the next time.
bool ov_obj_instance_load_method_refill(ov_obj_instance_t *self, qstr attr, ov_obj_t *dest, ov_attr_cache_entry_t *e) {
    // __getattr__ (reached only on a miss), __dict__ and the two names every object answers
    // itself take the generic road.
    if (attr == OV_QSTR___class__ || attr == OV_QSTR___next__ || attr == OV_QSTR___dict__) {
        return false;
    }
    const ov_obj_type_t *type = self->base.type;
    ov_obj_t key = OV_OBJ_NEW_QSTR(attr);
    bool entry_is_ours = e->type == type && e->key == key;
    if (entry_is_ours && e->member != OV_OBJ_NULL && e->epoch == ov_class_cache_epoch && !ov_obj_instance_may_hold(attr)) {
        bind_class_member(OV_OBJ_FROM_PTR(self), type, e->member, dest);
        return true;
    }
    ov_map_elem_t *elem = attr_cache_member_before(e, type, key, self);
    if (elem != nullptr) {
        dest[0] = elem->value;
        dest[1] = OV_OBJ_NULL;
        return true;
    }
    elem = ov_obj_instance_may_hold(attr) ? ov_obj_instance_member(self, attr) : nullptr;
    if (elem != nullptr) {
        attr_cache_note_member(e, type, key, self, elem);
        dest[0] = elem->value;
        dest[1] = OV_OBJ_NULL;
        return true;
    }
    const class_cache_entry_t *entry = class_cache_find(type, attr);
    if (entry == nullptr || entry->member == OV_OBJ_NULL) {
        return false;
    }
    *e = {type, key, entry->member, {ov_class_cache_epoch}, 0};
    bind_class_member(OV_OBJ_FROM_PTR(self), type, entry->member, dest);
    return true;
}

// Looks attr up for the instance; dest[0] null when absent, OV_OBJ_SENTINEL on a native hit.
static void instance_lookup(ov_obj_t self_in, qstr attr, size_t slot_offset, ov_obj_t *dest) {
    ov_obj_instance_t *self = OV_OBJ_TO_PTR(self_in);
    dest[0] = OV_OBJ_NULL;
    dest[1] = OV_OBJ_NULL;
    class_lookup_data lookup = {self, attr, slot_offset, dest, false};
    class_lookup(&lookup, self->base.type);
}

// ---- Member table sizes ----------------------------------------------------------------------

// How big the member tables of a class's instances were when their __init__ returned, so that
// a new instance's table starts at that size instead of growing through each smaller one (a
// rehash, an allocation and a free per step). Kept beside the classes, keyed by address: a
// class made at a freed one's address starts without a size.
typedef struct _members_size_t {
    const ov_obj_type_t *type;
    size_t alloc;
} members_size_t;
#define MEMBERS_SIZE_BITS (5)
static members_size_t members_sizes[1 << MEMBERS_SIZE_BITS];

static inline members_size_t *members_size_of(const ov_obj_type_t *type) {
    return &members_sizes[((uint32_t)(uintptr_t)type * 0x9e3779b1u) >> (32 - MEMBERS_SIZE_BITS)];
}

// The table size that a member table grown one entry at a time reaches with n entries (the
// map's first sizes); beyond them a table grows on from the largest.
static size_t members_size_for(size_t n) {
    static const uint8_t sizes[] = {0, 2, 4, 6, 8, 10, 12, 17, 23, 29};
    for (size_t i = 0; i < OV_ARRAY_SIZE(sizes); i++) {
        if (sizes[i] >= n) {
            return sizes[i];
        }
    }
    return sizes[OV_ARRAY_SIZE(sizes) - 1];
}

static void members_size_note(const ov_obj_instance_t *o) {
    members_size_t *m = members_size_of(o->base.type);
    *m = {o->base.type, members_size_for(o->members.used)};
}

// Whether the class cache knows that the classes of a user class do not hold attr (so that
// no walk, with or without a native slot as a hit, can find it: the cached walks met only
// user classes).
static inline bool class_cache_knows_absent(const ov_obj_type_t *type, qstr attr) {
    const class_cache_entry_t *entry = class_cache_find(type, attr);
    return entry != nullptr && entry->member == OV_OBJ_NULL;
}

// A new instance of a user class with num_native_bases (0 or 1) native bases.
static ov_obj_t new_instance(const ov_obj_type_t *cls, size_t num_native_bases) {
    size_t size = sizeof(ov_obj_instance_t) + num_native_bases * sizeof(ov_obj_t);
    // Only instances whose class has __del__ pay for a finaliser.
    ov_obj_t del[2] = {OV_OBJ_NULL, OV_OBJ_NULL};
    if (!class_cache_knows_absent(cls, OV_QSTR___del__)) {
        class_lookup_data lookup = {NULL, OV_QSTR___del__, 0, del, true};
        class_lookup(&lookup, cls);
    }
    ov_obj_instance_t *o = del[0] != OV_OBJ_NULL ? (ov_obj_instance_t *)ov_obj_malloc_with_finaliser_helper(size, cls)
                                                 : (ov_obj_instance_t *)ov_obj_malloc_helper(size, cls);
    const members_size_t *m = members_size_of(cls);
    ov_map_init(&o->members, m->type == cls ? m->alloc : 0);
    if (num_native_bases != 0) {
        o->subobj[0] = OV_OBJ_FROM_PTR(&native_base_init_wrapper_obj);
    }
    return OV_OBJ_FROM_PTR(o);
}

ov_obj_t ov_obj_new_instance(const ov_obj_type_t *cls, const ov_obj_type_t **native_base) {
    *native_base = NULL;
    return new_instance(cls, count_native_bases(cls, native_base));
}

ov_obj_t ov_obj_instance_make_new(const ov_obj_type_t *self, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_type_t *native_base = NULL;
    size_t num_native_bases = count_native_bases(self, &native_base);

    // A user __new__ first: its result is the instance only if it is of exactly this class.
    ov_obj_t init_fn[2] = {OV_OBJ_NULL, OV_OBJ_NULL};
    class_lookup_data lookup = {NULL, OV_QSTR___new__, OV_OBJ_TYPE_OFFSETOF_SLOT(make_new), init_fn, false};
    if (!class_cache_knows_absent(self, OV_QSTR___new__)) {
        class_lookup(&lookup, self);
    }
    ov_obj_t new_obj;
    if (init_fn[0] == OV_OBJ_SENTINEL || init_fn[0] == OV_OBJ_NULL) {
        new_obj = new_instance(self, num_native_bases);
    } else {
        new_obj = ov_call_method_self_n_kw(init_fn[0], OV_OBJ_FROM_PTR(self), n_args, n_kw, args);
        if (ov_obj_get_type(new_obj) != self) {
            return new_obj;
        }
    }

    ov_obj_instance_t *o = OV_OBJ_TO_PTR(new_obj);
    init_fn[0] = init_fn[1] = OV_OBJ_NULL;
    const class_cache_entry_t *init_entry = class_cache_find(self, OV_QSTR___init__);
    if (init_entry != nullptr && ov_obj_is_type(init_entry->member, &ov_type_fun_bc)) {
        // The usual __init__: a plain function of the classes, bound to the instance.
        init_fn[0] = init_entry->member;
        init_fn[1] = new_obj;
    } else if (init_entry == nullptr || init_entry->member != OV_OBJ_NULL) {
        lookup = {o, OV_QSTR___init__, 0, init_fn, false};
        class_lookup(&lookup, self);
    }
    if (init_fn[0] != OV_OBJ_NULL) {
        ov_obj_t init_ret = init_fn[1] == OV_OBJ_NULL ? ov_call_function_n_kw(init_fn[0], n_args, n_kw, args)
                                                      : ov_call_method_self_n_kw(init_fn[0], init_fn[1], n_args, n_kw, args);
        if (init_ret != ov_const_none) {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("__init__() should return None, not '%s'"),
                ov_obj_get_type_str(init_ret));
        }
    }
    members_size_note(o);

    // A native base that __init__ did not initialise is made from the call's arguments.
    if (native_base != NULL && o->subobj[0] == OV_OBJ_FROM_PTR(&native_base_init_wrapper_obj)) {
        o->subobj[0] = OV_OBJ_TYPE_GET_SLOT(native_base, make_new)(native_base, n_args, n_kw, args);
    }
    return new_obj;
}

static bool native_is_namedtuple(ov_obj_t native) {
    const ov_obj_type_t *type = ov_obj_get_type(native);
    return OV_OBJ_TYPE_HAS_SLOT(type, print) && OV_OBJ_TYPE_GET_SLOT(type, print) == ov_obj_namedtuple_print;
}

static void instance_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    ov_obj_instance_t *self = OV_OBJ_TO_PTR(self_in);
    ov_print_kind_t base_kind = (ov_print_kind_t)(kind & ~PRINT_EXC_SUBCLASS);
    ov_obj_t member[2];
    size_t native_print = OV_OBJ_TYPE_OFFSETOF_SLOT(print);
    instance_lookup(self_in, base_kind == PRINT_STR ? OV_QSTR___str__ : OV_QSTR___repr__, native_print, member);
    if (member[0] == OV_OBJ_NULL && base_kind == PRINT_STR) {
        instance_lookup(self_in, OV_QSTR___repr__, native_print, member);
    }
    if (member[0] == OV_OBJ_SENTINEL) {
        ov_obj_t native = self->subobj[0];
        if (ov_obj_is_native_exception_instance(native)) {
            if (base_kind != PRINT_STR) {
                ov_print_str(print, qstr_str(self->base.type->name));
            }
            ov_obj_print_helper(print, native, (ov_print_kind_t)(kind | PRINT_EXC_SUBCLASS));
        } else if (native_is_namedtuple(native)) {
            ov_obj_namedtuple_print_as(print, native, self->base.type->name);
        } else {
            ov_obj_print_helper(print, native, kind);
        }
        return;
    }
    if (member[0] != OV_OBJ_NULL) {
        ov_obj_t r = ov_call_method_n_kw(0, 0, member);
        ov_obj_print_helper(print, r, PRINT_STR);
        return;
    }
    ov_printf(print, "<%s object at %p>", qstr_str(self->base.type->name), (void *)self);
}

static ov_obj_t instance_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    ov_obj_instance_t *self = OV_OBJ_TO_PTR(self_in);
    if (op >= OV_UNARY_OP_NUM_RUNTIME || op == OV_UNARY_OP_NOT || op == OV_UNARY_OP_SIZEOF) {
        return OV_OBJ_NULL;
    }
    qstr name = ov_unary_op_method_name[op];
    ov_obj_t member[2];
    instance_lookup(self_in, name, OV_OBJ_TYPE_OFFSETOF_SLOT(unary_op), member);
    if (member[0] == OV_OBJ_SENTINEL) {
        return ov_unary_op(op, self->subobj[0]);
    }
    if (member[0] != OV_OBJ_NULL) {
        ov_obj_t val = ov_call_method_n_kw(0, 0, member);
        switch (op) {
            case OV_UNARY_OP_HASH:
                return OV_OBJ_NEW_SMALL_INT(ov_obj_get_int_truncated(val));
            case OV_UNARY_OP_INT_MAYBE:
                if (!ov_obj_is_int(val)) {
                    ov_raise_TypeError(NULL);
                }
                return val;
            default:
                return val;
        }
    }
    if (op == OV_UNARY_OP_HASH) {
        // A class that defines equality but no hash is unhashable.
        instance_lookup(self_in, OV_QSTR___eq__, 0, member);
        if (member[0] == OV_OBJ_NULL) {
            return OV_OBJ_NEW_SMALL_INT((ov_uint_t)self_in);
        }
    }
    return OV_OBJ_NULL;
}

static ov_obj_t instance_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    ov_obj_instance_t *lhs = OV_OBJ_TO_PTR(lhs_in);
    if (op >= OV_BINARY_OP_NUM_RUNTIME) {
        return OV_OBJ_NULL;
    }
    qstr name = ov_binary_op_method_name[op];
    bool inplace = op >= OV_BINARY_OP_INPLACE_OR && op <= OV_BINARY_OP_INPLACE_POWER;
    ov_obj_t dest[3];
    if (name == OV_QSTR_) {
        if (!inplace) {
            return OV_OBJ_NULL;
        }
        // In-place forms without a method name of their own: a method of the plain form retries
        // through the caller, but a native base still updates its own object in place.
        name = ov_binary_op_method_name[op + (OV_BINARY_OP_OR - OV_BINARY_OP_INPLACE_OR)];
        instance_lookup(lhs_in, name, OV_OBJ_TYPE_OFFSETOF_SLOT(binary_op), dest);
        if (dest[0] != OV_OBJ_SENTINEL) {
            return OV_OBJ_NULL;
        }
    } else {
        instance_lookup(lhs_in, name, OV_OBJ_TYPE_OFFSETOF_SLOT(binary_op), dest);
    }
    if (dest[0] == OV_OBJ_SENTINEL) {
        ov_obj_t native = lhs->subobj[0];
        ov_obj_t res = ov_binary_op(op, native, rhs_in);
        // A native object updated in place stays wrapped: the instance is the result.
        return inplace && res == native ? lhs_in : res;
    }
    if (dest[0] == OV_OBJ_NULL) {
        return OV_OBJ_NULL;
    }
    dest[2] = rhs_in;
    ov_obj_t res = ov_call_method_n_kw(1, 0, dest);
    if (res == ov_const_notimplemented) {
        return OV_OBJ_NULL;
    }
    if (op == OV_BINARY_OP_CONTAINS) {
        return ov_obj_new_bool(ov_obj_is_true(res));
    }
    return res;
}

void ov_obj_instance_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    ov_obj_instance_t *self = OV_OBJ_TO_PTR(self_in);
    const ov_obj_type_t *type = self->base.type;
    if (dest[0] == OV_OBJ_NULL) {
        ov_map_elem_t *elem = ov_obj_instance_member(self, attr);
        if (elem != NULL) {
            dest[0] = elem->value;
            return;
        }
        if (attr == OV_QSTR___dict__) {
            // A read-only snapshot of the members.
            ov_obj_t dict = ov_obj_new_dict(self->members.used);
            for (size_t i = 0; i < self->members.alloc; i++) {
                if (ov_map_slot_is_filled(&self->members, i)) {
                    ov_obj_dict_store(dict, self->members.table[i].key, self->members.table[i].value);
                }
            }
            ov_obj_dict_get_map(dict)->is_fixed = 1;
            dest[0] = dict;
            return;
        }
        class_lookup_data lookup = {self, attr, 0, dest, false};
        class_lookup(&lookup, type);
        ov_obj_t member = dest[0];
        if (member != OV_OBJ_NULL) {
            if (type->flags & OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS) {
                if (ov_obj_is_type(member, &ov_type_property)) {
                    ov_obj_t getter = ((ov_obj_property_t *)OV_OBJ_TO_PTR(member))->proxy[0];
                    if (getter == ov_const_none) {
                        ov_raise_AttributeError(OV_ERROR_TEXT("unreadable attribute"));
                    }
                    ov_obj_t target = dest[1] != OV_OBJ_NULL ? dest[1] : self_in;
                    dest[0] = ov_call_function_n_kw(getter, 1, 0, &target);
                    dest[1] = OV_OBJ_NULL;
                } else if (dest[1] == OV_OBJ_NULL) {
                    ov_obj_t get[4];
                    ov_load_method_maybe(member, OV_QSTR___get__, get);
                    if (get[0] != OV_OBJ_NULL) {
                        get[2] = self_in;
                        get[3] = OV_OBJ_FROM_PTR(type);
                        dest[0] = ov_call_method_n_kw(2, 0, get);
                    }
                }
            }
            return;
        }
        switch (attr) {
            case OV_QSTR___getattr__:
            case OV_QSTR___get__:
            case OV_QSTR___set__:
            case OV_QSTR___delete__:
            case OV_QSTR___setattr__:
            case OV_QSTR___delattr__:
            case OV_QSTR___set_name__:
                return;
            default:
                break;
        }
        ov_obj_t dest2[3];
        instance_lookup(self_in, OV_QSTR___getattr__, 0, dest2);
        if (dest2[0] != OV_OBJ_NULL) {
            dest2[2] = OV_OBJ_NEW_QSTR(attr);
            dest[0] = ov_call_method_n_kw(1, 0, dest2);
            dest[1] = OV_OBJ_NULL;
        }
        return;
    }

    // Store (dest[1] the value) or delete (dest[1] null); success clears dest[0].
    ov_obj_t value = dest[1];
    if (type->flags & OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS) {
        ov_obj_t member[4];
        instance_lookup(self_in, attr, 0, member);
        if (member[0] != OV_OBJ_NULL && ov_obj_is_type(member[0], &ov_type_property)) {
            const ov_obj_t *proxy = ((ov_obj_property_t *)OV_OBJ_TO_PTR(member[0]))->proxy;
            ov_obj_t accessor = value != OV_OBJ_NULL ? proxy[1] : proxy[2];
            if (accessor == ov_const_none) {
                return;  // read-only property: a failure
            }
            ov_obj_t args[2] = {member[1] != OV_OBJ_NULL ? member[1] : self_in, value};
            ov_call_function_n_kw(accessor, value != OV_OBJ_NULL ? 2 : 1, 0, args);
            dest[0] = OV_OBJ_NULL;
            return;
        }
        if (member[0] != OV_OBJ_NULL && member[1] == OV_OBJ_NULL) {
            ov_load_method_maybe(member[0], value != OV_OBJ_NULL ? OV_QSTR___set__ : OV_QSTR___delete__, member);
            if (member[0] != OV_OBJ_NULL) {
                member[2] = self_in;
                member[3] = value;
                ov_call_method_n_kw(value != OV_OBJ_NULL ? 2 : 1, 0, member);
                dest[0] = OV_OBJ_NULL;
                return;
            }
        }
        instance_lookup(self_in, value != OV_OBJ_NULL ? OV_QSTR___setattr__ : OV_QSTR___delattr__, 0, member);
        if (member[0] != OV_OBJ_NULL) {
            member[2] = OV_OBJ_NEW_QSTR(attr);
            member[3] = value;
            ov_call_method_n_kw(value != OV_OBJ_NULL ? 2 : 1, 0, member);
            dest[0] = OV_OBJ_NULL;
            return;
        }
    }
    if (value != OV_OBJ_NULL) {
        ov_obj_instance_note_member(attr);
        ov_obj_t key = OV_OBJ_NEW_QSTR(attr);
        ov_map_elem_t *elem = ov_map_lookup(&self->members, key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
        elem->value = value;
        attr_cache_note_member(ov_attr_cache_entry(type, key), type, key, self, elem);
        dest[0] = OV_OBJ_NULL;
    } else if (ov_map_lookup(&self->members, OV_OBJ_NEW_QSTR(attr), OV_MAP_LOOKUP_REMOVE_IF_FOUND) != NULL) {
        dest[0] = OV_OBJ_NULL;
    }
}

static ov_obj_t instance_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    ov_obj_instance_t *self = OV_OBJ_TO_PTR(self_in);
    ov_obj_t member[4];
    size_t native_subscr = OV_OBJ_TYPE_OFFSETOF_SLOT(subscr);
    size_t n_args;
    if (value == OV_OBJ_NULL) {
        instance_lookup(self_in, OV_QSTR___delitem__, native_subscr, member);
        n_args = 1;
    } else if (value == OV_OBJ_SENTINEL) {
        instance_lookup(self_in, OV_QSTR___getitem__, native_subscr, member);
        n_args = 1;
    } else {
        instance_lookup(self_in, OV_QSTR___setitem__, native_subscr, member);
        n_args = 2;
    }
    if (member[0] == OV_OBJ_SENTINEL) {
        // The native slot gets the instance itself; it finds its state by casting.
        const ov_obj_type_t *native_base = NULL;
        count_native_bases(self->base.type, &native_base);
        return OV_OBJ_TYPE_GET_SLOT(native_base, subscr)(self_in, index, value);
    }
    if (member[0] == OV_OBJ_NULL) {
        return OV_OBJ_NULL;
    }
    member[2] = index;
    member[3] = value;
    ov_obj_t ret = ov_call_method_n_kw(n_args, 0, member);
    return value == OV_OBJ_SENTINEL ? ret : ov_const_none;
}

ov_obj_t ov_obj_instance_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_obj_instance_t *self = OV_OBJ_TO_PTR(self_in);
    ov_obj_t member[2];
    instance_lookup(self_in, OV_QSTR___call__, OV_OBJ_TYPE_OFFSETOF_SLOT(call), member);
    if (member[0] == OV_OBJ_NULL) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("'%q' object isn't callable"), (qstr)self->base.type->name);
    }
    if (member[0] == OV_OBJ_SENTINEL) {
        return ov_call_function_n_kw(self->subobj[0], n_args, n_kw, args);
    }
    if (member[1] == OV_OBJ_NULL) {
        return ov_call_function_n_kw(member[0], n_args, n_kw, args);
    }
    return ov_call_method_self_n_kw(member[0], member[1], n_args, n_kw, args);
}

bool ov_obj_instance_is_callable(ov_obj_t self_in) {
    ov_obj_t member[2];
    instance_lookup(self_in, OV_QSTR___call__, OV_OBJ_TYPE_OFFSETOF_SLOT(call), member);
    return member[0] != OV_OBJ_NULL;
}

ov_obj_t ov_obj_instance_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    ov_obj_instance_t *self = OV_OBJ_TO_PTR(self_in);
    ov_obj_t member[2];
    instance_lookup(self_in, OV_QSTR___iter__, OV_OBJ_TYPE_OFFSETOF_SLOT(iter), member);
    if (member[0] == OV_OBJ_NULL) {
        return OV_OBJ_NULL;
    }
    if (member[0] == OV_OBJ_SENTINEL) {
        ov_obj_t native = self->subobj[0];
        const ov_obj_type_t *type = ov_obj_get_type(native);
        if ((type->flags & OV_TYPE_FLAG_ITER_MASK) != OV_TYPE_FLAG_ITER_IS_GETITER &&
            (type->flags & OV_TYPE_FLAG_ITER_MASK) != OV_TYPE_FLAG_ITER_IS_CUSTOM) {
            return native;  // its own iterator
        }
        if (iter_buf == NULL) {
            iter_buf = m_new_obj(ov_obj_iter_buf_t);
        }
        return ov_getiter(native, iter_buf);
    }
    return ov_call_method_n_kw(0, 0, member);
}

static ov_int_t instance_get_buffer(ov_obj_t self_in, ov_buffer_info_t *bufinfo, ov_uint_t flags) {
    ov_obj_instance_t *self = OV_OBJ_TO_PTR(self_in);
    ov_obj_t member[2];
    instance_lookup(self_in, OV_QSTR_, OV_OBJ_TYPE_OFFSETOF_SLOT(buffer), member);
    if (member[0] != OV_OBJ_SENTINEL) {
        return 1;
    }
    const ov_obj_type_t *type = ov_obj_get_type(self->subobj[0]);
    return OV_OBJ_TYPE_GET_SLOT(type, buffer)(self->subobj[0], bufinfo, flags);
}

// ---- The type `type` --------------------------------------------------------------------

static void type_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    const ov_obj_type_t *self = OV_OBJ_TO_PTR(self_in);
    ov_printf(print, "<class '%s'>", qstr_str(self->name));
}

static ov_obj_t type_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type_in;
    ov_arg_check_num(n_args, n_kw, 1, 3, false);
    switch (n_args) {
        case 1:
            return OV_OBJ_FROM_PTR(ov_obj_get_type(args[0]));
        case 3:
            return ov_obj_new_type(ov_obj_str_get_qstr(args[0]), args[1], args[2]);
        default:
            ov_raise_TypeError(OV_ERROR_TEXT("type takes 1 or 3 arguments"));
    }
}

static ov_obj_t type_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_type_t *self = OV_OBJ_TO_PTR(self_in);
    if (!OV_OBJ_TYPE_HAS_SLOT(self, make_new)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("can't create '%q' instances"), (qstr)self->name);
    }
    return OV_OBJ_TYPE_GET_SLOT(self, make_new)(self, n_args, n_kw, args);
}

// Whether storing (key, value) in a class needs the special-accessor path.
static bool needs_special_accessors(ov_obj_t key, ov_obj_t value) {
    if (key == OV_OBJ_NEW_QSTR(OV_QSTR___setattr__) || key == OV_OBJ_NEW_QSTR(OV_QSTR___delattr__) ||
        ov_obj_is_type(value, &ov_type_property)) {
        return true;
    }
    static const uint16_t descriptor_names[] = {OV_QSTR___get__, OV_QSTR___set__, OV_QSTR___delete__};
    for (size_t i = 0; i < OV_ARRAY_SIZE(descriptor_names); i++) {
        ov_obj_t dest[2];
        ov_load_method_protected(value, descriptor_names[i], dest, true);
        if (dest[0] != OV_OBJ_NULL) {
            return true;
        }
    }
    return false;
}

static void type_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    ov_obj_type_t *self = OV_OBJ_TO_PTR(self_in);
    if (dest[0] == OV_OBJ_NULL) {
        if (attr == OV_QSTR___name__) {
            dest[0] = OV_OBJ_NEW_QSTR(self->name);
            return;
        }
        if (attr == OV_QSTR___dict__) {
            if (!OV_OBJ_TYPE_HAS_SLOT(self, locals_dict)) {
                dest[0] = ov_obj_new_dict(0);
                return;
            }
            ov_obj_dict_t *dict = OV_OBJ_TYPE_GET_SLOT(self, locals_dict);
            if (dict->map.is_fixed) {
                dest[0] = OV_OBJ_FROM_PTR(dict);
                return;
            }
            ov_obj_t copy = ov_obj_dict_copy(OV_OBJ_FROM_PTR(dict));
            ov_obj_dict_get_map(copy)->is_fixed = 1;
            dest[0] = copy;
            return;
        }
        if (attr == OV_QSTR___bases__) {
            if (self == &ov_type_object) {
                dest[0] = ov_const_empty_tuple;
                return;
            }
            ov_obj_t parent = OV_OBJ_TYPE_HAS_SLOT(self, parent)
                                  ? OV_OBJ_FROM_PTR(OV_OBJ_TYPE_GET_SLOT(self, parent))
                                  : OV_OBJ_FROM_PTR(&ov_type_object);
            dest[0] = ov_obj_is_type(parent, &ov_type_tuple) ? parent : ov_obj_new_tuple(1, &parent);
            return;
        }
        class_lookup_data lookup = {(ov_obj_instance_t *)self, attr, 0, dest, true};
        class_lookup(&lookup, self);
        return;
    }

    // Store or delete: only a class dictionary that is not fixed can change.
    if (!OV_OBJ_TYPE_HAS_SLOT(self, locals_dict)) {
        return;
    }
    ov_obj_dict_t *locals = OV_OBJ_TYPE_GET_SLOT(self, locals_dict);
    if (locals->map.is_fixed) {
        return;
    }
    ov_obj_t key = OV_OBJ_NEW_QSTR(attr);
    class_cache_new_epoch();
    if (dest[1] == OV_OBJ_NULL) {
        if (ov_map_lookup(&locals->map, key, OV_MAP_LOOKUP_REMOVE_IF_FOUND) != NULL) {
            dest[0] = OV_OBJ_NULL;
        }
        return;
    }
    if (!(self->flags & OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS) && needs_special_accessors(key, dest[1])) {
        if (self->flags & OV_TYPE_FLAG_IS_SUBCLASSED) {
            ov_raise_AttributeError(OV_ERROR_TEXT("can't add special method to already-subclassed class"));
        }
        self->flags |= OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS;
    }
    ov_map_lookup(&locals->map, key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = dest[1];
    dest[0] = OV_OBJ_NULL;
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_type, OV_QSTR_type, OV_TYPE_FLAG_NONE,
    make_new, type_make_new,
    print, type_print,
    call, type_call,
    attr, type_attr);

ov_obj_t ov_obj_new_type(qstr name, ov_obj_t bases_tuple, ov_obj_t locals_dict) {
    if (!ov_obj_is_type(bases_tuple, &ov_type_tuple) || !ov_obj_is_dict_or_ordereddict(locals_dict)) {
        ov_raise_TypeError(NULL);
    }
    const ov_obj_tuple_t *bases = OV_OBJ_TO_PTR(bases_tuple);
    uint16_t base_flags = OV_TYPE_FLAG_INSTANCE_TYPE | OV_TYPE_FLAG_EQ_NOT_REFLEXIVE |
                          OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE | OV_TYPE_FLAG_EQ_HAS_NEQ_TEST;
    for (size_t i = 0; i < bases->len; i++) {
        ov_obj_t b = bases->items[i];
        if (!ov_obj_is_type(b, &ov_type_type)) {
            ov_raise_TypeError(NULL);
        }
        ov_obj_type_t *t = OV_OBJ_TO_PTR(b);
        if (!OV_OBJ_TYPE_HAS_SLOT(t, make_new)) {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("type '%q' isn't an acceptable base type"), (qstr)t->name);
        }
        if (ov_obj_is_instance_type(t)) {
            t->flags |= OV_TYPE_FLAG_IS_SUBCLASSED;
        }
        // Properties of a native base are special accessors of its subclasses too.
        base_flags |= t->flags & OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS;
    }
    const void *base_protocol = NULL;
    if (bases->len > 0) {
        const ov_obj_type_t *first = OV_OBJ_TO_PTR(bases->items[0]);
        base_protocol = OV_OBJ_TYPE_GET_SLOT_OR_NULL(first, protocol);
    }
    size_t num_slots = 10 + (bases->len > 0) + (base_protocol != NULL);
    // The class keeps a dictionary of its own: later changes to the one it was made from (a
    // dict handed to type(), the body's locals()) do not change the class.
    locals_dict = ov_obj_dict_copy(locals_dict);
    ov_obj_type_t *o = (ov_obj_type_t *)m_malloc0(sizeof(ov_obj_empty_type_t) + num_slots * sizeof(void *));
    // The new class may sit where a freed one was: no cached walk may answer for it, and its
    // instances start without the old one's member table size.
    class_cache_new_epoch();
    members_size_of(o)->type = NULL;
    o->base.type = &ov_type_type;
    o->flags = base_flags;
    o->name = (uint16_t)name;
    OV_OBJ_TYPE_SET_SLOT(o, make_new, ov_obj_instance_make_new, 0);
    OV_OBJ_TYPE_SET_SLOT(o, print, instance_print, 1);
    OV_OBJ_TYPE_SET_SLOT(o, call, ov_obj_instance_call, 2);
    OV_OBJ_TYPE_SET_SLOT(o, unary_op, instance_unary_op, 3);
    OV_OBJ_TYPE_SET_SLOT(o, binary_op, instance_binary_op, 4);
    OV_OBJ_TYPE_SET_SLOT(o, attr, ov_obj_instance_attr, 5);
    OV_OBJ_TYPE_SET_SLOT(o, subscr, instance_subscr, 6);
    OV_OBJ_TYPE_SET_SLOT(o, iter, ov_obj_instance_getiter, 7);
    OV_OBJ_TYPE_SET_SLOT(o, buffer, instance_get_buffer, 8);
    OV_OBJ_TYPE_SET_SLOT(o, locals_dict, OV_OBJ_TO_PTR(locals_dict), 9);
    if (bases->len > 0) {
        const void *parent = bases->len == 1 ? (const void *)OV_OBJ_TO_PTR(bases->items[0])
                                             : (const void *)OV_OBJ_TO_PTR(bases_tuple);
        OV_OBJ_TYPE_SET_SLOT(o, parent, parent, 10);
        if (base_protocol != NULL) {
            OV_OBJ_TYPE_SET_SLOT(o, protocol, base_protocol, 11);
        }
    }

    ov_map_t *locals_map = ov_obj_dict_get_map(locals_dict);
    for (size_t i = 0; i < locals_map->alloc; i++) {
        if (!(o->flags & OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS) && ov_map_slot_is_filled(locals_map, i) &&
            needs_special_accessors(locals_map->table[i].key, locals_map->table[i].value)) {
            o->flags |= OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS;
        }
    }

    const ov_obj_type_t *native_base = NULL;
    if (count_native_bases(o, &native_base) > 1) {
        ov_raise_TypeError(OV_ERROR_TEXT("multiple bases have instance lay-out conflict"));
    }

    // A plain-function __new__ is a static method.
    ov_map_elem_t *elem = ov_map_lookup(locals_map, OV_OBJ_NEW_QSTR(OV_QSTR___new__), OV_MAP_LOOKUP);
    if (elem != NULL && ov_obj_get_type_qstr(elem->value) == OV_QSTR_function) {
        ov_obj_static_class_method_t *sm = ov_obj_malloc(ov_obj_static_class_method_t, &ov_type_staticmethod);
        sm->fun = elem->value;
        elem->value = OV_OBJ_FROM_PTR(sm);
    }

    for (size_t i = 0; i < locals_map->alloc; i++) {
        if (!ov_map_slot_is_filled(locals_map, i)) {
            continue;
        }
        ov_obj_t set_name[4];
        ov_load_method_protected(locals_map->table[i].value, OV_QSTR___set_name__, set_name, true);
        if (set_name[0] != OV_OBJ_NULL) {
            set_name[2] = OV_OBJ_FROM_PTR(o);
            set_name[3] = locals_map->table[i].key;
            ov_call_method_n_kw(2, 0, set_name);
        }
    }
    class_cache_new_epoch();  // __new__ became a static method above
    return OV_OBJ_FROM_PTR(o);
}

// ---- super ----------------------------------------------------------------------------------

static void super_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_super_t *self = OV_OBJ_TO_PTR(self_in);
    ov_print_str(print, "<super: ");
    ov_obj_print_helper(print, self->type, PRINT_STR);
    ov_print_str(print, ", ");
    ov_obj_print_helper(print, self->obj, PRINT_STR);
    ov_print_str(print, ">");
}

// What super(type, obj) needs of its two arguments, for both of its forms.
static void super_check(ov_obj_t type, ov_obj_t obj) {
    if (!ov_obj_is_type(type, &ov_type_type)) {
        ov_raise_TypeError(OV_ERROR_TEXT("first argument to super() must be type"));
    }
    ov_obj_t obj_type = ov_obj_is_type(obj, &ov_type_type) ? obj : OV_OBJ_FROM_PTR(ov_obj_get_type(obj));
    if (!ov_obj_is_subclass_fast(obj_type, type)) {
        ov_raise_TypeError(NULL);
    }
}

static ov_obj_t super_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type_in;
    ov_arg_check_num(n_args, n_kw, 2, 2, false);
    super_check(args[0], args[1]);
    ov_obj_super_t *o = ov_obj_malloc(ov_obj_super_t, &ov_type_super);
    o->type = args[0];
    o->obj = args[1];
    return OV_OBJ_FROM_PTR(o);
}

static void super_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    if (dest[0] != OV_OBJ_NULL) {
        return;  // only loads
    }
    ov_obj_super_t *self = OV_OBJ_TO_PTR(self_in);
    const ov_obj_type_t *type = OV_OBJ_TO_PTR(self->type);
    class_lookup_data lookup = {(ov_obj_instance_t *)OV_OBJ_TO_PTR(self->obj), attr,
        attr == OV_QSTR___init__ ? OV_OBJ_TYPE_OFFSETOF_SLOT(make_new) : 0, dest, false};
    // A lookup through super on a class binds to the class.
    lookup.is_type = ov_obj_is_type(self->obj, &ov_type_type);
    if (OV_OBJ_TYPE_HAS_SLOT(type, parent)) {
        ov_obj_t parent = OV_OBJ_FROM_PTR(OV_OBJ_TYPE_GET_SLOT(type, parent));
        if (ov_obj_is_type(parent, &ov_type_tuple)) {
            const ov_obj_tuple_t *bases = OV_OBJ_TO_PTR(parent);
            for (size_t i = 0; i < bases->len && !lookup_found(&lookup); i++) {
                const ov_obj_type_t *base = OV_OBJ_TO_PTR(bases->items[i]);
                if (base != &ov_type_object) {
                    class_lookup(&lookup, base);
                }
            }
        } else if (OV_OBJ_TO_PTR(parent) != (void *)&ov_type_object) {
            class_lookup(&lookup, (const ov_obj_type_t *)OV_OBJ_TO_PTR(parent));
        }
    }
    if (dest[0] == OV_OBJ_SENTINEL) {
        // The native constructor, reached as super().__init__: make the native object.
        dest[0] = OV_OBJ_FROM_PTR(&native_base_init_wrapper_obj);
        dest[1] = self->obj;
        return;
    }
    if (dest[0] == OV_OBJ_NULL) {
        ov_map_t *object_map = &OV_OBJ_TYPE_GET_SLOT(&ov_type_object, locals_dict)->map;
        ov_map_elem_t *elem = ov_map_lookup(object_map, OV_OBJ_NEW_QSTR(attr), OV_MAP_LOOKUP);
        if (elem != NULL) {
            ov_convert_member_lookup(self->obj, &ov_type_object, elem->value, dest);
        }
        return;
    }
    ov_obj_t member = dest[0];
    if (ov_obj_is_type(member, &ov_type_property)) {
        ov_obj_t getter = ((ov_obj_property_t *)OV_OBJ_TO_PTR(member))->proxy[0];
        if (getter == ov_const_none) {
            ov_raise_AttributeError(OV_ERROR_TEXT("unreadable attribute"));
        }
        dest[0] = ov_call_function_n_kw(getter, 1, 0, &self->obj);
        dest[1] = OV_OBJ_NULL;
    } else if (dest[1] == OV_OBJ_NULL) {
        ov_obj_t get[4];
        ov_load_method_protected(member, OV_QSTR___get__, get, false);
        if (get[0] != OV_OBJ_NULL) {
            get[2] = self->obj;
            get[3] = OV_OBJ_FROM_PTR(ov_obj_get_type(self->obj));
            dest[0] = ov_call_method_n_kw(2, 0, get);
        }
    }
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_super, OV_QSTR_super, OV_TYPE_FLAG_NONE,
    make_new, super_make_new,
    print, super_print,
    attr, super_attr);

// The interpreter's super().name: dest holds (super, class, self) and gets (method, self).
void ov_load_super_method(qstr attr, ov_obj_t *dest) {
    // The class comes from the method's cell and self from its first local; either may have
    // been rebound since (or forged in a compiled file).
    super_check(dest[1], dest[2]);
    ov_obj_super_t super = {{&ov_type_super}, dest[1], dest[2]};
    ov_load_method(OV_OBJ_FROM_PTR(&super), attr, dest);
}

// ---- Subclass tests -------------------------------------------------------------------------

bool ov_obj_is_subclass_fast(ov_obj_t object, ov_obj_t classinfo) {
    for (;;) {
        if (object == classinfo) {
            return true;
        }
        if (!ov_obj_is_type(object, &ov_type_type)) {
            return false;
        }
        const ov_obj_type_t *self = OV_OBJ_TO_PTR(object);
        if (!OV_OBJ_TYPE_HAS_SLOT(self, parent)) {
            return false;
        }
        ov_obj_t parent = OV_OBJ_FROM_PTR(OV_OBJ_TYPE_GET_SLOT(self, parent));
        if (ov_obj_is_type(parent, &ov_type_tuple)) {
            const ov_obj_tuple_t *bases = OV_OBJ_TO_PTR(parent);
            for (size_t i = 0; i + 1 < bases->len; i++) {
                if (ov_obj_is_subclass_fast(bases->items[i], classinfo)) {
                    return true;
                }
            }
            object = bases->items[bases->len - 1];
        } else {
            object = parent;
        }
    }
}

ov_obj_t ov_obj_is_subclass(ov_obj_t object, ov_obj_t classinfo) {
    size_t len;
    ov_obj_t *items;
    if (ov_obj_is_type(classinfo, &ov_type_type)) {
        len = 1;
        items = &classinfo;
    } else if (ov_obj_is_type(classinfo, &ov_type_tuple)) {
        ov_obj_tuple_get(classinfo, &len, &items);
    } else {
        ov_raise_TypeError(OV_ERROR_TEXT("issubclass() arg 2 must be a class or a tuple of classes"));
    }
    for (size_t i = 0; i < len; i++) {
        if (items[i] == OV_OBJ_FROM_PTR(&ov_type_object) || ov_obj_is_subclass_fast(object, items[i])) {
            return ov_const_true;
        }
    }
    return ov_const_false;
}

ov_obj_t ov_builtin_issubclass(ov_obj_t object, ov_obj_t classinfo) {
    if (!ov_obj_is_type(object, &ov_type_type)) {
        ov_raise_TypeError(OV_ERROR_TEXT("issubclass() arg 1 must be a class"));
    }
    return ov_obj_is_subclass(object, classinfo);
}
OV_DEFINE_CONST_FUN_OBJ_2(ov_builtin_issubclass_obj, ov_builtin_issubclass);

ov_obj_t ov_builtin_isinstance(ov_obj_t object, ov_obj_t classinfo) {
    return ov_obj_is_subclass(OV_OBJ_FROM_PTR(ov_obj_get_type(object)), classinfo);
}
OV_DEFINE_CONST_FUN_OBJ_2(ov_builtin_isinstance_obj, ov_builtin_isinstance);

// ---- staticmethod, classmethod, property ---------------------------------------------------

static ov_obj_t static_class_method_make_new(const ov_obj_type_t *self, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_arg_check_num(n_args, n_kw, 1, 1, false);
    ov_obj_static_class_method_t *o = ov_obj_malloc(ov_obj_static_class_method_t, self);
    o->fun = args[0];
    return OV_OBJ_FROM_PTR(o);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_staticmethod, OV_QSTR_staticmethod, OV_TYPE_FLAG_NONE,
    make_new, static_class_method_make_new);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_classmethod, OV_QSTR_classmethod, OV_TYPE_FLAG_NONE,
    make_new, static_class_method_make_new);

static ov_obj_t property_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    // fget, fset and fdel are positional only (no names); doc is accepted and ignored.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_doc, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
    };
    ov_arg_val_t vals[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, args, OV_ARRAY_SIZE(allowed_args), allowed_args, vals);
    ov_obj_property_t *o = ov_obj_malloc(ov_obj_property_t, type);
    o->proxy[0] = vals[0].u_obj;
    o->proxy[1] = vals[1].u_obj;
    o->proxy[2] = vals[2].u_obj;
    return OV_OBJ_FROM_PTR(o);
}

static ov_obj_t property_with(ov_obj_t self_in, size_t which, ov_obj_t fun) {
    ov_obj_property_t *p2 = ov_obj_malloc(ov_obj_property_t, &ov_type_property);
    *p2 = *(ov_obj_property_t *)OV_OBJ_TO_PTR(self_in);
    p2->proxy[which] = fun;
    return OV_OBJ_FROM_PTR(p2);
}

static ov_obj_t property_getter(ov_obj_t self_in, ov_obj_t getter) {
    return property_with(self_in, 0, getter);
}
static OV_DEFINE_CONST_FUN_OBJ_2(property_getter_obj, property_getter);

static ov_obj_t property_setter(ov_obj_t self_in, ov_obj_t setter) {
    return property_with(self_in, 1, setter);
}
static OV_DEFINE_CONST_FUN_OBJ_2(property_setter_obj, property_setter);

static ov_obj_t property_deleter(ov_obj_t self_in, ov_obj_t deleter) {
    return property_with(self_in, 2, deleter);
}
static OV_DEFINE_CONST_FUN_OBJ_2(property_deleter_obj, property_deleter);

static const ov_rom_map_elem_t property_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_getter), OV_ROM_PTR(&property_getter_obj)},
    {OV_ROM_QSTR(OV_QSTR_setter), OV_ROM_PTR(&property_setter_obj)},
    {OV_ROM_QSTR(OV_QSTR_deleter), OV_ROM_PTR(&property_deleter_obj)},
};
static OV_DEFINE_CONST_DICT(property_locals_dict, property_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_property, OV_QSTR_property, OV_TYPE_FLAG_NONE,
    make_new, property_make_new,
    locals_dict, &property_locals_dict);
