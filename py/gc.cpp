// The interpreter heap: areas of 16-byte blocks described by an allocation table (2 bits a
// block) and finaliser and collect tables (1 bit a block); conservative marking from the
// state's roots, the native stack and the Python stack.
#include "py/gc.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "py/objexcept.h"
#include "py/ovprint.h"
#include "py/ovstate.h"
#include "py/runtime.h"

#define BYTES_PER_BLOCK (OV_GC_BYTES_PER_BLOCK)
#define BLOCKS_PER_ATB (4)
#define BLOCKS_PER_FTB (8)
#define BYTES_PER_ATB_GROUP (BLOCKS_PER_ATB * BYTES_PER_BLOCK)

#define AT_FREE (0)
#define AT_HEAD (1)
#define AT_TAIL (2)
#define AT_MARK (3)

#define ATB_SHIFT(block) (((block) & 3) * 2)
#define ATB_GET_KIND(area, block) (((area)->gc_alloc_table_start[(block) / BLOCKS_PER_ATB] >> ATB_SHIFT(block)) & 3)
#define ATB_SET_KIND(area, block, kind)                                                          \
    do {                                                                                         \
        byte *_p = &(area)->gc_alloc_table_start[(block) / BLOCKS_PER_ATB];                      \
        *_p = (byte)((*_p & ~(3 << ATB_SHIFT(block))) | ((kind) << ATB_SHIFT(block)));          \
    } while (0)

// Table words: sixteen blocks of the allocation table read at once (byte i of the word is
// table byte i, so block j of the word is bits 2j and 2j+1).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "allocation-table words are read little-endian");
#define PAIRS_LOW (0x55555555u)

static inline uint32_t load_word(const byte *p) {
    uint32_t w;
    memcpy(&w, p, sizeof(w));
    return w;
}

// Bit 2j set when block j of the word is not free.
static inline uint32_t used_pairs(uint32_t w) {
    return (w | (w >> 1)) & PAIRS_LOW;
}

#define BIT_GET(table, block) (((table)[(block) / 8] >> ((block) & 7)) & 1)
#define BIT_SET(table, block) ((table)[(block) / 8] |= (byte)(1 << ((block) & 7)))
#define BIT_CLEAR(table, block) ((table)[(block) / 8] &= (byte)~(1 << ((block) & 7)))

#define AREA_BLOCKS(area) ((area)->gc_alloc_table_byte_len * BLOCKS_PER_ATB)
#define BLOCK_FROM_PTR(area, ptr) (((const byte *)(ptr) - (area)->gc_pool_start) / BYTES_PER_BLOCK)
#define PTR_FROM_BLOCK(area, block) ((void *)((block) * BYTES_PER_BLOCK + (area)->gc_pool_start))

#define FIRST_AREA (&OV_STATE_MEM(area))

// gc_lock() counts in steps of 2; bit 0 says a collection runs.
#define GC_LOCK_STEP (2)
#define GC_COLLECTING (1)

// The figures behind gc_stats and the growth limit. They live here and not in the
// interpreter state: nothing else reads them, and they hold no pointers for a collection.
static struct {
    size_t used_blocks;  // blocks in allocations now
    size_t peak_blocks;
    size_t peak_live_blocks;
    size_t peak_size;
    size_t collections;
    size_t max_size;  // 0: no limit of our own
} heap_stats;

// Blocks that became part of allocations: the high-water mark moves only here.
static inline void note_blocks_taken(size_t n) {
    heap_stats.used_blocks += n;
    if (heap_stats.used_blocks > heap_stats.peak_blocks) {
        heap_stats.peak_blocks = heap_stats.used_blocks;
    }
}

// Memory an area holds: from its tables (the first area) or its record (an added one) to
// the end of its pool.
static size_t area_bytes(const ov_state_mem_area_t *area) {
    const byte *start = area == FIRST_AREA ? area->gc_alloc_table_start : (const byte *)area;
    return area->gc_pool_end > start ? (size_t)(area->gc_pool_end - start) : 0;
}

static size_t heap_size(void) {
    size_t size = 0;
    for (const ov_state_mem_area_t *area = FIRST_AREA; area != NULL; area = area->next) {
        size += area_bytes(area);
    }
    return size;
}

static void note_heap_size(void) {
    size_t size = heap_size();
    if (size > heap_stats.peak_size) {
        heap_stats.peak_size = size;
    }
}

static void note_areas(void);

static void setup_area(ov_state_mem_area_t *area, byte *start, byte *end) {
    end = (byte *)((uintptr_t)end & ~(uintptr_t)(BYTES_PER_BLOCK - 1));
    size_t total = end > start ? (size_t)(end - start) : 0;
    size_t atb_len = total ? (total - 1) * 8 / (BYTES_PER_ATB_GROUP * 8 + 8 + 4 + 4) : 0;
    // The one-byte gap and the rounding of the bit tables can cost a byte that the formula
    // does not count; never let the tables run into the pool.
    while (atb_len > 0 && atb_len + 1 + 2 * ((atb_len + 1) / 2) > total - atb_len * BYTES_PER_ATB_GROUP) {
        atb_len--;
    }
    size_t ftb_len = (atb_len * BLOCKS_PER_ATB + BLOCKS_PER_FTB - 1) / BLOCKS_PER_FTB;
    area->next = NULL;
    area->gc_alloc_table_start = start;
    area->gc_alloc_table_byte_len = atb_len;
    area->gc_finaliser_table_start = start + atb_len + 1;
    area->gc_collect_table_start = area->gc_finaliser_table_start + ftb_len;
    area->gc_pool_end = end;
    area->gc_pool_start = end - atb_len * BYTES_PER_ATB_GROUP;
    area->gc_last_free_atb_index = 0;
    area->gc_last_used_block = 0;
    if (atb_len > 0) {
        memset(start, 0, atb_len + 1 + 2 * ftb_len);
    }
}

void gc_init(void *start, void *end) {
    setup_area(FIRST_AREA, (byte *)start, (byte *)end);
    OV_STATE_THREAD(gc_lock_depth) = 0;
    OV_STATE_MEM(gc_last_free_area) = FIRST_AREA;
    OV_STATE_MEM(gc_auto_collect_enabled) = 1;
    OV_STATE_MEM(gc_stack_overflow) = 0;
    OV_STATE_MEM(gc_torn_down) = false;
    OV_STATE_MEM(gc_fail_countdown) = 0;
    OV_STATE_MEM(gc_alloc_count) = 0;
    size_t max_size = heap_stats.max_size;
    memset(&heap_stats, 0, sizeof(heap_stats));
    heap_stats.max_size = max_size;
    note_heap_size();
    note_areas();
}

