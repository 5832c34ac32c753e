// Two-level segregated-fit allocator. Free blocks sit in 32 size classes per power of two
// (first level: the power, second level: linear steps inside it); two bitmaps find the first
// non-empty class that surely fits in constant time.
//
// Block layout: an 8-byte header (the physically previous block, then the payload size whose
// bit 0 marks a free block) and the payload. Free blocks keep their list links in the payload.
// Every pool ends in a used sentinel of size 0, so walking and merging stop there.
#include "lib/tlsf/tlsf.h"

#include <string.h>

namespace {

constexpr unsigned ALIGN_LOG2 = 3;
constexpr size_t ALIGN = 1u << ALIGN_LOG2;
constexpr unsigned SL_LOG2 = 5;
constexpr unsigned SL_COUNT = 1u << SL_LOG2;
constexpr unsigned FL_SHIFT = SL_LOG2 + ALIGN_LOG2; // sizes below 1 << FL_SHIFT share first level 0
constexpr size_t SMALL_BLOCK = (size_t)1 << FL_SHIFT;
constexpr size_t FREE_BIT = 1;

struct block {
    block *prev_phys;
    size_t size; // payload bytes | FREE_BIT
    // Only while free:
    block *next_free;
    block *prev_free;
};

constexpr size_t HEADER = 2 * sizeof(void *); // prev_phys + size
constexpr size_t MIN_PAYLOAD = 2 * sizeof(void *); // room for the list links
static_assert(HEADER % ALIGN == 0, "headers keep payloads aligned");

} // namespace

struct tlsf_control {
    size_t max_bytes;
    uint32_t fl_count;
    uint32_t fl_bitmap;
    uint32_t *sl_bitmap;  // [fl_count]
    block **heads;        // [fl_count * SL_COUNT]
};

static inline unsigned fls_(size_t x) { // index of the highest set bit; x > 0
    return 31u - (unsigned)__builtin_clz((unsigned)x);
}

static inline unsigned ffs_(uint32_t x) { // index of the lowest set bit; x > 0
    return (unsigned)__builtin_ctz(x);
}

static inline size_t align_up(size_t x) {
    return (x + ALIGN - 1) & ~(ALIGN - 1);
}

static inline size_t block_size(const block *b) {
    return b->size & ~FREE_BIT;
}

static inline bool block_free(const block *b) {
    return (b->size & FREE_BIT) != 0;
}

static inline void *block_payload(block *b) {
    return (char *)b + HEADER;
}

static inline block *block_of(void *ptr) {
    return (block *)((char *)ptr - HEADER);
}

static inline block *block_next(block *b) {
    return (block *)((char *)b + HEADER + block_size(b));
}

static void mapping_insert(size_t size, unsigned *fl, unsigned *sl) {
    if (size < SMALL_BLOCK) {
        *fl = 0;
        *sl = (unsigned)(size / (SMALL_BLOCK / SL_COUNT));
    } else {
        unsigned f = fls_(size);
        *sl = (unsigned)(size >> (f - SL_LOG2)) ^ SL_COUNT;
        *fl = f - (FL_SHIFT - 1);
    }
}

// Rounds a request up to the start of the next class, so every block of that class fits.
static void mapping_search(size_t size, unsigned *fl, unsigned *sl) {
    if (size >= SMALL_BLOCK) {
        size += ((size_t)1 << (fls_(size) - SL_LOG2)) - 1;
    }
    mapping_insert(size, fl, sl);
}

static block *&head(tlsf_control *c, unsigned fl, unsigned sl) {
    return c->heads[fl * SL_COUNT + sl];
}

static void insert_free(tlsf_control *c, block *b) {
    unsigned fl, sl;
    mapping_insert(block_size(b), &fl, &sl);
    block *first = head(c, fl, sl);
    b->next_free = first;
    b->prev_free = nullptr;
    if (first) {
        first->prev_free = b;
    }
    head(c, fl, sl) = b;
    c->fl_bitmap |= 1u << fl;
    c->sl_bitmap[fl] |= 1u << sl;
    b->size |= FREE_BIT;
}

static void remove_free(tlsf_control *c, block *b) {
    unsigned fl, sl;
    mapping_insert(block_size(b), &fl, &sl);
    if (b->prev_free) {
        b->prev_free->next_free = b->next_free;
    } else {
        head(c, fl, sl) = b->next_free;
        if (!b->next_free) {
            c->sl_bitmap[fl] &= ~(1u << sl);
            if (!c->sl_bitmap[fl]) {
                c->fl_bitmap &= ~(1u << fl);
            }
        }
    }
    if (b->next_free) {
        b->next_free->prev_free = b->prev_free;
    }
    b->size &= ~FREE_BIT;
}

