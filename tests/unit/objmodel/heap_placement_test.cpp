// The collector against a plain model of it: random allocations, frees, reallocations,
// pointer stores and collections, with every block placement compared with a block-by-block
// first-fit count over the areas, and the allocation, finaliser and collect tables compared
// with the model's live set after every step.
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "support.h"

namespace {

struct Alloc {
    size_t blocks;
    bool finaliser;
    bool collect;
};

// 8 KiB first area: the random work soon fills it and the heap grows by further areas.
class HeapPlacementTest : public CoreTest {
protected:
    HeapPlacementTest() : CoreTest(8 * 1024) {}

    std::mt19937 rng;
    std::map<byte *, Alloc> live;       // the model: every allocation the test made
    std::map<byte *, size_t> existing;  // allocations made by the set-up, kept by the state
    std::vector<byte *> roots;
    size_t n_allocs = 0, max_areas = 0;

    size_t pick(size_t n) {
        return std::uniform_int_distribution<size_t>(0, n - 1)(rng);
    }

    static size_t kind(const ov_state_mem_area_t *a, size_t b) {
        return (a->gc_alloc_table_start[b / 4] >> ((b % 4) * 2)) & 3;
    }
    static bool bit(const byte *table, size_t b) {
        return (table[b / 8] >> (b % 8)) & 1;
    }
    static size_t area_blocks(const ov_state_mem_area_t *a) {
        return a->gc_alloc_table_byte_len * 4;
    }
    static byte *block_ptr(const ov_state_mem_area_t *a, size_t b) {
        return a->gc_pool_start + 16 * b;
    }

    // Allocations as the tables show them: head address and length in blocks.
    static std::map<byte *, size_t> table_allocs() {
        std::map<byte *, size_t> out;
        for (ov_state_mem_area_t *a = &OV_STATE_MEM(area); a != nullptr; a = a->next) {
            size_t n = area_blocks(a);
            for (size_t b = 0; b < n; b++) {
                size_t k = kind(a, b);
                EXPECT_NE(k, 3u) << "marked head outside a collection";
                if (k == 1 || k == 3) {
                    size_t len = 1;
                    while (b + len < n && kind(a, b + len) == 2) {
                        len++;
                    }
                    out[block_ptr(a, b)] = len;
                    b += len - 1;
                } else {
                    EXPECT_EQ(k, 0u) << "tail without a head";
                }
            }
        }
        return out;
    }

    // Where a first fit over the areas in list order, counting block by block, puts n
    // blocks; null when no area has room (the heap then grows by an area).
    static byte *first_fit(size_t n) {
        for (ov_state_mem_area_t *a = &OV_STATE_MEM(area); a != nullptr; a = a->next) {
            size_t run = 0;
            for (size_t b = 0; b < area_blocks(a); b++) {
                run = kind(a, b) == 0 ? run + 1 : 0;
                if (run == n) {
                    return block_ptr(a, b - n + 1);
                }
            }
        }
        return nullptr;
    }

    static ov_state_mem_area_t *area_of(const byte *p) {
        for (ov_state_mem_area_t *a = &OV_STATE_MEM(area); a != nullptr; a = a->next) {
            if (p >= a->gc_pool_start && p < a->gc_pool_end) {
                return a;
            }
        }
        return nullptr;
    }

    static ov_state_mem_area_t *last_area() {
        ov_state_mem_area_t *a = &OV_STATE_MEM(area);
        while (a->next != nullptr) {
            a = a->next;
        }
        return a;
    }

    // The tables hold exactly the set-up's allocations and the model's, with their bits,
    // and no block past an area's last used block is in use.
    void check_tables(const char *step) {
        std::map<byte *, size_t> expect = existing;
        for (auto &[p, a] : live) {
            expect[p] = a.blocks;
        }
        ASSERT_EQ(table_allocs(), expect) << "after " << step;
        for (auto &[p, a] : live) {
            ov_state_mem_area_t *ar = area_of(p);
            size_t b = (p - ar->gc_pool_start) / 16;
            ASSERT_EQ(bit(ar->gc_finaliser_table_start, b), a.finaliser) << "after " << step;
            ASSERT_EQ(bit(ar->gc_collect_table_start, b), a.collect) << "after " << step;
            ASSERT_LE(b + a.blocks - 1, ar->gc_last_used_block) << "after " << step;
        }
    }