void gc_add(void *start, void *end) {
    ov_state_mem_area_t *area = (ov_state_mem_area_t *)start;
    setup_area(area, (byte *)start + sizeof(ov_state_mem_area_t), (byte *)end);
    ov_state_mem_area_t *prev = FIRST_AREA;
    while (prev->next != NULL) {
        prev = prev->next;
    }
    prev->next = area;
    note_heap_size();
    note_areas();
}

void gc_deinit(void) {
    gc_sweep_all();
    memset(FIRST_AREA, 0, sizeof(ov_state_mem_area_t));
    note_areas();
    // A heap that was torn down never grows again: an added area would never be returned.
    OV_STATE_MEM(gc_torn_down) = true;
}

void gc_lock(void) {
    OV_STATE_THREAD(gc_lock_depth) += GC_LOCK_STEP;
}

void gc_unlock(void) {
    OV_STATE_THREAD(gc_lock_depth) -= GC_LOCK_STEP;
}

bool gc_is_locked(void) {
    return OV_STATE_THREAD(gc_lock_depth) != 0;
}

bool gc_alloc_possible(void) {
    return FIRST_AREA->gc_pool_start != NULL && FIRST_AREA->gc_alloc_table_byte_len != 0;
}

// Where the pools lie, for area_of: the lowest start and highest end of all pools (a word
// outside is no heap pointer, which rules out most words a collection looks at), and the
// area that held the last pointer found (the next one is usually in it too). Set whenever
// the area list changes.
static struct {
    const byte *lo;
    const byte *hi;
    ov_state_mem_area_t *last;
    size_t span_blocks;  // (hi - lo) / 16
} pools;

static void note_areas(void) {
    pools.lo = NULL;
    pools.hi = NULL;
    pools.last = FIRST_AREA;
    for (ov_state_mem_area_t *area = FIRST_AREA; area != NULL; area = area->next) {
        if (area->gc_pool_start == area->gc_pool_end) {
            continue;
        }
        if (pools.lo == NULL || area->gc_pool_start < pools.lo) {
            pools.lo = area->gc_pool_start;
        }
        if (area->gc_pool_end > pools.hi) {
            pools.hi = area->gc_pool_end;
        }
    }
    pools.span_blocks = (size_t)(pools.hi - pools.lo) / BYTES_PER_BLOCK;
}

static inline ov_state_mem_area_t *area_of(const void *ptr) {
    const byte *p = (const byte *)ptr;
    if (p < pools.lo || p >= pools.hi) {
        return NULL;
    }
    ov_state_mem_area_t *last = pools.last;
    if (p >= last->gc_pool_start && p < last->gc_pool_end) {
        return last;
    }
    for (ov_state_mem_area_t *area = FIRST_AREA; area != NULL; area = area->next) {
        if (p >= area->gc_pool_start && p < area->gc_pool_end) {
            pools.last = area;
            return area;
        }
    }
    return NULL;
}

// The area of a pool address outside the area of the last one found.
OV_NOINLINE static ov_state_mem_area_t *other_area_of(uintptr_t word) {
    for (ov_state_mem_area_t *area = FIRST_AREA; area != NULL; area = area->next) {
        if (word - (uintptr_t)area->gc_pool_start < (uintptr_t)(area->gc_pool_end - area->gc_pool_start)) {
            pools.last = area;
            return area;
        }
    }
    return NULL;
}

// Whether a word a collection looks at may point to a block: a multiple of 16 inside the
// pools' overall bounds. Pools start at multiples of 16, so rotating the word's offset from
// the lowest pool by four bits turns a word that is no multiple of 16 into a number above
// any block count: one comparison rejects both kinds of non-pointer. The bounds are
// passed in, read once by the caller: they do not change during a collection, and the
// compiler could not keep them in registers across the table stores.
static inline bool may_be_block(uintptr_t word, uintptr_t lo, size_t span_blocks) {
    uintptr_t off = word - lo;
    uintptr_t rot = (off >> 4) | (off << (8 * sizeof(uintptr_t) - 4));
    return rot < span_blocks;
}

// The area and block of a word that passed may_be_block, or null when it lies between
// pools. The area of the last pointer found is tried first.
static inline ov_state_mem_area_t *area_of_word(uintptr_t word, size_t *block) {
    ov_state_mem_area_t *area = pools.last;
    uintptr_t b = (word - (uintptr_t)area->gc_pool_start) / BYTES_PER_BLOCK;
    if (OV_UNLIKELY(b >= AREA_BLOCKS(area))) {
        area = other_area_of(word);
        if (area == NULL) {
            return NULL;
        }
        b = (word - (uintptr_t)area->gc_pool_start) / BYTES_PER_BLOCK;
    }
    *block = b;
    return area;
}

bool gc_ptr_on_heap(const void *ptr) {
    return area_of(ptr) != NULL;
}

size_t gc_get_max_new_split(void) {
    return port_heap_get_largest_free_size();
}

// Bytes of an added area able to hold n_blocks blocks.
static size_t compute_heap_size(size_t n_blocks) {
    size_t b = OV_ALIGN_UP(n_blocks, BLOCKS_PER_ATB);
    size_t size = BYTES_PER_BLOCK * b + b / BLOCKS_PER_ATB + 2 * ((b + 7) / 8) + sizeof(ov_state_mem_area_t) + 32;
    return size & ~(size_t)(BYTES_PER_BLOCK - 1);
}

static bool gc_try_add_area(size_t n_blocks) {
    if (OV_STATE_MEM(gc_torn_down)) {
        return false;
    }
    size_t need = compute_heap_size(n_blocks);
    size_t avail = gc_get_max_new_split();
    if (need > avail) {
        return false;
    }
    size_t total = 0;
    for (ov_state_mem_area_t *area = FIRST_AREA; area != NULL; area = area->next) {
        total += AREA_BLOCKS(area);
    }
    size_t size = OV_MAX(need, compute_heap_size(total));
    size = OV_MIN(size, avail);
    if (heap_stats.max_size != 0) {
        size_t held = heap_size();
        size_t room = heap_stats.max_size > held ? heap_stats.max_size - held : 0;
        if (need > room) {
            return false;
        }
        size = OV_MIN(size, room);
    }
    void *block = port_malloc(size, false);
    if (block == NULL) {
        return false;
    }
    gc_add(block, (byte *)block + size);
    return true;
}

