// Interned strings (fixed ids, lookups, limits, pool growth and reset) and vstr_t.
#include "support.h"

#include <string>

// Exercises the interned-string table from its built-in ids up to pools created at run time, and
// then the growable byte buffer vstr_t. Built-in names hold the ids below OV_QSTRnumber_of and
// run-time names continue from there, which many expectations rely on. Because CoreTest sets the
// table up again for every test, the first name a test interns opens the first run-time pool.
// Lookups with qstr_find_strn never add a name and give 0 when it is absent, so they can check the
// table without changing it.
class QstrTest : public CoreTest {};

// The ids are pinned as numbers because a name inserted ahead of one of these would shift it. The
// strings at the end check that escaped identifiers stand for the real text, such as _lt_ for the
// less-than sign.
TEST_F(QstrTest, StaticIdsFollowTheFixedOrder) {
    EXPECT_EQ((size_t)OV_QSTRnull, 0u);
    EXPECT_EQ((size_t)OV_QSTR_, 1u);
    EXPECT_EQ((size_t)OV_QSTR___dir__, 2u);
    EXPECT_EQ((size_t)OV_QSTR__0x0a_, 3u);
    EXPECT_EQ((size_t)OV_QSTR__lt_module_gt_, 7u);
    EXPECT_EQ((size_t)OV_QSTR___name__, 23u);
    EXPECT_EQ((size_t)OV_QSTR_orvane, 115u);
    EXPECT_EQ((size_t)OV_QSTR_utf_dash_8, 161u);
    EXPECT_EQ((size_t)OV_QSTR___xor__, 216u);
    EXPECT_STREQ(qstr_str(OV_QSTR__lt_module_gt_), "<module>");
    EXPECT_STREQ(qstr_str(OV_QSTR_utf_dash_8), "utf-8");
    EXPECT_STREQ(qstr_str(OV_QSTR___lt__), "__lt__");
}

