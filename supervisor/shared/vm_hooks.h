// What the run cycle needs of the interpreter, kept to a few calls so that the interpreter's
// side stays in one glue file. vm_hooks_none.cpp is the build without an interpreter: it makes
// nothing, finds no files and offers no prompt.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "supervisor/shared/exec_result.h"

// A fresh interpreter over the given outer-heap blocks: the stack guard (`stack_top` and the
// usable depth in bytes), the Python stack, the collector's first area, the interpreter state,
// sys.path ["", "/", "/lib"], sys.argv [] and the current directory "/".
void supervisor_vm_init(uint32_t *stack_top, size_t stack_limit, void *pystack, size_t pystack_size, void *heap, size_t heap_size);
// Unmounts every mount whose record lies in the interpreter heap.
void supervisor_vm_unmount_heap_mounts(void);
// The interpreter's part of the teardown: forgets the run's interned strings and stops the
// collector. The blocks are freed by the caller.
void supervisor_vm_deinit(void);
// Whether `ptr` lies in the interpreter heap (false when there is none).
bool supervisor_vm_ptr_on_heap(const void *ptr);

// Import-stat of a path on the mounted filesystems: true for a regular file.
bool supervisor_vm_file_exists(const char *path);
// Compiles and runs a file as a module; prints the traceback of an uncaught exception.
void supervisor_vm_exec_file(const char *path, pyexec_result_t *result);
// The prompts; they return result codes of the same kind.
int supervisor_vm_friendly_repl(void);
int supervisor_vm_raw_repl(void);
pyexec_mode_kind_t supervisor_vm_repl_mode(void);
// Clears the prompt history.
void supervisor_vm_readline_init(void);
void supervisor_vm_chdir(const char *path);

// The byte that raises KeyboardInterrupt when it arrives (-1 for none), and the scheduling of
// that exception; both are used from the console's receive interrupt.
int supervisor_vm_interrupt_char(void);
void supervisor_vm_keyboard_interrupt(void);
// The interpreter's preallocated reload exception becomes the pending exception.
void supervisor_vm_schedule_reload(void);
// Whether an exception is pending (a keyboard interrupt or a reload).
bool supervisor_vm_is_interrupted(void);
// Runs pending callbacks and raises a pending exception (does not return then).
void supervisor_vm_handle_pending(void);
bool supervisor_vm_is_reload_exception(uintptr_t exception);
// Writes the exception with its traceback into `buf` (at most `capacity` bytes, no NUL) and
// returns the full length of the text. `buf` is null when `capacity` is 0 (only counting).
size_t supervisor_vm_format_exception(uintptr_t exception, char *buf, size_t capacity);
// The exception's type name, for the status text.
const char *supervisor_vm_exception_type_name(uintptr_t exception);
// Marks a pointer for the collector during a collection.
void supervisor_vm_gc_mark(void *ptr);
