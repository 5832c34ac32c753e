// The Python stack (see py/pystack.h).
#include "py/pystack.h"

#include "py/runtime.h"

// Sets the region's bounds and empties it; the header's inline allocator then bumps the current
// pointer from start towards end.
void ov_pystack_init(void *start, void *end) {
    OV_STATE_THREAD(pystack_start) = (byte *)start;
    OV_STATE_THREAD(pystack_end) = (byte *)end;
    OV_STATE_THREAD(pystack_cur) = (byte *)start;
}

void ov_pystack_exhausted(void) {
    ov_raise_RuntimeError(OV_ERROR_TEXT("pystack exhausted"));
}
