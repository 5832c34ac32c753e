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

static size_t obj_hash(ov_obj_t o) {
    if (ov_obj_is_small_int(o)) {
        return (size_t)OV_OBJ_SMALL_INT_VALUE(o);
    }
    if (ov_obj_is_qstr(o)) {
        return qstr_hash(OV_OBJ_QSTR_VALUE(o));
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
        map->table = m_new0(ov_map_elem_t, n);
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
        m_del(ov_map_elem_t, map->table, map->alloc);
    }
    map->alloc = 0;
    map->used = 0;
    map->all_keys_are_qstrs = 1;
    map->is_fixed = 0;
    map->table = NULL;
}

// Grows the table to the next size and re-inserts the live entries in old slot order.
static void map_rehash_to(ov_map_t *map, size_t new_alloc) {
    size_t old_alloc = map->alloc;
    ov_map_elem_t *old_table = map->table;
    ov_map_elem_t *new_table = m_new0(ov_map_elem_t, new_alloc);
    map->alloc = new_alloc;
    map->used = 0;
    map->all_keys_are_qstrs = 1;
    map->table = new_table;
    for (size_t i = 0; i < old_alloc; i++) {
        if (old_table[i].key != OV_OBJ_NULL && old_table[i].key != OV_OBJ_SENTINEL) {
            ov_map_lookup(map, old_table[i].key, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = old_table[i].value;
        }
    }
    m_del(ov_map_elem_t, old_table, old_alloc);
}

void ov_map_rehash(ov_map_t *map) {
    map_rehash_to(map, get_hash_alloc_greater_or_equal_to(map->alloc + 1));
}

// Two different words that are both small ints, or both interned strings, are never equal:
// a probe past them needs no call into the equality protocol.
static inline bool words_surely_differ(ov_obj_t a, ov_obj_t b) {
    return (ov_obj_is_small_int(a) && ov_obj_is_small_int(b)) || (ov_obj_is_qstr(a) && ov_obj_is_qstr(b));
}

// Key comparison: identity, or (outside identity-only mode) equality.
static inline bool keys_match(ov_obj_t stored, ov_obj_t key, bool compare_only_ptrs) {
    return stored == key || (!compare_only_ptrs && !words_surely_differ(stored, key) && ov_obj_equal(stored, key));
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

static ov_map_elem_t *map_lookup_ordered(ov_map_t *map, ov_obj_t index, ov_map_lookup_kind_t lookup_kind,
    bool compare_only_ptrs) {
    ov_map_elem_t *elem = &map->table[0];
    ov_map_elem_t *top = elem + map->used;
    for (; elem < top; elem++) {
        if (keys_match(elem->key, index, compare_only_ptrs)) {
            if (lookup_kind == OV_MAP_LOOKUP_REMOVE_IF_FOUND) {
                ov_obj_t value = elem->value;
                map->used--;
                memmove(elem, elem + 1, (top - elem - 1) * sizeof(*elem));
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

ov_map_elem_t *ov_map_lookup(ov_map_t *map, ov_obj_t index, ov_map_lookup_kind_t lookup_kind) {
    if (lookup_kind > OV_MAP_LOOKUP_REMOVE_IF_FOUND) {
        lookup_kind = OV_MAP_LOOKUP;
    }
    bool compare_only_ptrs = map->all_keys_are_qstrs;
    if (compare_only_ptrs) {
        if (ov_obj_is_qstr(index)) {
            // Identity is enough.
        } else if (ov_obj_is_type(index, &ov_type_str)) {
            // A str object may equal an interned key.
            compare_only_ptrs = false;
        } else if (lookup_kind != OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
            return NULL;
        }
    }

    if (map->is_ordered) {
        return map_lookup_ordered(map, index, lookup_kind, compare_only_ptrs);
    }

    for (;;) {
        size_t hash = obj_hash(index);
        // A key's equality or hash code may have replaced the table: never keep using one
        // that was freed.
        ov_map_elem_t *table = map->table;
        size_t alloc = map->alloc;
        if (alloc == 0) {
            if (lookup_kind != OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
                return NULL;
            }
            ov_map_rehash(map);
            continue;
        }
        size_t pos = hash % alloc;
        size_t start_pos = pos;
        ov_map_elem_t *avail_slot = NULL;
        bool restart = false;
        for (;;) {
            ov_map_elem_t *slot = &table[pos];
            if (slot->key == OV_OBJ_NULL) {
                if (lookup_kind != OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
                    return NULL;
                }
                return map_store_new(map, avail_slot != NULL ? avail_slot : slot, index);
            } else if (slot->key == OV_OBJ_SENTINEL) {
                if (avail_slot == NULL) {
                    avail_slot = slot;
                }
            } else if (keys_match(slot->key, index, compare_only_ptrs)) {
                if (map->table != table) {
                    restart = true;
                    break;
                }
                if (lookup_kind == OV_MAP_LOOKUP_REMOVE_IF_FOUND) {
                    map->used--;
                    if (table[(pos + 1) % alloc].key == OV_OBJ_NULL) {
                        slot->key = OV_OBJ_NULL;
                    } else {
                        slot->key = OV_OBJ_SENTINEL;
                    }
                }
                return slot;
            }
            if (map->table != table) {
                restart = true;
                break;
            }
            pos = (pos + 1) % alloc;
            if (pos == start_pos) {
                if (lookup_kind != OV_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
                    return NULL;
                }
                if (avail_slot != NULL) {
                    return map_store_new(map, avail_slot, index);
                }
                // Every slot holds a live key.
                ov_map_rehash(map);
                restart = true;
                break;
            }
        }
        if (!restart) {
            return NULL;
        }
        compare_only_ptrs = compare_only_ptrs && map->all_keys_are_qstrs;
    }
}

// ---- Sets ----------------------------------------------------------------------------------------

void ov_set_init(ov_set_t *set, size_t n) {
    set->alloc = n;
    set->used = 0;
    set->table = n ? m_new0(ov_obj_t, n) : NULL;
}

void ov_set_rehash(ov_set_t *set) {
    size_t old_alloc = set->alloc;
    ov_obj_t *old_table = set->table;
    size_t new_alloc = get_hash_alloc_greater_or_equal_to(set->alloc + 1);
    set->table = m_new0(ov_obj_t, new_alloc);
    set->alloc = new_alloc;
    set->used = 0;
    for (size_t i = 0; i < old_alloc; i++) {
        if (old_table[i] != OV_OBJ_NULL && old_table[i] != OV_OBJ_SENTINEL) {
            ov_set_lookup(set, old_table[i], OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
        }
    }
    m_del(ov_obj_t, old_table, old_alloc);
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
    for (;;) {
        size_t hash = obj_hash(index);
        ov_obj_t *table = set->table;
        size_t alloc = set->alloc;
        size_t pos = hash % alloc;
        size_t start_pos = pos;
        ov_obj_t *avail_slot = NULL;
        bool restart = false;
        for (;;) {
            ov_obj_t elem = table[pos];
            if (elem == OV_OBJ_NULL) {
                if (!add) {
                    return OV_OBJ_NULL;
                }
                if (avail_slot == NULL) {
                    avail_slot = &table[pos];
                }
                set->used++;
                *avail_slot = index;
                return index;
            } else if (elem == OV_OBJ_SENTINEL) {
                if (avail_slot == NULL) {
                    avail_slot = &table[pos];
                }
            } else if (keys_match(elem, index, false)) {
                if (set->table != table) {
                    restart = true;
                    break;
                }
                if (remove) {
                    set->used--;
                    table[pos] = table[(pos + 1) % alloc] == OV_OBJ_NULL ? OV_OBJ_NULL : OV_OBJ_SENTINEL;
                }
                return elem;
            }
            if (set->table != table) {
                restart = true;
                break;
            }
            pos = (pos + 1) % alloc;
            if (pos == start_pos) {
                if (!add) {
                    return OV_OBJ_NULL;
                }
                if (avail_slot != NULL) {
                    set->used++;
                    *avail_slot = index;
                    return index;
                }
                ov_set_rehash(set);
                restart = true;
                break;
            }
        }
        if (!restart) {
            return OV_OBJ_NULL;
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
    m_del(ov_obj_t, set->table, set->alloc);
    set->alloc = 0;
    set->used = 0;
    set->table = NULL;
}
