// The run cycle's calls into the interpreter: bringing a fresh interpreter up over the
// supervisor's blocks and down again, running files and the prompts, and the interrupt and
// reload services the console and the supervisor use.
#include <string.h>

#include "py/builtin.h"
#include "py/gc.h"
#include "py/ovhal.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "shared/readline/readline.h"
#include "shared/runtime/interrupt_char.h"
#include "shared/runtime/pyexec.h"
#include "extmod/vfs.h"
#include "supervisor/shared/vm_hooks.h"

static bool vm_up;

// The sys module names the standard streams only weakly, so that core-only builds link
// without the console; this reference keeps them in the board.
extern const ov_obj_base_t ov_sys_stdin_obj;
__attribute__((used)) static const void *const keep_sys_stdio = &ov_sys_stdin_obj;

void supervisor_vm_init(uint32_t *stack_top, size_t stack_limit, void *pystack, size_t pystack_size, void *heap, size_t heap_size) {
    ov_stack_set_top(stack_top);
    ov_stack_set_limit(stack_limit);
    ov_pystack_init(pystack, (byte *)pystack + pystack_size);
    gc_init(heap, (byte *)heap + heap_size);
    ov_init();
    ov_obj_t sys_path = ov_obj_new_list(0, nullptr);
    ov_obj_list_append(sys_path, OV_OBJ_NEW_QSTR(OV_QSTR_));
    ov_obj_list_append(sys_path, OV_OBJ_NEW_QSTR(OV_QSTR__slash_));
    ov_obj_list_append(sys_path, ov_obj_new_str("/lib", 4));
    OV_STATE_VM(sys_mutable)[OV_SYS_MUTABLE_PATH] = sys_path;
    vm_up = true;
}

void supervisor_vm_unmount_heap_mounts(void) {
    // Mounts made by Python (an SD card, say) die with the heap they live in.
    ov_vfs_umount_heap_mounts();
}

void supervisor_vm_deinit(void) {
    if (!vm_up) {
        return;
    }
    ov_hal_set_interrupt_char(-1);
    ov_deinit();
    gc_deinit();
    vm_up = false;
}

bool supervisor_vm_ptr_on_heap(const void *ptr) {
    return vm_up && gc_ptr_on_heap(ptr);
}

bool supervisor_vm_file_exists(const char *path) {
    return ov_vfs_import_stat(path) == OV_IMPORT_STAT_FILE;
}

void supervisor_vm_exec_file(const char *path, pyexec_result_t *result) {
    pyexec_file(path, result);
}

int supervisor_vm_friendly_repl(void) {
    return pyexec_friendly_repl();
}

int supervisor_vm_raw_repl(void) {
    return pyexec_raw_repl();
}

pyexec_mode_kind_t supervisor_vm_repl_mode(void) {
    return pyexec_mode_kind;
}

// Called before every interpreter start: no history entry may point into the last heap.
void supervisor_vm_readline_init(void) {
    readline_init0();
}

void supervisor_vm_chdir(const char *path) {
    // A directory too long to keep leaves the run in "/" rather than failing the start.
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_vfs_setcwd(path);
        nlr_pop();
    } else {
        ov_vfs_setcwd("/");
    }
}

int supervisor_vm_interrupt_char(void) {
    return ov_interrupt_char;
}

void supervisor_vm_keyboard_interrupt(void) {
    ov_sched_keyboard_interrupt();
}

void supervisor_vm_schedule_reload(void) {
    if (vm_up) {
        ov_sched_exception(OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_reload_exception)));
    }
}

bool supervisor_vm_is_interrupted(void) {
    return vm_up && OV_STATE_THREAD(ov_pending_exception) != OV_OBJ_NULL;
}

void supervisor_vm_handle_pending(void) {
    if (vm_up) {
        ov_handle_pending(true);
    }
}

bool supervisor_vm_is_reload_exception(uintptr_t exception) {
    return vm_up && exception != 0 && ov_obj_exception_match((ov_obj_t)exception, &ov_type_ReloadException);
}

// Printing into a bounded buffer while counting the whole text.
typedef struct _bounded_buf_t {
    char *buf;
    size_t capacity;
    size_t len;
} bounded_buf_t;

static void bounded_strn(void *data, const char *str, size_t len) {
    bounded_buf_t *b = (bounded_buf_t *)data;
    if (b->len < b->capacity) {
        size_t n = b->capacity - b->len < len ? b->capacity - b->len : len;
        memcpy(b->buf + b->len, str, n);
    }
    b->len += len;
}

size_t supervisor_vm_format_exception(uintptr_t exception, char *buf, size_t capacity) {
    if (!vm_up || exception == 0) {
        return 0;
    }
    bounded_buf_t b = {buf, buf ? capacity : 0, 0};
    ov_print_t print = {&b, bounded_strn};
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_obj_print_exception(&print, (ov_obj_t)exception);
        nlr_pop();
    }
    return b.len;
}

const char *supervisor_vm_exception_type_name(uintptr_t exception) {
    if (!vm_up || exception == 0) {
        return "";
    }
    return qstr_str(ov_obj_get_type((ov_obj_t)exception)->name);
}

void supervisor_vm_gc_mark(void *ptr) {
    gc_collect_ptr(ptr);
}
