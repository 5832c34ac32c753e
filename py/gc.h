// The interpreter heap: a non-moving conservative mark-and-sweep collector over areas taken
// from the outer heap, handing out 16-byte blocks.
#ifndef OV_PY_GC_H
#define OV_PY_GC_H

#include "py/misc.h"

#define GC_ALLOC_FLAG_HAS_FINALISER (1)
#define GC_ALLOC_FLAG_DO_NOT_COLLECT (2)
#define GC_ALLOC_FLAG_NO_COLLECTION (4)  // never collect to make room (interned-text chunks)

typedef struct _gc_info_t {
    size_t total;          // bytes in all pools
    size_t used;           // bytes in allocated blocks
    size_t free;           // bytes in free blocks
    size_t max_free;       // longest run of free blocks, in blocks
    size_t num_1block;
    size_t num_2block;
    size_t max_block;      // largest allocation, in blocks
    size_t max_new_split;  // largest block the outer heap could give for a new area
} gc_info_t;

// Heap life (the run cycle).
void gc_init(void *start, void *end);
void gc_deinit(void);
void gc_add(void *start, void *end);

// Allocation. gc_alloc zero-fills; zero bytes gives null; a locked heap gives null.
void *gc_alloc(size_t n_bytes, unsigned int alloc_flags);
void gc_free(void *ptr);
void *gc_realloc(void *ptr, size_t n_bytes, bool allow_move);
size_t gc_nbytes(const void *ptr);  // size of the allocation starting at ptr, 0 if none

// Collection.
void gc_collect(void);
void gc_collect_start(void);
void gc_collect_root(void **ptrs, size_t len);
void gc_collect_ptr(void *ptr);
void gc_collect_end(void);
void gc_sweep_all(void);
void gc_helper_collect_regs_and_stack(void);

// Queries.
bool gc_ptr_on_heap(const void *ptr);
bool gc_alloc_possible(void);
bool gc_is_locked(void);
void gc_lock(void);
void gc_unlock(void);
void gc_info(gc_info_t *info);
size_t gc_get_max_new_split(void);
void gc_dump_info(const struct _ov_print_t *print);

// Figures of the current heap since gc_init, kept as the heap works. `used` moves at every
// allocation, free and sweep, so `peak_used` is exact: the most bytes the heap ever held in
// allocated blocks, garbage not yet collected included (the peak comes just before a
// collection, which a count taken only at collections would miss). `peak_live` is the most
// that was still allocated after a collection: the program's live data at its largest, as
// far as the collections saw it.
typedef struct _gc_stats_t {
    size_t used;         // bytes in allocated blocks now
    size_t peak_used;    // highest `used`
    size_t size;         // bytes of memory held by all areas, tables and area records included
    size_t peak_size;    // highest `size`
    size_t peak_live;    // most bytes in allocated blocks after a collection's sweep
    size_t collections;  // collections run (automatic ones and gc.collect())
} gc_stats_t;
void gc_stats(gc_stats_t *stats);

// The heap grows by further areas only while all its areas together hold at most `bytes`
// (the first area included); 0 lifts the limit. Growth is also bounded by the outer heap.
void gc_set_max_size(size_t bytes);

// The `gc` module, for the built-in module table.
extern const struct _ov_obj_module_t ov_module_gc;

// What the heap needs from the port. The defaults (plain malloc, nothing to scan) serve
// builds without a port such as the unit tests; the port's own definitions replace them.
void *port_malloc(size_t size, bool dma_capable);
void port_free(void *ptr);
size_t port_heap_get_largest_free_size(void);
void port_gc_collect(void);
void background_callback_gc_collect(void);
// A fault of the core that only a restart into safe mode can answer (never returns);
// reason is the safe-mode code, e.g. 3 for an allocation with no heap, 7 for a failed jump.
OV_NORETURN void ov_port_core_fault(int safe_mode_reason);
#define OV_SAFE_MODE_GC_ALLOC_OUTSIDE_VM (3)
#define OV_SAFE_MODE_NLR_JUMP_FAIL (7)

// Counted failing allocator (built with OV_GC_FAIL_INJECT): the n-th heap allocation from
// now (1 = the next one) fails as if the heap were full; 0 disables. Returns the number of
// allocations since the last call.
size_t gc_fail_after(size_t n);

#endif
