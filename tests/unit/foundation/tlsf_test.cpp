// TLSF allocator: randomised traffic against its own invariants and a shadow model, block
// coalescing, and the largest-request figure the outer heap reports.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "lib/tlsf/tlsf.h"

namespace {

struct Arena {
    alignas(8) std::vector<uint8_t> mem;
    tlsf_t t;
    explicit Arena(size_t bytes, size_t max_bytes = 0x50000) : mem(bytes) {
        t = tlsf_create_with_pool(mem.data(), mem.size(), max_bytes);
    }
};

struct Walk {
    size_t free_blocks = 0, used_blocks = 0, largest_free = 0, total = 0;
};

void walker(void *, size_t size, int used, void *user) {
    Walk *w = (Walk *)user;
    (used ? w->used_blocks : w->free_blocks)++;
    if (!used && size > w->largest_free) {
        w->largest_free = size;
    }
    w->total += size;
}

Walk walk(pool_t pool) {
    Walk w;
    tlsf_walk_pool(pool, walker, &w);
    return w;
}

TEST(Tlsf, RandomTrafficKeepsInvariantsAndContents) {
    Arena a(128 * 1024);
    ASSERT_NE(a.t, nullptr);
    std::mt19937 rng(1234);
    struct Live {
        size_t size;
        uint8_t fill;
    };
    std::map<uint8_t *, Live> live;
    auto check_contents = [&](uint8_t *p, const Live &l) {
        for (size_t i = 0; i < l.size; i++) {
            if (p[i] != l.fill) {
                return false;
            }
        }
        return true;
    };
    for (int step = 0; step < 20000; step++) {
        int op = (int)(rng() % 10);
        size_t size = (rng() % 4 == 0) ? 1 + rng() % 4096 : 1 + rng() % 64;
        if (op < 5 || live.empty()) {
            uint8_t *p = (uint8_t *)tlsf_malloc(a.t, size);
            if (!p) {
                continue;
            }
            ASSERT_EQ((uintptr_t)p % 8, 0u);
            ASSERT_GE(tlsf_block_size(p), size);
            ASSERT_GE(p, a.mem.data());
            ASSERT_LE(p + size, a.mem.data() + a.mem.size());
            // No overlap with the live neighbours.
            auto next = live.lower_bound(p);
            if (next != live.end()) {
                ASSERT_LE(p + size, next->first);
            }
            if (next != live.begin()) {
                auto prev = std::prev(next);
                ASSERT_LE(prev->first + prev->second.size, p);
            }
            uint8_t fill = (uint8_t)rng();
            memset(p, fill, size);
            live[p] = {size, fill};
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            ASSERT_TRUE(check_contents(it->first, it->second));
            if (op < 8) {
                tlsf_free(a.t, it->first);
                live.erase(it);
            } else {
                Live l = it->second;
                uint8_t *q = (uint8_t *)tlsf_realloc(a.t, it->first, size);
                if (!q) {
                    continue; // the old block stays, contents intact (checked on later visits)
                }
                live.erase(it);
                Live kept{std::min(size, l.size), l.fill};
                ASSERT_TRUE(check_contents(q, kept));
                memset(q, l.fill, size);
                live[q] = {size, l.fill};
            }
        }
        if (step % 500 == 0) {
            ASSERT_EQ(tlsf_check(a.t), 0) << "step " << step;
            ASSERT_EQ(tlsf_check_pool(tlsf_get_pool(a.t)), 0) << "step " << step;
        }
    }
    for (auto &[p, l] : live) {
        ASSERT_TRUE(check_contents(p, l));
        tlsf_free(a.t, p);
    }
    // Everything freed coalesces back into one block.
    Walk w = walk(tlsf_get_pool(a.t));
    EXPECT_EQ(w.used_blocks, 0u);
    EXPECT_EQ(w.free_blocks, 1u);
    EXPECT_EQ(tlsf_check(a.t), 0);
}

TEST(Tlsf, FragmentationAndLargestFreeSize) {
    Arena a(64 * 1024);
    std::vector<void *> blocks;
    for (;;) {
        void *p = tlsf_malloc(a.t, 1000);
        if (!p) {
            break;
        }
        blocks.push_back(p);
    }
    ASSERT_GT(blocks.size(), 50u);
    // Free every other block (the last one, beside the pool's leftover, stays): lots of free
    // memory, but no large hole.
    for (size_t i = 0; i + 1 < blocks.size(); i += 2) {
        tlsf_free(a.t, blocks[i]);
    }
    Walk w = walk(tlsf_get_pool(a.t));
    EXPECT_LT(w.largest_free, 1200u);
    EXPECT_EQ(tlsf_malloc(a.t, 2000), nullptr);
    size_t fit = tlsf_fit_size(a.t, w.largest_free);
    EXPECT_LE(fit, w.largest_free);
    void *p = tlsf_malloc(a.t, fit);
    EXPECT_NE(p, nullptr);
    tlsf_free(a.t, p);
    // Freeing a neighbour merges two holes and three blocks into one.
    tlsf_free(a.t, blocks[1]);
    w = walk(tlsf_get_pool(a.t));
    EXPECT_GE(w.largest_free, 3000u);
    EXPECT_NE(p = tlsf_malloc(a.t, 2900), nullptr);
    EXPECT_EQ(tlsf_check(a.t), 0);
    EXPECT_EQ(tlsf_check_pool(tlsf_get_pool(a.t)), 0);
}

TEST(Tlsf, FitSizeIsAlwaysServed) {
    // For any free block, a request of its fit size must succeed when it is the only block.
    for (size_t pool_bytes : {1024u, 3000u, 4096u, 10007u, 65536u, 200000u}) {
        Arena a(pool_bytes + 4096);
        Walk w = walk(tlsf_get_pool(a.t));
        ASSERT_EQ(w.free_blocks, 1u);
        size_t fit = tlsf_fit_size(a.t, w.largest_free);
        EXPECT_GT(fit, w.largest_free * 9 / 10) << pool_bytes; // within one size class
        void *p = tlsf_malloc(a.t, fit);
        EXPECT_NE(p, nullptr) << pool_bytes;
        tlsf_free(a.t, p);
    }
}

TEST(Tlsf, RefusesWhatCannotBeServed) {
    Arena a(16 * 1024, 16 * 1024);
    EXPECT_EQ(tlsf_malloc(a.t, 0), nullptr);
    EXPECT_EQ(tlsf_malloc(a.t, 20 * 1024), nullptr);
    EXPECT_EQ(tlsf_malloc(a.t, SIZE_MAX - 4), nullptr);
    // A pool larger than the allocator was created for is refused.
    alignas(8) static uint8_t big[40 * 1024];
    EXPECT_EQ(tlsf_add_pool(a.t, big, sizeof(big)), nullptr);
    alignas(8) static uint8_t tiny[16];
    EXPECT_EQ(tlsf_add_pool(a.t, tiny, sizeof(tiny)), nullptr);
    // A failed growth keeps the block and its contents.
    char *p = (char *)tlsf_malloc(a.t, 100);
    strcpy(p, "kept");
    EXPECT_EQ(tlsf_realloc(a.t, p, 64 * 1024), nullptr);
    EXPECT_STREQ(p, "kept");
    EXPECT_EQ(tlsf_realloc(a.t, p, 0), nullptr); // frees
    EXPECT_EQ(walk(tlsf_get_pool(a.t)).used_blocks, 0u);
}

TEST(Tlsf, SecondPoolServesWhenTheFirstIsFull) {
    Arena a(8 * 1024);
    alignas(8) static uint8_t second[32 * 1024];
    pool_t p2 = tlsf_add_pool(a.t, second + 4, sizeof(second) - 4);
    ASSERT_NE(p2, nullptr);
    void *big = tlsf_malloc(a.t, 20 * 1024);
    ASSERT_NE(big, nullptr);
    EXPECT_GE((uint8_t *)big, second);
    EXPECT_LT((uint8_t *)big, second + sizeof(second));
    EXPECT_EQ(tlsf_check_pool(p2), 0);
    tlsf_free(a.t, big);
    EXPECT_EQ(walk(p2).used_blocks, 0u);
}

} // namespace
