// Stack and heap sanity hooks: the operating system guards the thread stacks on this board.
#include "supervisor/shared/stack.h"

void stack_init(void) {
}

bool stack_ok(void) {
    return true;
}

void assert_heap_ok(void) {
}
