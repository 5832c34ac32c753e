// The outer heap: large blocks for the supervisor and the interpreter (its heap areas, its
// stack, buffers used outside the collector's view). Implemented by the port.
#pragma once

#include <stddef.h>

void port_heap_init(void);
// Null when nothing fits. `dma_capable` does not change the choice on this board.
void *port_malloc(size_t size, bool dma_capable);
void port_free(void *ptr);
// Null on failure, and the old block stays valid.
void *port_realloc(void *ptr, size_t size, bool dma_capable);
size_t port_heap_get_largest_free_size(void);
