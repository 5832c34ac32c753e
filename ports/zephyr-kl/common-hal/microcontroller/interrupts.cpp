// Nestable interrupt masking for the main thread: the outermost disable masks interrupts and
// locks the scheduler (outside interrupts); the matching enable undoes both.
//
// The count is only read and written with the mask held, so a context that is kept out (an
// interrupt, another thread) sees it only at 0.
#include "platform/kernel.h"
#include "supervisor/shared/mcu_interrupts.h"
#include "supervisor/shared/safe_mode.h"

static uint32_t nesting_count; // only touched with the mask held
static unsigned int _irq_key;
static bool sched_locked;

void common_hal_mcu_disable_interrupts(void) {
    unsigned int key = irq_lock();
    if (nesting_count == 0) {
        _irq_key = key;
        sched_locked = !k_is_in_isr();
        if (sched_locked) {
            k_sched_lock();
        }
    } else {
        irq_unlock(key); // already masked by this context: only the depth counts
    }
    nesting_count++;
}

void common_hal_mcu_enable_interrupts(void) {
    unsigned int key = irq_lock();
    if (nesting_count == 0) {
        // An enable without a disable: the firmware's bookkeeping is broken.
        irq_unlock(key);
        reset_into_safe_mode(SAFE_MODE_INTERRUPT_ERROR);
    }
    irq_unlock(key);
    nesting_count--;
    if (nesting_count == 0) {
        if (sched_locked) {
            sched_locked = false;
            k_sched_unlock();
        }
        irq_unlock(_irq_key);
    }
}

uint32_t common_hal_mcu_interrupt_nesting(void) {
    return nesting_count;
}
