// Two-level segregated-fit allocator: O(1) malloc and free over one or more memory pools,
// with immediate coalescing of neighbouring free blocks. Used for the board's outer heap.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef struct tlsf_control *tlsf_t;
typedef void *pool_t;

// Places the allocator's control record at the start of `mem` and makes the rest the first
// pool. `max_bytes` is the largest pool (and request) the allocator is sized for. Null when
// the memory is too small or too large for `max_bytes`.
tlsf_t tlsf_create_with_pool(void *mem, size_t bytes, size_t max_bytes);
pool_t tlsf_get_pool(tlsf_t tlsf);
// Adds another stretch of memory; null when it is too small or too large.
pool_t tlsf_add_pool(tlsf_t tlsf, void *mem, size_t bytes);

// 8-byte aligned blocks; null for 0 bytes or when nothing fits.
void *tlsf_malloc(tlsf_t tlsf, size_t bytes);
void tlsf_free(tlsf_t tlsf, void *ptr);
// Null pointer: malloc. 0 bytes: free and null. On failure null, and the old block stays.
void *tlsf_realloc(tlsf_t tlsf, void *ptr, size_t bytes);
// Usable size of an allocated block (at least what was asked for).
size_t tlsf_block_size(void *ptr);

typedef void (*tlsf_walker)(void *ptr, size_t size, int used, void *user);
void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void *user);
// The largest request that a free block of `block_size` is certain to satisfy.
size_t tlsf_fit_size(tlsf_t tlsf, size_t block_size);

// Consistency checks of the free lists and of a pool's block chain; 0 when sound.
int tlsf_check(tlsf_t tlsf);
int tlsf_check_pool(pool_t pool);

// Bytes a pool spends on its own headers, and the per-block header.
size_t tlsf_pool_overhead(void);
size_t tlsf_alloc_overhead(void);
