// The Python stack: a bump region for call frames and argument blocks, released in reverse
// order of allocation (a non-local exit restores its top wholesale).
#ifndef OV_PY_PYSTACK_H
#define OV_PY_PYSTACK_H

#include "py/ovstate.h"

void ov_pystack_init(void *start, void *end);
// Raises RuntimeError("pystack exhausted") when n bytes (rounded up to the alignment) do not fit.
void *ov_pystack_alloc(size_t n_bytes);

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
