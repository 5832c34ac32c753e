// The C library's few system calls: its output goes to the console, and its own allocator
// (used by nothing on a normal path) gets a small fixed pool rather than the outer heap's RAM.
#include <errno.h>
#include <stdint.h>
#include <sys/stat.h>

#include "platform/mps2/mps2.h"

extern "C" {
void *_sbrk(ptrdiff_t incr);
int _write(int fd, const char *buf, int len);
int _read(int fd, char *buf, int len);
int _close(int fd);
int _fstat(int fd, struct stat *st);
int _isatty(int fd);
int _lseek(int fd, int offset, int whence);
void _exit(int status);
int _kill(int pid, int sig);
int _getpid(void);
}

static char libc_pool[4096] __attribute__((aligned(8)));
static size_t libc_used;

void *_sbrk(ptrdiff_t incr) {
    if (incr < 0 || (size_t)incr > sizeof libc_pool - libc_used) {
        errno = ENOMEM;
        return (void *)-1;
    }
    void *p = libc_pool + libc_used;
    libc_used += (size_t)incr;
    return p;
}

int _write(int fd, const char *buf, int len) {
    if (fd != 1 && fd != 2) {
        errno = EBADF;
        return -1;
    }
    mps2_uart_write(buf, (size_t)len);
    return len;
}

int _read(int fd, char *buf, int len) {
    (void)fd;
    (void)buf;
    (void)len;
    return 0;
}

int _close(int fd) {
    (void)fd;
    return -1;
}

int _fstat(int fd, struct stat *st) {
    (void)fd;
    st->st_mode = S_IFCHR;
    return 0;
}

int _isatty(int fd) {
    return fd <= 2;
}

int _lseek(int fd, int offset, int whence) {
    (void)fd;
    (void)offset;
    (void)whence;
    return 0;
}

void _exit(int status) {
    mps2_exit(status);
}

int _kill(int pid, int sig) {
    (void)pid;
    (void)sig;
    errno = EINVAL;
    return -1;
}

int _getpid(void) {
    return 1;
}
