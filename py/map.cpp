// Hash maps (open addressing, linear probing over prime sizes), ordered and fixed maps
// (searched linearly) and sets.
#include "py/gc.h"
#include "py/obj.h"
#include "py/objexcept.h"
#include "py/runtime.h"


// Table sizes: +2 steps up to 12, then roughly x1.25, x1.33 and x1.5.
static const uint16_t hash_allocation_sizes[] = {
    0, 2, 4, 6, 8, 10, 12, 17, 23, 29, 37, 47, 59, 73, 97, 127, 167, 223, 293, 389, 521, 691, 919,
    1223, 1627, 2161, 3229, 4831, 7243, 10861, 16273, 24407, 36607, 54907,
};

static size_t get_hash_alloc_greater_or_equal_to(size_t x) {
    for (size_t i = 0; i < OV_ARRAY_SIZE(hash_allocation_sizes); i++) {
        if (hash_allocation_sizes[i] >= x) {
            return hash_allocation_sizes[i];
        }
    }
    return (x + x / 2) | 1;
}

// How far a big hashed table's keys lie from their home slots. With linear probing and
// growth only when every slot is live, a miss would otherwise walk to the next empty slot,
// which in a full table is most of it. A key stored d slots past its home is found within
// d + 1 probes, so a probe that has looked at `reach` + 1 slots without a match can stop:
// no key equal to the one looked for (and so of the same hash) lies further on. Adding then
// takes the first free or deleted slot from there, the slot a full probe would have taken.
// The record is made with the table (empty, or copied with its entries) and raised by every
// key stored in it; a table without a record (small, or pushed out by others) is probed in
// full.
#define PROBE_REACH_MIN_ALLOC (29)
#define PROBE_REACH_LOG2 (6)
typedef struct _probe_reach_t {
    const void *table;
    size_t reach;
} probe_reach_t;
static probe_reach_t probe_reach[1 << PROBE_REACH_LOG2][2];

static inline probe_reach_t *probe_reach_pair(const void *table) {
    uint32_t h = (uint32_t)((uintptr_t)table >> 4) * 0x9e3779b1u;
    return probe_reach[h >> (32 - PROBE_REACH_LOG2)];
}

// The record of a table, or null.
static inline probe_reach_t *probe_reach_of(const void *table) {
    probe_reach_t *pair = probe_reach_pair(table);
    return pair[0].table == table ? &pair[0] : pair[1].table == table ? &pair[1] : NULL;
}

// A table was made (or is about to be freed, with alloc 0): its record starts at `reach`.
static void probe_reach_reset(const void *table, size_t alloc, size_t reach) {
    probe_reach_t *pair = probe_reach_pair(table);
    probe_reach_t *own = pair[0].table == table ? &pair[0] : pair[1].table == table ? &pair[1] : NULL;
    if (alloc < PROBE_REACH_MIN_ALLOC) {
        if (own != NULL) {
            own->table = NULL;
        }
        return;
    }
    if (own == NULL) {
        // The newest record takes the first place and pushes the older one to the second.
        pair[1] = pair[0];
        own = &pair[0];
    }
    own->table = table;
    own->reach = reach;
}

// Slots a probe from a home slot must compare in a table of alloc slots.
static inline size_t probe_window(const void *table, size_t alloc) {
    if (alloc < PROBE_REACH_MIN_ALLOC) {
        return alloc;
    }
    const probe_reach_t *r = probe_reach_of(table);
    return r != NULL && r->reach < alloc ? r->reach + 1 : alloc;
}

// A key was stored at slot `at` of a table, `pos` being its home slot.
static inline void probe_reach_note(const void *table, size_t alloc, size_t pos, size_t at) {
    if (alloc < PROBE_REACH_MIN_ALLOC) {
        return;
    }
    probe_reach_t *r = probe_reach_of(table);
    if (r != NULL) {
        size_t d = at >= pos ? at - pos : at + alloc - pos;
        if (d > r->reach) {
            r->reach = d;
        }
    }
}

// The reach of a table, for a copy of it (alloc when not known).
static size_t probe_reach_get(const void *table, size_t alloc) {
    const probe_reach_t *r = alloc < PROBE_REACH_MIN_ALLOC ? NULL : probe_reach_of(table);
    return r != NULL ? r->reach : alloc;
}

// A zero-filled hashed map table of n slots.
static ov_map_elem_t *map_table_new(size_t n) {
    if (n > SIZE_MAX / sizeof(ov_map_elem_t)) {
        ov_raise_MemoryError();
    }
    return (ov_map_elem_t *)m_malloc(n * sizeof(ov_map_elem_t));
}

static size_t obj_hash(ov_obj_t o) {
    if (ov_obj_is_small_int(o)) {
        return (size_t)OV_OBJ_SMALL_INT_VALUE(o);
    }
    if (ov_obj_is_qstr(o)) {
        return qstr_hash(OV_OBJ_QSTR_VALUE(o));
    }
    if (ov_obj_is_type(o, &ov_type_str) && ((const ov_obj_str_t *)o)->hash != 0) {
        return ((const ov_obj_str_t *)o)->hash;
    }
    // The runtime's dispatch: user hash methods, and TypeError for unhashable keys.
    ov_obj_t h = ov_unary_op(OV_UNARY_OP_HASH, o);
    return (size_t)OV_OBJ_SMALL_INT_VALUE(h);
}

