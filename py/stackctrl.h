// The native-stack depth guard: deep recursion raises RuntimeError instead of overrunning
// the thread's stack.
#ifndef OV_PY_STACKCTRL_H
#define OV_PY_STACKCTRL_H

#include "py/misc.h"
#include "py/ovstate.h"

// The calling function's frame becomes the top of the stack (so its own locals are inside).
#define ov_stack_ctrl_init() ov_stack_ctrl_init_top(__builtin_frame_address(0))
void ov_stack_ctrl_init_top(void *top);
void ov_stack_set_top(void *top);
void ov_stack_set_limit(size_t limit);  // bytes below the top that code may use
size_t ov_stack_usage(void);
bool ov_stack_has_room(void);  // the test of ov_cstack_check without raising

// Raises RuntimeError "maximum recursion depth exceeded". Inline: every call of a bytecode
// function and every printed value passes here; the frame measured is the caller's.
static inline void ov_cstack_check(void) {
    char *top = OV_STATE_THREAD(stack_top);
    char *sp = (char *)__builtin_frame_address(0);
    size_t used = top > sp ? (size_t)(top - sp) : 0;
    if (OV_UNLIKELY(used >= OV_STATE_THREAD(stack_limit)) && top != NULL) {
        ov_raise_recursion_depth();
    }
}

#define OV_STACK_CHECK() ov_cstack_check()

#endif
