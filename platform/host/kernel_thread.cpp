// Kernel threads of the stand-in on POSIX threads. Priorities are recorded (the host scheduler
// is not asked to honour them); a thread runs on a host stack of its own, since the tiny board
// stacks do not fit host frames, and the allocated board stack is only accounted for.
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/os_errno.h"

// Where the C library found the start-up stack (the main thread's, near its top).
extern "C" void *__libc_stack_end;

struct host_thread {
    pthread_t pthread;
    struct k_thread *thread;
    int64_t start_at;
};

static thread_local struct k_thread *current_thread;
// Threads the kernel did not create (the process's main thread, the stand-in's own contexts)
// each get a record of their own.
static thread_local struct k_thread own_record;

k_tid_t k_current_get(void) {
    return current_thread ? current_thread : &own_record;
}

void k_thread_priority_set(k_tid_t thread, int priority) {
    thread->priority = priority;
}

int k_thread_priority_get(k_tid_t thread) {
    return thread->priority;
}

k_thread_stack_t *k_thread_stack_alloc(size_t size, int flags) {
    (void)flags;
    return (k_thread_stack_t *)malloc(size ? size : 1);
}

int k_thread_stack_free(k_thread_stack_t *stack) {
    free(stack);
    return 0;
}

static void *thread_main(void *arg) {
    struct host_thread *h = (struct host_thread *)arg;
    current_thread = h->thread;
    if (h->start_at > 0) {
        k_sleep(K_TICKS(h->start_at - k_uptime_ticks()));
    }
    h->thread->entry(h->thread->p1, h->thread->p2, h->thread->p3);
    return nullptr;
}

k_tid_t k_thread_create(struct k_thread *thread, k_thread_stack_t *stack, size_t stack_size,
    k_thread_entry_t entry, void *p1, void *p2, void *p3, int priority, uint32_t options,
    k_timeout_t delay) {
    (void)stack;
    (void)stack_size;
    (void)options;
    struct host_thread *h = (struct host_thread *)calloc(1, sizeof(struct host_thread));
    if (!h) {
        return nullptr;
    }
    thread->handle = (uintptr_t)h;
    thread->priority = priority;
    thread->entry = entry;
    thread->p1 = p1;
    thread->p2 = p2;
    thread->p3 = p3;
    h->thread = thread;
    h->start_at = delay.ticks > 0 ? k_uptime_ticks() + delay.ticks : 0;
    if (pthread_create(&h->pthread, nullptr, thread_main, h) != 0) {
        free(h);
        thread->handle = 0;
        return nullptr;
    }
    return thread;
}

int k_thread_join(struct k_thread *thread, k_timeout_t timeout) {
    struct host_thread *h = (struct host_thread *)thread->handle;
    if (!h) {
        return -OS_EINVAL;
    }
    if (h->thread == k_current_get()) {
        return -OS_EDEADLK;
    }
    int depth = host_irq_release_all();
    int r;
    if (timeout.ticks == K_TICKS_FOREVER) {
        r = pthread_join(h->pthread, nullptr);
    } else {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        int64_t ns = (int64_t)ts.tv_nsec + timeout.ticks * (1000000000 / K_TICKS_PER_SEC);
        ts.tv_sec += (time_t)(ns / 1000000000);
        ts.tv_nsec = (long)(ns % 1000000000);
        r = timeout.ticks == 0 ? pthread_tryjoin_np(h->pthread, nullptr) : pthread_timedjoin_np(h->pthread, nullptr, &ts);
    }
    host_irq_reacquire(depth);
    if (r != 0) {
        return timeout.ticks == 0 ? -OS_EBUSY : -OS_EAGAIN;
    }
    free(h);
    thread->handle = 0;
    return 0;
}

// The process's main thread: its stack ends where the C library recorded the start-up
// stack, and may grow down by the stack limit. (Asking the thread library for it would read
// /proc/self/maps through scanf at every start.)
static void main_thread_stack_bounds(uintptr_t *start, size_t *size) {
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const size_t fallback = 8u * 1024 * 1024;
    uintptr_t top = ((uintptr_t)__libc_stack_end + page - 1) & ~(page - 1);
    struct rlimit lim;
    size_t len = fallback;
    if (getrlimit(RLIMIT_STACK, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < fallback) {
        len = (size_t)lim.rlim_cur;
    }
    // Leave a guard's worth below: the kernel keeps a gap under a growing stack.
    len = len > 2 * page ? len - page : len;
    *start = top - len;
    *size = len;
}

void k_thread_stack_bounds(uintptr_t *start, size_t *size) {
    if ((pid_t)syscall(SYS_gettid) == getpid()) {
        main_thread_stack_bounds(start, size);
        return;
    }
    pthread_attr_t attr;
    void *addr = nullptr;
    size_t len = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &addr, &len);
        pthread_attr_destroy(&attr);
    }
    *start = (uintptr_t)addr;
    *size = len;
}
