// The background callback queue: records queued from any context, run in order on the main
// thread. A record is queued at most once; records queued while the queue runs wait for the
// next run.
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/display_hooks.h"

#include "supervisor/port.h"
#include "supervisor/shared/mcu_interrupts.h"
#include "supervisor/shared/vm_hooks.h"

#include "py/runtime.h"

static background_callback_t *volatile callback_head;
static background_callback_t *callback_tail;
static int background_prevention_count;

// The interpreter's inline test (py/runtime.h): set with a record in the queue, written with
// interrupts masked. This definition replaces the core's default, which is always set.
volatile uint8_t ov_background_work_flag = 0;

static bool is_queued(const background_callback_t *cb) {
    return cb->prev != nullptr || callback_head == cb;
}

// With interrupts masked.
static void append(background_callback_t *cb) {
    cb->next = nullptr;
    cb->prev = callback_tail;
    if (callback_tail) {
        callback_tail->next = cb;
    } else {
        callback_head = cb;
    }
    callback_tail = cb;
    ov_background_work_flag = 1;
}

// With interrupts masked: empties the queue and returns its old chain.
static background_callback_t *detach_queue(void) {
    background_callback_t *chain = callback_head;
    callback_head = nullptr;
    callback_tail = nullptr;
    ov_background_work_flag = 0;
    return chain;
}

// Takes the first record off a detached chain so it can be queued again; returns the rest.
static background_callback_t *take_first(background_callback_t *cb) {
    background_callback_t *next = cb->next;
    cb->next = nullptr;
    cb->prev = nullptr;
    return next;
}

void background_callback_add_core(background_callback_t *cb) {
    common_hal_mcu_disable_interrupts();
    if (is_queued(cb)) {
        common_hal_mcu_enable_interrupts();
        return;
    }
    append(cb);
    common_hal_mcu_enable_interrupts();
    port_wake_main_task();
}

void background_callback_add(background_callback_t *cb, background_callback_fun fun, void *data) {
    common_hal_mcu_disable_interrupts();
    cb->fun = fun;
    cb->data = data;
    common_hal_mcu_enable_interrupts();
    background_callback_add_core(cb);
}

bool background_callback_pending(void) {
    return callback_head != nullptr;
}

void background_callback_run_all(void) {
    port_background_task();
    // The empty path is one load, without masking: this runs at every branch check.
    if (!callback_head) {
        return;
    }
    common_hal_mcu_disable_interrupts();
    if (background_prevention_count) {
        common_hal_mcu_enable_interrupts();
        return;
    }
    background_prevention_count = 1;
    background_callback_t *cb = detach_queue();
    while (cb) {
        background_callback_t *next = take_first(cb);
        background_callback_fun fun = cb->fun;
        void *data = cb->data;
        common_hal_mcu_enable_interrupts();
        if (fun) {
            fun(data);
        }
        common_hal_mcu_disable_interrupts();
        cb = next;
    }
    background_prevention_count--;
    common_hal_mcu_enable_interrupts();
}

void background_callback_prevent(void) {
    common_hal_mcu_disable_interrupts();
    background_prevention_count++;
    common_hal_mcu_enable_interrupts();
}

void background_callback_allow(void) {
    common_hal_mcu_disable_interrupts();
    background_prevention_count--;
    common_hal_mcu_enable_interrupts();
}

void background_callback_reset(void) {
    common_hal_mcu_disable_interrupts();
    background_callback_t *cb = detach_queue();
    while (cb) {
        background_callback_t *next = take_first(cb);
        if (!supervisor_vm_ptr_on_heap(cb) && !supervisor_vm_ptr_on_heap(cb->data)) {
            append(cb); // kept, in its order
        }
        cb = next;
    }
    background_prevention_count = 0;
    common_hal_mcu_enable_interrupts();
}

void background_callback_gc_collect(void) {
    // The data of a queued record must survive until it runs.
    common_hal_mcu_disable_interrupts();
    for (background_callback_t *cb = callback_head; cb; cb = cb->next) {
        supervisor_vm_gc_mark(cb->data);
    }
    common_hal_mcu_enable_interrupts();
    // The static display slots hold root groups and buses that live on the heap.
    displayio_gc_collect();
}
