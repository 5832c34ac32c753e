// The console channel on the host's standard streams. In board mode a receive context reads
// stdin (in raw mode when it is a terminal, restored on every way out) and hands each byte to
// the firmware as an interrupt; Ctrl-] then q leaves the simulator, Ctrl-] then r presses the
// reset button. In the one-file mode input is read on demand and nothing runs in the background.
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/host/host.h"

#define ESCAPE_BYTE 0x1d // Ctrl-]

static console_rx_cb_t rx_cb;
static void *rx_data;
static bool started;
static bool threaded_mode;

// Bytes received before the firmware registered its receiver.
static uint8_t early[1024];
static size_t early_len;

static bool tty_raw;
static struct termios saved_termios;
static int wake_pipe[2] = {-1, -1};
static volatile sig_atomic_t stop_signal;

void host_console_restore(void) {
    if (tty_raw) {
        // Now, without waiting for output to drain: the terminal may be gone already.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        tty_raw = false;
    }
}

// Called as an interrupt.
static void deliver(uint8_t byte) {
    if (rx_cb) {
        rx_cb(byte, rx_data);
    } else if (early_len < sizeof(early)) {
        early[early_len++] = byte;
    }
}

static void deliver_isr(void *arg) {
    deliver((uint8_t)(uintptr_t)arg);
}

static void on_signal(int sig) {
    stop_signal = sig;
    if (wake_pipe[1] >= 0) {
        char c = 0;
        ssize_t r = write(wake_pipe[1], &c, 1);
        (void)r;
    }
}

// A crash must not leave the user's terminal raw: put it back, then let the signal's earlier
// handler (the default, or a sanitizer's report) take over.
static const int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
static struct sigaction previous_fault_actions[sizeof(fault_signals) / sizeof(fault_signals[0])];

static void on_fault(int sig) {
    host_console_restore();
    for (size_t i = 0; i < sizeof(fault_signals) / sizeof(fault_signals[0]); i++) {
        if (fault_signals[i] == sig) {
            sigaction(sig, &previous_fault_actions[i], nullptr);
        }
    }
    if (sig == SIGABRT) {
        raise(sig);
    }
    // A fault re-occurs when the handler returns, now reaching the earlier handler.
}

[[noreturn]] static void leave_simulator(int status) {
    host_shutdown();
    _exit(status);
}

// Decided before the receive context starts: by the time it first runs, the terminal may be gone.
static bool stdin_is_terminal;

static void *rx_main(void *) {
    bool escape = false;
    bool interpret_escape = stdin_is_terminal;
    bool input_open = true;
    for (;;) {
        // Once the input has ended only the wake-up pipe is watched.
        struct pollfd fds[2] = {{input_open ? STDIN_FILENO : -1, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        int n = poll(fds, 2, -1);
        if (stop_signal) {
            leave_simulator(128 + stop_signal);
        }
        if (n < 0) {
            continue;
        }
        if (!input_open) {
            continue;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        uint8_t buf[256];
        ssize_t got = read(STDIN_FILENO, buf, sizeof(buf));
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            if (interpret_escape) {
                // The terminal went away: nobody is left to talk to the board.
                leave_simulator(0);
            }
            // End of piped input: the line stays quiet, the board keeps running.
            input_open = false;
            continue;
        }
        for (ssize_t i = 0; i < got; i++) {
            uint8_t b = buf[i];
            if (interpret_escape) {
                if (escape) {
                    escape = false;
                    if (b == 'q' || b == 'Q') {
                        leave_simulator(0);
                    }
                    if (b == 'r' || b == 'R') {
                        // The board's reset button: a warm reset that keeps the saved word.
                        sys_reboot(SYS_REBOOT_WARM);
                    }
                    if (b != ESCAPE_BYTE) {
                        continue; // an unknown escape is dropped
                    }
                } else if (b == ESCAPE_BYTE) {
                    escape = true;
                    continue;
                }
            }
            host_run_as_isr(deliver_isr, (void *)(uintptr_t)b);
        }
    }
    return nullptr;
}

void host_console_start(bool threaded) {
    if (started) {
        return;
    }
    started = true;
    threaded_mode = threaded;
    if (!threaded) {
        return;
    }
    if (pipe(wake_pipe) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    stdin_is_terminal = isatty(STDIN_FILENO);
    if (stdin_is_terminal && tcgetattr(STDIN_FILENO, &saved_termios) == 0) {
        struct termios raw = saved_termios;
        cfmakeraw(&raw);
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0) {
            tty_raw = true;
            atexit(host_console_restore);
            struct sigaction fault;
            memset(&fault, 0, sizeof(fault));
            fault.sa_handler = on_fault;
            for (size_t i = 0; i < sizeof(fault_signals) / sizeof(fault_signals[0]); i++) {
                sigaction(fault_signals[i], &fault, &previous_fault_actions[i]);
            }
        }
    }
    pthread_t t;
    pthread_create(&t, nullptr, rx_main, nullptr);
    pthread_detach(t);
}

void console_channel_poll(void) {
    if (!started || threaded_mode) {
        return;
    }
    for (;;) {
        struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) {
            return;
        }
        uint8_t buf[64];
        ssize_t got = read(STDIN_FILENO, buf, sizeof(buf));
        if (got <= 0) {
            return;
        }
        for (ssize_t i = 0; i < got; i++) {
            deliver(buf[i]);
        }
    }
}

bool console_channel_ready(void) {
    return started;
}

void console_channel_set_rx(console_rx_cb_t cb, void *user_data) {
    unsigned int key = irq_lock();
    rx_cb = cb;
    rx_data = user_data;
    for (size_t i = 0; cb && i < early_len; i++) {
        cb(early[i], user_data);
    }
    if (cb) {
        early_len = 0;
    }
    irq_unlock(key);
}

size_t console_channel_write(const uint8_t *data, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(STDOUT_FILENO, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            break;
        }
        done += (size_t)n;
    }
    return done;
}
