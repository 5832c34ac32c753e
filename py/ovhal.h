// The interface through which the core reaches the board: console bytes, time and delays.
// Implemented outside py/ (the supervisor and the port), so the core stays board-free.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Console output. The plain forms write bytes as they are; the cooked form turns every "\n"
// not already preceded by "\r" into "\r\n".
void ov_hal_stdout_tx_strn(const char *str, size_t len);
void ov_hal_stdout_tx_str(const char *str);
void ov_hal_stdout_tx_strn_cooked(const char *str, size_t len);
// Waits for one console byte, running background work and raising pending exceptions meanwhile.
int ov_hal_stdin_rx_chr(void);
#define OV_STREAM_POLL_RD 0x0001
// Readable flag when console bytes are waiting; writes are never reported.
uintptr_t ov_hal_stdio_poll(uintptr_t poll_flags);

// Milliseconds since start-up (wraps at 2^32).
uint32_t ov_hal_ticks_ms(void);
// Sleeps, running background work; ends early when an exception becomes pending.
void ov_hal_delay_ms(uint32_t ms);
// Whether an exception (keyboard interrupt, reload) is pending.
bool ov_hal_is_interrupted(void);
// The byte that raises KeyboardInterrupt on arrival; -1 for none.
void ov_hal_set_interrupt_char(int c);
