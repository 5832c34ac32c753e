// The console byte that raises KeyboardInterrupt when it arrives: 3 (Ctrl-C) while code
// runs, -1 (none) otherwise, so that a Ctrl-C typed at the prompt is an ordinary key.
#pragma once

extern volatile int ov_interrupt_char;
