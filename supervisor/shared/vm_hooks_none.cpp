// The run cycle's interpreter calls without an interpreter, for tests of the supervisor alone:
// no heap, no files, no prompt. The board links shared/runtime/vm_glue.cpp instead.
#include <string.h>

#include "supervisor/shared/vm_hooks.h"

void supervisor_vm_init(uint32_t *stack_top, size_t stack_limit, void *pystack, size_t pystack_size, void *heap, size_t heap_size) {
    (void)stack_top;
    (void)stack_limit;
    (void)pystack;
    (void)pystack_size;
    (void)heap;
    (void)heap_size;
}

void supervisor_vm_unmount_heap_mounts(void) {
}

void supervisor_vm_deinit(void) {
}

bool supervisor_vm_ptr_on_heap(const void *ptr) {
    (void)ptr;
    return false;
}

bool supervisor_vm_file_exists(const char *path) {
    (void)path;
    return false;
}

void supervisor_vm_exec_file(const char *path, pyexec_result_t *result) {
    (void)path;
    memset(result, 0, sizeof(*result));
}

// Without an interpreter the prompt ends at once, as a Ctrl-D would.
int supervisor_vm_friendly_repl(void) {
    return EXEC_RESULT_EXIT;
}

int supervisor_vm_raw_repl(void) {
    return EXEC_RESULT_EXIT;
}

pyexec_mode_kind_t supervisor_vm_repl_mode(void) {
    return PYEXEC_MODE_FRIENDLY_REPL;
}

void supervisor_vm_readline_init(void) {
}

void supervisor_vm_chdir(const char *path) {
    (void)path;
}

int supervisor_vm_interrupt_char(void) {
    return -1;
}

void supervisor_vm_keyboard_interrupt(void) {
}

static volatile bool reload_pending;

void supervisor_vm_schedule_reload(void) {
    reload_pending = true;
}

bool supervisor_vm_is_interrupted(void) {
    return reload_pending;
}

void supervisor_vm_handle_pending(void) {
    reload_pending = false;
}

bool supervisor_vm_is_reload_exception(uintptr_t exception) {
    (void)exception;
    return false;
}

size_t supervisor_vm_format_exception(uintptr_t exception, char *buf, size_t capacity) {
    (void)exception;
    (void)buf;
    (void)capacity;
    return 0;
}

const char *supervisor_vm_exception_type_name(uintptr_t exception) {
    (void)exception;
    return "";
}

void supervisor_vm_gc_mark(void *ptr) {
    (void)ptr;
}