size_t gc_fail_after(size_t n) {
    size_t count = OV_STATE_MEM(gc_alloc_count);
    OV_STATE_MEM(gc_alloc_count) = 0;
    OV_STATE_MEM(gc_fail_countdown) = OV_GC_FAIL_INJECT ? n : 0;
    return count;
}

// The last block of the first run of n free blocks that starts at or after table byte
// `from` of the area, or SIZE_MAX. This is the first fit a block-by-block count gives;
// sixteen blocks are looked at together: a word of free blocks extends the run, a word
// of used ones ends it, and a mixed word yields its first inner run by bit operations.
static size_t find_free_run(const ov_state_mem_area_t *area, size_t from, size_t n) {
    const byte *table = area->gc_alloc_table_start;
    size_t len = area->gc_alloc_table_byte_len;
    size_t run = 0;  // free blocks just before byte i
    for (size_t i = from; i < len; i += 4) {
        uint32_t used;
        if (i + 4 <= len) {
            used = used_pairs(load_word(table + i));
        } else {
            // The table's last bytes; the blocks past its end count as used.
            uint32_t w = 0;
            for (size_t k = 0; i + k < len; k++) {
                w |= (uint32_t)table[i + k] << (8 * k);
            }
            used = used_pairs(w) | (PAIRS_LOW << (8 * (len - i)));
        }
        if (used == PAIRS_LOW) {
            run = 0;
            continue;
        }
        if (used == 0) {
            if (run + 16 < n) {
                run += 16;
                continue;
            }
            return i * BLOCKS_PER_ATB + (n - run - 1);
        }
        size_t lead = (size_t)__builtin_ctz(used) / 2;  // free blocks at the word's start
        if (run + lead >= n) {
            return i * BLOCKS_PER_ATB + (n - run - 1);
        }
        if (n < 16) {
            // Bit 2j of m: blocks j .. j+len-1 are free (free pairs shifted down and ANDed,
            // doubling len, then the rest); no run inside the word starts before `lead`.
            uint32_t m = ~used & PAIRS_LOW;
            size_t have = 1;
            while (2 * have <= n) {
                m &= m >> (2 * have);
                have *= 2;
            }
            if (have < n) {
                m &= m >> (2 * (n - have));
            }
            if (m != 0) {
                return i * BLOCKS_PER_ATB + (size_t)__builtin_ctz(m) / 2 + n - 1;
            }
        }
        run = 15 - (size_t)(31 - __builtin_clz(used)) / 2;  // free blocks after the last used one
    }
    return SIZE_MAX;
}

// Marks free blocks start .. start+n-1 as one allocation (they are free: bits only set).
static inline void take_blocks(byte *table, size_t start, size_t n) {
    table[start / BLOCKS_PER_ATB] |= (byte)(AT_HEAD << ATB_SHIFT(start));
    size_t b = start + 1;
    size_t end = start + n;
    for (; b < end && (b & (BLOCKS_PER_ATB - 1)) != 0; b++) {
        table[b / BLOCKS_PER_ATB] |= (byte)(AT_TAIL << ATB_SHIFT(b));
    }
    for (; b + BLOCKS_PER_ATB <= end; b += BLOCKS_PER_ATB) {
        table[b / BLOCKS_PER_ATB] = 0xaa;
    }
    for (; b < end; b++) {
        table[b / BLOCKS_PER_ATB] |= (byte)(AT_TAIL << ATB_SHIFT(b));
    }
}

// The first free block at or after table byte `from` of the area, or SIZE_MAX.
static inline size_t find_free_block(const ov_state_mem_area_t *area, size_t from) {
    const byte *table = area->gc_alloc_table_start;
    size_t len = area->gc_alloc_table_byte_len;
    size_t i = from;
    for (; i + 4 <= len; i += 4) {
        uint32_t used = used_pairs(load_word(table + i));
        if (used != PAIRS_LOW) {
            return i * BLOCKS_PER_ATB + (size_t)__builtin_ctz(~used & PAIRS_LOW) / 2;
        }
    }
    for (; i < len; i++) {
        uint32_t used = used_pairs(table[i]);
        if (used != 0x55) {
            return i * BLOCKS_PER_ATB + (size_t)__builtin_ctz(~used & 0x55) / 2;
        }
    }
    return SIZE_MAX;
}

// The new allocation of blocks start .. end (already marked in the allocation table):
// the area's bounds and figures, zeroed memory, its finaliser and collect bits.
static OV_ALWAYSINLINE inline void *finish_alloc(ov_state_mem_area_t *area, size_t start_block, size_t end_block,
    unsigned int alloc_flags) {
    if (end_block > area->gc_last_used_block) {
        area->gc_last_used_block = end_block;
    }
    size_t n_blocks = end_block - start_block + 1;
    note_blocks_taken(n_blocks);
    void *ret = PTR_FROM_BLOCK(area, start_block);
    // The usual small objects get a fixed-size clear, which needs no call.
    if (n_blocks == 1) {
        memset(ret, 0, BYTES_PER_BLOCK);
    } else if (n_blocks == 2) {
        memset(ret, 0, 2 * BYTES_PER_BLOCK);
    } else {
        memset(ret, 0, n_blocks * BYTES_PER_BLOCK);
    }
    byte bit = (byte)(1 << (start_block & 7));
    byte *finaliser = &area->gc_finaliser_table_start[start_block / 8];
    *finaliser = (byte)((*finaliser & ~bit) | ((alloc_flags & GC_ALLOC_FLAG_HAS_FINALISER) ? bit : 0));
    byte *collect = &area->gc_collect_table_start[start_block / 8];
    *collect = (byte)((*collect & ~bit) | ((alloc_flags & GC_ALLOC_FLAG_DO_NOT_COLLECT) ? 0 : bit));
    return ret;
}

