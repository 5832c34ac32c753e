// The outer heap's set-up over explicit RAM regions, and its accounting (for tests).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/kernel.h"

// Forgets any earlier set-up and builds the heap over `regions` (at most two).
void port_heap_init_regions(const struct k_ram_region *regions, size_t count);
// Bytes currently handed out from the TLSF pools.
size_t port_heap_tlsf_used(void);
size_t port_heap_pool_count(void);