void ov_map_init(ov_map_t *map, size_t n) {
    if (n == 0) {
        map->alloc = 0;
        map->table = NULL;
    } else {
        map->alloc = n;
        map->table = map_table_new(n);
        probe_reach_reset(map->table, n, 0);
    }
    map->used = 0;
    map->all_keys_are_qstrs = 1;
    map->is_fixed = 0;
    map->is_ordered = 0;
}

void ov_map_init_fixed_table(ov_map_t *map, size_t n, const ov_rom_map_elem_t *table) {
    map->alloc = n;
    map->used = n;
    map->all_keys_are_qstrs = 1;
    map->is_fixed = 1;
    map->is_ordered = 1;
    map->table = (ov_map_elem_t *)table;
}

ov_map_t *ov_map_new(size_t n) {
    ov_map_t *map = m_new_obj(ov_map_t);
    ov_map_init(map, n);
    return map;
}

void ov_map_deinit(ov_map_t *map) {
    if (!map->is_fixed) {
        probe_reach_reset(map->table, 0, 0);
        m_del(ov_map_elem_t, map->table, map->alloc);
    }
    map->used = map->alloc = 0;
}

void ov_map_free(ov_map_t *map) {
    ov_map_deinit(map);
    m_del_obj(ov_map_t, map);
}

void ov_map_clear(ov_map_t *map) {
    if (!map->is_fixed) {
        probe_reach_reset(map->table, 0, 0);
        m_del(ov_map_elem_t, map->table, map->alloc);
    }
    map->alloc = 0;
    map->used = 0;
    map->all_keys_are_qstrs = 1;
    map->is_fixed = 0;
    map->table = NULL;
}

// Puts a new key in slot (its value still to be stored by the caller).
static ov_map_elem_t *map_store_new(ov_map_t *map, ov_map_elem_t *slot, ov_obj_t key) {
    map->used++;
    slot->key = key;
    slot->value = OV_OBJ_NULL;
    if (!ov_obj_is_qstr(key)) {
        map->all_keys_are_qstrs = 0;
    }
    return slot;
}

// The key word of a map entry or of a set slot.
static inline ov_obj_t slot_key(const ov_map_elem_t *e) {
    return e->key;
}
static inline ov_obj_t slot_key(const ov_obj_t *e) {
    return *e;
}

// Whether a key's hash is the runtime's own (no user code runs to compute it). Such keys of a
// table differ from each other, so a rehash puts each in the first empty slot from its home,
// where an ADD would put it, without comparing it with the keys placed before it.
static inline bool hash_is_builtin(ov_obj_t key) {
    return ov_obj_is_small_int(key) || ov_obj_is_qstr(key) || ov_obj_is_type(key, &ov_type_str);
}

// Where a rehash puts a key of built-in hash: the first empty slot from its home, its reach
// noted. Null for other keys, and when no slot is empty (a key's own hash code may have changed
// the map meanwhile): those are added by a look-up.
template <typename E>
static E *rehash_slot(E *table, size_t alloc, ov_obj_t key) {
    if (!hash_is_builtin(key)) {
        return NULL;
    }
    size_t hash = obj_hash(key);
    size_t home = hash < alloc ? hash : hash % alloc;
    size_t pos = home;
    for (size_t n = alloc; n > 0; n--) {
        if (slot_key(&table[pos]) == OV_OBJ_NULL) {
            probe_reach_note(table, alloc, home, pos);
            return &table[pos];
        }
        pos = pos + 1 == alloc ? 0 : pos + 1;
    }
    return NULL;
}

