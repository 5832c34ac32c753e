// Far ends of a UART: a loopback plug (every byte sent comes back) and a pseudo-terminal that
// a host program opens like a serial adapter.
//     uart_loopback flexcomm4_lpuart4
//     uart_pty flexcomm2_lpuart2 link=/tmp/board-uart
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/peripherals.h"
#include "platform/os_errno.h"

static void loopback_tx(void *ctx, uint8_t byte) {
    host_uart_receive((const char *)ctx, &byte, 1);
}

bool host_peripheral_uart_loopback(struct host_config_line *line) {
    int err = host_uart_attach(line->target, loopback_tx, (void *)line->target);
    if (err != 0) {
        return host_config_error(line, "cannot attach to UART %s (%d)", line->target, err);
    }
    return true;
}

struct uart_pty {
    const char *uart;
    int master;
};

static void pty_tx(void *ctx, uint8_t byte) {
    struct uart_pty *p = (struct uart_pty *)ctx;
    // Nobody reading the far end must not stall the board: the byte is then lost.
    if (write(p->master, &byte, 1) != 1) {
        return;
    }
}

static void *pty_reader(void *arg) {
    struct uart_pty *p = (struct uart_pty *)arg;
    uint8_t buf[64];
    for (;;) {
        ssize_t n = read(p->master, buf, sizeof(buf));
        if (n > 0) {
            host_uart_receive(p->uart, buf, (size_t)n);
        } else {
            // No program on the far end yet (or it left): look again shortly.
            usleep(10000);
        }
    }
    return nullptr;
}

bool host_peripheral_uart_pty(struct host_config_line *line) {
    const char *link = host_config_get(line, "link");
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return host_config_error(line, "cannot make a pseudo-terminal");
    }
    const char *name = ptsname(master);
    // Our own hold on the far end keeps the line up while no program has it open; raw mode
    // passes the bytes through untouched.
    int hold = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
    struct termios t;
    if (hold < 0 || tcgetattr(hold, &t) != 0) {
        return host_config_error(line, "cannot open the pseudo-terminal");
    }
    cfmakeraw(&t);
    tcsetattr(hold, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (link != nullptr) {
        unlink(link);
        if (symlink(name, link) != 0) {
            return host_config_error(line, "cannot link %s to %s", link, name);
        }
    }
    fprintf(stderr, "kelvantir: %s is on %s\n", line->target, name);
    struct uart_pty *p = (struct uart_pty *)calloc(1, sizeof(struct uart_pty));
    p->uart = line->target;
    p->master = master;
    int err = p != nullptr ? host_uart_attach(line->target, pty_tx, p) : -OS_ENOMEM;
    if (err != 0) {
        free(p);
        close(hold);
        close(master);
        return host_config_error(line, "cannot attach to UART %s (%d)", line->target, err);
    }
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_create(&thread, &attr, pty_reader, p);
    pthread_attr_destroy(&attr);
    return true;
}
