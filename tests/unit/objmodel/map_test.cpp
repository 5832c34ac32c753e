// Maps (hashed, ordered, fixed) and sets: growth sizes, probe chains across deletions,
// the interned-key fast path and insertion order.
#include "support.h"

class MapTest : public CoreTest {};

static ov_obj_t I(int v) {
    return OV_OBJ_NEW_SMALL_INT(v);
}

static void add(ov_map_t *m, ov_obj_t k, ov_obj_t v) {
    ov_map_lookup(m, k, OV_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = v;
}

TEST_F(MapTest, GrowsThroughThePrimeTableOnlyWhenFull) {
    ov_map_t m;
    ov_map_init(&m, 0);
    const size_t sizes[] = {2, 4, 6, 8, 10, 12, 17, 23, 29, 37, 47, 59, 73, 97, 127};
    size_t next = 0;
    for (int k = 0; k < 127; k++) {
        add(&m, I(k), I(k * 10));
        if (m.alloc != (next == 0 ? 0 : sizes[next - 1])) {
            // Grew: only because the previous table was full.
            ASSERT_LT(next, sizeof(sizes) / sizeof(sizes[0]));
            EXPECT_EQ(m.alloc, sizes[next]) << "after " << k << " keys";
            EXPECT_EQ((size_t)k, next == 0 ? 0 : sizes[next - 1]);
            next++;
        }
    }
    EXPECT_EQ(m.used, 127u);
    for (int k = 0; k < 127; k++) {
        ov_map_elem_t *e = ov_map_lookup(&m, I(k), OV_MAP_LOOKUP);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->value, I(k * 10));
    }
    EXPECT_EQ(ov_map_lookup(&m, I(1000), OV_MAP_LOOKUP), nullptr);
}

TEST_F(MapTest, RemovalKeepsProbeChainsAndReusesTombstones) {
    ov_map_t m;
    ov_map_init(&m, 2);
    // The only key of a 2-slot map whose other slot is empty leaves no tombstone.
    add(&m, I(0), I(1));
    ov_map_elem_t *e = ov_map_lookup(&m, I(0), OV_MAP_LOOKUP_REMOVE_IF_FOUND);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, I(1));
    EXPECT_EQ(m.table[0].key, OV_OBJ_NULL);
    EXPECT_EQ(m.table[1].key, OV_OBJ_NULL);

    // Keys 0, 6, 12 collide in a 6-slot table: removing 0 (next slot live) leaves a tombstone,
    // 12 is still found behind it, and a new key reuses the tombstone.
    ov_map_t c;
    ov_map_init(&c, 6);
    add(&c, I(0), I(100));
    add(&c, I(6), I(106));
    add(&c, I(12), I(112));
    ov_map_lookup(&c, I(0), OV_MAP_LOOKUP_REMOVE_IF_FOUND);
    EXPECT_EQ(c.table[0].key, OV_OBJ_SENTINEL);
    EXPECT_EQ(c.used, 2u);
    ASSERT_NE(ov_map_lookup(&c, I(12), OV_MAP_LOOKUP), nullptr);
    EXPECT_EQ(ov_map_lookup(&c, I(12), OV_MAP_LOOKUP)->value, I(112));
    add(&c, I(18), I(118));
    EXPECT_EQ(c.table[0].key, I(18));
    EXPECT_EQ(c.alloc, 6u);
    // Removing the last of a chain whose next slot is empty leaves it empty.
    ov_map_lookup(&c, I(12), OV_MAP_LOOKUP_REMOVE_IF_FOUND);
    EXPECT_EQ(c.table[2].key, OV_OBJ_NULL);
}

TEST_F(MapTest, InternedKeysUseIdentityUntilAnotherKeyArrives) {
    ov_map_t m;
    ov_map_init(&m, 0);
    add(&m, OV_OBJ_NEW_QSTR(OV_QSTR_print), I(1));
    add(&m, OV_OBJ_NEW_QSTR(OV_QSTR_len), I(2));
    EXPECT_TRUE(m.all_keys_are_qstrs);
    // Other keys cannot be among interned keys: no hash is computed (a list's would raise).
    ov_obj_t unhashable = OV_OBJ_FROM_PTR(ov_obj_malloc_helper(16, &ov_type_list));
    EXPECT_EQ(catch_exception([&] { EXPECT_EQ(ov_map_lookup(&m, unhashable, OV_MAP_LOOKUP), nullptr); }), OV_OBJ_NULL);
    EXPECT_EQ(ov_map_lookup(&m, I(5), OV_MAP_LOOKUP_REMOVE_IF_FOUND), nullptr);
    // A str object with an interned key's text finds the entry.
    ov_map_elem_t *e = ov_map_lookup(&m, test_str("print"), OV_MAP_LOOKUP);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, I(1));
    // Adding an int key ends identity-only mode; str objects still match by equality.
    add(&m, I(7), I(3));
    EXPECT_FALSE(m.all_keys_are_qstrs);
    e = ov_map_lookup(&m, test_str("len"), OV_MAP_LOOKUP);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, I(2));
    EXPECT_EQ(ov_map_lookup(&m, I(7), OV_MAP_LOOKUP)->value, I(3));
}