    void *expect_alloc(size_t n_bytes, unsigned flags) {
        size_t n = (n_bytes + 15) / 16;
        byte *want = first_fit(n);
        ov_state_mem_area_t *before_last = last_area();
        byte *got = (byte *)gc_alloc(n_bytes, flags);
        if (want != nullptr) {
            EXPECT_EQ(got, want) << n << " blocks";
        } else if (got != nullptr) {
            // No room anywhere: the heap grew by an area and the run starts it.
            EXPECT_NE(last_area(), before_last);
            EXPECT_EQ(got, last_area()->gc_pool_start) << n << " blocks in a new area";
        }
        return got;
    }

    void do_alloc() {
        // Mostly the small sizes objects have, some buffers of up to 40 blocks.
        size_t n_bytes = pick(4) != 0 ? 1 + pick(48) : 1 + pick(640);
        unsigned flags = 0;
        bool finaliser = pick(8) == 0;
        bool collect = pick(3) != 0;
        if (finaliser) {
            flags |= GC_ALLOC_FLAG_HAS_FINALISER;
        }
        if (!collect) {
            flags |= GC_ALLOC_FLAG_DO_NOT_COLLECT;
        }
        byte *p = (byte *)expect_alloc(n_bytes, flags);
        if (p == nullptr) {
            return;
        }
        size_t n = (n_bytes + 15) / 16;
        for (size_t i = 0; i < n * 16; i++) {
            ASSERT_EQ(p[i], 0) << "allocation not zeroed";
        }
        live[p] = Alloc{n, finaliser, collect};
        n_allocs++;
        size_t areas = 0;
        for (ov_state_mem_area_t *a = &OV_STATE_MEM(area); a != nullptr; a = a->next) {
            areas++;
        }
        max_areas = std::max(max_areas, areas);
        if (pick(3) == 0) {
            roots.push_back(p);
        }
    }

    byte *any_live() {
        auto it = live.begin();
        std::advance(it, pick(live.size()));
        return it->first;
    }

    void forget(byte *p) {
        live.erase(p);
        for (size_t i = 0; i < roots.size(); i++) {
            if (roots[i] == p) {
                roots[i] = roots.back();
                roots.pop_back();
                i--;
            }
        }
    }

    void do_free() {
        byte *p = any_live();
        gc_free(p);
        forget(p);
    }

    void do_realloc() {
        byte *p = any_live();
        Alloc a = live[p];
        size_t n_bytes = 1 + pick(pick(2) ? 64 : 480);
        size_t n = (n_bytes + 15) / 16;
        bool allow_move = pick(4) != 0;
        ov_state_mem_area_t *ar = area_of(p);
        size_t b = (p - ar->gc_pool_start) / 16;
        size_t room = a.blocks;
        while (room < n && b + room < area_blocks(ar) && kind(ar, b + room) == 0) {
            room++;
        }
        std::vector<byte> old(p, p + 16 * a.blocks);
        byte *want = p;
        if (n > room) {
            want = allow_move ? first_fit(n) : nullptr;
        }
        ov_state_mem_area_t *before_last = last_area();
        byte *got = (byte *)gc_realloc(p, n_bytes, allow_move);
        if (n > room && allow_move && want == nullptr && got != nullptr) {
            EXPECT_NE(last_area(), before_last);
            want = last_area()->gc_pool_start;
        }
        ASSERT_EQ(got, want) << a.blocks << " -> " << n << " blocks, room " << room;
        if (got == nullptr) {
            return;  // the old allocation stays
        }
        size_t keep = std::min(a.blocks, n);
        ASSERT_EQ(0, memcmp(got, old.data(), 16 * keep)) << "contents lost";
        for (size_t i = 16 * a.blocks; i < 16 * n; i++) {
            ASSERT_EQ(got[i], 0) << "grown part not zeroed";
        }
        bool was_root = false;
        for (byte *r : roots) {
            was_root |= r == p;
        }
        forget(p);
        live[got] = Alloc{n, a.finaliser, a.collect};
        if (was_root) {
            roots.push_back(got);
        }
    }

    // Stores into a scanned word of an allocation: a head (an edge), an interior address or a
    // plain number (neither keeps anything). Finaliser objects keep a zero first word (no
    // type: no __del__ is looked up).
    void do_store() {
        byte *p = any_live();
        Alloc &a = live[p];
        size_t words = a.blocks * 4;
        size_t w = a.finaliser ? 1 + pick(words - 1) : pick(words);
        byte *q = any_live();
        uintptr_t value;
        switch (pick(6)) {
            case 0:
                value = (uintptr_t)(q + 16 * pick(live[q].blocks) + (pick(2) ? 16 : 4));
                break;
            case 1:
                value = 0x12345;
                break;
            default:
                value = (uintptr_t)q;
                break;
        }
        memcpy(p + 4 * w, &value, sizeof(value));
    }

