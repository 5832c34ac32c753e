// The Python stack: a bump region for call frames and argument blocks, released in reverse
// order of allocation (a non-local exit restores its top wholesale).
#ifndef OV_PY_PYSTACK_H
#define OV_PY_PYSTACK_H

#include "py/ovstate.h"

void ov_pystack_init(void *start, void *end);
OV_NORETURN void ov_pystack_exhausted(void);

// Raises RuntimeError("pystack exhausted") when n bytes (rounded up to the alignment) do not
// fit. Inline: every call of a bytecode function takes its frame from here.
static inline void *ov_pystack_alloc(size_t n_bytes) {
    byte *cur = OV_STATE_THREAD(pystack_cur);
    // Compare sizes rather than pointers so that a huge request cannot wrap around; a size
    // whose rounding would wrap is refused before it is rounded.
    size_t room = (size_t)(OV_STATE_THREAD(pystack_end) - cur);
    if (OV_UNLIKELY(n_bytes > room)) {
        ov_pystack_exhausted();
    }
    n_bytes = OV_ALIGN_UP(n_bytes, OV_PYSTACK_ALIGN);
    if (OV_UNLIKELY(n_bytes > room)) {
        ov_pystack_exhausted();
    }
    OV_STATE_THREAD(pystack_cur) = cur + n_bytes;
    return cur;
}

// Releases ptr and everything allocated after it.
static inline void ov_pystack_free(void *ptr) {
    OV_STATE_THREAD(pystack_cur) = (byte *)ptr;
}
static inline size_t ov_pystack_usage(void) {
    return (size_t)(OV_STATE_THREAD(pystack_cur) - OV_STATE_THREAD(pystack_start));
}
static inline size_t ov_pystack_limit(void) {
    return (size_t)(OV_STATE_THREAD(pystack_end) - OV_STATE_THREAD(pystack_start));
}

#endif
