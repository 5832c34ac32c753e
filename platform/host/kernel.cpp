// The stand-in kernel's core on POSIX: uptime, the interrupt mask, interrupt-like contexts and
// the wait core that every blocking kernel object uses.
#include <errno.h>
#include <pthread.h>
#include <time.h>

#include "platform/host/host.h"

// ---- Clock ----------------------------------------------------------------------------------

static int64_t boot_ns;
static bool clock_manual;
static int64_t manual_ticks;

static int64_t mono_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

static int64_t real_uptime_ticks(void) {
    if (boot_ns == 0) {
        boot_ns = mono_ns();
    }
    return (mono_ns() - boot_ns) / (1000000000 / K_TICKS_PER_SEC);
}

int64_t k_uptime_ticks(void) {
    if (clock_manual) {
        return __atomic_load_n(&manual_ticks, __ATOMIC_SEQ_CST);
    }
    return real_uptime_ticks();
}

int64_t k_uptime_get(void) {
    return k_uptime_ticks() / (K_TICKS_PER_SEC / 1000);
}

void host_clock_set_manual(bool manual) {
    clock_manual = manual;
}

void host_clock_set_ticks(int64_t ticks) {
    __atomic_store_n(&manual_ticks, ticks, __ATOMIC_SEQ_CST);
    host_kernel_lock();
    host_kernel_notify();
    host_kernel_unlock();
}

void host_clock_advance_ticks(int64_t ticks) {
    host_clock_set_ticks(k_uptime_ticks() + ticks);
}

void host_clock_reset(void) {
    boot_ns = mono_ns();
    manual_ticks = 0;
}

k_timepoint_t sys_timepoint_calc(k_timeout_t timeout) {
    if (timeout.ticks == K_TICKS_FOREVER) {
        return k_timepoint_t{INT64_MAX};
    }
    return k_timepoint_t{k_uptime_ticks() + timeout.ticks};
}

k_timeout_t sys_timepoint_timeout(k_timepoint_t timepoint) {
    if (timepoint.tick == INT64_MAX) {
        return K_FOREVER;
    }
    int64_t left = timepoint.tick - k_uptime_ticks();
    return K_TICKS(left > 0 ? left : 0);
}

int sys_timepoint_cmp(k_timepoint_t a, k_timepoint_t b) {
    return a.tick < b.tick ? -1 : a.tick > b.tick ? 1 : 0;
}

int64_t host_deadline_of(k_timeout_t timeout) {
    if (timeout.ticks == K_TICKS_FOREVER) {
        return INT64_MAX;
    }
    return k_uptime_ticks() + (timeout.ticks > 0 ? timeout.ticks : 0);
}

// ---- Interrupt mask -------------------------------------------------------------------------

// One recursive lock stands for "interrupts masked": the contexts that play interrupts take it
// too, so holding it really keeps them out.
static pthread_mutex_t irq_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
static thread_local int irq_depth;
static thread_local bool in_isr;
static thread_local int sched_depth;

unsigned int irq_lock(void) {
    pthread_mutex_lock(&irq_mutex);
    return (unsigned int)irq_depth++;
}

void irq_unlock(unsigned int key) {
    (void)key;
    if (irq_depth > 0) {
        irq_depth--;
        pthread_mutex_unlock(&irq_mutex);
    }
}

bool k_is_in_isr(void) {
    return in_isr;
}

// Host threads run truly in parallel, so the scheduler lock is the same exclusion as the
// interrupt mask: nothing else that takes part in the simulation runs meanwhile.
void k_sched_lock(void) {
    pthread_mutex_lock(&irq_mutex);
    irq_depth++;
    sched_depth++;
}

void k_sched_unlock(void) {
    if (sched_depth > 0) {
        sched_depth--;
        irq_depth--;
        pthread_mutex_unlock(&irq_mutex);
    }
}

int host_irq_release_all(void) {
    int depth = irq_depth;
    for (int i = 0; i < depth; i++) {
        pthread_mutex_unlock(&irq_mutex);
    }
    irq_depth = 0;
    return depth;
}

void host_irq_reacquire(int depth) {
    for (int i = 0; i < depth; i++) {
        pthread_mutex_lock(&irq_mutex);
    }
    irq_depth = depth;
}

void host_isr_enter(void) {
    irq_lock();
    in_isr = true;
}

void host_isr_exit(void) {
    in_isr = false;
    irq_unlock(0);
}

void host_run_as_isr(void (*fn)(void *arg), void *arg) {
    host_isr_enter();
    fn(arg);
    host_isr_exit();
}

// ---- Wait core ------------------------------------------------------------------------------

static pthread_mutex_t kernel_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t kernel_cond;
static pthread_once_t kernel_once = PTHREAD_ONCE_INIT;

static void kernel_init_cond(void) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&kernel_cond, &attr);
    pthread_condattr_destroy(&attr);
}

void host_kernel_lock(void) {
    pthread_once(&kernel_once, kernel_init_cond);
    pthread_mutex_lock(&kernel_mutex);
}

void host_kernel_unlock(void) {
    pthread_mutex_unlock(&kernel_mutex);
}

void host_kernel_notify(void) {
    pthread_cond_broadcast(&kernel_cond);
}

bool host_kernel_wait_until(int64_t deadline) {
    if (deadline == INT64_MAX) {
        pthread_cond_wait(&kernel_cond, &kernel_mutex);
        return true;
    }
    int64_t left = deadline - k_uptime_ticks();
    if (left <= 0) {
        return false;
    }
    // Sleep for the remaining time on the real clock (also when the uptime is driven by hand).
    int64_t wake = mono_ns() + left * (1000000000 / K_TICKS_PER_SEC);
    struct timespec ts = {(time_t)(wake / 1000000000), (long)(wake % 1000000000)};
    pthread_cond_timedwait(&kernel_cond, &kernel_mutex, &ts);
    return k_uptime_ticks() < deadline;
}

void k_sleep(k_timeout_t timeout) {
    int64_t deadline = host_deadline_of(timeout);
    int depth = host_irq_release_all();
    host_kernel_lock();
    while (host_kernel_wait_until(deadline)) {
    }
    host_kernel_unlock();
    host_irq_reacquire(depth);
}

void k_yield(void) {
    sched_yield();
}

void arch_cpu_idle(void) {
    // Nothing on the host raises a wake-up interrupt here, so this is a plain pause.
    k_sleep(K_MSEC(100));
}
