// Reset and fault entry of the image: the vector table, bringing RAM and the FPU up before the
// C++ start-up, and a fault report on the console.
#include <stdio.h>
#include <string.h>

#include "platform/mps2/mps2.h"

extern "C" {
extern uint32_t __data_start[], __data_end[], __data_load[], __bss_start[], __bss_end[];
extern uint32_t __stack_top[];
extern void (*__init_array_start[])(void), (*__init_array_end[])(void);
int main(void);
void mps2_reset_handler(void);
void mps2_systick_handler(void);
}

#define SCB_CPACR (*(volatile uint32_t *)0xE000ED88)
#define SCB_CFSR (*(volatile uint32_t *)0xE000ED28)
#define SCB_HFSR (*(volatile uint32_t *)0xE000ED2C)
#define SCB_SHCSR (*(volatile uint32_t *)0xE000ED24)

// A fault leaves the processor unusable: report where it happened and stop the emulation.
extern "C" void mps2_fault_report(const uint32_t *frame) {
    char line[96];
    int n = snprintf(line, sizeof line, "\r\nfault: pc=%08lx lr=%08lx cfsr=%08lx hfsr=%08lx\r\n",
        (unsigned long)frame[6], (unsigned long)frame[5], (unsigned long)SCB_CFSR, (unsigned long)SCB_HFSR);
    mps2_uart_write(line, (size_t)n);
    mps2_exit(3);
}

// The stacked frame is on the main stack: the firmware never switches to the process stack.
extern "C" __attribute__((naked)) void mps2_fault_handler(void) {
    __asm__ volatile("mrs r0, msp\n\tb mps2_fault_report");
}

static void unused_handler(void) {
    mps2_uart_write("\r\nfault: unexpected interrupt\r\n", 31);
    mps2_exit(3);
}

extern "C" void mps2_reset_handler(void) {
    // Full access to the FPU before any code that may use a float register.
    SCB_CPACR |= 0xFu << 20;
    __asm__ volatile("dsb\n\tisb" ::: "memory");
    memcpy(__data_start, __data_load, (size_t)((char *)__data_end - (char *)__data_start));
    memset(__bss_start, 0, (size_t)((char *)__bss_end - (char *)__bss_start));
    // Memory, bus and usage faults get their own report instead of escalating silently.
    SCB_SHCSR |= (1u << 16) | (1u << 17) | (1u << 18);
    // Static constructors; the C library's _init stubs are not part of this image.
    for (void (**ctor)(void) = __init_array_start; ctor < __init_array_end; ctor++) {
        (*ctor)();
    }
    mps2_exit(main());
}

typedef void (*vector_t)(void);

// 16 system exceptions and the board's first interrupt lines (none of which is enabled).
__attribute__((section(".vectors"), used)) static const vector_t vector_table[16 + 32] = {
    (vector_t)__stack_top,
    mps2_reset_handler,
    mps2_fault_handler, // NMI
    mps2_fault_handler, // HardFault
    mps2_fault_handler, // MemManage
    mps2_fault_handler, // BusFault
    mps2_fault_handler, // UsageFault
    mps2_fault_handler, // SecureFault
    nullptr, nullptr, nullptr,
    unused_handler,     // SVCall
    unused_handler,     // DebugMonitor
    nullptr,
    unused_handler,     // PendSV
    mps2_systick_handler,
    unused_handler, unused_handler, unused_handler, unused_handler, unused_handler, unused_handler,
    unused_handler, unused_handler, unused_handler, unused_handler, unused_handler, unused_handler,
    unused_handler, unused_handler, unused_handler, unused_handler, unused_handler, unused_handler,
    unused_handler, unused_handler, unused_handler, unused_handler, unused_handler, unused_handler,
    unused_handler, unused_handler, unused_handler, unused_handler, unused_handler, unused_handler,
    unused_handler, unused_handler,
};

// Semihosting: the only way out of the emulation, and a no-op trap on a real board's debugger.
[[noreturn]] void mps2_exit(int status) {
    static uint32_t block[2];
    block[0] = 0x20026; // ADP_Stopped_ApplicationExit
    block[1] = (uint32_t)status;
    register uint32_t r0 __asm__("r0") = 0x20; // SYS_EXIT_EXTENDED
    register uint32_t r1 __asm__("r1") = (uint32_t)block;
    __asm__ volatile("bkpt 0xab" : : "r"(r0), "r"(r1) : "memory");
    for (;;) {
        __asm__ volatile("wfi");
    }
}