// Cuts `b` (used) down to `size` payload bytes when the rest can form a block; the rest is
// freed and merged with a free successor.
static void trim(tlsf_control *c, block *b, size_t size) {
    size_t have = block_size(b);
    if (have < size + HEADER + MIN_PAYLOAD) {
        return;
    }
    block *rest = (block *)((char *)block_payload(b) + size);
    rest->prev_phys = b;
    rest->size = have - size - HEADER;
    b->size = size;
    block *after = block_next(rest);
    after->prev_phys = rest;
    if (block_free(after)) {
        remove_free(c, after);
        rest->size += HEADER + block_size(after);
        block_next(rest)->prev_phys = rest;
    }
    insert_free(c, rest);
}

static bool adjust_request(tlsf_control *c, size_t bytes, size_t *size) {
    if (bytes == 0 || bytes > c->max_bytes) {
        return false;
    }
    size_t s = align_up(bytes);
    *size = s < MIN_PAYLOAD ? MIN_PAYLOAD : s;
    return true;
}

static block *find_free(tlsf_control *c, size_t size) {
    unsigned fl, sl;
    mapping_search(size, &fl, &sl);
    if (fl >= c->fl_count) {
        return nullptr;
    }
    uint32_t sl_map = c->sl_bitmap[fl] & (~0u << sl);
    if (!sl_map) {
        uint32_t fl_map = fl + 1 < 32 ? c->fl_bitmap & (~0u << (fl + 1)) : 0;
        if (!fl_map) {
            return nullptr;
        }
        fl = ffs_(fl_map);
        sl_map = c->sl_bitmap[fl];
    }
    return head(c, fl, ffs_(sl_map));
}

tlsf_t tlsf_create_with_pool(void *mem, size_t bytes, size_t max_bytes) {
    if (max_bytes < SMALL_BLOCK) {
        max_bytes = SMALL_BLOCK;
    }
    uintptr_t start = align_up((uintptr_t)mem);
    if (start - (uintptr_t)mem >= bytes) {
        return nullptr;
    }
    bytes -= start - (uintptr_t)mem;
    uint32_t fl_count = fls_(max_bytes) - (FL_SHIFT - 1) + 1;
    size_t control = align_up(sizeof(tlsf_control) + fl_count * sizeof(uint32_t) + fl_count * SL_COUNT * sizeof(block *));
    if (bytes <= control) {
        return nullptr;
    }
    tlsf_control *c = (tlsf_control *)start;
    c->max_bytes = max_bytes;
    c->fl_count = fl_count;
    c->fl_bitmap = 0;
    c->sl_bitmap = (uint32_t *)(c + 1);
    c->heads = (block **)(c->sl_bitmap + fl_count);
    memset(c->sl_bitmap, 0, fl_count * sizeof(uint32_t));
    memset(c->heads, 0, fl_count * SL_COUNT * sizeof(block *));
    if (!tlsf_add_pool(c, (char *)start + control, bytes - control)) {
        return nullptr;
    }
    return c;
}

pool_t tlsf_get_pool(tlsf_t tlsf) {
    uint32_t fl_count = tlsf->fl_count;
    size_t control = align_up(sizeof(tlsf_control) + fl_count * sizeof(uint32_t) + fl_count * SL_COUNT * sizeof(block *));
    return (char *)tlsf + control;
}

pool_t tlsf_add_pool(tlsf_t tlsf, void *mem, size_t bytes) {
    uintptr_t start = align_up((uintptr_t)mem);
    if (start - (uintptr_t)mem >= bytes) {
        return nullptr;
    }
    size_t usable = (bytes - (start - (uintptr_t)mem)) & ~(ALIGN - 1);
    if (usable < 2 * HEADER + MIN_PAYLOAD) {
        return nullptr;
    }
    size_t payload = usable - 2 * HEADER; // first block's header and the sentinel's
    if (payload > tlsf->max_bytes) {
        return nullptr;
    }
    block *b = (block *)start;
    b->prev_phys = nullptr;
    b->size = payload;
    block *sentinel = block_next(b);
    sentinel->prev_phys = b;
    sentinel->size = 0;
    insert_free(tlsf, b);
    return (pool_t)start;
}

void *tlsf_malloc(tlsf_t tlsf, size_t bytes) {
    size_t size;
    if (!adjust_request(tlsf, bytes, &size)) {
        return nullptr;
    }
    block *b = find_free(tlsf, size);
    if (!b) {
        return nullptr;
    }
    remove_free(tlsf, b);
    trim(tlsf, b, size);
    return block_payload(b);
}

