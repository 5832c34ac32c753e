// The operating-system services the port and the drivers call: time, timers, events, threads,
// locks, queues, slabs, interrupt masking, logging, reboot, device id and random bytes.
//
// This interface carries no host types: the same firmware links against the POSIX stand-in in
// platform/host/ and against a bare-metal one. Results are 0 or a negative error number of
// platform/os_errno.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

static_assert(sizeof(void *) == 4, "the firmware is a 32-bit build");

// ---- Time -----------------------------------------------------------------------------------

#define K_TICKS_PER_SEC 10000
#define K_TICKS_FOREVER ((int64_t)-1)

// A relative timeout in kernel ticks; K_TICKS_FOREVER waits without limit.
struct k_timeout_t {
    int64_t ticks;
};
static inline constexpr k_timeout_t K_TICKS(int64_t t) { return k_timeout_t{t}; }
static inline constexpr k_timeout_t K_MSEC(int64_t ms) { return k_timeout_t{ms * (K_TICKS_PER_SEC / 1000)}; }
#define K_FOREVER K_TICKS(K_TICKS_FOREVER)
#define K_NO_WAIT K_TICKS(0)
static inline constexpr bool K_TIMEOUT_EQ(k_timeout_t a, k_timeout_t b) { return a.ticks == b.ticks; }

// An absolute point on the uptime axis; INT64_MAX is "never".
struct k_timepoint_t {
    int64_t tick;
};

int64_t k_uptime_ticks(void);
int64_t k_uptime_get(void); // milliseconds
k_timepoint_t sys_timepoint_calc(k_timeout_t timeout);
k_timeout_t sys_timepoint_timeout(k_timepoint_t timepoint);
// <0, 0, >0 as a is earlier than, equal to or later than b.
int sys_timepoint_cmp(k_timepoint_t a, k_timepoint_t b);
void k_sleep(k_timeout_t timeout);

// ---- Interrupt-like contexts and locks ------------------------------------------------------

// Masks interrupts for the calling thread; nests. Timer expiry, console receive and the USB
// stand-in run as interrupts, so they are excluded while any thread holds the mask.
unsigned int irq_lock(void);
void irq_unlock(unsigned int key);
bool k_is_in_isr(void);
void k_sched_lock(void);
void k_sched_unlock(void);

// ---- Timers ---------------------------------------------------------------------------------

struct k_timer;
typedef void (*k_timer_expiry_t)(struct k_timer *timer);

struct k_timer {
    k_timer_expiry_t expiry_fn; // runs in interrupt context
    k_timer_expiry_t stop_fn;
    int64_t expires_at; // uptime tick of the next expiry
    int64_t period;     // 0 = one shot
    struct k_timer *next_active;
    bool active;
    uint32_t status; // expiries since the last status read
    void *user_data;
};

void k_timer_init(struct k_timer *timer, k_timer_expiry_t expiry_fn, k_timer_expiry_t stop_fn);
void k_timer_start(struct k_timer *timer, k_timeout_t duration, k_timeout_t period);
void k_timer_stop(struct k_timer *timer);
bool k_timer_is_running(struct k_timer *timer);

// ---- Events ---------------------------------------------------------------------------------

struct k_event {
    uint32_t events;
};

void k_event_init(struct k_event *event);
// Adds bits (waking waiters); returns the previous bits.
uint32_t k_event_post(struct k_event *event, uint32_t events);
// Replaces all bits; returns the previous bits.
uint32_t k_event_set(struct k_event *event, uint32_t events);
uint32_t k_event_clear(struct k_event *event, uint32_t events);
// Waits until any of `events` is set (after clearing everything when `reset`); returns the
// matching bits, 0 on timeout.
uint32_t k_event_wait(struct k_event *event, uint32_t events, bool reset, k_timeout_t timeout);
// As k_event_wait, and clears the bits it returns in the same step, so no post is lost.
uint32_t k_event_wait_safe(struct k_event *event, uint32_t events, bool reset, k_timeout_t timeout);

// ---- Threads --------------------------------------------------------------------------------

typedef void (*k_thread_entry_t)(void *p1, void *p2, void *p3);
typedef uint8_t k_thread_stack_t;

struct k_thread {
    uintptr_t handle; // the stand-in's own record
    int priority;
    k_thread_entry_t entry;
    void *p1, *p2, *p3;
};
typedef struct k_thread *k_tid_t;

k_tid_t k_current_get(void);
void k_thread_priority_set(k_tid_t thread, int priority);
int k_thread_priority_get(k_tid_t thread);
k_thread_stack_t *k_thread_stack_alloc(size_t size, int flags);
int k_thread_stack_free(k_thread_stack_t *stack);
k_tid_t k_thread_create(struct k_thread *thread, k_thread_stack_t *stack, size_t stack_size,
    k_thread_entry_t entry, void *p1, void *p2, void *p3, int priority, uint32_t options,
    k_timeout_t delay);
int k_thread_join(struct k_thread *thread, k_timeout_t timeout);
// The lowest address and the size of the calling thread's stack.
void k_thread_stack_bounds(uintptr_t *start, size_t *size);
void k_yield(void);

