// Time from the processor's system tick: one interrupt per millisecond.
#include "platform/mps2/mps2.h"

#define SYST_CSR (*(volatile uint32_t *)0xE000E010)
#define SYST_RVR (*(volatile uint32_t *)0xE000E014)
#define SYST_CVR (*(volatile uint32_t *)0xE000E018)

static volatile uint32_t ticks_ms;

extern "C" void mps2_systick_handler(void) {
    ticks_ms = ticks_ms + 1;
}

void mps2_systick_init(void) {
    SYST_RVR = MPS2_SYSCLK_HZ / 1000 - 1;
    SYST_CVR = 0;
    SYST_CSR = 7; // processor clock, interrupt, on
}

uint32_t mps2_ticks_ms(void) {
    return ticks_ms;
}
