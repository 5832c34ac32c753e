// Internals of the POSIX stand-in shared by its files and by the host entry: the kernel lock
// and wait core, the clock, interrupt-like contexts, start-up of the simulated devices.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/kernel.h"

// ---- Wait core (kernel.cpp) ----
// Every kernel object is guarded by one internal mutex; waiters sleep on one condition that
// any change wakes. Taken only briefly and always after the interrupt lock, never before it.
void host_kernel_lock(void);
void host_kernel_unlock(void);
void host_kernel_notify(void);
// With the kernel lock held: sleeps until notified or until the uptime reaches `deadline`
// (INT64_MAX: no limit). Returns false when the deadline passed.
bool host_kernel_wait_until(int64_t deadline);
// Lets go of the caller's interrupt mask for a blocking wait and takes it back afterwards.
int host_irq_release_all(void);
void host_irq_reacquire(int depth);
int64_t host_deadline_of(k_timeout_t timeout);

// Runs `fn(arg)` as an interrupt: with interrupts masked and k_is_in_isr() true.
void host_run_as_isr(void (*fn)(void *arg), void *arg);
void host_isr_enter(void);
void host_isr_exit(void);

// ---- Clock ----
// Tests may drive the uptime by hand; timed waits then still use real time for their length.
void host_clock_set_manual(bool manual);
void host_clock_set_ticks(int64_t ticks);
void host_clock_advance_ticks(int64_t ticks);
// Restarts the uptime at 0 (a fresh boot of the firmware).
void host_clock_reset(void);

// ---- Start-up of the simulated board (flash_nor.cpp, console_tty.cpp, system.cpp) ----
// Opens (creating on first use) the file that backs the NOR flash. 0 or a negative errno.
int host_flash_open(const char *path);
void host_flash_sync(void);
// Attaches the console channel to the process's standard streams. With `threaded`, stdin is
// read by a receive context (raw terminal mode when it is a terminal) and Ctrl-] q ends the
// simulator; without, reads happen on demand and nothing runs in the background.
void host_console_start(bool threaded);
// Restores the terminal; safe to call more than once and from signal handlers.
void host_console_restore(void);
// The console is on its own pseudo-terminal whose far end `fd` we hold open: output that no
// terminal program reads is dropped there rather than stalling the board.
void host_console_set_far_end(int fd);
void host_log_open(const char *path);
// Remembers argv so that a reboot can start the firmware again from scratch.
void host_set_restart_argv(int argc, char **argv);
// Called at a clean exit and before a reboot.
void host_shutdown(void);