// ---- Mutexes, semaphores, queues, poll signals, slabs ---------------------------------------

struct k_mutex {
    k_tid_t owner;
    uint32_t lock_count;
};
int k_mutex_init(struct k_mutex *mutex);
int k_mutex_lock(struct k_mutex *mutex, k_timeout_t timeout); // 0, -EBUSY (no wait), -EAGAIN
int k_mutex_unlock(struct k_mutex *mutex);                    // 0, -EINVAL, -EPERM

struct k_sem {
    uint32_t count;
    uint32_t limit;
};
int k_sem_init(struct k_sem *sem, uint32_t initial_count, uint32_t limit);
void k_sem_give(struct k_sem *sem);
int k_sem_take(struct k_sem *sem, k_timeout_t timeout); // 0, -EBUSY, -EAGAIN
unsigned int k_sem_count_get(struct k_sem *sem);
void k_sem_reset(struct k_sem *sem);

struct k_msgq {
    char *buffer;
    size_t msg_size;
    uint32_t max_msgs;
    uint32_t read_index;
    uint32_t used_msgs;
};
void k_msgq_init(struct k_msgq *q, char *buffer, size_t msg_size, uint32_t max_msgs);
int k_msgq_put(struct k_msgq *q, const void *data, k_timeout_t timeout); // 0, -ENOMSG, -EAGAIN
int k_msgq_get(struct k_msgq *q, void *data, k_timeout_t timeout);       // 0, -ENOMSG, -EAGAIN
int k_msgq_peek(struct k_msgq *q, void *data);
void k_msgq_purge(struct k_msgq *q);
uint32_t k_msgq_num_used_get(struct k_msgq *q);
uint32_t k_msgq_num_free_get(struct k_msgq *q);

struct k_poll_signal {
    unsigned int signaled;
    int result;
};
void k_poll_signal_init(struct k_poll_signal *sig);
int k_poll_signal_raise(struct k_poll_signal *sig, int result);
void k_poll_signal_check(struct k_poll_signal *sig, unsigned int *signaled, int *result);
void k_poll_signal_reset(struct k_poll_signal *sig);
// Waits until the signal is raised; 0, or -EAGAIN on timeout.
int k_poll_signal_wait(struct k_poll_signal *sig, k_timeout_t timeout);

struct k_mem_slab {
    char *buffer;
    size_t block_size;
    uint32_t num_blocks;
    char *free_list;
    uint32_t num_used;
};
int k_mem_slab_init(struct k_mem_slab *slab, void *buffer, size_t block_size, uint32_t num_blocks);
int k_mem_slab_alloc(struct k_mem_slab *slab, void **mem, k_timeout_t timeout); // 0, -ENOMEM, -EAGAIN
void k_mem_slab_free(struct k_mem_slab *slab, void *mem);
uint32_t k_mem_slab_num_used_get(struct k_mem_slab *slab);
uint32_t k_mem_slab_num_free_get(struct k_mem_slab *slab);

// ---- Diagnostics, system --------------------------------------------------------------------

// Kernel print and system log: never the Python console.
void printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
enum { LOG_LEVEL_ERR = 1, LOG_LEVEL_WRN = 2, LOG_LEVEL_INF = 3, LOG_LEVEL_DBG = 4 };
void k_log(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
#define LOG_ERR(...) k_log(LOG_LEVEL_ERR, __VA_ARGS__)
#define LOG_WRN(...) k_log(LOG_LEVEL_WRN, __VA_ARGS__)
#define LOG_INF(...) k_log(LOG_LEVEL_INF, __VA_ARGS__)
#define LOG_DBG(...) k_log(LOG_LEVEL_DBG, __VA_ARGS__)

enum { SYS_REBOOT_WARM = 0, SYS_REBOOT_COLD = 1 };
// Restarts the firmware from scratch: every RAM state is gone, the flash keeps its contents.
[[noreturn]] void sys_reboot(int type);
// Lets the processor sleep until the next interrupt.
void arch_cpu_idle(void);

// Copies up to `length` bytes of the device id; returns the count or a negative errno.
int hwinfo_get_device_id(uint8_t *buffer, size_t length);
// Cryptographically secure random bytes; 0 on success.
int sys_csrand_get(void *dst, size_t length);

// C library allocator of the operating system (the outer heap's fallback) and its arena.
void *k_libc_malloc(size_t size);
void k_libc_free(void *ptr);
void *k_libc_realloc(void *ptr, size_t size);

// The board's RAM regions not taken by the firmware's static image and the kernel: what the
// outer heap may use. On the board these come from the linker script.
struct k_ram_region {
    uintptr_t begin;
    uintptr_t end;
};
size_t k_ram_regions(const struct k_ram_region **regions);

// The firmware's entry (the board's `main`), called once the system is up.
int app_main(void);
// Work to finish when the simulator is told to stop (the host's power switch): flushing what
// the firmware still holds for the flash. Not called on a reset.
void sys_on_shutdown(void (*fn)(void));
