// Non-local exits: the jump buffers through which a raised exception unwinds the native
// stack to the nearest handler, and the clean-up callbacks run on the way.
//
//     nlr_buf_t nlr;
//     if (nlr_push(&nlr) == 0) {
//         ... code that may raise ...
//         nlr_pop();
//     } else {
//         ... nlr.ret_val is the exception; the buffer is already unlinked ...
//     }
//
// A frame that a raise can cross must not own anything with a destructor, and locals changed
// inside the protected region must be volatile if they are read after the jump.
#ifndef OV_PY_NLR_H
#define OV_PY_NLR_H

#include <setjmp.h>

#include "py/misc.h"

// On 32-bit x86 built by GCC (the host build) the installing call saves the six words a
// resume needs in one short routine that also links the buffer: the C library's setjmp keeps
// a signal mask besides (156 bytes a buffer, on every Python call's native frame). Sanitizer
// builds keep the library's pair, whose jumps the sanitizers follow.
#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__) && !defined(__PIC__) \
    && !defined(__SANITIZE_ADDRESS__) && !defined(OV_NLR_SETJMP)
#define OV_NLR_X86 (1)
#else
#define OV_NLR_X86 (0)
#endif

typedef struct _nlr_buf_t nlr_buf_t;
struct _nlr_buf_t {
    nlr_buf_t *prev;
    void *ret_val;    // the raised exception object
    void *pystack;    // Python-stack top at installation, restored on a jump
#if OV_NLR_X86
    void *regs[6];    // ebx, esi, edi, ebp, esp and eip after the installing call
#else
    jmp_buf regs;     // resume state of the installing call
#endif
};

typedef struct _nlr_jump_callback_node_t nlr_jump_callback_node_t;
typedef void (*nlr_jump_callback_fun_t)(void *ctx);
struct _nlr_jump_callback_node_t {
    nlr_jump_callback_node_t *prev;
    nlr_jump_callback_fun_t fun;  // called with the node itself
};

// Saves the installing frame and links nlr as the innermost handler; 0 now, 1 after a jump.
#if OV_NLR_X86
unsigned int nlr_push(nlr_buf_t *nlr) __attribute__((returns_twice));
#else
#define nlr_push(buf) (nlr_push_tail(buf), (_setjmp((buf)->regs) == 0 ? 0 : 1))
#endif
void nlr_push_tail(nlr_buf_t *nlr);
void nlr_pop(void);
OV_NORETURN void nlr_jump(void *val);

// A jump with no handler installed: restarts into safe mode (never returns).
OV_NORETURN void nlr_jump_fail(void *val);

#define nlr_raise(val) (nlr_jump((void *)(val)))

// Clean-up callbacks live on the native stack of the function that registers them; a jump
// runs, innermost first, every callback registered deeper than the handler it reaches.
void nlr_push_jump_callback(nlr_jump_callback_node_t *node, nlr_jump_callback_fun_t fun);
void nlr_pop_jump_callback(bool run_callback);
void nlr_call_jump_callbacks(nlr_buf_t *nlr);

#endif
