// What every busio binding checks before it touches its bus (the object is not deinitialised,
// and for transfers the caller holds the lock), and the deinit members they share.
#pragma once

#include "py/obj.h"
#include "shared-bindings/busio/__init__.h"

// RuntimeError "Function requires lock".
OV_NORETURN void busio_raise_requires_lock(void);

template <typename Bus, bool (*deinited)(Bus *)>
inline Bus *busio_usable(ov_obj_t self_in) {
    Bus *self = (Bus *)OV_OBJ_TO_PTR(self_in);
    if (deinited(self)) {
        kl_raise_deinited_error();
    }
    return self;
}

template <typename Bus, bool (*deinited)(Bus *), bool (*has_lock)(Bus *)>
inline Bus *busio_locked(ov_obj_t self_in) {
    Bus *self = busio_usable<Bus, deinited>(self_in);
    if (!has_lock(self)) {
        busio_raise_requires_lock();
    }
    return self;
}

// deinit() and __exit__(type, value, traceback): both release the bus, deinitialised or not.
template <typename Bus, void (*deinit)(Bus *)>
ov_obj_t busio_deinit_method(ov_obj_t self_in) {
    deinit((Bus *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}

template <typename Bus, void (*deinit)(Bus *)>
ov_obj_t busio_exit_method(size_t n_args, const ov_obj_t *args) {
    (void)n_args;
    return busio_deinit_method<Bus, deinit>(args[0]);
}