// A one-block allocation in the areas as they are (no collection, no growth), or null.
static OV_ALWAYSINLINE inline void *alloc_one_in_areas(unsigned int alloc_flags) {
    for (ov_state_mem_area_t *area = OV_STATE_MEM(gc_last_free_area); area != NULL; area = area->next) {
        size_t block = find_free_block(area, area->gc_last_free_atb_index);
        if (block == SIZE_MAX) {
            area->gc_last_free_atb_index = (area->gc_alloc_table_byte_len + 1) / BLOCKS_PER_ATB;
            continue;
        }
        OV_STATE_MEM(gc_last_free_area) = area;
        area->gc_last_free_atb_index = (block + 1) / BLOCKS_PER_ATB;
        area->gc_alloc_table_start[block / BLOCKS_PER_ATB] |= (byte)(AT_HEAD << ATB_SHIFT(block));
        return finish_alloc(area, block, block, alloc_flags);
    }
    return NULL;
}

// An allocation of n blocks in the areas as they are (no collection, no growth), or null.
static void *alloc_in_areas(size_t n_blocks, unsigned int alloc_flags) {
    if (n_blocks == 1) {
        return alloc_one_in_areas(alloc_flags);
    }
    for (ov_state_mem_area_t *area = OV_STATE_MEM(gc_last_free_area); area != NULL; area = area->next) {
        size_t end_block = find_free_run(area, area->gc_last_free_atb_index, n_blocks);
        if (end_block == SIZE_MAX) {
            continue;
        }
        size_t start_block = end_block - n_blocks + 1;
        take_blocks(area->gc_alloc_table_start, start_block, n_blocks);
        return finish_alloc(area, start_block, end_block, alloc_flags);
    }
    return NULL;
}

static inline bool may_collect(unsigned int alloc_flags) {
    return OV_STATE_MEM(gc_auto_collect_enabled) && !(alloc_flags & GC_ALLOC_FLAG_NO_COLLECTION);
}

// No area had room: collect (when allowed) and try again, then grow the heap by one area
// and try once more.
OV_NOINLINE static void *gc_alloc_slow(size_t n_blocks, unsigned int alloc_flags) {
    bool collected = !may_collect(alloc_flags);
    bool added = false;
    for (;;) {
        if (!collected) {
            gc_collect();
            collected = true;
        } else if (added || !gc_try_add_area(n_blocks)) {
            return NULL;
        } else {
            added = true;
        }
        void *ret = alloc_in_areas(n_blocks, alloc_flags);
        if (ret != NULL) {
            return ret;
        }
    }
}

void *gc_alloc(size_t n_bytes, unsigned int alloc_flags) {
    // Zero bytes, or so many that the block count would overflow: nothing.
    if (OV_UNLIKELY(n_bytes - 1 >= SIZE_MAX - BYTES_PER_BLOCK)) {
        return NULL;
    }
    size_t n_blocks = (n_bytes + BYTES_PER_BLOCK - 1) / BYTES_PER_BLOCK;
    if (OV_STATE_MEM(gc_last_free_area) == NULL) {
        ov_port_core_fault(OV_SAFE_MODE_GC_ALLOC_OUTSIDE_VM);
    }
    if (OV_STATE_THREAD(gc_lock_depth) != 0 || OV_STATE_MEM(gc_torn_down)) {
        return NULL;
    }
#if OV_GC_FAIL_INJECT
    OV_STATE_MEM(gc_alloc_count)++;
    if (OV_STATE_MEM(gc_fail_countdown) != 0 && --OV_STATE_MEM(gc_fail_countdown) == 0) {
        return NULL;
    }
#endif
#if OV_GC_STRESS
    if (may_collect(alloc_flags) && gc_alloc_possible()) {
        gc_collect();
    }
#endif
    void *ret = n_blocks == 1 ? alloc_one_in_areas(alloc_flags) : alloc_in_areas(n_blocks, alloc_flags);
    if (OV_LIKELY(ret != NULL)) {
        return ret;
    }
    return gc_alloc_slow(n_blocks, alloc_flags);
}

// Head block of an allocation starting exactly at ptr, or SIZE_MAX.
static size_t head_block_of(ov_state_mem_area_t *area, const void *ptr) {
    if (area == NULL || ((uintptr_t)ptr & (BYTES_PER_BLOCK - 1)) != 0) {
        return SIZE_MAX;
    }
    size_t block = BLOCK_FROM_PTR(area, ptr);
    size_t kind = ATB_GET_KIND(area, block);
    return (kind == AT_HEAD || kind == AT_MARK) ? block : SIZE_MAX;
}

// Frees `block` and the tails after it (whole table bytes of tails at once).
static void free_blocks_from(ov_state_mem_area_t *area, size_t block) {
    byte *table = area->gc_alloc_table_start;
    size_t n = AREA_BLOCKS(area);
    size_t b = block;
    do {
        if ((b & (BLOCKS_PER_ATB - 1)) == 0 && b > block && b + BLOCKS_PER_ATB <= n && table[b / BLOCKS_PER_ATB] == 0xaa) {
            table[b / BLOCKS_PER_ATB] = 0;
            b += BLOCKS_PER_ATB;
            continue;
        }
        table[b / BLOCKS_PER_ATB] &= (byte)~(3 << ATB_SHIFT(b));
        b++;
    } while (b < n && ((table[b / BLOCKS_PER_ATB] >> ATB_SHIFT(b)) & 3) == AT_TAIL);
    heap_stats.used_blocks -= b - block;
}

void gc_free(void *ptr) {
    if (ptr == NULL || OV_STATE_THREAD(gc_lock_depth) >= GC_LOCK_STEP) {
        return;
    }
    ov_state_mem_area_t *area = area_of(ptr);
    size_t block = head_block_of(area, ptr);
    if (block == SIZE_MAX) {
        return;
    }
    BIT_CLEAR(area->gc_finaliser_table_start, block);
    if (area != OV_STATE_MEM(gc_last_free_area)) {
        OV_STATE_MEM(gc_last_free_area) = FIRST_AREA;
    }
    if (block / BLOCKS_PER_ATB < area->gc_last_free_atb_index) {
        area->gc_last_free_atb_index = block / BLOCKS_PER_ATB;
    }
    free_blocks_from(area, block);
}

// Blocks of the allocation whose head is `block`: the head and the tails after it (whole
// table bytes of tails passed at once).
static inline size_t alloc_blocks(const ov_state_mem_area_t *area, size_t block) {
    const byte *table = area->gc_alloc_table_start;
    size_t n = AREA_BLOCKS(area);
    size_t b = block + 1;
    while (b < n) {
        if ((b & (BLOCKS_PER_ATB - 1)) == 0 && b + BLOCKS_PER_ATB <= n && table[b / BLOCKS_PER_ATB] == 0xaa) {
            b += BLOCKS_PER_ATB;
            continue;
        }
        if (((table[b / BLOCKS_PER_ATB] >> ATB_SHIFT(b)) & 3) != AT_TAIL) {
            break;
        }
        b++;
    }
    return b - block;
}

