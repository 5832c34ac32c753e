// Fuzzing the compiled-module loader: any byte string either loads into code blocks that
// pass the structural and the flow check, or raises one of the loader's exceptions; a file
// that loads is then run, in fresh globals and with an instruction budget, so that every
// block the checks accept is shown safe to run. Never a crash, a hang or an access outside
// an object.
#include <stdint.h>
#include <stdlib.h>

#include "py/bcverify.h"
#include "py/builtin.h"
#include "py/emitglue.h"
#include "py/gc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/ovhal.h"
#include "py/persistentcode.h"
#include "py/pystack.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

// Branches and method calls run the background hook before the pending check: after a
// budget of them the run is interrupted, so that no loop can hang.
#define RUN_BUDGET (1000)
static int run_budget;

void background_callback_run_all(void) {
    if (run_budget > 0 && --run_budget == 0) {
        OV_STATE_THREAD(ov_pending_exception) = ov_obj_new_exception(&ov_type_KeyboardInterrupt);
    }
}

// What running may reach outside the core: output is dropped, there are no files to import.
void ov_hal_stdout_tx_strn_cooked(const char *str, size_t len) {
    (void)str;
    (void)len;
}
ov_import_stat_t ov_vfs_import_stat(const char *path) {
    (void)path;
    return OV_IMPORT_STAT_NO_EXIST;
}
void common_hal_mcu_disable_interrupts(void) {}
void common_hal_mcu_enable_interrupts(void) {}

// Small enough that no single big-number operation on it runs for long.
alignas(16) static size_t heap[(64 * 1024) / sizeof(size_t)];
alignas(8) static size_t pystack[(16 * 1024) / sizeof(size_t)];

static bool expected_exception(ov_obj_t exc) {
    return ov_obj_exception_match(exc, &ov_type_ValueError) || ov_obj_exception_match(exc, &ov_type_MemoryError)
           || ov_obj_exception_match(exc, &ov_type_RuntimeError); // nesting depth, long names
}

// Runs the module body; any Python exception is a fine outcome.
// Outside the frame that the loader's raise unwinds, so a root of every collection: the
// module context and the code tree are reachable from nothing else while they are built.
static ov_compiled_module_t cm;
void port_gc_collect(void) {
    gc_collect_root((void **)&cm, sizeof(cm) / sizeof(void *));
}

static void run_module(ov_compiled_module_t *cm) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        cm->context->module.globals = (ov_obj_dict_t *)OV_OBJ_TO_PTR(ov_obj_new_dict(0));
        ov_obj_t fun = ov_make_function_from_proto_fun(cm->rc, cm->context, nullptr);
        run_budget = RUN_BUDGET;
        ov_call_function_0(fun);
        nlr_pop();
    }
    run_budget = 0;
    OV_STATE_THREAD(ov_pending_exception) = OV_OBJ_NULL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ov_stack_ctrl_init();
    ov_pystack_init(pystack, (byte *)pystack + sizeof(pystack));
    gc_init(heap, (char *)heap + sizeof(heap));
    ov_init();
    cm.context = nullptr;
    cm.rc = nullptr;
    volatile bool loaded = false;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        cm.context = m_new0(ov_module_context_t, 1);
        ov_raw_code_load_mem(data, size, &cm);
        if (ov_raw_code_verify(cm.rc, cm.n_qstr, cm.n_obj) != nullptr || ov_raw_code_verify_flow(cm.rc) != nullptr) {
            abort();
        }
        loaded = true;
        nlr_pop();
    } else if (!expected_exception((ov_obj_t)nlr.ret_val)) {
        abort();
    }
    if (loaded) {
        run_module(&cm);
    }
    ov_deinit();
    gc_deinit();
    return 0;
}
