// The stand-in kernel's synchronisation objects: events, mutexes, semaphores, message queues,
// poll signals and memory slabs, all on the one wait core of kernel.cpp.
#include <errno.h>
#include <string.h>

#include "platform/host/host.h"
#include "platform/os_errno.h"

// Runs `take` under the kernel lock until it succeeds or the timeout passes. A blocking wait
// lets go of the caller's interrupt mask, as a real context switch would.
// Returns 0, -OS_EBUSY (nothing to take and no wait allowed) or -OS_EAGAIN (timed out).
template <typename Take>
static int wait_for(k_timeout_t timeout, Take take) {
    // take runs with the kernel lock held, and that lock is not recursive, so take must not call
    // anything that locks it again, such as change().
    host_kernel_lock();
    if (take()) {
        host_kernel_unlock();
        return 0;
    }
    // A zero timeout returns without touching the interrupt mask, so such a call keeps the
    // caller's critical section whole.
    if (timeout.ticks == 0) {
        host_kernel_unlock();
        return -OS_EBUSY;
    }
    int64_t deadline = host_deadline_of(timeout);
    host_kernel_unlock();
    // The mask goes before the kernel lock is taken again, to keep the order of interrupt lock
    // first. Were it kept while sleeping, a simulated interrupt could not run to supply what is
    // awaited.
    int depth = host_irq_release_all();
    host_kernel_lock();
    // The lock was free for a moment, and a change made then has already sent its wake-up.
    // Sleeping without this second look could miss it.
    bool ok = take();
    while (!ok && host_kernel_wait_until(deadline)) {
        ok = take();
    }
    // host_kernel_wait_until also returns false when a wake-up comes as the deadline passes, so
    // one last try keeps a change that arrived just in time.
    if (!ok) {
        ok = take();
    }
    host_kernel_unlock();
    host_irq_reacquire(depth);
    return ok ? 0 : -OS_EAGAIN;
}

template <typename Change>
static auto change(Change fn) {
    // Wakes all waiters even if fn changed nothing; each tests its own condition again, so a
    // needless wake-up costs only time. The result is stored in r, so fn has to return a value,
    // which is why some callers return a plain 0.
    host_kernel_lock();
    auto r = fn();
    host_kernel_notify();
    host_kernel_unlock();
    return r;
}

// ---- Events ---------------------------------------------------------------------------------

void k_event_init(struct k_event *event) {
    event->events = 0;
}

uint32_t k_event_post(struct k_event *event, uint32_t events) {
    return change([&] {
        uint32_t old = event->events;
        event->events |= events;
        return old;
    });
}

// Replaces the whole set, so bits missing from the argument are cleared, whereas k_event_post only
// adds bits.
uint32_t k_event_set(struct k_event *event, uint32_t events) {
    return change([&] {
        uint32_t old = event->events;
        event->events = events;
        return old;
    });
}

uint32_t k_event_clear(struct k_event *event, uint32_t events) {
    return change([&] {
        uint32_t old = event->events;
        event->events &= ~events;
        return old;
    });
}

static uint32_t event_wait(struct k_event *event, uint32_t events, bool reset, k_timeout_t timeout, bool consume) {
    // Drops bits posted before the call. Bits posted between this clear and the wait still count,
    // because the wait tests the current set first.
    if (reset) {
        k_event_clear(event, ~0u);
    }
    uint32_t got = 0;
    wait_for(timeout, [&] {
        // Any one requested bit is enough. With events 0b0110 and a request of 0b0011, got is
        // 0b0010, and consuming it leaves 0b0100. After a timeout the last test has left got at 0,
        // so the result of wait_for is not needed.
        got = event->events & events;
        // Testing and clearing under one hold of the kernel lock means two consuming waiters
        // cannot both receive the same post.
        if (got && consume) {
            event->events &= ~got;
        }
        return got != 0;
    });
    return got;
}

uint32_t k_event_wait(struct k_event *event, uint32_t events, bool reset, k_timeout_t timeout) {
    return event_wait(event, events, reset, timeout, false);
}

uint32_t k_event_wait_safe(struct k_event *event, uint32_t events, bool reset, k_timeout_t timeout) {
    return event_wait(event, events, reset, timeout, true);
}

// ---- Mutexes (recursive, owned by a thread) -------------------------------------------------

int k_mutex_init(struct k_mutex *mutex) {
    mutex->owner = nullptr;
    mutex->lock_count = 0;
    return 0;
}

