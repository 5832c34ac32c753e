// The outer heap: a TLSF allocator over the board's free RAM regions, with the system's
// malloc as the fallback when the pools are exhausted or absent.
#include <stdlib.h>

#include "lib/tlsf/tlsf.h"
#include "platform/kernel.h"
#include "supervisor/port_heap.h"
#include "ports/zephyr-kl/supervisor/port_heap_regions.h"

// The largest total heap the allocator is created for.
static constexpr size_t kelvantir_max_ram_size = 0x50000;

static tlsf_t heap;
static pool_t pools[2];
static struct k_ram_region pool_bounds[2];
static uint8_t valid_pool_count;
static uintptr_t zephyr_malloc_bottom;
static uintptr_t zephyr_malloc_top;
static size_t tlsf_heap_used;

void port_heap_init_regions(const struct k_ram_region *regions, size_t count) {
    heap = nullptr;
    pools[0] = pools[1] = nullptr;
    valid_pool_count = 0;
    zephyr_malloc_bottom = zephyr_malloc_top = 0;
    tlsf_heap_used = 0;

    // Where the system's malloc arena lies.
    void *probe = k_libc_malloc(32);
    k_libc_free(probe);

    for (size_t i = 0; i < count && i < 2; i++) {
        uintptr_t begin = regions[i].begin;
        uintptr_t end = regions[i].end;
        size_t size = end > begin ? end - begin : 0;
        pool_bounds[i] = regions[i];
        if (size < 1024) {
            LOG_INF("Skipping region because the linker filled it up.\n");
            continue;
        }
        if ((uintptr_t)probe >= begin && (uintptr_t)probe < end) {
            zephyr_malloc_bottom = begin;
            zephyr_malloc_top = end;
            LOG_INF("Skipping region because Zephyr malloc is within bounds\n");
            pools[i] = nullptr;
            continue;
        }
        LOG_INF("Init heap at %p - %p with size %d\n", (void *)begin, (void *)end, (int)size);
        if (heap == nullptr) {
            heap = tlsf_create_with_pool((void *)begin, size, kelvantir_max_ram_size);
            pools[i] = heap ? tlsf_get_pool(heap) : nullptr;
        } else {
            pools[i] = tlsf_add_pool(heap, (void *)(begin + 4), size - 4);
        }
        if (pools[i]) {
            valid_pool_count++;
        }
    }
}

void port_heap_init(void) {
    const struct k_ram_region *regions;
    size_t count = k_ram_regions(&regions);
    port_heap_init_regions(regions, count);
}

// Whether a block belongs to one of the TLSF pools. Everything else came from the system's
// malloc (its arena, or wherever it put a fallback block) and goes back there.
static bool in_pools(void *ptr) {
    uintptr_t p = (uintptr_t)ptr;
    if (p >= zephyr_malloc_bottom && p < zephyr_malloc_top) {
        return false;
    }
    for (size_t i = 0; i < 2; i++) {
        if (pools[i] && p >= pool_bounds[i].begin && p < pool_bounds[i].end) {
            return true;
        }
    }
    return false;
}

void *port_malloc(size_t size, bool dma_capable) {
    (void)dma_capable;
    void *block = nullptr;
    if (valid_pool_count > 0) {
        block = tlsf_malloc(heap, size);
        if (block) {
            tlsf_heap_used += tlsf_block_size(block);
            return block;
        }
    }
    return k_libc_malloc(size);
}

void port_free(void *ptr) {
    if (ptr == nullptr) {
        return;
    }
    if (valid_pool_count == 0 || !in_pools(ptr)) {
        k_libc_free(ptr);
        return;
    }
    tlsf_heap_used -= tlsf_block_size(ptr);
    tlsf_free(heap, ptr);
}

void *port_realloc(void *ptr, size_t size, bool dma_capable) {
    if (ptr == nullptr) {
        return port_malloc(size, dma_capable);
    }
    if (valid_pool_count == 0 || !in_pools(ptr)) {
        return k_libc_realloc(ptr, size);
    }
    if (size == 0) {
        port_free(ptr);
        return nullptr;
    }
    size_t old_size = tlsf_block_size(ptr);
    void *block = tlsf_realloc(heap, ptr, size);
    if (block) {
        tlsf_heap_used = tlsf_heap_used - old_size + tlsf_block_size(block);
    }
    return block;
}

static void largest_free_walker(void *ptr, size_t size, int used, void *user) {
    (void)ptr;
    size_t *largest = (size_t *)user;
    if (!used && size > *largest) {
        *largest = size;
    }
}

size_t port_heap_get_largest_free_size(void) {
    if (valid_pool_count == 0) {
        // No pool: the system malloc serves everything; report a modest, safe figure.
        return 65536;
    }
    size_t largest = 0;
    for (size_t i = 0; i < 2; i++) {
        if (pools[i]) {
            tlsf_walk_pool(pools[i], largest_free_walker, &largest);
        }
    }
    return tlsf_fit_size(heap, largest);
}

size_t port_heap_tlsf_used(void) {
    return tlsf_heap_used;
}

size_t port_heap_pool_count(void) {
    return valid_pool_count;
}
