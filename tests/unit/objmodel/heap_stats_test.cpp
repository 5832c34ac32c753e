// The heap's running figures (bytes in use, their high-water mark, live data after a
// collection, memory held by areas) and the limit on how far the heap may grow.
#include "support.h"

#include <algorithm>
#include <random>

static gc_stats_t stats() {
    gc_stats_t st;
    gc_stats(&st);
    return st;
}

// Allocations held by the test live in a heap array that a state root points to, so that an
// exact collection (roots only) keeps exactly them.
static void **slots;
static constexpr size_t kSlots = 48;

static OV_NOINLINE void make_slots() {
    slots = (void **)gc_alloc(kSlots * sizeof(void *), 0);
    OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_FROM_PTR(slots);
}

class HeapStatsTest : public CoreTest {
protected:
    HeapStatsTest() : CoreTest(16 * 1024) {}
    void TearDown() override {
        gc_set_max_size(0);
        CoreTest::TearDown();
    }
};

TEST_F(HeapStatsTest, RunningCountFollowsEveryWayBlocksComeAndGo) {
    // Auto collection off: the heap grows by areas instead, so figures span several areas.
    OV_STATE_MEM(gc_auto_collect_enabled) = 0;
    make_slots();
    std::mt19937 rng(7);
    size_t expect_peak = stats().peak_used;
    size_t expect_live = 0;
    for (int step = 0; step < 3000; step++) {
        size_t s = rng() % kSlots;
        size_t before = heap_used_bytes();
        size_t n = 1 + rng() % 700;
        switch (rng() % 6) {
            case 0:
            case 1:
                if (slots[s] == nullptr) {
                    slots[s] = gc_alloc(n, 0);
                }
                break;
            case 2:
                gc_free(slots[s]);
                slots[s] = nullptr;
                break;
            case 3:
                slots[s] = nullptr;  // garbage until the next collection
                break;
            case 4:
                if (slots[s] != nullptr) {
                    void *p = gc_realloc(slots[s], n, true);
                    ASSERT_NE(p, nullptr);
                    if (p != slots[s]) {
                        // Moving holds both copies for a moment.
                        expect_peak = std::max(expect_peak, before + gc_nbytes(p));
                    }
                    slots[s] = p;
                }
                break;
            case 5:
                if (rng() % 8 == 0) {
                    collect_roots_only();
                    expect_live = std::max(expect_live, heap_used_bytes());
                }
                break;
        }
        size_t used = heap_used_bytes();
        expect_peak = std::max(expect_peak, used);
        gc_stats_t st = stats();
        ASSERT_EQ(st.used, used) << "step " << step;
        ASSERT_EQ(st.peak_used, expect_peak) << "step " << step;
        ASSERT_EQ(st.peak_live, expect_live) << "step " << step;
    }
    gc_info_t info;
    gc_info(&info);
    EXPECT_GT(stats().peak_size, 16u * 1024);  // it did grow
    EXPECT_GE(stats().size, info.total);       // areas hold their pools and tables
}

TEST_F(HeapStatsTest, TeardownEndsAtZeroAndInitStartsAfresh) {
    make_slots();
    slots[0] = gc_alloc(4000, 0);
    size_t collections = stats().collections;
    collect_roots_only();
    EXPECT_EQ(stats().collections, collections + 1);
    EXPECT_GE(stats().peak_live, 4000u);
    gc_deinit();
    EXPECT_EQ(stats().used, 0u);
    gc_init(heap_, (char *)heap_ + heap_bytes_);
    gc_stats_t st = stats();
    EXPECT_EQ(st.peak_used, 0u);
    EXPECT_EQ(st.peak_live, 0u);
    EXPECT_EQ(st.collections, 0u);
    EXPECT_EQ(st.size, st.peak_size);
    EXPECT_LE(st.size, heap_bytes_);
    EXPECT_GT(st.size, heap_bytes_ - 16);
}

// Allocates 64-byte blocks into the slots' chain until the heap refuses; returns how many.
static OV_NOINLINE size_t fill_held() {
    size_t n = 0;
    void **prev = slots;
    for (;;) {
        void **p = (void **)gc_alloc(64, 0);
        if (p == nullptr) {
            return n;
        }
        prev[0] = p;  // every block stays reachable
        prev = p;
        n++;
    }
}

class LimitedHeapTest : public CoreTest {
protected:
    LimitedHeapTest() : CoreTest(4096) {}
    void TearDown() override {
        gc_set_max_size(0);
        CoreTest::TearDown();
    }
};

TEST_F(LimitedHeapTest, GrowthStopsAtTheLimitWithCollectionOnOrOff) {
    for (int auto_collect = 0; auto_collect < 2; auto_collect++) {
        SCOPED_TRACE(auto_collect ? "auto collect" : "no auto collect");
        gc_deinit();
        gc_set_max_size(24 * 1024);
        gc_init(heap_, (char *)heap_ + heap_bytes_);
        OV_STATE_MEM(gc_auto_collect_enabled) = (uint16_t)auto_collect;
        make_slots();
        size_t n = fill_held();
        gc_stats_t st = stats();
        EXPECT_LE(st.peak_size, 24u * 1024);
        // The heap used nearly all the room it was allowed: 64-byte blocks fit everywhere.
        EXPECT_GT(st.size, 23u * 1024);
        EXPECT_GT(n * 64, 20u * 1024);
        ov_obj_t exc = catch_exception([] { m_malloc(64); });
        EXPECT_TRUE(exc != OV_OBJ_NULL && ov_obj_exception_match(exc, &ov_type_MemoryError));
        // Dropping the data makes room again within the same limit.
        OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_NULL;
        collect_roots_only();
        EXPECT_NE(gc_alloc(8 * 1024, 0), nullptr);
        EXPECT_LE(stats().peak_size, 24u * 1024);
    }
}

TEST_F(LimitedHeapTest, WithoutALimitTheOuterHeapBoundsGrowth) {
    gc_set_max_size(0);
    OV_STATE_MEM(gc_auto_collect_enabled) = 0;
    make_slots();
    // The default outer heap offers 64 KiB a time: past 24 KiB with no limit of our own.
    void **prev = slots;
    while (stats().size < 40 * 1024) {
        void **p = (void **)gc_alloc(1024, 0);
        ASSERT_NE(p, nullptr);
        prev[0] = p;
        prev = p;
    }
    EXPECT_GT(stats().peak_size, 40u * 1024);
}

TEST_F(LimitedHeapTest, RequestLargerThanTheRoomLeftFailsAndTheHeapStaysUsable) {
    gc_deinit();
    gc_set_max_size(16 * 1024);
    gc_init(heap_, (char *)heap_ + heap_bytes_);
    EXPECT_EQ(gc_alloc(13 * 1024, 0), nullptr);  // 12 KiB of room besides the first area
    void *p = gc_alloc(10 * 1024, 0);
    EXPECT_NE(p, nullptr);
    EXPECT_LE(stats().size, 16u * 1024);
    EXPECT_NE(gc_alloc(512, 0), nullptr);
}