int k_mutex_lock(struct k_mutex *mutex, k_timeout_t timeout) {
    k_tid_t self = k_current_get();
    return wait_for(timeout, [&] {
        // The owner may lock again without waiting, and lock_count records the depth: two locks
        // need two unlocks before another thread gets in.
        if (mutex->lock_count == 0 || mutex->owner == self) {
            mutex->owner = self;
            mutex->lock_count++;
            return true;
        }
        return false;
    });
}

int k_mutex_unlock(struct k_mutex *mutex) {
    k_tid_t self = k_current_get();
    return change([&] {
        if (mutex->lock_count == 0) {
            return -OS_EINVAL;
        }
        if (mutex->owner != self) {
            return -OS_EPERM;
        }
        if (--mutex->lock_count == 0) {
            mutex->owner = nullptr;
        }
        return 0;
    });
}

// ---- Semaphores -----------------------------------------------------------------------------

int k_sem_init(struct k_sem *sem, uint32_t initial_count, uint32_t limit) {
    // Keeps count within 0 to limit from the start; a limit of 0 would make a semaphore that can
    // never be given.
    if (limit == 0 || initial_count > limit) {
        return -OS_EINVAL;
    }
    sem->count = initial_count;
    sem->limit = limit;
    return 0;
}

void k_sem_give(struct k_sem *sem) {
    change([&] {
        // A give at the limit is dropped, so with limit 1 two gives in a row allow one take.
        if (sem->count < sem->limit) {
            sem->count++;
        }
        return 0;
    });
}

int k_sem_take(struct k_sem *sem, k_timeout_t timeout) {
    return wait_for(timeout, [&] {
        if (sem->count > 0) {
            sem->count--;
            return true;
        }
        return false;
    });
}

unsigned int k_sem_count_get(struct k_sem *sem) {
    // Read without the kernel lock, so it is a snapshot that may be out of date when the caller
    // acts on it.
    return __atomic_load_n(&sem->count, __ATOMIC_SEQ_CST);
}

void k_sem_reset(struct k_sem *sem) {
    change([&] {
        sem->count = 0;
        return 0;
    });
}

// ---- Message queues -------------------------------------------------------------------------

void k_msgq_init(struct k_msgq *q, char *buffer, size_t msg_size, uint32_t max_msgs) {
    q->buffer = buffer;
    q->msg_size = msg_size;
    q->max_msgs = max_msgs;
    q->read_index = 0;
    q->used_msgs = 0;
}

static int no_wait_result(int r) {
    // A full or empty queue with no wait allowed is reported as -OS_ENOMSG; a timeout stays
    // -OS_EAGAIN.
    return r == -OS_EBUSY ? -OS_ENOMSG : r;
}

int k_msgq_put(struct k_msgq *q, const void *data, k_timeout_t timeout) {
    int r = wait_for(timeout, [&] {
        if (q->used_msgs >= q->max_msgs) {
            return false;
        }
        // First slot behind the stored messages, wrapping at the end: with max_msgs 4, read_index
        // 3 and used_msgs 2, the message goes to slot 1.
        uint32_t slot = (q->read_index + q->used_msgs) % q->max_msgs;
        memcpy(q->buffer + slot * q->msg_size, data, q->msg_size);
        q->used_msgs++;
        return true;
    });
    if (r == 0) {
        // wait_for does not notify, so an empty change wakes readers waiting for a message. It has
        // to follow wait_for, which has let go of the kernel lock by then.
        change([] { return 0; });
    }
    return no_wait_result(r);
}

int k_msgq_get(struct k_msgq *q, void *data, k_timeout_t timeout) {
    int r = wait_for(timeout, [&] {
        if (q->used_msgs == 0) {
            return false;
        }
        memcpy(data, q->buffer + q->read_index * q->msg_size, q->msg_size);
        q->read_index = (q->read_index + 1) % q->max_msgs;
        q->used_msgs--;
        return true;
    });
    if (r == 0) {
        // Wakes writers that are waiting for the slot just freed.
        change([] { return 0; });
    }
    return no_wait_result(r);
}

int k_msgq_peek(struct k_msgq *q, void *data) {
    host_kernel_lock();
    int r = -OS_ENOMSG;
    if (q->used_msgs > 0) {
        memcpy(data, q->buffer + q->read_index * q->msg_size, q->msg_size);
        r = 0;
    }
    host_kernel_unlock();
    return r;
}

void k_msgq_purge(struct k_msgq *q) {
    // Going through change() lets blocked writers see the room at once; the messages are
    // forgotten, not wiped from the buffer.
    change([&] {
        q->used_msgs = 0;
        q->read_index = 0;
        return 0;
    });
}

