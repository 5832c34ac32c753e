// The native-stack depth guard: deep recursion raises RuntimeError instead of overrunning
// the thread's stack.
#ifndef OV_PY_STACKCTRL_H
#define OV_PY_STACKCTRL_H

#include "py/misc.h"

// The calling function's frame becomes the top of the stack (so its own locals are inside).
#define ov_stack_ctrl_init() ov_stack_ctrl_init_top(__builtin_frame_address(0))
void ov_stack_ctrl_init_top(void *top);
void ov_stack_set_top(void *top);
void ov_stack_set_limit(size_t limit);  // bytes below the top that code may use
size_t ov_stack_usage(void);
void ov_cstack_check(void);  // raises RuntimeError "maximum recursion depth exceeded"
bool ov_stack_has_room(void);  // the same test without raising

#define OV_STACK_CHECK() ov_cstack_check()

#endif
