// The interpreter state record: everything one interpreter run keeps outside its heap,
// including the collector's root range.
#ifndef OV_PY_OVSTATE_H
#define OV_PY_OVSTATE_H

#include "py/nlr.h"
#include "py/obj.h"
#include "py/objexcept.h"

// ---- Heap areas --------------------------------------------------------------------------
typedef struct _ov_state_mem_area_t {
    struct _ov_state_mem_area_t *next;
    byte *gc_alloc_table_start;
    size_t gc_alloc_table_byte_len;
    byte *gc_finaliser_table_start;
    byte *gc_collect_table_start;
    byte *gc_pool_start;
    byte *gc_pool_end;
    size_t gc_last_free_atb_index;  // search hint (allocation-table byte)
    size_t gc_last_used_block;      // highest block that may be in use
} ov_state_mem_area_t;

typedef struct _ov_state_mem_t {
    ov_state_mem_area_t area;  // the first area
    int gc_stack_overflow;
    size_t gc_block_stack[OV_GC_MARK_STACK_SIZE];
    ov_state_mem_area_t *gc_area_stack[OV_GC_MARK_STACK_SIZE];
    uint16_t gc_auto_collect_enabled;
    ov_state_mem_area_t *gc_last_free_area;  // null only before the first heap was set up
    bool gc_torn_down;                       // gc_deinit ran: no area may be added
    size_t gc_fail_countdown;  // failing allocator: the allocation that brings this to 0 fails
    size_t gc_alloc_count;
} ov_state_mem_t;

struct _ov_vfs_mount_t;

#define OV_SYS_MUTABLE_PATH (0)
#define OV_SYS_MUTABLE_NUM (2)
#define OV_READLINE_HIST_SIZE (8)
#define OV_EMERGENCY_TEXT_LEN (96)

// ---- Per-thread part (there is one Python thread) --------------------------------------------
typedef struct _ov_state_thread_t {
    char *stack_top;     // native stack guard
    size_t stack_limit;
    byte *pystack_start;  // Python stack
    byte *pystack_end;
    byte *pystack_cur;
    uint16_t gc_lock_depth;  // bit 0: a collection runs; non-zero: allocation refused

    // ---- Collector roots: every word from here to thread_roots_end is scanned. ----
    ov_obj_dict_t *dict_locals;
    ov_obj_dict_t *dict_globals;
    nlr_buf_t *nlr_top;
    nlr_jump_callback_node_t *nlr_jump_callback_top;
    volatile ov_obj_t ov_pending_exception;
    ov_obj_t stop_iteration_arg;

    // ---- Interpreter fields (runtime, VM) may be appended here. ----

    // ---- End of the thread roots. ----
    ov_obj_t thread_roots_end;
} ov_state_thread_t;

// ---- Interpreter-wide part ------------------------------------------------------------------
typedef struct _ov_state_vm_t {
    // ---- Collector roots: every word from here to vm_roots_end is scanned. ----
    // Interned strings: the pool chain and the chunk receiving new texts. Pools hold the
    // text pointers, so scanning them keeps older pools and chunks alive.
    const qstr_pool_t *last_pool;
    char *qstr_last_chunk;

    // Static exceptions, reinitialised by ov_init; they are roots so that their arguments,
    // tracebacks and chained exceptions survive collections.
    ov_obj_exception_t ov_emergency_exception_obj;
    ov_obj_traceback_t ov_emergency_traceback_obj;
    ov_obj_exception_t ov_kbd_exception;
    ov_obj_exception_t ov_reload_exception;
    ov_obj_exception_t ov_static_generator_exit;  // used by generator close()

    ov_obj_dict_t ov_loaded_modules_dict;
    ov_obj_dict_t dict_main;
    ov_obj_dict_t *ov_module_builtins_override_dict;
    ov_obj_list_t ov_sys_argv_obj;
    ov_obj_t sys_mutable[OV_SYS_MUTABLE_NUM];  // [0]: sys.path
    const char *readline_hist[OV_READLINE_HIST_SIZE];  // prompt history

    // ---- Interpreter fields (runtime, import, console) may be appended here. ----

    struct _ov_vfs_mount_t *vfs_mount_table;
    struct _ov_vfs_mount_t *vfs_cur;
    // ---- End of the VM roots. ----
    ov_obj_t vm_roots_end;

    size_t qstr_last_alloc;
    size_t qstr_last_used;
    ov_int_t ov_optimise_value;

    // Static message of the emergency exception, so that an exception raised when the heap
    // is full or locked still carries its text.
    struct {
        ov_obj_base_t base;
        size_t len;
        ov_obj_t items[1];
    } ov_emergency_args;  // laid out as a one-item tuple
    ov_obj_str_t ov_emergency_str;
    char ov_emergency_text[OV_EMERGENCY_TEXT_LEN];
} ov_state_vm_t;

typedef struct _ov_state_ctx_t {
    ov_state_thread_t thread;
    ov_state_vm_t vm;
    ov_state_mem_t mem;
} ov_state_ctx_t;

extern ov_state_ctx_t ov_state_ctx;

#define OV_STATE_VM(x) (ov_state_ctx.vm.x)
#define OV_STATE_MEM(x) (ov_state_ctx.mem.x)
#define OV_STATE_THREAD(x) (ov_state_ctx.thread.x)
#define OV_STATE_MAIN_THREAD(x) (ov_state_ctx.thread.x)

// The root ranges scanned by every collection.
#define OV_STATE_THREAD_ROOTS_START (&ov_state_ctx.thread.dict_locals)
#define OV_STATE_THREAD_ROOTS_WORDS \
    ((offsetof(ov_state_thread_t, thread_roots_end) - offsetof(ov_state_thread_t, dict_locals)) / sizeof(void *))
#define OV_STATE_VM_ROOTS_START (&ov_state_ctx.vm.last_pool)
#define OV_STATE_VM_ROOTS_WORDS \
    ((offsetof(ov_state_vm_t, vm_roots_end) - offsetof(ov_state_vm_t, last_pool)) / sizeof(void *))

#endif
