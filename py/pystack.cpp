// The Python stack (see py/pystack.h).
#include "py/pystack.h"

#include "py/runtime.h"

void ov_pystack_init(void *start, void *end) {
    OV_STATE_THREAD(pystack_start) = (byte *)start;
    OV_STATE_THREAD(pystack_end) = (byte *)end;
    OV_STATE_THREAD(pystack_cur) = (byte *)start;
}

void *ov_pystack_alloc(size_t n_bytes) {
    n_bytes = OV_ALIGN_UP(n_bytes, OV_PYSTACK_ALIGN);
    byte *cur = OV_STATE_THREAD(pystack_cur);
    // Compare sizes rather than pointers so that a huge request cannot wrap around.
    if (n_bytes > (size_t)(OV_STATE_THREAD(pystack_end) - cur)) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("pystack exhausted"));
    }
    OV_STATE_THREAD(pystack_cur) = cur + n_bytes;
    return cur;
}
