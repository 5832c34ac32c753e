// System services of the stand-in: kernel log, reboot, device id, secure random bytes, the C
// library allocator and the board's free RAM regions.
#include <errno.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/os_errno.h"

// ---- Log ------------------------------------------------------------------------------------

static FILE *log_file;
static pthread_mutex_t log_mutex = PTHREAD_MUTEX_INITIALIZER;

void host_log_open(const char *path) {
    FILE *f = path ? fopen(path, "a") : nullptr;
    if (f) {
        setvbuf(f, nullptr, _IOLBF, 0);
        log_file = f;
    }
}

static void log_v(const char *prefix, const char *fmt, va_list ap) {
    FILE *f = log_file ? log_file : stderr;
    pthread_mutex_lock(&log_mutex);
    if (prefix) {
        fputs(prefix, f);
    }
    vfprintf(f, fmt, ap);
    fflush(f);
    pthread_mutex_unlock(&log_mutex);
}

void printk(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    log_v(nullptr, fmt, ap);
    va_end(ap);
}

void k_log(int level, const char *fmt, ...) {
    static const char *const prefixes[] = {"", "<err> ", "<wrn> ", "<inf> ", "<dbg> "};
    va_list ap;
    va_start(ap, fmt);
    log_v(prefixes[level >= 1 && level <= 4 ? level : 0], fmt, ap);
    va_end(ap);
}

// ---- Reboot ---------------------------------------------------------------------------------

static char **restart_argv;

void host_set_restart_argv(int argc, char **argv) {
    (void)argc;
    restart_argv = argv;
}

void sys_reboot(int type) {
    (void)type;
    printk("reboot\n");
    // A reset is no clean stop: what the firmware still holds in RAM is lost, as on the board.
    host_flash_sync();
    host_console_restore();
    if (restart_argv) {
        // A fresh process image: every RAM state is gone, the flash file stays.
        execv("/proc/self/exe", restart_argv);
        printk("reboot failed: %s\n", strerror(errno));
    }
    _exit(0);
}

// ---- Device id, random ----------------------------------------------------------------------

// The simulated processor's unique id (16 bytes, as the MCX N947 reports).
static const uint8_t device_id[16] = {
    0x4b, 0x4c, 0x4e, 0x39, 0x34, 0x37, 0x00, 0x01, 0x53, 0x49, 0x4d, 0x55, 0x4c, 0x41, 0x54, 0x45,
};

int hwinfo_get_device_id(uint8_t *buffer, size_t length) {
    size_t n = length < sizeof(device_id) ? length : sizeof(device_id);
    memcpy(buffer, device_id, n);
    return (int)n;
}

int sys_csrand_get(void *dst, size_t length) {
    uint8_t *p = (uint8_t *)dst;
    while (length > 0) {
        ssize_t n = getrandom(p, length, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -OS_EIO;
        }
        p += n;
        length -= (size_t)n;
    }
    return 0;
}

// ---- C library allocator and RAM regions ----------------------------------------------------

void *k_libc_malloc(size_t size) {
    return malloc(size);
}

void k_libc_free(void *ptr) {
    free(ptr);
}

void *k_libc_realloc(void *ptr, size_t size) {
    return realloc(ptr, size);
}

// What the linker leaves free on the board: the rest of the main SRAM after the firmware's
// static image, and the SRAMX block after its first used bytes.
alignas(8) static uint8_t sram_free[256 * 1024];
alignas(8) static uint8_t sramx_free[64 * 1024];

static const struct k_ram_region board_regions[2] = {
    {(uintptr_t)sram_free, (uintptr_t)sram_free + sizeof(sram_free)},
    {(uintptr_t)sramx_free, (uintptr_t)sramx_free + sizeof(sramx_free)},
};

size_t k_ram_regions(const struct k_ram_region **regions) {
    *regions = board_regions;
    return 2;
}

// ---- Shutdown -------------------------------------------------------------------------------

static void (*shutdown_hooks[4])(void);
static size_t shutdown_hook_count;

void sys_on_shutdown(void (*fn)(void)) {
    if (shutdown_hook_count < sizeof(shutdown_hooks) / sizeof(shutdown_hooks[0])) {
        shutdown_hooks[shutdown_hook_count++] = fn;
    }
}

void host_shutdown(void) {
    static bool done;
    if (!done) {
        done = true;
        for (size_t i = 0; i < shutdown_hook_count; i++) {
            shutdown_hooks[i]();
        }
    }
    host_flash_sync();
    host_console_restore();
}
