// Kernel timers of the stand-in: one timer context, started on first use, runs every expiry
// function as an interrupt. An idle board with no running timer leaves it asleep.
#include <pthread.h>

#include "platform/host/host.h"

// Running timers sit on an unsorted linked list, and a single detached thread fires them. Starting
// a timer links it in with an absolute expiry tick; the thread scans for the earliest, waits until
// it is due, re-arms or unlinks it, then calls its expiry function with the kernel lock released.
// A timer must be initialised before its first start, because starting reads its active flag.
static struct k_timer *active_timers; // guarded by the kernel lock
static bool timer_thread_started;
static pthread_t timer_thread;

// The caller holds the kernel lock. Walking the links themselves lets the head be removed like any
// other entry; a timer not on the list is simply marked inactive.
static void unlink_timer(struct k_timer *timer) {
    for (struct k_timer **p = &active_timers; *p; p = &(*p)->next_active) {
        if (*p == timer) {
            *p = timer->next_active;
            break;
        }
    }
    timer->next_active = nullptr;
    timer->active = false;
}

static void *timer_main(void *) {
    host_kernel_lock();
    for (;;) {
        int64_t soonest = INT64_MAX;
        for (struct k_timer *t = active_timers; t; t = t->next_active) {
            if (t->expires_at < soonest) {
                soonest = t->expires_at;
            }
        }
        int64_t now = k_uptime_ticks();
        // An empty list leaves soonest at INT64_MAX, so it waits here and the search below finds a
        // timer. After waking it rescans, as the list may have changed.
        if (soonest > now) {
            host_kernel_wait_until(soonest);
            continue;
        }
        struct k_timer *due = nullptr;
        for (struct k_timer *t = active_timers; t; t = t->next_active) {
            if (t->expires_at == soonest) {
                due = t;
                break;
            }
        }
        // With expiry 100 and period 10, handling at 105 re-arms for 110; at 125, 110 has already
        // passed, so it becomes 135.
        if (due->period > 0) {
            due->expires_at += due->period;
            if (due->expires_at <= now) {
                // Late (a suspended host): carry on from now rather than firing a burst.
                due->expires_at = now + due->period;
            }
        } else {
            unlink_timer(due);
        }
        due->status++;
        bool periodic = due->period > 0;
        host_kernel_unlock();
        host_isr_enter();
        // A periodic timer stopped while this context waited for the mask does not fire again.
        host_kernel_lock();
        // A one-shot was unlinked above and is already inactive, so the active test applies to
        // periodic timers only.
        bool fire = due->expiry_fn && (!periodic || due->active);
        k_timer_expiry_t fn = due->expiry_fn;
        host_kernel_unlock();
        if (fire) {
            fn(due);
        }
        host_isr_exit();
        host_kernel_lock();
    }
    return nullptr;
}

void k_timer_init(struct k_timer *timer, k_timer_expiry_t expiry_fn, k_timer_expiry_t stop_fn) {
    timer->expiry_fn = expiry_fn;
    timer->stop_fn = stop_fn;
    timer->expires_at = 0;
    timer->period = 0;
    timer->next_active = nullptr;
    timer->active = false;
    timer->status = 0;
    timer->user_data = nullptr;
}

void k_timer_start(struct k_timer *timer, k_timeout_t duration, k_timeout_t period) {
    host_kernel_lock();
    if (!timer_thread_started) {
        timer_thread_started = true;
        pthread_create(&timer_thread, nullptr, timer_main, nullptr);
        pthread_detach(timer_thread);
    }
    // Linking a timer that is already listed would corrupt the chain, so a restart removes it
    // first.
    if (timer->active) {
        unlink_timer(timer);
    }
    if (duration.ticks != K_TICKS_FOREVER) {
        timer->expires_at = k_uptime_ticks() + (duration.ticks > 0 ? duration.ticks : 0);
        timer->period = period.ticks == K_TICKS_FOREVER ? 0 : period.ticks;
        timer->status = 0;
        timer->active = true;
        timer->next_active = active_timers;
        active_timers = timer;
    }
    host_kernel_notify();
    host_kernel_unlock();
}

void k_timer_stop(struct k_timer *timer) {
    host_kernel_lock();
    bool was_active = timer->active;
    if (was_active) {
        unlink_timer(timer);
    }
    host_kernel_notify();
    host_kernel_unlock();
    // Runs on the caller's thread after unlocking, and not for a one-shot that has already
    // expired.
    if (was_active && timer->stop_fn) {
        timer->stop_fn(timer);
    }
}

bool k_timer_is_running(struct k_timer *timer) {
    host_kernel_lock();
    bool active = timer->active;
    host_kernel_unlock();
    return active;
}