size_t gc_nbytes(const void *ptr) {
    ov_state_mem_area_t *area = area_of(ptr);
    size_t block = head_block_of(area, ptr);
    return block == SIZE_MAX ? 0 : alloc_blocks(area, block) * BYTES_PER_BLOCK;
}

void *gc_realloc(void *ptr, size_t n_bytes, bool allow_move) {
    if (ptr == NULL) {
        return gc_alloc(n_bytes, 0);
    }
    if (n_bytes == 0) {
        gc_free(ptr);
        return NULL;
    }
    if (OV_STATE_THREAD(gc_lock_depth) != 0 || n_bytes > SIZE_MAX - BYTES_PER_BLOCK) {
        return NULL;
    }
    ov_state_mem_area_t *area = area_of(ptr);
    size_t block = head_block_of(area, ptr);
    if (block == SIZE_MAX) {
        return NULL;
    }
    size_t new_blocks = (n_bytes + BYTES_PER_BLOCK - 1) / BYTES_PER_BLOCK;
    size_t n_area = AREA_BLOCKS(area);
    size_t n_blocks = alloc_blocks(area, block);
    // The free blocks that follow, as far as growing needs them.
    size_t n_free = 0;
    for (size_t bl = block + n_blocks; bl < n_area && n_blocks + n_free < new_blocks && ATB_GET_KIND(area, bl) == AT_FREE;
         bl++) {
        n_free++;
    }
    if (new_blocks == n_blocks) {
        return ptr;
    }
    if (new_blocks < n_blocks) {
        free_blocks_from(area, block + new_blocks);
        if (area != OV_STATE_MEM(gc_last_free_area)) {
            OV_STATE_MEM(gc_last_free_area) = FIRST_AREA;
        }
        if ((block + new_blocks) / BLOCKS_PER_ATB < area->gc_last_free_atb_index) {
            area->gc_last_free_atb_index = (block + new_blocks) / BLOCKS_PER_ATB;
        }
        return ptr;
    }
    if (new_blocks <= n_blocks + n_free) {
        for (size_t bl = block + n_blocks; bl < block + new_blocks; bl++) {
            ATB_SET_KIND(area, bl, AT_TAIL);
        }
        if (block + new_blocks - 1 > area->gc_last_used_block) {
            area->gc_last_used_block = block + new_blocks - 1;
        }
        note_blocks_taken(new_blocks - n_blocks);
        memset((byte *)ptr + n_blocks * BYTES_PER_BLOCK, 0, (new_blocks - n_blocks) * BYTES_PER_BLOCK);
        return ptr;
    }
    if (!allow_move) {
        return NULL;
    }
    unsigned flags = 0;
    if (BIT_GET(area->gc_finaliser_table_start, block)) {
        flags |= GC_ALLOC_FLAG_HAS_FINALISER;
    }
    if (!BIT_GET(area->gc_collect_table_start, block)) {
        flags |= GC_ALLOC_FLAG_DO_NOT_COLLECT;
    }
    void *new_ptr = gc_alloc(n_bytes, flags);
    if (new_ptr == NULL) {
        return NULL;
    }
    // A collection during gc_alloc keeps ptr: the caller holds it.
    memcpy(new_ptr, ptr, n_blocks * BYTES_PER_BLOCK);
    gc_free(ptr);
    return new_ptr;
}

// ---- Marking --------------------------------------------------------------------------------

// The first and the last place (in area-list order, then block order) of an allocation
// that was marked while the mark stack was full, so that its contents may not have been
// looked at: the rescan after such an overflow looks at this stretch of the heap only.
typedef struct {
    ov_state_mem_area_t *area;
    size_t block;
} heap_place_t;
static struct {
    heap_place_t first;  // area null: none since the last rescan began
    heap_place_t last;
} overflowed;

// Whether area a comes before area b in the list (a != b).
static bool area_before(const ov_state_mem_area_t *a, const ov_state_mem_area_t *b) {
    for (const ov_state_mem_area_t *x = FIRST_AREA; x != NULL; x = x->next) {
        if (x == a) {
            return true;
        }
        if (x == b) {
            return false;
        }
    }
    return false;
}

OV_NOINLINE static void note_overflow(ov_state_mem_area_t *area, size_t block) {
    OV_STATE_MEM(gc_stack_overflow) = 1;
    if (overflowed.first.area == NULL) {
        overflowed.first = overflowed.last = heap_place_t{area, block};
        return;
    }
    if (area == overflowed.first.area ? block < overflowed.first.block : area_before(area, overflowed.first.area)) {
        overflowed.first = heap_place_t{area, block};
    }
    if (area == overflowed.last.area ? block > overflowed.last.block : area_before(overflowed.last.area, area)) {
        overflowed.last = heap_place_t{area, block};
    }
}

// Marks the block when it is an unmarked head; whether it was.
static inline bool mark_head(ov_state_mem_area_t *area, size_t block) {
    byte *entry = &area->gc_alloc_table_start[block / BLOCKS_PER_ATB];
    unsigned shift = ATB_SHIFT(block);
    if (((*entry >> shift) & 3) != AT_HEAD) {
        return false;
    }
    *entry |= (byte)(AT_MARK << shift);  // a head (01) becomes a marked head (11)
    return true;
}

// Marks everything reachable from (area, block), which is already marked. Children whose
// contents are not scanned (plain data) are marked and not pushed: there is nothing to
// look at in them, so they need no room on the mark stack either.
static void gc_mark_subtree(ov_state_mem_area_t *area, size_t block) {
    if (!BIT_GET(area->gc_collect_table_start, block)) {
        return;
    }
    const uintptr_t lo = (uintptr_t)pools.lo;
    const size_t span_blocks = pools.span_blocks;
    size_t sp = 0;
    for (;;) {
        size_t n = alloc_blocks(area, block);
        const uintptr_t *words = (const uintptr_t *)PTR_FROM_BLOCK(area, block);
        const uintptr_t *words_end = words + n * BYTES_PER_BLOCK / sizeof(uintptr_t);
        for (; words < words_end; words++) {
            uintptr_t word = *words;
            if (OV_LIKELY(!may_be_block(word, lo, span_blocks))) {
                continue;
            }
            size_t child;
            ov_state_mem_area_t *child_area = area_of_word(word, &child);
            if (child_area == NULL) {
                continue;
            }
            if (!mark_head(child_area, child) || !BIT_GET(child_area->gc_collect_table_start, child)) {
                continue;
            }
            if (sp < OV_GC_MARK_STACK_SIZE) {
                OV_STATE_MEM(gc_block_stack)[sp] = child;
                OV_STATE_MEM(gc_area_stack)[sp] = child_area;
                sp++;
            } else {
                note_overflow(child_area, child);
            }
        }
        if (sp == 0) {
            return;
        }
        sp--;
        block = OV_STATE_MEM(gc_block_stack)[sp];
        area = OV_STATE_MEM(gc_area_stack)[sp];
    }
}

