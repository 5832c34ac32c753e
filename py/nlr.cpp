// Non-local exits over setjmp/longjmp: the handler chain, the Python-stack restore and the
// clean-up callbacks run on the way out.
#include "py/nlr.h"

#include "py/gc.h"
#include "py/ovstate.h"

void nlr_push_tail(nlr_buf_t *nlr) {
    nlr->prev = OV_STATE_THREAD(nlr_top);
    nlr->ret_val = NULL;
    nlr->pystack = OV_STATE_THREAD(pystack_cur);
    OV_STATE_THREAD(nlr_top) = nlr;
}

void nlr_pop(void) {
    OV_STATE_THREAD(nlr_top) = OV_STATE_THREAD(nlr_top)->prev;
}

void nlr_jump(void *val) {
    nlr_buf_t *top = OV_STATE_THREAD(nlr_top);
    if (top == NULL) {
        nlr_jump_fail(val);
    }
    top->ret_val = val;
    nlr_call_jump_callbacks(top);
    OV_STATE_THREAD(pystack_cur) = (byte *)top->pystack;
    OV_STATE_THREAD(nlr_top) = top->prev;
    longjmp(top->regs, 1);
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