uint32_t k_msgq_num_used_get(struct k_msgq *q) {
    host_kernel_lock();
    uint32_t n = q->used_msgs;
    host_kernel_unlock();
    return n;
}

uint32_t k_msgq_num_free_get(struct k_msgq *q) {
    host_kernel_lock();
    uint32_t n = q->max_msgs - q->used_msgs;
    host_kernel_unlock();
    return n;
}

// ---- Poll signals ---------------------------------------------------------------------------

void k_poll_signal_init(struct k_poll_signal *sig) {
    sig->signaled = 0;
    sig->result = 0;
}

int k_poll_signal_raise(struct k_poll_signal *sig, int result) {
    // Result and flag are set under one lock, so k_poll_signal_check cannot see the flag with an
    // older result. Raising again before a reset overwrites the result.
    return change([&] {
        sig->result = result;
        sig->signaled = 1;
        return 0;
    });
}

void k_poll_signal_check(struct k_poll_signal *sig, unsigned int *signaled, int *result) {
    host_kernel_lock();
    *signaled = sig->signaled;
    *result = sig->result;
    host_kernel_unlock();
}

void k_poll_signal_reset(struct k_poll_signal *sig) {
    change([&] {
        sig->signaled = 0;
        return 0;
    });
}

int k_poll_signal_wait(struct k_poll_signal *sig, k_timeout_t timeout) {
    // Waiting does not clear the signal: later waits succeed at once until k_poll_signal_reset.
    // Both failures of wait_for come back as -OS_EAGAIN.
    int r = wait_for(timeout, [&] { return sig->signaled != 0; });
    return r == 0 ? 0 : -OS_EAGAIN;
}

// ---- Memory slabs ---------------------------------------------------------------------------

int k_mem_slab_init(struct k_mem_slab *slab, void *buffer, size_t block_size, uint32_t num_blocks) {
    // Free blocks are chained through their first word.
    if (block_size < sizeof(void *) || block_size % sizeof(void *) != 0 || ((uintptr_t)buffer % sizeof(void *)) != 0) {
        return -OS_EINVAL;
    }
    slab->buffer = (char *)buffer;
    slab->block_size = block_size;
    slab->num_blocks = num_blocks;
    slab->num_used = 0;
    slab->free_list = nullptr;
    // Linking from the last block back leaves the first at the head: three blocks of 32 bytes are
    // chained at offsets 64, 32, 0 and handed out as 0, 32, 64.
    for (uint32_t i = num_blocks; i > 0; i--) {
        char *block = slab->buffer + (i - 1) * block_size;
        *(char **)block = slab->free_list;
        slab->free_list = block;
    }
    return 0;
}

int k_mem_slab_alloc(struct k_mem_slab *slab, void **mem, k_timeout_t timeout) {
    int r = wait_for(timeout, [&] {
        if (slab->free_list == nullptr) {
            return false;
        }
        char *block = slab->free_list;
        // The block's first word holds the link to the next free one, and it is not cleared, so
        // the caller must not expect zeroed memory.
        slab->free_list = *(char **)block;
        slab->num_used++;
        *mem = block;
        return true;
    });
    if (r != 0) {
        *mem = nullptr;
    }
    return r == -OS_EBUSY ? -OS_ENOMEM : r;
}

void k_mem_slab_free(struct k_mem_slab *slab, void *mem) {
    char *block = (char *)mem;
    // Accepts block starts inside the buffer alone. With four blocks of 32 bytes, offset 96
    // passes, 40 fails because 40 % 32 is 8, and 128 is past the end.
    if (block < slab->buffer || block >= slab->buffer + slab->block_size * slab->num_blocks ||
        (size_t)(block - slab->buffer) % slab->block_size != 0) {
        LOG_ERR("slab free of a foreign block %p\n", mem);
        return;
    }
    // The freed block becomes the head of the list, so it is the next one handed out, and the
    // notify wakes threads waiting in k_mem_slab_alloc.
    change([&] {
        *(char **)block = slab->free_list;
        slab->free_list = block;
        slab->num_used--;
        return 0;
    });
}

uint32_t k_mem_slab_num_used_get(struct k_mem_slab *slab) {
    return __atomic_load_n(&slab->num_used, __ATOMIC_SEQ_CST);
}

uint32_t k_mem_slab_num_free_get(struct k_mem_slab *slab) {
    return slab->num_blocks - k_mem_slab_num_used_get(slab);
}