// Roots are read as plain words wherever they live (stack frames included), so the
// address sanitizer must not check these reads.
__attribute__((no_sanitize("address"))) static uintptr_t read_root_word(void *const *p) {
    return (uintptr_t)*p;
}

// A root word that passed may_be_block: its allocation and all it reaches are marked.
OV_NOINLINE static void mark_root(uintptr_t word) {
    size_t block;
    ov_state_mem_area_t *area = area_of_word(word, &block);
    if (area == NULL) {
        return;
    }
    if (mark_head(area, block)) {
        gc_mark_subtree(area, block);
    }
}

void gc_collect_root(void **ptrs, size_t len) {
    const uintptr_t lo = (uintptr_t)pools.lo;
    const size_t span_blocks = pools.span_blocks;
    for (void **p = ptrs, **end = ptrs + len; p < end; p++) {
        uintptr_t word = read_root_word(p);
        if (OV_UNLIKELY(may_be_block(word, lo, span_blocks))) {
            mark_root(word);
        }
    }
}

void gc_collect_ptr(void *ptr) {
    gc_collect_root(&ptr, 1);
}

void gc_collect_start(void) {
    OV_STATE_THREAD(gc_lock_depth) |= GC_COLLECTING;
    OV_STATE_MEM(gc_stack_overflow) = 0;
    overflowed.first.area = NULL;
    gc_collect_root((void **)OV_STATE_THREAD_ROOTS_START, OV_STATE_THREAD_ROOTS_WORDS);
    gc_collect_root((void **)OV_STATE_VM_ROOTS_START, OV_STATE_VM_ROOTS_WORDS);
    byte *ps = OV_STATE_THREAD(pystack_start);
    byte *pc = OV_STATE_THREAD(pystack_cur);
    if (ps != NULL && pc > ps) {
        gc_collect_root((void **)ps, (size_t)(pc - ps) / sizeof(void *));
    }
}

OV_NOINLINE static void gc_scan_stack_from(void *const *sp) {
    char *top = OV_STATE_THREAD(stack_top);
    if (top != NULL && (char *)sp < top) {
        gc_collect_root((void **)sp, (size_t)(top - (char *)sp) / sizeof(void *));
    }
}

void gc_helper_collect_regs_and_stack(void) {
    // Spill the callee-saved registers into this frame, then scan from there to the top.
    // (setjmp would do, but some C libraries store the frame pointer scrambled.)
#if defined(__i386__)
    uintptr_t regs[4];
    __asm__ volatile("movl %%ebx, 0(%0)\n\tmovl %%esi, 4(%0)\n\tmovl %%edi, 8(%0)\n\tmovl %%ebp, 12(%0)"
                     :
                     : "r"(regs)
                     : "memory");
#elif defined(__arm__)
    uintptr_t regs[10];
    __asm__ volatile("stmia %0, {r4-r11}\n\tstr r12, [%0, #32]\n\tstr sp, [%0, #36]" : : "r"(regs) : "memory");
#else
    jmp_buf regs;
    __builtin_unwind_init();
    _setjmp(regs);
#endif
    gc_scan_stack_from((void *const *)regs);
}

void gc_collect(void) {
    gc_collect_start();
    gc_helper_collect_regs_and_stack();
    port_gc_collect();
    background_callback_gc_collect();
    gc_collect_end();
}

// ---- Finalisers and sweeping -------------------------------------------------------------------

// Marks the children of every marked allocation whose children may not have been looked
// at (those between the first and the last refused push), until no push is refused any more.
// Only marked heads with their collect bit set have children to look at.
static void gc_mark_overflow_rescan(void) {
    while (OV_STATE_MEM(gc_stack_overflow)) {
        OV_STATE_MEM(gc_stack_overflow) = 0;
        heap_place_t first = overflowed.first;
        heap_place_t last = overflowed.last;
        overflowed.first.area = NULL;
        if (first.area == NULL) {
            continue;
        }
        for (ov_state_mem_area_t *area = first.area; area != NULL; area = area->next) {
            size_t n = OV_MIN(area->gc_last_used_block + 1, AREA_BLOCKS(area));
            if (area == last.area) {
                n = OV_MIN(n, last.block + 1);
            }
            const byte *table = area->gc_alloc_table_start;
            const byte *collect = area->gc_collect_table_start;
            for (size_t i = (area == first.area ? first.block : 0) / BLOCKS_PER_ATB; i * BLOCKS_PER_ATB < n; i++) {
                unsigned a = table[i];
                unsigned marked = a & (a >> 1) & 0x55;
                if (marked == 0) {
                    continue;
                }
                // Marked heads as four bits, one a block, then those that are scanned.
                marked = (marked | (marked >> 1)) & 0x33;
                marked = (marked | (marked >> 2)) & 0x0f;
                marked &= (unsigned)collect[i / 2] >> ((i & 1) * 4);
                while (marked != 0) {
                    size_t block = i * BLOCKS_PER_ATB + (size_t)__builtin_ctz(marked);
                    marked &= marked - 1;
                    if (block < n) {
                        gc_mark_subtree(area, block);
                    }
                }
            }
            if (area == last.area) {
                break;
            }
        }
    }
}

static void gc_run_finaliser(ov_obj_t obj) {
    ov_obj_t dest[2] = {OV_OBJ_NULL, OV_OBJ_NULL};
    ov_load_method_maybe(obj, OV_QSTR___del__, dest);
    if (dest[0] != OV_OBJ_NULL) {
        ov_call_function_1_protected(dest[0], obj);
    }
}

