// The outer heap: a TLSF pool over the RAM region the linker script reserves (320 KiB), from
// which the collector takes its first area and grows.
#include "lib/tlsf/tlsf.h"
#include "platform/mps2/mps2.h"
#include "supervisor/port_heap.h"

extern "C" char __heap_start[], __heap_end[];

static tlsf_t heap;

void mps2_heap_init(void) {
    heap = tlsf_create_with_pool(__heap_start, (size_t)(__heap_end - __heap_start), (size_t)(__heap_end - __heap_start));
}

void port_heap_init(void) {
    if (heap == nullptr) {
        mps2_heap_init();
    }
}

void *port_malloc(size_t size, bool dma_capable) {
    (void)dma_capable;
    return heap != nullptr ? tlsf_malloc(heap, size) : nullptr;
}

void port_free(void *ptr) {
    if (ptr != nullptr) {
        tlsf_free(heap, ptr);
    }
}

void *port_realloc(void *ptr, size_t size, bool dma_capable) {
    (void)dma_capable;
    return tlsf_realloc(heap, ptr, size);
}

static void largest_free(void *ptr, size_t size, int used, void *user) {
    (void)ptr;
    size_t *best = (size_t *)user;
    if (!used && size > *best) {
        *best = size;
    }
}

size_t port_heap_get_largest_free_size(void) {
    size_t best = 0;
    if (heap != nullptr) {
        tlsf_walk_pool(tlsf_get_pool(heap), largest_free, &best);
    }
    // A request as large as the block itself may fall in a size class the block cannot serve.
    return heap != nullptr ? tlsf_fit_size(heap, best) : 0;
}
