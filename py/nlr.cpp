// Non-local exits over setjmp/longjmp (or the short x86 pair below): the handler chain, the
// Python-stack restore and the clean-up callbacks run on the way out.
#include "py/nlr.h"

#include "py/gc.h"
#include "py/ovstate.h"

#include <stddef.h>

void nlr_push_tail(nlr_buf_t *nlr) {
    nlr->prev = OV_STATE_THREAD(nlr_top);
    nlr->ret_val = NULL;
    nlr->pystack = OV_STATE_THREAD(pystack_cur);
    OV_STATE_THREAD(nlr_top) = nlr;
}

void nlr_pop(void) {
    OV_STATE_THREAD(nlr_top) = OV_STATE_THREAD(nlr_top)->prev;
}

#if OV_NLR_X86
// The routine reads and writes the thread state by fixed offsets: a change of its layout must
// show up here.
#define NLR_TOP_OFFSET 32
#define PYSTACK_CUR_OFFSET 16
static_assert(offsetof(ov_state_ctx_t, thread) == 0 && offsetof(ov_state_thread_t, nlr_top) == NLR_TOP_OFFSET
    && offsetof(ov_state_thread_t, pystack_cur) == PYSTACK_CUR_OFFSET, "offsets used by nlr_push");
static_assert(offsetof(nlr_buf_t, prev) == 0 && offsetof(nlr_buf_t, ret_val) == 4
    && offsetof(nlr_buf_t, pystack) == 8 && offsetof(nlr_buf_t, regs) == 12, "layout used by nlr_push");
#define NLR_STR2(x) #x
#define NLR_STR(x) NLR_STR2(x)

// The callee-saved registers, the stack pointer and the return address as they will be after
// this call returns, then the buffer linked as nlr_push_tail links it; returns 0. A jump
// comes back to the same place with 1.
__attribute__((naked)) unsigned int nlr_push(nlr_buf_t *) {
    __asm__(
        "movl 4(%esp), %edx\n"
        "movl %ebx, 12(%edx)\n"
        "movl %esi, 16(%edx)\n"
        "movl %edi, 20(%edx)\n"
        "movl %ebp, 24(%edx)\n"
        "leal 4(%esp), %ecx\n"
        "movl %ecx, 28(%edx)\n"
        "movl (%esp), %ecx\n"
        "movl %ecx, 32(%edx)\n"
        "movl ov_state_ctx+" NLR_STR(NLR_TOP_OFFSET) ", %ecx\n"
        "movl %ecx, (%edx)\n"
        "movl $0, 4(%edx)\n"
        "movl ov_state_ctx+" NLR_STR(PYSTACK_CUR_OFFSET) ", %ecx\n"
        "movl %ecx, 8(%edx)\n"
        "movl %edx, ov_state_ctx+" NLR_STR(NLR_TOP_OFFSET) "\n"
        "xorl %eax, %eax\n"
        "ret\n");
}

// Back into the installing frame, as a second return of nlr_push with 1.
__attribute__((naked, noreturn)) static void nlr_resume(void *const *) {
    __asm__(
        "movl 4(%esp), %edx\n"
        "movl 0(%edx), %ebx\n"
        "movl 4(%edx), %esi\n"
        "movl 8(%edx), %edi\n"
        "movl 12(%edx), %ebp\n"
        "movl 16(%edx), %esp\n"
        "movl $1, %eax\n"
        "jmp *20(%edx)\n");
}
#endif

void nlr_jump(void *val) {
    nlr_buf_t *top = OV_STATE_THREAD(nlr_top);
    if (top == NULL) {
        nlr_jump_fail(val);
    }
    top->ret_val = val;
    nlr_call_jump_callbacks(top);
    OV_STATE_THREAD(pystack_cur) = (byte *)top->pystack;
    OV_STATE_THREAD(nlr_top) = top->prev;
#if OV_NLR_X86
    nlr_resume(top->regs);
#else
    longjmp(top->regs, 1);
#endif
}

void nlr_jump_fail(void *val) {
    (void)val;
    ov_port_core_fault(OV_SAFE_MODE_NLR_JUMP_FAIL);
}

void nlr_push_jump_callback(nlr_jump_callback_node_t *node, nlr_jump_callback_fun_t fun) {
    node->prev = OV_STATE_THREAD(nlr_jump_callback_top);
    node->fun = fun;
    OV_STATE_THREAD(nlr_jump_callback_top) = node;
}

void nlr_pop_jump_callback(bool run_callback) {
    nlr_jump_callback_node_t *top = OV_STATE_THREAD(nlr_jump_callback_top);
    OV_STATE_THREAD(nlr_jump_callback_top) = top->prev;
    if (run_callback) {
        top->fun(top);
    }
}

// Callbacks registered inside the protected region lie deeper in the native stack (at lower
// addresses) than the handler's buffer.
void nlr_call_jump_callbacks(nlr_buf_t *nlr) {
    nlr_jump_callback_node_t *top;
    while ((top = OV_STATE_THREAD(nlr_jump_callback_top)) != NULL && (void *)top < (void *)nlr) {
        OV_STATE_THREAD(nlr_jump_callback_top) = top->prev;
        top->fun(top);
    }
}