static void gc_run_finalisers(bool keep_finalised) {
    for (ov_state_mem_area_t *area = FIRST_AREA; area != NULL; area = area->next) {
        size_t last = OV_MIN(area->gc_last_used_block + 1, AREA_BLOCKS(area));
        byte *ftb = area->gc_finaliser_table_start;
        for (size_t i = 0; i * BLOCKS_PER_FTB < last; i++) {
            if (ftb[i] == 0) {
                // No finaliser among these eight blocks.
                continue;
            }
            for (size_t block = i * BLOCKS_PER_FTB; block < (i + 1) * BLOCKS_PER_FTB && block < last; block++) {
                // The table is read again for every block: a finaliser may free blocks.
                if (!BIT_GET(ftb, block) || ATB_GET_KIND(area, block) != AT_HEAD) {
                    continue;
                }
                ov_obj_base_t *obj = (ov_obj_base_t *)PTR_FROM_BLOCK(area, block);
                if (obj->type != NULL) {
                    gc_run_finaliser(OV_OBJ_FROM_PTR(obj));
                }
                BIT_CLEAR(ftb, block);
                if (keep_finalised && ATB_GET_KIND(area, block) == AT_HEAD) {
                    // __del__ may have stored the object somewhere reachable: it survives this
                    // collection and is freed by the next one that finds it unreachable.
                    ATB_SET_KIND(area, block, AT_MARK);
                    gc_mark_subtree(area, block);
                    gc_mark_overflow_rescan();
                }
            }
        }
    }
}

// The sweep of one allocation-table byte, by the byte's value and by whether its first
// block continues an allocation being freed: the byte after the sweep (bits 0-7), whether
// the next byte's first block would continue one (bit 8) and the blocks kept (bits 9-11).
// An unmarked head and its tails become free, a marked head becomes a head again and keeps
// its tails.
struct sweep_table_t {
    uint16_t entry[2][256];
};

static constexpr sweep_table_t make_sweep_table() {
    sweep_table_t t = {};
    for (unsigned freeing_in = 0; freeing_in < 2; freeing_in++) {
        for (unsigned a = 0; a < 256; a++) {
            bool freeing = freeing_in != 0;
            unsigned out = 0, kept = 0;
            for (unsigned j = 0; j < BLOCKS_PER_ATB; j++) {
                unsigned kind = (a >> (2 * j)) & 3;
                unsigned now = AT_FREE;
                if (kind == AT_HEAD) {
                    freeing = true;
                } else if (kind == AT_TAIL) {
                    if (!freeing) {
                        now = AT_TAIL;
                    }
                } else if (kind == AT_MARK) {
                    now = AT_HEAD;
                    freeing = false;
                } else {
                    freeing = false;
                }
                if (now != AT_FREE) {
                    kept++;
                }
                out |= now << (2 * j);
            }
            t.entry[freeing_in][a] = (uint16_t)(out | (freeing ? 1u << 8 : 0) | (kept << 9));
        }
    }
    return t;
}

static constexpr sweep_table_t sweep_table = make_sweep_table();

// The finaliser bits of the heads freed here were all cleared by the finaliser pass just
// before (every unmarked head with a finaliser bit is finalised, and nothing can allocate
// meanwhile); an allocation writes its head's finaliser bit either way.
static void gc_sweep(void) {
    size_t kept = 0;
    for (ov_state_mem_area_t *area = FIRST_AREA; area != NULL; area = area->next) {
        size_t last = OV_MIN(area->gc_last_used_block + 1, AREA_BLOCKS(area));
        // Whole bytes: the blocks past `last` in the final byte are free, and stay so.
        size_t n_bytes = (last + BLOCKS_PER_ATB - 1) / BLOCKS_PER_ATB;
        byte *table = area->gc_alloc_table_start;
        unsigned freeing = 0;
        size_t highest_byte = SIZE_MAX;
        for (size_t i = 0; i < n_bytes; i++) {
            unsigned a = table[i];
            if (a == 0) {
                freeing = 0;
                continue;
            }
            unsigned e = sweep_table.entry[freeing][a];
            table[i] = (byte)e;
            freeing = (e >> 8) & 1;
            kept += e >> 9;
            if ((byte)e != 0) {
                highest_byte = i;
            }
        }
        area->gc_last_used_block = highest_byte == SIZE_MAX
            ? 0
            : highest_byte * BLOCKS_PER_ATB + (size_t)(31 - __builtin_clz(table[highest_byte])) / 2;
    }
    // The sweep saw every block in use, so the running count starts afresh from it.
    heap_stats.used_blocks = kept;
}

// After a sweep: gc_last_used_block is the highest block in use, 0 when none is.
static bool area_is_empty(ov_state_mem_area_t *area) {
    return area->gc_last_used_block == 0 && (area->gc_alloc_table_byte_len == 0 || ATB_GET_KIND(area, 0) == AT_FREE);
}

static void gc_collect_end_impl(bool keep_finalised) {
    gc_mark_overflow_rescan();
    gc_run_finalisers(keep_finalised);
    gc_sweep();
    if (keep_finalised) {
        // A real collection (not the teardown's sweep): what it kept is live data.
        heap_stats.collections++;
        if (heap_stats.used_blocks > heap_stats.peak_live_blocks) {
            heap_stats.peak_live_blocks = heap_stats.used_blocks;
        }
    }
    ov_state_mem_area_t *prev = FIRST_AREA;
    while (prev->next != NULL) {
        ov_state_mem_area_t *area = prev->next;
        if (area_is_empty(area)) {
            prev->next = area->next;
            port_free(area);
        } else {
            prev = area;
        }
    }
    note_areas();
    OV_STATE_MEM(gc_last_free_area) = FIRST_AREA;
    for (ov_state_mem_area_t *area = FIRST_AREA; area != NULL; area = area->next) {
        area->gc_last_free_atb_index = 0;
    }
    OV_STATE_THREAD(gc_lock_depth) &= ~GC_COLLECTING;
}

void gc_collect_end(void) {
    gc_collect_end_impl(true);
}

void gc_sweep_all(void) {
    OV_STATE_THREAD(gc_lock_depth) |= GC_COLLECTING;
    OV_STATE_MEM(gc_stack_overflow) = 0;
    overflowed.first.area = NULL;
    gc_collect_end_impl(false);
}

// ---- Statistics ---------------------------------------------------------------------------------

