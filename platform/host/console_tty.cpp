// The console channel on the host's standard streams. In board mode a receive context reads
// stdin (in raw mode when it is a terminal, restored on every way out) and hands each byte to
// the firmware as an interrupt; Ctrl-] then q leaves the simulator, Ctrl-] then r presses the
// reset button. In the one-file mode input is read on demand and nothing runs in the background.
// Bytes the board has no room for are held here and offered again, as a USB host holds data the
// device has not acknowledged, so that nothing typed or pasted is lost.
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/host/host.h"

#define ESCAPE_BYTE 0x1d // Ctrl-]

static console_rx_cb_t rx_cb;
static void *rx_data;
static bool started;
static bool threaded_mode;

// Received bytes the board has not taken yet (no receiver yet, or its queue is full), oldest
// first. Only the receive context (or, in the one-file mode, the polling main thread) uses it.
static uint8_t held[65536];
static size_t held_len;
// How long to wait before offering held bytes again.
#define HELD_RETRY_MS 2
// With the held bytes at their limit the terminal holds what is typed next, unless the board
// has taken nothing for this long: then input is read again, so that Ctrl-C and the
// simulator's escape still work, and what does not fit is dropped.
#define HELD_STALL_MS 250
static uint64_t last_progress_ms;

static uint64_t monotonic_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

// The far end of a console on its own pseudo-terminal, held open by us; -1 otherwise.
static int far_end = -1;
// How long output may wait for a terminal program to read it before what nobody read is dropped.
#define FAR_END_PATIENCE_MS 50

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

typedef struct {
    uint8_t byte;
    bool urgent_only;
    bool taken;
} offer_t;

// Called as an interrupt.
static void offer_isr(void *arg) {
    offer_t *o = (offer_t *)arg;
    o->taken = rx_cb != nullptr && rx_cb(o->byte, o->urgent_only, rx_data);
}

static bool offer(uint8_t byte, bool urgent_only) {
    offer_t o = {byte, urgent_only, false};
    if (threaded_mode) {
        host_run_as_isr(offer_isr, &o);
    } else {
        offer_isr(&o);
    }
    return o.taken;
}

// Hands held bytes to the board in order, as many as it takes now.
static void deliver_held(void) {
    size_t n = 0;
    while (n < held_len && offer(held[n], false)) {
        n++;
    }
    memmove(held, held + n, held_len - n);
    held_len -= n;
    if (n > 0) {
        last_progress_ms = monotonic_ms();
    }
}

// A received byte: straight to the board when nothing is held, else behind the held ones. A
// byte the board wants at once even so (the interrupt character while code runs) overtakes
// them, and they are dropped, as typed-ahead text is when a program is interrupted.
static void receive(uint8_t byte) {
    deliver_held();
    if (held_len == 0 && offer(byte, false)) {
        return;
    }
    if (held_len > 0 && offer(byte, true)) {
        held_len = 0;
        return;
    }
    if (held_len < sizeof(held)) {
        if (held_len == 0) {
            last_progress_ms = monotonic_ms();
        }
        held[held_len++] = byte;
    }
}

// Whether the terminal should keep what is typed next to itself for now.
static bool hold_input_back(void) {
    return held_len >= sizeof(held) && monotonic_ms() - last_progress_ms < HELD_STALL_MS;
}

// How much input to read now: what the held bytes have room for, or a whole buffer of a board
// that has stopped taking input.
static size_t read_size(size_t buffer) {
    size_t room = sizeof(held) - held_len;
    return room == 0 ? buffer : room < buffer ? room : buffer;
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
        // Once the input has ended, or while input is held back, only the wake-up pipe is
        // watched; held bytes are offered again every few milliseconds.
        bool read_input = input_open && !hold_input_back();
        struct pollfd fds[2] = {{read_input ? STDIN_FILENO : -1, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        int n = poll(fds, 2, held_len > 0 ? HELD_RETRY_MS : -1);
        if (stop_signal) {
            leave_simulator(128 + stop_signal);
        }
        if (fds[1].revents & POLLIN) {
            char drain[16];
            ssize_t r = read(wake_pipe[0], drain, sizeof(drain));
            (void)r;
        }
        if (held_len > 0) {
            deliver_held();
        }
        if (n <= 0 || !read_input || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        uint8_t buf[256];
        ssize_t got = read(STDIN_FILENO, buf, read_size(sizeof(buf)));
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
            receive(b);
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
    deliver_held();
    while (!hold_input_back()) {
        struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) {
            return;
        }
        uint8_t buf[64];
        ssize_t got = read(STDIN_FILENO, buf, read_size(sizeof(buf)));
        if (got <= 0) {
            return;
        }
        for (ssize_t i = 0; i < got; i++) {
            receive(buf[i]);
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
    irq_unlock(key);
    // What arrived before the receiver existed is offered now.
    if (wake_pipe[1] >= 0) {
        char c = 0;
        ssize_t r = write(wake_pipe[1], &c, 1);
        (void)r;
    }
}

void host_console_set_far_end(int fd) {
    far_end = fd;
}

// Output waits for the terminal to take it. A console on its own pseudo-terminal may have
// nobody reading: after a short patience what is still unread there is dropped, as a USB host
// with no terminal program open drops the board's output, so that the board never stalls.
static void wait_writable(void) {
    struct pollfd fd = {STDOUT_FILENO, POLLOUT, 0};
    if (poll(&fd, 1, far_end >= 0 ? FAR_END_PATIENCE_MS : -1) == 0 && far_end >= 0) {
        tcflush(far_end, TCIFLUSH);
    }
}

size_t console_channel_write(const uint8_t *data, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(STDOUT_FILENO, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                wait_writable();
                continue;
            }
            break;
        }
        done += (size_t)n;
    }
    return done;
}
