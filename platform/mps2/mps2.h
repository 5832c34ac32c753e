// The bare-metal stand-in's own interface: the devices of QEMU's mps2-an505 board (Cortex-M33,
// running in the secure state) that the start-up code, the console and the tick drive.
#pragma once

#include <stddef.h>
#include <stdint.h>

static_assert(sizeof(void *) == 4, "the firmware is a 32-bit build");

// The system clock QEMU models for this board, which the tick counts.
#define MPS2_SYSCLK_HZ 25000000u

// CMSDK UART0, console at the secure alias of the peripheral.
void mps2_uart_init(void);
void mps2_uart_write(const char *data, size_t len);
// Waits for the next received byte.
int mps2_uart_read(void);
// Whether a received byte waits.
bool mps2_uart_rx_ready(void);

// The system tick: 1 ms interrupts, counted from start-up.
void mps2_systick_init(void);
uint32_t mps2_ticks_ms(void);

// The outer heap over the RAM region the linker script sets aside.
void mps2_heap_init(void);

// The RAM drive: formatted once at start-up, mounted at "/" at the start of every run.
void mps2_ramdisk_init(void);
void mps2_ramdisk_mount(void);

// Ends the emulation with `status` (semihosting exit).
[[noreturn]] void mps2_exit(int status);
