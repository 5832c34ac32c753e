// The port's side of safe mode: the saved word that carries a safe-mode request across a warm
// reset, the boot button, the reset reason, and the core's fatal faults.
//
// On the board the saved word is a word of RAM outside every initialised section, which a warm
// reset leaves as it is. The simulated board resets by starting its process image again, which
// clears all RAM but keeps the environment, so the word lives in the environment variable
// KELVANTIR_SAVED_WORD (eight hex digits). A fresh launch without it reads as after power-up.
#include <stdio.h>
#include <stdlib.h>

#include "py/gc.h"
#include "supervisor/port.h"
#include "supervisor/shared/safe_mode.h"

static const char saved_word_name[] = "KELVANTIR_SAVED_WORD";

void port_set_saved_word(uint32_t value) {
    char text[12];
    snprintf(text, sizeof(text), "%08lx", (unsigned long)value);
    setenv(saved_word_name, text, 1);
}

uint32_t port_get_saved_word(void) {
    const char *text = getenv(saved_word_name);
    if (!text) {
        return 0;
    }
    char *end;
    unsigned long value = strtoul(text, &end, 16);
    // Anything that is not a word of hex digits is as random as RAM after power-up.
    return end != text && *end == '\0' ? (uint32_t)value : 0;
}

// The board has no boot button.
bool port_boot_button_pressed(void) {
    return false;
}

// This board's reset reason always reads as unknown, never brownout, watchdog or rescue.
bool port_reset_skips_safe_mode_window(void) {
    return false;
}

// An allocation with no heap, or a non-local jump with no handler: restart in safe mode with
// that reason, where the user's files do not run and so cannot cause the fault again.
void ov_port_core_fault(int safe_mode_reason) {
    reset_into_safe_mode((safe_mode_t)safe_mode_reason);
}
