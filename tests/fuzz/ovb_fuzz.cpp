// Fuzzing the compiled-module loader: any byte string either loads into code blocks that
// pass the structural check, or raises one of the loader's exceptions; never a crash, a
// hang or an access outside an object.
#include <stdint.h>
#include <stdlib.h>

#include "py/emitglue.h"
#include "py/gc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/persistentcode.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

// The supervisor's hook for pending background work: a fuzzing process has none.
void background_callback_run_all(void) {}

alignas(16) static size_t heap[(256 * 1024) / sizeof(size_t)];

static bool expected_exception(ov_obj_t exc) {
    return ov_obj_exception_match(exc, &ov_type_ValueError) || ov_obj_exception_match(exc, &ov_type_MemoryError)
           || ov_obj_exception_match(exc, &ov_type_RuntimeError); // nesting depth, long names
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ov_stack_ctrl_init();
    gc_init(heap, (char *)heap + sizeof(heap));
    ov_init();
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_compiled_module_t cm;
        cm.context = m_new0(ov_module_context_t, 1);
        ov_raw_code_load_mem(data, size, &cm);
        if (ov_raw_code_verify(cm.rc, cm.n_qstr, cm.n_obj) != nullptr) {
            abort();
        }
        nlr_pop();
    } else if (!expected_exception((ov_obj_t)nlr.ret_val)) {
        abort();
    }
    ov_deinit();
    gc_deinit();
    return 0;
}
