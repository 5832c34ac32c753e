// The native-stack depth guard.
#include "py/stackctrl.h"

#include "py/objexcept.h"
#include "py/ovstate.h"

// Measures how far the thread's native stack has grown below a recorded top and compares that with
// a per-thread limit; without a recorded top, usage reads as zero.
OV_NOINLINE static char *current_sp(void) {
    return (char *)__builtin_frame_address(0);
}

void ov_stack_ctrl_init_top(void *top) {
    OV_STATE_THREAD(stack_top) = (char *)top;
    if (OV_STATE_THREAD(stack_limit) == 0) {
        OV_STATE_THREAD(stack_limit) = OV_DEFAULT_STACK_LIMIT;
    }
}

void ov_stack_set_top(void *top) {
    OV_STATE_THREAD(stack_top) = (char *)top;
}

void ov_stack_set_limit(size_t limit) {
    OV_STATE_THREAD(stack_limit) = limit;
}

size_t ov_stack_usage(void) {
    char *top = OV_STATE_THREAD(stack_top);
    char *sp = current_sp();
    return top > sp ? (size_t)(top - sp) : 0;
}

// Usage equal to the limit already counts as no room.
bool ov_stack_has_room(void) {
    return OV_STATE_THREAD(stack_top) == NULL || ov_stack_usage() < OV_STATE_THREAD(stack_limit);
}
