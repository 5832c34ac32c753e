// Work queued from interrupts and other threads and run on the main thread at safe points.
#pragma once

typedef void (*background_callback_fun)(void *data);

typedef struct background_callback {
    background_callback_fun fun;
    void *data;
    struct background_callback *next;
    struct background_callback *prev;
} background_callback_t;

// Queues `cb` (at most once at a time) to run `fun(data)`; callable from any context.
void background_callback_add(background_callback_t *cb, background_callback_fun fun, void *data);
void background_callback_add_core(background_callback_t *cb);
void background_callback_run_all(void);
// Nestable: while prevented, the queue is not run.
void background_callback_prevent(void);
void background_callback_allow(void);
// At interpreter teardown: drops the records that live in (or point into) the heap.
void background_callback_reset(void);
// Marks the data of every queued record for the collector.
void background_callback_gc_collect(void);
bool background_callback_pending(void);
