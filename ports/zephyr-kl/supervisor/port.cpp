// Port services on the kernel: the entry into the run cycle, reset, the 1/1024 s tick with its
// periodic timer, idle sleep with the earliest-deadline wake-up, and the thread's stack bounds.
#include "supervisor/port.h"
#include "py/gc.h"

#include "platform/kernel.h"
#include "supervisor/shared/tick.h"

#define MAIN_THREAD_PRIORITY 14
#define MAIN_NEEDED_BIT 0x1

static struct k_timer tick_timer;
static struct k_event main_needed; // all bits clear when zeroed
// The earliest pending wake-up; only the main thread touches them.
static k_timeout_t next_timeout = K_FOREVER;
static k_timepoint_t next_timepoint = {INT64_MAX};

static void tick_expiry(struct k_timer *timer) {
    (void)timer;
    supervisor_tick();
}

safe_mode_t port_init(void) {
    k_thread_priority_set(k_current_get(), MAIN_THREAD_PRIORITY);
    k_timer_init(&tick_timer, tick_expiry, nullptr);
    return SAFE_MODE_NONE;
}

// Builds without the audio module have no outputs to stop.
extern void audiobusio_i2sout_reset(void) __attribute__((weak));

void reset_port(void) {
    // The audio outputs stop here: their threads read samples that live in the heap of the run.
    if (audiobusio_i2sout_reset != nullptr) {
        audiobusio_i2sout_reset();
    }
}

void reset_port_early(void) {
}

// Objects outside the heap that hold heap objects: each module with such records marks them.
extern void audiobusio_i2sout_collect(void) __attribute__((weak));

void port_gc_collect(void) {
    if (audiobusio_i2sout_collect != nullptr) {
        audiobusio_i2sout_collect();
    }
}

void reset_cpu(void) {
    sys_reboot(SYS_REBOOT_COLD);
}

void port_boot_info(void) {
}

uint64_t port_get_raw_ticks(uint8_t *subticks) {
    int64_t ticks = k_uptime_ticks();
    uint64_t ticks_32768 = (uint64_t)ticks * 32768 / K_TICKS_PER_SEC;
    if (subticks) {
        *subticks = (uint8_t)(ticks_32768 & 0x1f);
    }
    return ticks_32768 >> 5;
}

void port_enable_tick(void) {
    k_timer_start(&tick_timer, K_TICKS(10), K_TICKS(10));
}

void port_disable_tick(void) {
    k_timer_stop(&tick_timer);
}

void port_interrupt_after_ticks(uint32_t ticks) {
    k_timeout_t timeout = K_TICKS((int64_t)ticks * K_TICKS_PER_SEC >> 10);
    k_timepoint_t at = sys_timepoint_calc(timeout);
    if (sys_timepoint_cmp(at, next_timepoint) < 0) {
        next_timeout = timeout;
        next_timepoint = at;
    }
}

void port_idle_until_interrupt(void) {
    // Wait until the stored point in time rather than for the stored timeout, so that time
    // spent between the request and this call does not lengthen the sleep.
    k_event_wait_safe(&main_needed, MAIN_NEEDED_BIT, false, sys_timepoint_timeout(next_timepoint));
    next_timeout = K_FOREVER;
    next_timepoint = k_timepoint_t{INT64_MAX};
}

void port_wake_main_task(void) {
    k_event_post(&main_needed, MAIN_NEEDED_BIT);
}

int64_t port_idle_deadline_ticks(void) {
    return next_timepoint.tick;
}

uint32_t *port_stack_get_limit(void) {
    uintptr_t start;
    size_t size;
    k_thread_stack_bounds(&start, &size);
    return (uint32_t *)start;
}

uint32_t *port_stack_get_top(void) {
    uintptr_t start;
    size_t size;
    k_thread_stack_bounds(&start, &size);
    return (uint32_t *)(start + size);
}

void port_background_task(void) {
}

void port_start_background_tick(void) {
}

void port_background_tick(void) {
}

void port_finish_background_tick(void) {
}
