// Run reason, reload requests and the automatic reload after drive writes. The state is plain
// words: other threads (USB) write them with single stores, the main thread reads them.
#include "supervisor/shared/reload.h"

#include "supervisor/port.h"
#include "supervisor/shared/tick.h"
#include "supervisor/shared/vm_hooks.h"

static volatile supervisor_run_reason_t _run_reason = RUN_REASON_STARTUP;
static volatile bool autoreload_enabled;
static volatile uint32_t autoreload_suspended;
// Millisecond time of the latest trigger; 0 = none pending (a trigger at 0 is stored as 1).
static volatile uint32_t last_autoreload_trigger;

void supervisor_set_run_reason(supervisor_run_reason_t reason) {
    _run_reason = reason;
}

supervisor_run_reason_t supervisor_get_run_reason(void) {
    return _run_reason;
}

void reload_initiate(supervisor_run_reason_t run_reason) {
    supervisor_set_run_reason(run_reason);
    supervisor_vm_schedule_reload();
    port_wake_main_task();
}

void autoreload_enable(void) {
    autoreload_enabled = true;
    last_autoreload_trigger = 0;
}

void autoreload_disable(void) {
    autoreload_enabled = false;
}

bool autoreload_is_enabled(void) {
    return autoreload_enabled;
}

void autoreload_suspend(uint32_t suspend_reason_mask) {
    __atomic_or_fetch(&autoreload_suspended, suspend_reason_mask, __ATOMIC_SEQ_CST);
}

void autoreload_resume(uint32_t suspend_reason_mask) {
    __atomic_and_fetch(&autoreload_suspended, ~suspend_reason_mask, __ATOMIC_SEQ_CST);
}

void autoreload_trigger(void) {
    if (!autoreload_enabled || autoreload_suspended != 0) {
        return;
    }
    uint32_t previous = last_autoreload_trigger;
    uint32_t now = supervisor_ticks_ms32();
    last_autoreload_trigger = now ? now : 1;
    // Only the first trigger stops the program; later ones move the settle time forward.
    if (previous == 0) {
        reload_initiate(RUN_REASON_AUTO_RELOAD);
    }
}

bool autoreload_ready(void) {
    uint32_t last = last_autoreload_trigger;
    if (last == 0 || autoreload_suspended != 0) {
        return false;
    }
    // Elapsed time modulo 2^32, read as signed: a trigger at time 0 is stored as 1, and right
    // after it the clock still reads 0, which must count as "just now", not as 49 days ago.
    int32_t elapsed = (int32_t)(supervisor_ticks_ms32() - last);
    return elapsed > AUTORELOAD_SETTLE_MS;
}

bool autoreload_pending(void) {
    return last_autoreload_trigger != 0;
}

void autoreload_reset(void) {
    last_autoreload_trigger = 0;
}
