// Stack and heap sanity hooks of the supervisor (nothing to check on this board).
#pragma once

void stack_init(void);
bool stack_ok(void);
void assert_heap_ok(void);