TEST_F(QstrTest, HashesAreTheByteHashOfTheText) {
    // The hash starts at 5381, and for each byte multiplies by 33 and xors the byte in; the low 8
    // bits are kept. Empty text gives 5381 & 0xff = 5. For a newline, 5381 * 33 = 177573 has low
    // byte 165, and 165 ^ 10 = 175.
    EXPECT_EQ(qstr_compute_hash((const byte *)"", 0), 5u);
    EXPECT_EQ(qstr_compute_hash((const byte *)"\n", 1), 175u);
    EXPECT_EQ(qstr_hash(OV_QSTR___dir__), 122u);
    // Never 0: find a text whose raw hash is 0 and check it maps to 1.
    char text[3] = {0, 0, 0};
    bool found = false;
    // The search succeeds at a = 1: the low byte becomes 165 ^ 1 = 164, then 164 * 33 has low byte
    // 36, so b = 36 cancels it to 0.
    for (int a = 1; a < 256 && !found; a++) {
        for (int b = 1; b < 256 && !found; b++) {
            uint32_t h = 5381;
            h = (h * 33) ^ (uint32_t)a;
            h = (h * 33) ^ (uint32_t)b;
            if ((h & 0xff) == 0) {
                text[0] = (char)a;
                text[1] = (char)b;
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(qstr_compute_hash((const byte *)text, 2), 1u);
}

TEST_F(QstrTest, LookupFindsBuiltInsAndRejectsPrefixes) {
    // The empty string is a real name with id 1, which keeps it distinct from the 0 that means not
    // found.
    EXPECT_EQ(qstr_find_strn("", 0), (qstr)OV_QSTR_);
    EXPECT_EQ(qstr_from_strn("", 0), (qstr)OV_QSTR_);
    EXPECT_EQ(qstr_find_strn("print", 5), (qstr)OV_QSTR_print);
    EXPECT_EQ(qstr_find_strn("prin", 4), 0u);
    EXPECT_EQ(qstr_find_strn("printx", 6), 0u);
    // Every constant-pool name is found by the binary search.
    for (qstr q = OV_STATIC_QSTR_COUNT; q < OV_QSTRnumber_of; q++) {
        size_t len;
        const char *s = (const char *)qstr_data(q, &len);
        ASSERT_EQ(qstr_find_strn(s, len), q) << s;
    }
}

TEST_F(QstrTest, InterningIsIdempotentAndLimitedTo255Bytes) {
    qstr a = qstr_from_str("a_runtime_name");
    // A new name must not receive an id that belongs to a built-in one.
    EXPECT_GE(a, (qstr)OV_QSTRnumber_of);
    size_t pools, names, data, total;
    // The count is taken after the first interning, so the repeat has to leave it unchanged.
    qstr_pool_info(&pools, &names, &data, &total);
    EXPECT_EQ(qstr_from_str("a_runtime_name"), a);
    size_t names2;
    qstr_pool_info(&pools, &names2, &data, &total);
    EXPECT_EQ(names2, names);
    EXPECT_STREQ(qstr_str(a), "a_runtime_name");

    // 255 bytes is the longest name accepted; the 256-byte one below must raise instead of being
    // cut short.
    std::string longest(255, 'x');
    qstr q = qstr_from_strn(longest.data(), longest.size());
    EXPECT_EQ(qstr_len(q), 255u);
    std::string too_long(256, 'y');
    ov_obj_t exc = catch_exception([&] { qstr_from_strn(too_long.data(), too_long.size()); });
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "RuntimeError: name too long");
}

TEST_F(QstrTest, RunTimePoolsDoubleAndResetForgetsThem) {
    // The constant pool counts as full: the 1st name opens a pool of 20, the 21st one of
    // 40, the 61st one of 80.
    qstr ids[61];
    for (int i = 0; i < 61; i++) {
        std::string name = "runtime_name_" + std::to_string(i);
        ids[i] = qstr_from_strn(name.data(), name.size());
        // Ids run on without gaps across pool boundaries, so name 20, the first of the second
        // pool, is OV_QSTRnumber_of + 20.
        EXPECT_EQ(ids[i], (qstr)OV_QSTRnumber_of + i);
    }
    const qstr_pool_t *pool = OV_STATE_VM(last_pool);
    // The first two pools hold 20 + 40 = 60 names, so name 61 sits alone in the newest pool. The
    // prev links lead back to older ones.
    EXPECT_EQ(pool->alloc, 80u);
    EXPECT_EQ(pool->len, 1u);
    EXPECT_EQ(pool->prev->alloc, 40u);
    EXPECT_EQ(pool->prev->prev->alloc, 20u);
    // Pools and text chunks survive collections: they are referenced from last_pool.
    collect();
    for (int i = 0; i < 61; i++) {
        std::string name = "runtime_name_" + std::to_string(i);
        EXPECT_EQ(qstr_find_strn(name.data(), name.size()), ids[i]);
        EXPECT_EQ(qstr_str(ids[i]), name);
    }
    // After a reset the old names are gone and numbering restarts, so ids saved before it must not
    // be used again.
    qstr_reset();
    EXPECT_EQ(qstr_find_strn("runtime_name_0", 14), 0u);
    EXPECT_EQ(qstr_from_str("other"), (qstr)OV_QSTRnumber_of);
}

TEST_F(QstrTest, PoolAllocationFailureLeavesTheSetUnchanged) {
    qstr_from_str("first_name");  // opens the first run-time pool (20 entries)
    // One name is already in, so 19 more fill the pool exactly.
    for (int i = 0; i < 19; i++) {
        qstr_from_str(("fill_" + std::to_string(i)).c_str());
    }
    // The next name needs a new pool (and maybe a new text chunk): whichever allocation
    // fails, the name is not interned and interning it later works.
    for (size_t k = 1; k <= 2; k++) {
        // The argument picks which allocation fails: 1 hits the first, 2 lets one succeed and
        // fails the next. Passing 0 turns failures off again before anything else allocates.
        gc_fail_after(k);
        ov_obj_t exc = catch_exception([] { qstr_from_str("one_too_many"); });
        gc_fail_after(0);
        EXPECT_TRUE(ov_obj_exception_match(exc, &ov_type_MemoryError)) << k;
        EXPECT_EQ(qstr_find_strn("one_too_many", 12), 0u);
    }
    // The 20 earlier names took offsets 0 to 19. Offset 20 shows that the failed attempts used up
    // no id.
    EXPECT_EQ(qstr_from_str("one_too_many"), (qstr)OV_QSTRnumber_of + 20);
    EXPECT_STREQ(qstr_str(OV_QSTRnumber_of + 20), "one_too_many");
}

// ---- vstr_t ------------------------------------------------------------------------------------

class VstrTest : public CoreTest {};

// Uses the stored length, since the buffer need not be terminated.
static std::string text(vstr_t *v) {
    return std::string(v->buf, v->len);
}

TEST_F(VstrTest, EditingOperations) {
    vstr_t v;
    // Starting with a single byte makes the additions below grow the buffer.
    vstr_init(&v, 1);
    vstr_add_str(&v, "hello");
    vstr_add_char(&v, 0xe9);     // 2 bytes
    vstr_add_char(&v, 0x20ac);   // 3 bytes
    vstr_add_char(&v, 0x1f600);  // 4 bytes
    EXPECT_EQ(text(&v), "hello\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    // The three characters took 2 + 3 + 4 = 9 bytes, so cutting 9 leaves just the ASCII text.
    vstr_cut_tail_bytes(&v, 9);
    EXPECT_EQ(text(&v), "hello");
    vstr_ins_byte(&v, 0, '>');
    vstr_ins_char(&v, 100, '!');  // past the end: appended
    EXPECT_EQ(text(&v), ">hello!");
    vstr_cut_out_bytes(&v, v.len, 3);  // at the end: nothing
    EXPECT_EQ(text(&v), ">hello!");
    vstr_cut_out_bytes(&v, 1, 2);
    EXPECT_EQ(text(&v), ">llo!");
    vstr_cut_out_bytes(&v, 3, 100);  // reaching the end cuts there
    EXPECT_EQ(text(&v), ">ll");
    vstr_cut_tail_bytes(&v, 10);
    EXPECT_EQ(v.len, 0u);
    vstr_clear(&v);
    EXPECT_EQ(v.buf, nullptr);
}

TEST_F(VstrTest, GrowthAndTermination) {
    vstr_t v;
    vstr_init_len(&v, 3);
    // Room for the terminator is added to the requested 3 bytes. The next request rounds 3 + 10 =
    // 13 down to 8 and adds 24, giving 32.
    EXPECT_EQ(v.alloc, 4u);
    vstr_ensure_extra(&v, 10);
    EXPECT_EQ(v.alloc, ((3 + 10) & ~7u) + 24u);
    char *p = vstr_extend(&v, 5);
    // The returned pointer marks the start of the 5 new bytes at the end of the allocation.
    EXPECT_EQ(p, v.buf + v.alloc - 5);
    // Marking the buffer as full leaves no room for the terminator, so it must grow by one byte
    // while the length stays the same.
    v.len = v.alloc;
    size_t before = v.alloc;
    EXPECT_EQ(vstr_null_terminated_str(&v), v.buf);
    EXPECT_EQ(v.alloc, before + 1);
    EXPECT_EQ(v.len, before);
    EXPECT_EQ(v.buf[v.len], '\0');
}

TEST_F(VstrTest, FixedBufferRaisesInsteadOfGrowing) {
    char buf[4];
    vstr_t v;
    vstr_init_fixed_buf(&v, sizeof(buf), buf);
    vstr_add_strn(&v, "abcd", 4);
    ov_obj_t exc = catch_exception([&] { vstr_add_byte(&v, 'e'); });
    EXPECT_TRUE(ov_obj_exception_match(exc, &ov_type_RuntimeError));
    EXPECT_EQ(text(&v), "abcd");
    // The terminator would need a fifth byte too, so a full fixed buffer raises here as well.
    exc = catch_exception([&] { vstr_null_terminated_str(&v); });
    EXPECT_TRUE(ov_obj_exception_match(exc, &ov_type_RuntimeError));
}
