// The lock of a bus object: a kernel mutex tried without waiting, plus the flag that makes it
// refuse its own holder (the kernel mutex alone would let its owner in again).
#pragma once

#include "platform/kernel.h"

static inline void kl_bus_lock_init(struct k_mutex *mutex, bool *has_lock) {
    k_mutex_init(mutex);
    *has_lock = false;
}

static inline bool kl_bus_try_lock(struct k_mutex *mutex, bool *has_lock) {
    if (*has_lock || k_mutex_lock(mutex, K_NO_WAIT) != 0) {
        return false;
    }
    *has_lock = true;
    return true;
}

static inline void kl_bus_unlock(struct k_mutex *mutex, bool *has_lock) {
    if (*has_lock) {
        *has_lock = false;
        k_mutex_unlock(mutex);
    }
}