void gc_info(gc_info_t *info) {
    memset(info, 0, sizeof(*info));
    for (ov_state_mem_area_t *area = FIRST_AREA; area != NULL; area = area->next) {
        info->total += (size_t)(area->gc_pool_end - area->gc_pool_start);
        size_t n = AREA_BLOCKS(area);
        size_t len = 0, len_free = 0;
        bool finish = false;
        for (size_t block = 0; block < n || len || len_free; block++) {
            size_t kind = block < n ? ATB_GET_KIND(area, block) : AT_FREE;
            finish = block >= n || kind != AT_TAIL;
            if (finish && len) {
                if (len == 1) {
                    info->num_1block++;
                } else if (len == 2) {
                    info->num_2block++;
                }
                if (len > info->max_block) {
                    info->max_block = len;
                }
                len = 0;
            }
            if (block >= n) {
                if (len_free > info->max_free) {
                    info->max_free = len_free;
                }
                break;
            }
            switch (kind) {
                case AT_FREE:
                    info->free++;
                    len_free++;
                    break;
                case AT_HEAD:
                case AT_MARK:
                    info->used++;
                    len = 1;
                    if (len_free > info->max_free) {
                        info->max_free = len_free;
                    }
                    len_free = 0;
                    break;
                case AT_TAIL:
                    info->used++;
                    len++;
                    break;
            }
        }
    }
    info->used *= BYTES_PER_BLOCK;
    info->free *= BYTES_PER_BLOCK;
    info->max_new_split = gc_get_max_new_split();
}

void gc_stats(gc_stats_t *stats) {
    stats->used = heap_stats.used_blocks * BYTES_PER_BLOCK;
    stats->peak_used = heap_stats.peak_blocks * BYTES_PER_BLOCK;
    stats->size = heap_size();
    stats->peak_size = heap_stats.peak_size;
    stats->peak_live = heap_stats.peak_live_blocks * BYTES_PER_BLOCK;
    stats->collections = heap_stats.collections;
}

void gc_set_max_size(size_t bytes) {
    heap_stats.max_size = bytes;
}

void gc_dump_info(const ov_print_t *print) {
    gc_info_t info;
    gc_info(&info);
    ov_printf(print, "GC: total: %u, used: %u, free: %u, max new split: %u\n", (unsigned)info.total,
        (unsigned)info.used, (unsigned)info.free, (unsigned)info.max_new_split);
    ov_printf(print, " No. of 1-blocks: %u, 2-blocks: %u, max blk sz: %u, max free sz: %u\n",
        (unsigned)info.num_1block, (unsigned)info.num_2block, (unsigned)info.max_block, (unsigned)info.max_free);
}

// ---- The allocator interface of the core ----------------------------------------------------------

void *m_malloc_helper(size_t num_bytes, unsigned flags) {
    unsigned gc_flags = 0;
    if (flags & M_MALLOC_OPT_FINALISER) {
        gc_flags |= GC_ALLOC_FLAG_HAS_FINALISER;
    }
    if (!(flags & M_MALLOC_OPT_COLLECT)) {
        gc_flags |= GC_ALLOC_FLAG_DO_NOT_COLLECT;
    }
    void *p = gc_alloc(num_bytes, gc_flags);
    if (p == NULL && num_bytes != 0 && (flags & M_MALLOC_OPT_RAISE)) {
        m_malloc_fail(num_bytes);
    }
    return p;
}

void *m_malloc(size_t num_bytes) {
    return m_malloc_helper(num_bytes, M_MALLOC_OPT_RAISE | M_MALLOC_OPT_COLLECT);
}

void *m_malloc_maybe(size_t num_bytes) {
    return m_malloc_helper(num_bytes, M_MALLOC_OPT_COLLECT);
}

void *m_malloc0(size_t num_bytes) {
    return m_malloc(num_bytes);
}

void *m_malloc_without_collect(size_t num_bytes) {
    return m_malloc_helper(num_bytes, M_MALLOC_OPT_RAISE);
}

void *m_malloc_maybe_without_collect(size_t num_bytes) {
    return m_malloc_helper(num_bytes, 0);
}

void *m_malloc_with_finaliser(size_t num_bytes) {
    return m_malloc_helper(num_bytes, M_MALLOC_OPT_RAISE | M_MALLOC_OPT_COLLECT | M_MALLOC_OPT_FINALISER);
}

void *m_realloc(void *ptr, size_t new_num_bytes) {
    void *p = gc_realloc(ptr, new_num_bytes, true);
    if (p == NULL && new_num_bytes != 0) {
        m_malloc_fail(new_num_bytes);
    }
    return p;
}

void *m_realloc_maybe(void *ptr, size_t new_num_bytes, bool allow_move) {
    return gc_realloc(ptr, new_num_bytes, allow_move);
}

void m_free(void *ptr) {
    gc_free(ptr);
}

void m_malloc_fail(size_t num_bytes) {
    if (gc_is_locked()) {
        ov_raise_msg(&ov_type_MemoryError, OV_ERROR_TEXT("memory allocation failed, heap is locked"));
    }
    ov_raise_msg_varg(&ov_type_MemoryError, OV_ERROR_TEXT("memory allocation failed, allocating %u bytes"),
        (unsigned)num_bytes);
}

void *ov_obj_malloc_helper(size_t num_bytes, const ov_obj_type_t *type) {
    ov_obj_base_t *base = (ov_obj_base_t *)m_malloc_helper(num_bytes, M_MALLOC_OPT_RAISE | M_MALLOC_OPT_COLLECT);
    base->type = type;
    return base;
}

void *ov_obj_malloc_with_finaliser_helper(size_t num_bytes, const ov_obj_type_t *type) {
    ov_obj_base_t *base = (ov_obj_base_t *)m_malloc_helper(
        num_bytes, M_MALLOC_OPT_RAISE | M_MALLOC_OPT_COLLECT | M_MALLOC_OPT_FINALISER);
    base->type = type;
    return base;
}

// ---- Defaults for builds without a port -----------------------------------------------------------

__attribute__((weak)) void *port_malloc(size_t size, bool dma_capable) {
    (void)dma_capable;
    return malloc(size);
}

__attribute__((weak)) void port_free(void *ptr) {
    free(ptr);
}

__attribute__((weak)) size_t port_heap_get_largest_free_size(void) {
    return 65536;
}

__attribute__((weak)) void port_gc_collect(void) {
}

__attribute__((weak)) void background_callback_gc_collect(void) {
}

__attribute__((weak)) void ov_port_core_fault(int safe_mode_reason) {
    fprintf(stderr, "fatal core fault (safe mode reason %d)\n", safe_mode_reason);
    abort();
}