// Grows the table to the next size and re-inserts the live entries in old slot order.
static void map_rehash_to(ov_map_t *map, size_t new_alloc) {
    size_t old_alloc = map->alloc;
    ov_map_elem_t *old_table = map->table;
    ov_map_elem_t *new_table = map_table_new(new_alloc);
    probe_reach_reset(new_table, new_alloc, 0);
    map->alloc = new_alloc;
    map->used = 0;
    map->all_keys_are_qstrs = 1;
    map->table = new_table;
    for (size_t i = 0; i < old_alloc; i++) {
        ov_obj_t key = old_table[i].key;
        if (key == OV_OBJ_NULL || key == OV_OBJ_SENTINEL) {
            continue;
        }
        ov_map_elem_t *slot = rehash_slot(map->table, map->alloc, key);
        if (slot != NULL) {
            map_store_new(map, slot, key);
        } else {
            slot = ov_map_lookup(map, key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
        }
        slot->value = old_table[i].value;
    }
    probe_reach_reset(old_table, 0, 0);
    m_del(ov_map_elem_t, old_table, old_alloc);
}

void ov_map_rehash(ov_map_t *map) {
    map_rehash_to(map, get_hash_alloc_greater_or_equal_to(map->alloc + 1));
}

// What a probe can tell from the words alone: small ints and interned strings are unique
// words, an exact str equals only another str of the same text, and a str's one-byte hash
// (kept in the object once computed) rules out most texts without reading them. Only what
// is left goes through the equality protocol, which may run Python code.
// KEY_IDENTITY: a key that only its own word matches (in a map of interned keys only).
enum { KEY_SMALL_INT, KEY_QSTR, KEY_STR, KEY_OTHER, KEY_IDENTITY };
enum { PROBE_DIFFERENT, PROBE_EQUAL, PROBE_ASK };

static inline int key_kind(ov_obj_t key) {
    if (ov_obj_is_small_int(key)) {
        return KEY_SMALL_INT;
    }
    if (ov_obj_is_qstr(key)) {
        return KEY_QSTR;
    }
    return ov_obj_is_type(key, &ov_type_str) ? KEY_STR : KEY_OTHER;
}

static const byte *str_text(ov_obj_t s, size_t *len) {
    if (ov_obj_is_qstr(s)) {
        return qstr_data(OV_OBJ_QSTR_VALUE(s), len);
    }
    *len = ((const ov_obj_str_t *)s)->len;
    return ((const ov_obj_str_t *)s)->data;
}

// Keys are mostly short: compared a word at a time, without a library call.
static inline bool texts_equal(const byte *a, const byte *b, size_t n) {
    if (n > 16) {
        return memcmp(a, b, n) == 0;
    }
    uint32_t diff = 0;
    for (; n >= 4; n -= 4, a += 4, b += 4) {
        uint32_t x, y;
        memcpy(&x, a, 4);
        memcpy(&y, b, 4);
        diff |= x ^ y;
    }
    for (; n > 0; n--) {
        diff |= (uint32_t)(*a++ ^ *b++);
    }
    return diff == 0;
}

// Two strs, not both interned; key_hash is the key's hash, or 0 when not known yet.
static OV_NOINLINE bool str_texts_equal(ov_obj_t stored, ov_obj_t key, size_t key_hash) {
    if (key_hash == 0) {
        key_hash = ov_obj_is_qstr(key) ? qstr_hash(OV_OBJ_QSTR_VALUE(key)) : ((const ov_obj_str_t *)key)->hash;
    }
    size_t stored_hash = ov_obj_is_qstr(stored) ? qstr_hash(OV_OBJ_QSTR_VALUE(stored)) : ((const ov_obj_str_t *)stored)->hash;
    if (stored_hash != 0 && key_hash != 0 && stored_hash != key_hash) {
        return false;
    }
    size_t len, key_len;
    const byte *data = str_text(stored, &len);
    const byte *key_data = str_text(key, &key_len);
    return len == key_len && texts_equal(data, key_data, len);
}

// A live stored key that is not the key's own word, against the key of the given kind.
static inline OV_ALWAYSINLINE int probe_compare(ov_obj_t stored, ov_obj_t key, int kind, size_t key_hash) {
    if (kind == KEY_IDENTITY) {
        return PROBE_DIFFERENT;
    }
    if (ov_obj_is_small_int(stored)) {
        return kind == KEY_OTHER ? PROBE_ASK : PROBE_DIFFERENT;
    }
    if (kind == KEY_OTHER) {
        return PROBE_ASK;
    }
    bool stored_is_qstr = ov_obj_is_qstr(stored);
    if (!stored_is_qstr && !ov_obj_is_type(stored, &ov_type_str)) {
        return PROBE_ASK;
    }
    if (kind == KEY_SMALL_INT || (kind == KEY_QSTR && stored_is_qstr)) {
        return PROBE_DIFFERENT;
    }
    if (!stored_is_qstr && key_hash != 0) {
        size_t stored_hash = ((const ov_obj_str_t *)stored)->hash;
        if (stored_hash != 0 && stored_hash != key_hash) {
            return PROBE_DIFFERENT;
        }
    }
    return str_texts_equal(stored, key, key_hash) ? PROBE_EQUAL : PROBE_DIFFERENT;
}

// A stored key against the key, when the comparison cannot change the table.
static inline bool keys_match(ov_obj_t stored, ov_obj_t key, int kind, size_t key_hash) {
    if (stored == key) {
        return true;
    }
    int verdict = probe_compare(stored, key, kind, key_hash);
    return verdict == PROBE_EQUAL || (verdict == PROBE_ASK && ov_obj_equal(stored, key));
}


// Where a key was last found or stored, by (table, key). Only a hint: a hinted slot is used
// only while it lies inside the table and holds the key itself or an equal str, so a wrong
// hint (a table freed and another made at its address, a key deleted or moved by a rehash,
// two keys sharing a tag) just misses. The one-byte hashes of names and strs make their probe
// runs in big tables long; a hint turns a repeated look-up into one comparison. Keys found
// within HINT_NEAR slots of their home need none and store none, so that the keys probing
// finds at once (small ints, most names) leave the hints to those that need them.
// Four ways per set, the newest first; an entry is a 16-bit tag and, above it, a 16-bit slot.
#define LOOKUP_HINT_SETS_LOG2 (9)
#define LOOKUP_HINT_WAYS (4)
#define HINT_NEAR (2)
#define HINT_MIN_ALLOC (17)
#define HINT_NONE (SIZE_MAX)
static uint32_t lookup_hints[1 << LOOKUP_HINT_SETS_LOG2][LOOKUP_HINT_WAYS];

// A key's hint code: its set comes from the top bits, its tag from the low 16 bits.
static inline uint32_t hint_code(const void *table, uint32_t word) {
    return (((uint32_t)(uintptr_t)table >> 3) ^ word) * 0x9e3779b1u;
}

static inline uint32_t *hint_set(uint32_t code) {
    return lookup_hints[code >> (32 - LOOKUP_HINT_SETS_LOG2)];
}

// (The low bits of a product depend only on the low bits of the word, but two keys of one set
// differ there: a product by an odd number keeps words of different low bits apart.)
static inline uint32_t hint_tag(uint32_t code) {
    return code & 0xffff;
}

// The hinted slot of a key if it is below limit, else HINT_NONE.
static inline size_t hint_slot(uint32_t code, size_t limit) {
    const uint32_t *set = hint_set(code);
    uint32_t tag = hint_tag(code);
    for (size_t i = 0; i < LOOKUP_HINT_WAYS; i++) {
        if ((set[i] & 0xffff) == tag) {
            size_t slot = set[i] >> 16;
            return slot < limit ? slot : HINT_NONE;
        }
    }
    return HINT_NONE;
}

// A key was found or stored at slot `at`, `dist` slots past its home; one found within
// `near` slots gets no hint.
static inline void hint_note(uint32_t code, size_t at, size_t dist, size_t near) {
    if (code == 0 || dist < near || at > UINT16_MAX) {
        return;
    }
    uint32_t *set = hint_set(code);
    uint32_t tag = hint_tag(code);
    // The key's own entry, or else the oldest, goes; the ones before it move down a way.
    uint32_t moved = set[0];
    set[0] = (uint32_t)at << 16 | tag;
    for (size_t i = 1; i < LOOKUP_HINT_WAYS && (moved & 0xffff) != tag; i++) {
        uint32_t next = set[i];
        set[i] = moved;
        moved = next;
    }
}

static inline void hint_note_hashed(uint32_t code, size_t alloc, size_t pos, size_t at, size_t near) {
    hint_note(code, at, at >= pos ? at - pos : at + alloc - pos, near);
}

// How near its home a key of a map must be found to get no hint. A name's hint is checked
// before its home slot, as a name's hash is not in its word: names are hinted wherever they are.
static constexpr size_t map_hint_near(int kind) {
    return kind == KEY_QSTR ? 0 : HINT_NEAR;
}

// What a str object's hint is keyed by: its one-byte hash alone would put every str of a
// table into at most 255 hints, so its length and bytes from its start, middle and end are
// folded in.
static inline uint32_t str_hint_word(ov_obj_t key) {
    const ov_obj_str_t *o = (const ov_obj_str_t *)key;
    size_t len = o->len;
    const byte *d = o->data;
    uint32_t a = 0, b = 0, c = 0;
    if (len >= 4) {
        memcpy(&a, d, 4);
        memcpy(&b, d + len / 2 - 2, 4);
        memcpy(&c, d + len - 4, 4);
    } else if (len > 0) {
        a = d[0] | (uint32_t)d[len / 2] << 8 | (uint32_t)d[len - 1] << 16;
    }
    return ((a * 0x9e3779b1u) ^ b) * 0x85ebca6bu ^ c ^ (uint32_t)len << 24 ^ (uint32_t)o->hash;
}

// The hint code of a key of kind KEY_SMALL_INT, KEY_QSTR or KEY_STR.
static inline uint32_t key_hint_code(const void *table, ov_obj_t index, int kind) {
    return hint_code(table, kind == KEY_STR ? str_hint_word(index) : (uint32_t)index);
}

// Keys that hints serve: those compared by their word or their text.
static inline bool kind_has_hints(int kind) {
    return kind <= KEY_STR;
}

// Whether the live key stored at a hinted slot is the key looked up.
static inline OV_ALWAYSINLINE bool hint_matches(ov_obj_t stored, ov_obj_t index, int kind) {
    if (stored == index) {
        return true;
    }
    if (kind == KEY_STR && ov_obj_is_type(stored, &ov_type_str)) {
        // Two str objects, the usual case: compared here rather than through the general test.
        const ov_obj_str_t *a = (const ov_obj_str_t *)stored;
        const ov_obj_str_t *b = (const ov_obj_str_t *)index;
        return a->len == b->len && (a->hash == b->hash || a->hash == 0 || b->hash == 0)
            && texts_equal(a->data, b->data, a->len);
    }
    return probe_compare(stored, index, kind, 0) == PROBE_EQUAL;
}

// The slot of a key found in a hashed table; a removal leaves a deleted-slot marker unless
// the next slot is empty (then no probe run passes through this one).
static inline ov_map_elem_t *map_found(ov_map_t *map, ov_map_elem_t *table, size_t alloc, size_t pos,
    ov_map_lookup_kind_t lookup_kind) {
    ov_map_elem_t *slot = &table[pos];
    if (lookup_kind == OV_MAP_LOOKUP_REMOVE_IF_FOUND) {
        map->used--;
        size_t after = pos + 1 == alloc ? 0 : pos + 1;
        slot->key = table[after].key == OV_OBJ_NULL ? OV_OBJ_NULL : OV_OBJ_SENTINEL;
    }
    return slot;
}

// Puts a new key in slot of a hashed table, pos being its home slot; code is its hint code.
template <int KIND>
static ov_map_elem_t *map_store_hashed(ov_map_t *map, ov_map_elem_t *table, size_t alloc, size_t pos,
    ov_map_elem_t *slot, ov_obj_t key, uint32_t code) {
    size_t at = (size_t)(slot - table);
    probe_reach_note(table, alloc, pos, at);
    if (kind_has_hints(KIND)) {
        hint_note_hashed(code, alloc, pos, at, map_hint_near(KIND));
    }
    return map_store_new(map, slot, key);
}

static ov_map_elem_t *map_lookup_ordered(ov_map_t *map, ov_obj_t index, ov_map_lookup_kind_t lookup_kind, int kind) {
    bool hinted = lookup_kind != OV_MAP_LOOKUP_REMOVE_IF_FOUND && kind_has_hints(kind) && map->used >= HINT_MIN_ALLOC;
    uint32_t code = 0;
    if (hinted) {
        code = key_hint_code(map->table, index, kind);
        size_t at = hint_slot(code, map->used);
        if (at != HINT_NONE && hint_matches(map->table[at].key, index, kind)) {
            return &map->table[at];
        }
    }
    bool identity_only = kind == KEY_QSTR && map->all_keys_are_qstrs;
    // Indexed rather than walked by pointer: an __eq__ may resize the table.
    for (size_t i = 0; i < map->used; i++) {
        ov_map_elem_t *elem = &map->table[i];
        if (identity_only ? elem->key == index : (keys_match(elem->key, index, kind, 0) && i < map->used)) {
            elem = &map->table[i];
            if (hinted) {
                hint_note(code, i, i, HINT_NEAR);
            }
            if (lookup_kind == OV_MAP_LOOKUP_REMOVE_IF_FOUND) {
                ov_obj_t value = elem->value;
                map->used--;
                memmove(elem, elem + 1, (map->used - i) * sizeof(*elem));
                // The removed value waits just past the new end for the caller.
                elem = &map->table[map->used];
                elem->key = OV_OBJ_NULL;
                elem->value = value;
            }
            return elem;
        }
    }
    if (lookup_kind != OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
        return NULL;
    }
    if (map->used == map->alloc) {
        // Ordered maps grow by 4 entries.
        map->table = m_renew(ov_map_elem_t, map->table, map->alloc, map->alloc + 4);
        memset(map->table + map->alloc, 0, 4 * sizeof(ov_map_elem_t));
        map->alloc += 4;
    }
    return map_store_new(map, &map->table[map->used], index);
}

// Whether a stored word can be passed over by a probe for a key of kind KIND without any
// bookkeeping: a live key that the words alone (and a str's cached hash) show to differ.
// Empty and deleted slots, the key's own word and whatever needs a closer look stop the scan.
template <int KIND>
static inline OV_ALWAYSINLINE bool passes_over(ov_obj_t stored, ov_obj_t key, size_t key_hash) {
    if (stored == key) {
        return false;
    }
    switch (KIND) {
        case KEY_SMALL_INT:
            return ov_obj_is_small_int(stored);
        case KEY_QSTR:
            return ov_obj_is_small_int(stored) || ov_obj_is_qstr(stored);
        case KEY_STR:
            if (ov_obj_is_small_int(stored)) {
                return true;
            }
            if (!ov_obj_is_obj(stored) || stored <= OV_OBJ_SENTINEL) {
                return false;
            }
            {
                const ov_obj_str_t *o = (const ov_obj_str_t *)stored;
                return o->base.type == &ov_type_str && o->hash != 0 && o->hash != key_hash;
            }
        case KEY_IDENTITY:
            return stored > OV_OBJ_SENTINEL;
        default:
            return false;
    }
}

// The first entry in [p, stop) that a probe must look at.
template <int KIND, typename E>
static inline OV_ALWAYSINLINE E *skip_different(E *p, E *stop, ov_obj_t key, size_t key_hash) {
    while (p < stop && passes_over<KIND>(slot_key(p), key, key_hash)) {
        p++;
    }
    return p;
}

// Walks a table from its start slot round to the slot before it, in two straight runs (start
// to end, then the beginning up to start) so that the inner scan needs no wrap test.
// Only the first `window` slots from the start are visited.
template <typename E>
struct probe_walk_t {
    E *table;
    E *end;   // end of the first run
    E *stop;  // end of the second run, from the table's start
    E *p;
    bool wrapped;
};

template <typename E>
static inline probe_walk_t<E> probe_begin(E *table, size_t alloc, size_t pos, size_t window) {
    E *start = table + pos;
    size_t first = alloc - pos;
    if (window <= first) {
        return {table, start + window, table, start, false};
    }
    return {table, table + alloc, table + (window - first), start, false};
}

// The next entry to look at, or null when every slot of the window has been visited.
template <int KIND, typename E>
static inline OV_ALWAYSINLINE E *probe_next(probe_walk_t<E> *w, ov_obj_t key, size_t key_hash) {
    for (;;) {
        E *stop = w->wrapped ? w->stop : w->end;
        w->p = skip_different<KIND>(w->p, stop, key, key_hash);
        if (w->p != stop) {
            return w->p++;
        }
        if (w->wrapped) {
            return NULL;
        }
        w->wrapped = true;
        w->p = w->table;
    }
}

// The first free or deleted slot among the n slots from pos on (wrapping), or null.
template <typename E>
static E *first_unused_from(E *table, size_t alloc, size_t pos, size_t n) {
    for (; n > 0; n--) {
        if (slot_key(&table[pos]) == OV_OBJ_NULL || slot_key(&table[pos]) == OV_OBJ_SENTINEL) {
            return &table[pos];
        }
        pos = pos + 1 == alloc ? 0 : pos + 1;
    }
    return NULL;
}

// Probes a hashed table from pos for a key of kind KIND (a constant, so that each kind gets
// a loop of its own tests). Sets *restart when the table was replaced under the probe (by an
// __eq__ or the growth of a full table): the caller then starts again.
template <int KIND>
static ov_map_elem_t *map_probe(ov_map_t *map, ov_map_elem_t *table, size_t alloc, size_t pos, ov_obj_t index,
    size_t hash, ov_map_lookup_kind_t lookup_kind, uint32_t code, bool *restart) {
    ov_map_elem_t *avail_slot = NULL;
    size_t window = probe_window(table, alloc);
    probe_walk_t<ov_map_elem_t> walk = probe_begin(table, alloc, pos, window);
    ov_map_elem_t *slot;
    while ((slot = probe_next<KIND>(&walk, index, hash)) != NULL) {
        ov_obj_t stored = slot->key;
        if (stored != index) {
            if (stored == OV_OBJ_NULL) {
                if (lookup_kind != OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
                    return NULL;
                }
                slot = avail_slot != NULL ? avail_slot : slot;
                return map_store_hashed<KIND>(map, table, alloc, pos, slot, index, code);
            }
            if (stored == OV_OBJ_SENTINEL) {
                if (avail_slot == NULL) {
                    avail_slot = slot;
                }
                continue;
            }
            int verdict = probe_compare(stored, index, KIND, hash);
            if (verdict == PROBE_DIFFERENT) {
                continue;
            }
            if (verdict == PROBE_ASK) {
                bool equal = ov_obj_equal(stored, index);
                if (map->table != table) {
                    *restart = true;
                    return NULL;
                }
                if (!equal) {
                    continue;
                }
            }
        }
        size_t at = (size_t)(slot - table);
        if (kind_has_hints(KIND) && lookup_kind != OV_MAP_LOOKUP_REMOVE_IF_FOUND) {
            hint_note_hashed(code, alloc, pos, at, map_hint_near(KIND));
        }
        return map_found(map, table, alloc, at, lookup_kind);
    }
    // No match within the window: the key is not in the table.
    if (lookup_kind != OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
        return NULL;
    }
    if (avail_slot == NULL) {
        avail_slot = first_unused_from(table, alloc, (pos + window) % alloc, alloc - window);
    }
    if (avail_slot != NULL) {
        return map_store_hashed<KIND>(map, table, alloc, pos, avail_slot, index, code);
    }
    // Every slot holds a live key.
    ov_map_rehash(map);
    *restart = true;
    return NULL;
}

// Where a look-up's first checks end: the key was found (slot), is absent (null), or the
// table must be probed.
#define LOOKUP_PROBE ((ov_map_elem_t *)1)

// The checks that answer most look-ups in a hashed table without a probe: the key's own word
// in its home slot, the slot its hint names, or (for a name among a few names) every slot.
// No user code runs here: keys whose hash or equality is their type's own are not seen.
static inline OV_ALWAYSINLINE ov_map_elem_t *map_lookup_first(ov_map_t *map, ov_obj_t index,
    ov_map_lookup_kind_t lookup_kind, int kind) {
    ov_map_elem_t *table = map->table;
    size_t alloc = map->alloc;
    if (alloc == 0) {
        return lookup_kind == OV_MAP_LOOKUP_ADD_IF_NOT_FOUND ? LOOKUP_PROBE : NULL;
    }
    bool hinted = alloc >= HINT_MIN_ALLOC;
    if (kind != KEY_QSTR) {
        size_t hash = obj_hash(index);
        size_t pos = hash < alloc ? hash : hash % alloc;
        // A probe would match the key's own word in its home slot first.
        if (table[pos].key == index) {
            return map_found(map, table, alloc, pos, lookup_kind);
        }
    } else if (!hinted) {
        if (!map->all_keys_are_qstrs) {
            return LOOKUP_PROBE;
        }
        if (lookup_kind == OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
            // A name stored among a few names (members of a new instance): the probe, where only
            // the name's own word matches, in a table too small for a reach record.
            static_assert(HINT_MIN_ALLOC <= PROBE_REACH_MIN_ALLOC, "small tables have no reach record");
            size_t hash = obj_hash(index);
            size_t pos = hash < alloc ? hash : hash % alloc;
            ov_map_elem_t *avail_slot = NULL;
            for (size_t n = alloc; n > 0; n--) {
                ov_obj_t stored = table[pos].key;
                if (stored == index) {
                    return &table[pos];
                }
                if (stored == OV_OBJ_NULL) {
                    return map_store_new(map, avail_slot != NULL ? avail_slot : &table[pos], index);
                }
                if (stored == OV_OBJ_SENTINEL && avail_slot == NULL) {
                    avail_slot = &table[pos];
                }
                pos = pos + 1 == alloc ? 0 : pos + 1;
            }
            // Full of live names: the probe grows the table.
            return avail_slot != NULL ? map_store_new(map, avail_slot, index) : LOOKUP_PROBE;
        }
        // A name looked up among a few names: its word is looked for in every slot, with no hash.
        for (size_t i = 0; i < alloc; i++) {
            if (table[i].key == index) {
                return map_found(map, table, alloc, i, lookup_kind);
            }
        }
        return NULL;
    }
    if (hinted) {
        size_t at = hint_slot(key_hint_code(table, index, kind), alloc);
        if (at != HINT_NONE) {
            ov_obj_t stored = table[at].key;
            if (stored != OV_OBJ_NULL && stored != OV_OBJ_SENTINEL && hint_matches(stored, index, kind)) {
                return map_found(map, table, alloc, at, lookup_kind);
            }
        }
    }
    return LOOKUP_PROBE;
}

// A hashed table probed for a key, from its home slot; the checks of map_lookup_first have
// been made for the table as it is now.
static OV_NOINLINE ov_map_elem_t *map_lookup_probe(ov_map_t *map, ov_obj_t index, ov_map_lookup_kind_t lookup_kind,
    int kind) {
    for (bool checked = kind_has_hints(kind);; checked = false) {
        if (!checked && kind_has_hints(kind)) {
            ov_map_elem_t *slot = map_lookup_first(map, index, lookup_kind, kind);
            if (slot != LOOKUP_PROBE) {
                return slot;
            }
        }
        // A user hash code runs before the table is read: it may replace the table.
        size_t hash = obj_hash(index);
        // A key's equality may have replaced the table: never keep using one that was freed.
        ov_map_elem_t *table = map->table;
        size_t alloc = map->alloc;
        if (alloc == 0) {
            if (lookup_kind != OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
                return NULL;
            }
            ov_map_rehash(map);
            continue;
        }
        size_t pos = hash < alloc ? hash : hash % alloc;  // names hash below 256: mostly no division
        uint32_t code = kind_has_hints(kind) && alloc >= HINT_MIN_ALLOC ? key_hint_code(table, index, kind) : 0;
        if (kind == KEY_QSTR && map->all_keys_are_qstrs && lookup_kind == OV_MAP_LOOKUP) {
            // A name among names (attributes, globals): only identity can match, and every
            // other live key is passed over.
            probe_walk_t<ov_map_elem_t> walk = probe_begin(table, alloc, pos, probe_window(table, alloc));
            ov_map_elem_t *slot;
            while ((slot = probe_next<KEY_IDENTITY>(&walk, index, 0)) != NULL) {
                if (slot->key == index) {
                    size_t at = (size_t)(slot - table);
                    hint_note_hashed(code, alloc, pos, at, map_hint_near(KEY_QSTR));
                    return slot;
                }
                if (slot->key == OV_OBJ_NULL) {
                    return NULL;
                }
            }
            return NULL;
        }
        bool restart = false;
        ov_map_elem_t *slot;
        switch (kind) {
            case KEY_SMALL_INT:
                slot = map_probe<KEY_SMALL_INT>(map, table, alloc, pos, index, hash, lookup_kind, code, &restart);
                break;
            case KEY_QSTR:
                slot = map_probe<KEY_QSTR>(map, table, alloc, pos, index, hash, lookup_kind, code, &restart);
                break;
            case KEY_STR:
                slot = map_probe<KEY_STR>(map, table, alloc, pos, index, hash, lookup_kind, code, &restart);
                break;
            case KEY_IDENTITY:
                slot = map_probe<KEY_IDENTITY>(map, table, alloc, pos, index, hash, lookup_kind, code, &restart);
                break;
            default:
                slot = map_probe<KEY_OTHER>(map, table, alloc, pos, index, hash, lookup_kind, code, &restart);
                break;
        }
        if (!restart) {
            return slot;
        }
    }
}

ov_map_elem_t *ov_map_lookup(ov_map_t *map, ov_obj_t index, ov_map_lookup_kind_t lookup_kind) {
    if (lookup_kind > OV_MAP_LOOKUP_REMOVE_IF_FOUND) {
        lookup_kind = OV_MAP_LOOKUP;
    }
    int kind = key_kind(index);
    if (map->all_keys_are_qstrs && kind != KEY_QSTR && kind != KEY_STR) {
        // Only a str (interned or not) can equal an interned key.
        if (lookup_kind != OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
            return NULL;
        }
        kind = KEY_IDENTITY;
    }
    if (map->is_ordered) {
        return map_lookup_ordered(map, index, lookup_kind, kind);
    }
    if (kind_has_hints(kind)) {
        ov_map_elem_t *slot = map_lookup_first(map, index, lookup_kind, kind);
        if (slot != LOOKUP_PROBE) {
            return slot;
        }
    }
    return map_lookup_probe(map, index, lookup_kind, kind);
}

// ---- Sets ----------------------------------------------------------------------------------------

void ov_set_init(ov_set_t *set, size_t n) {
    set->alloc = n;
    set->used = 0;
    set->table = n ? m_new0(ov_obj_t, n) : NULL;
    probe_reach_reset(set->table, n, 0);
}

void ov_set_rehash(ov_set_t *set) {
    size_t old_alloc = set->alloc;
    ov_obj_t *old_table = set->table;
    size_t new_alloc = get_hash_alloc_greater_or_equal_to(set->alloc + 1);
    set->table = m_new0(ov_obj_t, new_alloc);
    probe_reach_reset(set->table, new_alloc, 0);
    set->alloc = new_alloc;
    set->used = 0;
    for (size_t i = 0; i < old_alloc; i++) {
        ov_obj_t key = old_table[i];
        if (key == OV_OBJ_NULL || key == OV_OBJ_SENTINEL) {
            continue;
        }
        ov_obj_t *slot = rehash_slot(set->table, set->alloc, key);
        if (slot != NULL) {
            set->used++;
            *slot = key;
        } else {
            ov_set_lookup(set, key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
        }
    }
    probe_reach_reset(old_table, 0, 0);
    m_del(ov_obj_t, old_table, old_alloc);
}

// A key found at slot `at` of a set's table: removed (by the same rule as in maps) or kept.
static inline ov_obj_t set_found(ov_set_t *set, ov_obj_t *table, size_t alloc, size_t at, bool remove) {
    ov_obj_t elem = table[at];
    if (remove) {
        set->used--;
        table[at] = table[at + 1 == alloc ? 0 : at + 1] == OV_OBJ_NULL ? OV_OBJ_NULL : OV_OBJ_SENTINEL;
    }
    return elem;
}

// Puts a new key in slot `at` of a set's table, pos being its home slot.
template <int KIND>
static ov_obj_t set_store(ov_set_t *set, ov_obj_t *table, size_t alloc, size_t pos, size_t at, ov_obj_t index,
    uint32_t code) {
    probe_reach_note(table, alloc, pos, at);
    if (kind_has_hints(KIND)) {
        hint_note_hashed(code, alloc, pos, at, HINT_NEAR);
    }
    set->used++;
    table[at] = index;
    return index;
}

// Probes a set's table from pos for a key of kind KIND; *restart as for map_probe.
template <int KIND>
static ov_obj_t set_probe(ov_set_t *set, ov_obj_t *table, size_t alloc, size_t pos, ov_obj_t index, size_t hash,
    bool add, bool remove, uint32_t code, bool *restart) {
    ov_obj_t *avail_slot = NULL;
    size_t window = probe_window(table, alloc);
    probe_walk_t<ov_obj_t> walk = probe_begin(table, alloc, pos, window);
    ov_obj_t *slot;
    while ((slot = probe_next<KIND>(&walk, index, hash)) != NULL) {
        ov_obj_t elem = *slot;
        if (elem != index) {
            if (elem == OV_OBJ_NULL) {
                if (!add) {
                    return OV_OBJ_NULL;
                }
                if (avail_slot == NULL) {
                    avail_slot = slot;
                }
                return set_store<KIND>(set, table, alloc, pos, (size_t)(avail_slot - table), index, code);
            }
            if (elem == OV_OBJ_SENTINEL) {
                if (avail_slot == NULL) {
                    avail_slot = slot;
                }
                continue;
            }
            int verdict = probe_compare(elem, index, KIND, hash);
            if (verdict == PROBE_DIFFERENT) {
                continue;
            }
            if (verdict == PROBE_ASK) {
                bool equal = ov_obj_equal(elem, index);
                if (set->table != table) {
                    *restart = true;
                    return OV_OBJ_NULL;
                }
                if (!equal) {
                    continue;
                }
            }
        }
        size_t at = (size_t)(slot - table);
        if (kind_has_hints(KIND) && !remove) {
            hint_note_hashed(code, alloc, pos, at, HINT_NEAR);
        }
        return set_found(set, table, alloc, at, remove);
    }
    // No match within the window: the key is not in the set.
    if (!add) {
        return OV_OBJ_NULL;
    }
    if (avail_slot == NULL) {
        avail_slot = first_unused_from(table, alloc, (pos + window) % alloc, alloc - window);
    }
    if (avail_slot != NULL) {
        return set_store<KIND>(set, table, alloc, pos, (size_t)(avail_slot - table), index, code);
    }
    ov_set_rehash(set);
    *restart = true;
    return OV_OBJ_NULL;
}

// Kind bit 0 adds when absent, bit 1 removes when present (both: toggle).
ov_obj_t ov_set_lookup(ov_set_t *set, ov_obj_t index, ov_map_lookup_kind_t lookup_kind) {
    bool add = (lookup_kind & OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) != 0;
    bool remove = (lookup_kind & OV_MAP_LOOKUP_REMOVE_IF_FOUND) != 0;
    if (set->alloc == 0) {
        if (!add) {
            return OV_OBJ_NULL;
        }
        ov_set_rehash(set);
    }
    int kind = key_kind(index);
    for (;;) {
        size_t hash = obj_hash(index);
        ov_obj_t *table = set->table;
        size_t alloc = set->alloc;
        size_t pos = hash < alloc ? hash : hash % alloc;
        uint32_t code = 0;
        if (table[pos] == index) {
            return set_found(set, table, alloc, pos, remove);
        }
        if (kind_has_hints(kind) && alloc >= HINT_MIN_ALLOC) {
            code = key_hint_code(table, index, kind);
            size_t at = hint_slot(code, alloc);
            if (at != HINT_NONE) {
                ov_obj_t stored = table[at];
                if (stored != OV_OBJ_NULL && stored != OV_OBJ_SENTINEL && hint_matches(stored, index, kind)) {
                    return set_found(set, table, alloc, at, remove);
                }
            }
        }
        bool restart = false;
        ov_obj_t result;
        switch (kind) {
            case KEY_SMALL_INT:
                result = set_probe<KEY_SMALL_INT>(set, table, alloc, pos, index, hash, add, remove, code, &restart);
                break;
            case KEY_QSTR:
                result = set_probe<KEY_QSTR>(set, table, alloc, pos, index, hash, add, remove, code, &restart);
                break;
            case KEY_STR:
                result = set_probe<KEY_STR>(set, table, alloc, pos, index, hash, add, remove, code, &restart);
                break;
            default:
                result = set_probe<KEY_OTHER>(set, table, alloc, pos, index, hash, add, remove, code, &restart);
                break;
        }
        if (!restart) {
            return result;
        }
    }
}

ov_obj_t ov_set_remove_first(ov_set_t *set) {
    for (size_t pos = 0; pos < set->alloc; pos++) {
        if (ov_set_slot_is_filled(set, pos)) {
            ov_obj_t elem = set->table[pos];
            set->used--;
            set->table[pos] = set->table[(pos + 1) % set->alloc] == OV_OBJ_NULL ? OV_OBJ_NULL : OV_OBJ_SENTINEL;
            return elem;
        }
    }
    return OV_OBJ_NULL;
}

void ov_set_clear(ov_set_t *set) {
    probe_reach_reset(set->table, 0, 0);
    m_del(ov_obj_t, set->table, set->alloc);
    set->alloc = 0;
    set->used = 0;
    set->table = NULL;
}

// A table of its own with the same entries in the same slots, and the same reach.
template <typename E>
static E *table_copy(const E *table, size_t alloc) {
    if (alloc == 0) {
        return NULL;
    }
    E *copy = (E *)m_malloc(alloc * sizeof(E));
    memcpy(copy, table, alloc * sizeof(E));
    probe_reach_reset(copy, alloc, probe_reach_get(table, alloc));
    return copy;
}

void ov_map_init_copy(ov_map_t *map, const ov_map_t *src) {
    *map = *src;
    map->table = table_copy(src->table, src->alloc);
}

void ov_set_init_copy(ov_set_t *set, const ov_set_t *src) {
    *set = *src;
    set->table = table_copy(src->table, src->alloc);
}