TEST_F(MapTest, OrderedMapsKeepInsertionOrder) {
    ov_map_t m;
    ov_map_init(&m, 0);
    m.is_ordered = 1;
    for (int k = 9; k >= 0; k--) {
        add(&m, I(k), I(k + 100));
    }
    EXPECT_EQ(m.alloc, 12u);  // grows by 4
    ov_map_elem_t *e = ov_map_lookup(&m, I(5), OV_MAP_LOOKUP_REMOVE_IF_FOUND);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, &m.table[9]);  // the removed value waits just past the new end
    EXPECT_EQ(e->key, OV_OBJ_NULL);
    EXPECT_EQ(e->value, I(105));
    const int expect[] = {9, 8, 7, 6, 4, 3, 2, 1, 0};
    ASSERT_EQ(m.used, 9u);
    for (size_t i = 0; i < 9; i++) {
        EXPECT_EQ(m.table[i].key, I(expect[i]));
        EXPECT_EQ(m.table[i].value, I(expect[i] + 100));
    }
}

TEST_F(MapTest, FixedMapsAreSearchedByIdentity) {
    static const ov_rom_map_elem_t table[] = {
        {OV_ROM_QSTR(OV_QSTR_append), OV_ROM_INT(1)},
        {OV_ROM_QSTR(OV_QSTR_pop), OV_ROM_INT(2)},
    };
    ov_map_t m;
    ov_map_init_fixed_table(&m, 2, table);
    EXPECT_TRUE(m.is_fixed && m.is_ordered && m.all_keys_are_qstrs);
    EXPECT_EQ(ov_map_lookup(&m, OV_OBJ_NEW_QSTR(OV_QSTR_pop), OV_MAP_LOOKUP)->value, I(2));
    EXPECT_EQ(ov_map_lookup(&m, OV_OBJ_NEW_QSTR(OV_QSTR_insert), OV_MAP_LOOKUP), nullptr);
    ov_map_deinit(&m);  // never frees a table it does not own
    EXPECT_EQ(m.used, 0u);
    EXPECT_TRUE(m.is_fixed);
}

TEST_F(MapTest, FailedGrowthRaisesAndKeepsTheMap) {
    ov_map_t m;
    ov_map_init(&m, 2);
    add(&m, I(1), I(1));
    add(&m, I(2), I(2));
    gc_fail_after(1);
    ov_obj_t exc = catch_exception([&] { add(&m, I(3), I(3)); });
    gc_fail_after(0);
    EXPECT_TRUE(ov_obj_exception_match(exc, &ov_type_MemoryError));
    EXPECT_EQ(m.used, 2u);
    EXPECT_EQ(ov_map_lookup(&m, I(2), OV_MAP_LOOKUP)->value, I(2));
}

TEST_F(MapTest, SetsToggleWithKindThreeAndRemoveFirst) {
    ov_set_t s;
    ov_set_init(&s, 0);
    for (int k = 0; k < 20; k++) {
        EXPECT_EQ(ov_set_lookup(&s, I(k), OV_MAP_LOOKUP_ADD_IF_NOT_FOUND), I(k));
    }
    EXPECT_EQ(s.used, 20u);
    EXPECT_EQ(s.alloc, 23u);
    const ov_map_lookup_kind_t toggle = OV_MAP_LOOKUP_ADD_IF_NOT_FOUND_OR_REMOVE_IF_FOUND;
    EXPECT_EQ(ov_set_lookup(&s, I(3), toggle), I(3));
    EXPECT_EQ(ov_set_lookup(&s, I(3), OV_MAP_LOOKUP), OV_OBJ_NULL);
    EXPECT_EQ(ov_set_lookup(&s, I(99), toggle), I(99));
    EXPECT_EQ(ov_set_lookup(&s, I(99), OV_MAP_LOOKUP), I(99));
    EXPECT_EQ(s.used, 20u);
    size_t n = 0;
    while (ov_set_remove_first(&s) != OV_OBJ_NULL) {
        n++;
    }
    EXPECT_EQ(n, 20u);
    EXPECT_EQ(s.used, 0u);
    for (size_t i = 0; i < s.alloc; i++) {
        EXPECT_FALSE(ov_set_slot_is_filled(&s, i));
    }
}