    // A chain longer than the mark stack: every allocation points to the previous one.
    void do_chain() {
        byte *prev = nullptr;
        for (size_t i = 0; i < 100; i++) {
            size_t n = 1 + pick(2);
            byte *p = (byte *)expect_alloc(16 * n, 0);
            if (p == nullptr) {
                return;
            }
            live[p] = Alloc{n, false, true};
            memcpy(p + 4, &prev, sizeof(prev));
            prev = p;
        }
        roots.push_back(prev);
    }

    // What a collection from `roots` keeps: everything reachable through the words of
    // scanned allocations; then, in address order (areas in list order), every unreachable
    // allocation with a finaliser loses it and survives with what it reaches.
    void mark_from(byte *p, std::map<byte *, bool> &marked) {
        std::vector<byte *> todo{p};
        while (!todo.empty()) {
            byte *q = todo.back();
            todo.pop_back();
            if (marked[q]) {
                continue;
            }
            marked[q] = true;
            Alloc &a = live[q];
            if (!a.collect) {
                continue;
            }
            for (size_t w = 0; w < a.blocks * 4; w++) {
                byte *v;
                memcpy(&v, q + 4 * w, sizeof(v));
                if (live.count(v) && !marked[v]) {
                    todo.push_back(v);
                }
            }
        }
    }

    void do_collect() {
        for (size_t i = 0; i < roots.size(); i++) {
            if (pick(4) == 0) {
                roots[i] = roots.back();
                roots.pop_back();
                i--;
            }
        }
        std::map<byte *, bool> marked;
        for (byte *r : roots) {
            mark_from(r, marked);
        }
        std::vector<byte *> order;
        for (ov_state_mem_area_t *ar = &OV_STATE_MEM(area); ar != nullptr; ar = ar->next) {
            for (auto &[p, a] : live) {
                if (area_of(p) == ar) {
                    order.push_back(p);
                }
            }
        }
        for (byte *p : order) {
            if (live[p].finaliser && !marked[p]) {
                live[p].finaliser = false;
                mark_from(p, marked);
            }
        }
        std::vector<byte *> dead;
        for (auto &[p, a] : live) {
            if (!marked[p]) {
                dead.push_back(p);
            }
        }
        for (byte *p : dead) {
            forget(p);
        }
        // Roots are handed over with every other word a junk value, and one interior address.
        std::vector<void *> words;
        for (byte *r : roots) {
            words.push_back(r);
            words.push_back((void *)(uintptr_t)(0x1000 + pick(1000) * 4));
        }
        gc_collect_start();
        gc_collect_root(words.data(), words.size());
        gc_collect_end();
        // Areas other than the first that hold nothing are handed back.
        for (ov_state_mem_area_t *ar = OV_STATE_MEM(area).next; ar != nullptr; ar = ar->next) {
            bool used = false;
            for (auto &[p, a] : live) {
                used |= area_of(p) == ar;
            }
            EXPECT_TRUE(used) << "an empty area was kept";
        }
    }

    void run(unsigned seed, size_t steps) {
        rng.seed(seed);
        OV_STATE_MEM(gc_auto_collect_enabled) = 0;  // no collection the test does not ask for
        collect_roots_only();
        existing = table_allocs();
        for (size_t i = 0; i < steps; i++) {
            size_t op = pick(100);
            const char *step;
            if (live.empty() || op < 45) {
                do_alloc();
                step = "alloc";
            } else if (op < 60) {
                do_free();
                step = "free";
            } else if (op < 72) {
                do_realloc();
                step = "realloc";
            } else if (op < 94) {
                do_store();
                step = "store";
            } else if (op < 98) {
                do_collect();
                step = "collect";
            } else {
                do_chain();
                step = "chain";
            }
            check_tables(step);
            if (HasFatalFailure() || HasNonfatalFailure()) {
                FAIL() << "seed " << seed << ", step " << i;
            }
        }
        // Without roots everything goes; an unreachable finaliser object outlives one
        // collection, and so does what it reaches, finaliser objects included.
        roots.clear();
        for (size_t i = 0; i < 100 && !live.empty(); i++) {
            do_collect();
            check_tables("collect without roots");
        }
        EXPECT_TRUE(live.empty());
        EXPECT_EQ(OV_STATE_MEM(area).next, nullptr);
        fprintf(stderr, "seed %u: allocs %zu, max areas %zu\n", seed, n_allocs, max_areas);
    }
};

TEST_F(HeapPlacementTest, RandomWorkMatchesFirstFitAndReachability) {
    for (unsigned seed : {1u, 2u, 3u}) {
        run(seed, 10000);
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
