// Build configuration of the core: word sizes, limits and the test switches of the heap.
#ifndef OV_PY_OVCONFIG_H
#define OV_PY_OVCONFIG_H

#include <stddef.h>
#include <stdint.h>

// The object word holds pointers, and struct layouts must match the board's.
static_assert(sizeof(void *) == 4, "the core needs a 32-bit build");
static_assert(sizeof(size_t) == 4, "the core needs a 32-bit build");

// Collect before every heap allocation (CMake option OV_GC_STRESS).
#ifndef OV_GC_STRESS
#define OV_GC_STRESS (0)
#endif

// Counted failing allocator (CMake option OV_GC_FAIL_INJECT): a test may make the n-th
// heap allocation from now fail, see gc_fail_after() in py/gc.h.
#ifndef OV_GC_FAIL_INJECT
#define OV_GC_FAIL_INJECT (0)
#endif

// Heap geometry.
#define OV_GC_BYTES_PER_BLOCK (16)
#define OV_GC_MARK_STACK_SIZE (64)
#define OV_PYSTACK_ALIGN (8)

// Interned strings: the first run-time pool doubles the constant pool's nominal capacity.
#define OV_QPOOL_INITIAL_ALLOC (10)
#define OV_QCHUNK_MIN (128)
#define OV_QSTRING_MAX_LEN (255)

// A traceback keeps its counters in 16 bits; entries past this are dropped.
#define OV_TRACEBACK_MAX_WORDS (0xffff / 3 * 3)

// Native stack given to the interpreter when the port says nothing else.
#define OV_DEFAULT_STACK_LIMIT (24 * 1024)

#endif