void tlsf_free(tlsf_t tlsf, void *ptr) {
    if (!ptr) {
        return;
    }
    block *b = block_of(ptr);
    block *prev = b->prev_phys;
    if (prev && block_free(prev)) {
        remove_free(tlsf, prev);
        prev->size += HEADER + block_size(b);
        b = prev;
    }
    block *next = block_next(b);
    if (block_free(next)) {
        remove_free(tlsf, next);
        b->size += HEADER + block_size(next);
    }
    block_next(b)->prev_phys = b;
    insert_free(tlsf, b);
}

void *tlsf_realloc(tlsf_t tlsf, void *ptr, size_t bytes) {
    if (!ptr) {
        return tlsf_malloc(tlsf, bytes);
    }
    if (bytes == 0) {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    size_t size;
    if (!adjust_request(tlsf, bytes, &size)) {
        return nullptr;
    }
    block *b = block_of(ptr);
    size_t have = block_size(b);
    if (size > have) {
        block *next = block_next(b);
        if (block_free(next) && have + HEADER + block_size(next) >= size) {
            remove_free(tlsf, next);
            b->size += HEADER + block_size(next);
            block_next(b)->prev_phys = b;
        } else {
            void *fresh = tlsf_malloc(tlsf, bytes);
            if (fresh) {
                memcpy(fresh, ptr, have);
                tlsf_free(tlsf, ptr);
            }
            return fresh;
        }
    }
    trim(tlsf, b, size);
    return ptr;
}

size_t tlsf_block_size(void *ptr) {
    return ptr ? block_size(block_of(ptr)) : 0;
}

void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void *user) {
    for (block *b = (block *)pool; block_size(b) != 0; b = block_next(b)) {
        walker(block_payload(b), block_size(b), !block_free(b), user);
    }
}

size_t tlsf_fit_size(tlsf_t tlsf, size_t block_size) {
    (void)tlsf;
    if (block_size < MIN_PAYLOAD) {
        return 0;
    }
    // A request is served from the first class at or above its rounded-up size, so only
    // requests up to the start of this block's own class are certain to find it.
    unsigned fl, sl;
    mapping_insert(block_size, &fl, &sl);
    size_t class_start;
    if (fl == 0) {
        class_start = sl * (SMALL_BLOCK / SL_COUNT);
    } else {
        unsigned f = fl + (FL_SHIFT - 1);
        class_start = ((size_t)1 << f) + ((size_t)sl << (f - SL_LOG2));
    }
    return class_start & ~(ALIGN - 1);
}

int tlsf_check(tlsf_t tlsf) {
    int faults = 0;
    for (unsigned fl = 0; fl < tlsf->fl_count; fl++) {
        bool fl_bit = (tlsf->fl_bitmap >> fl) & 1;
        if (fl_bit != (tlsf->sl_bitmap[fl] != 0)) {
            faults++;
        }
        for (unsigned sl = 0; sl < SL_COUNT; sl++) {
            block *b = head(tlsf, fl, sl);
            bool sl_bit = (tlsf->sl_bitmap[fl] >> sl) & 1;
            if (sl_bit != (b != nullptr)) {
                faults++;
            }
            block *prev = nullptr;
            for (; b; prev = b, b = b->next_free) {
                unsigned bfl, bsl;
                mapping_insert(block_size(b), &bfl, &bsl);
                if (!block_free(b) || bfl != fl || bsl != sl || b->prev_free != prev) {
                    faults++;
                }
                if (block_free(block_next(b)) || (b->prev_phys && block_free(b->prev_phys))) {
                    faults++; // two free neighbours should have been merged
                }
            }
        }
    }
    return faults;
}

int tlsf_check_pool(pool_t pool) {
    int faults = 0;
    block *prev = nullptr;
    bool prev_free = false;
    block *b = (block *)pool;
    for (; block_size(b) != 0; prev = b, b = block_next(b)) {
        if (b->prev_phys != prev || ((uintptr_t)block_payload(b) & (ALIGN - 1)) != 0) {
            faults++;
        }
        if (block_free(b) && prev_free) {
            faults++;
        }
        prev_free = block_free(b);
    }
    if (b->prev_phys != prev || block_free(b)) {
        faults++;
    }
    return faults;
}

size_t tlsf_pool_overhead(void) {
    return 2 * HEADER;
}

size_t tlsf_alloc_overhead(void) {
    return HEADER;
}
