// The simulated USB host: a thread that, like a computer with the board plugged in, asks the
// mass-storage function whether a medium is ready, reads its size and every sector once, and
// from then on writes sectors through SCSI-like write commands, each ending with the sync.
#include "platform/host/usb_host.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "platform/host/usb_device.h"
#include "platform/kernel.h"
#include "platform/os_errno.h"

#define SECTOR 512
// Sectors per command: what common hosts send at most for a mass-storage device.
#define MAX_COMMAND_SECTORS 128
// While no writable drive is attached the status is asked once a second, not every poll.
#define SLOW_POLLS 10

static struct {
    usb_host_user_t user;
    uint32_t period_ms;
    uint8_t *view;
    uint32_t sectors;
    bool attached;
    bool write_protected;
    volatile bool stopped;
} host;

// Held by the host thread for each poll, so that a clean stop of the simulator waits until the
// change being written is whole on the disk instead of cutting it between two commands.
static pthread_mutex_t busy = PTHREAD_MUTEX_INITIALIZER;

const uint8_t *usb_host_view(uint32_t *sectors) {
    *sectors = host.attached ? host.sectors : 0;
    return host.attached ? host.view : nullptr;
}

bool usb_host_write_protected(void) {
    return host.write_protected;
}

static int read_all(void) {
    host.attached = false;
    uint32_t count = 0, size = 0;
    int r = usb_host_capacity(&count, &size);
    if (r != 0) {
        return r;
    }
    if (size != SECTOR || count == 0) {
        printk("usb host: unsupported disk (%u sectors of %u bytes)\n", (unsigned)count, (unsigned)size);
        return -OS_ENOTSUP;
    }
    if (count != host.sectors) {
        uint8_t *view = (uint8_t *)realloc(host.view, (size_t)count * SECTOR);
        if (view == nullptr) {
            return -OS_ENOMEM;
        }
        host.view = view;
        host.sectors = count;
    }
    for (uint32_t at = 0; at < count;) {
        uint32_t n = count - at < MAX_COMMAND_SECTORS ? count - at : MAX_COMMAND_SECTORS;
        r = usb_host_read(host.view + (size_t)at * SECTOR, at, n);
        if (r != 0) {
            printk("usb host: read of sector %u failed (%d)\n", (unsigned)at, r);
            return r;
        }
        at += n;
    }
    host.attached = true;
    return 0;
}

int usb_host_attach(void) {
    int status = usb_host_status();
    if (status < 0) {
        return status;
    }
    if (status & DISK_STATUS_NOMEDIA) {
        return -OS_ENODEV;
    }
    host.write_protected = (status & DISK_STATUS_WR_PROTECT) != 0;
    return read_all();
}

int usb_host_write_command(const uint8_t *buf, uint32_t sector, uint32_t count) {
    if (!host.attached || sector >= host.sectors || count > host.sectors - sector) {
        return -OS_EINVAL;
    }
    int r = usb_host_write(buf, sector, count);
    if (r == -OS_EACCES) {
        host.write_protected = true;
        printk("usb host: write of %u sectors at %u refused: the drive is write-protected\n", (unsigned)count,
            (unsigned)sector);
        return r;
    }
    if (r != 0) {
        // What reached the disk is unknown: read the range back so that the copy stays true.
        printk("usb host: write of %u sectors at %u failed (%d)\n", (unsigned)count, (unsigned)sector, r);
        usb_host_read(host.view + (size_t)sector * SECTOR, sector, count);
        return r;
    }
    printk("usb host: wrote %u sectors at %u\n", (unsigned)count, (unsigned)sector);
    memmove(host.view + (size_t)sector * SECTOR, buf, (size_t)count * SECTOR);
    return 0;
}

static bool sector_differs(const uint8_t *image, uint32_t s) {
    return memcmp(image + (size_t)s * SECTOR, host.view + (size_t)s * SECTOR, SECTOR) != 0;
}

// Sends every run of changed sectors in [from, to).
static int send_runs(const uint8_t *image, uint32_t from, uint32_t to, uint32_t *written) {
    for (uint32_t s = from; s < to;) {
        if (!sector_differs(image, s)) {
            s++;
            continue;
        }
        uint32_t end = s + 1;
        while (end < to && end - s < MAX_COMMAND_SECTORS && sector_differs(image, end)) {
            end++;
        }
        int r = usb_host_write_command(image + (size_t)s * SECTOR, s, end - s);
        if (r != 0) {
            return r;
        }
        *written += end - s;
        s = end;
    }
    return 0;
}

int usb_host_send_changes(const uint8_t *image, uint32_t data_start, uint32_t *written) {
    *written = 0;
    if (!host.attached) {
        return -OS_ENODEV;
    }
    if (data_start > host.sectors) {
        data_start = host.sectors;
    }
    int r = send_runs(image, data_start, host.sectors, written);
    return r != 0 ? r : send_runs(image, 0, data_start, written);
}

static void sleep_ms(uint32_t ms) {
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

static void poll_once(uint32_t polls);

static void *host_thread(void *unused) {
    (void)unused;
    for (uint32_t polls = 0; !host.stopped; sleep_ms(host.period_ms), polls++) {
        pthread_mutex_lock(&busy);
        if (!host.stopped) {
            poll_once(polls);
        }
        pthread_mutex_unlock(&busy);
    }
    return nullptr;
}

static void poll_once(uint32_t polls) {
    bool writable_attached = host.attached && !host.write_protected;
    if (!writable_attached && polls % SLOW_POLLS != 0) {
        if (host.attached) {
            host.user.poll(host.user.arg);
        }
        return;
    }
    int status = usb_host_status();
    if (status < 0 || (status & DISK_STATUS_NOMEDIA)) {
        if (host.attached) {
            printk("usb host: drive removed\n");
            host.attached = false;
        }
        return;
    }
    bool protect = (status & DISK_STATUS_WR_PROTECT) != 0;
    // A first sight of the drive, or write access coming back: the board may have changed
    // the disk meanwhile, so the host reads it afresh, as after a media change.
    if (!host.attached || (host.write_protected && !protect)) {
        if (read_all() != 0) {
            return;
        }
        host.write_protected = protect;
        printk("usb host: drive attached, %u sectors%s\n", (unsigned)host.sectors,
            protect ? ", write-protected" : "");
        host.user.attached(host.user.arg, host.view, host.sectors, protect);
    }
    host.write_protected = protect;
    host.user.poll(host.user.arg);
}

static void stop_host(void) {
    // A device that no longer answers must not hold up the exit for ever.
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 5;
    bool locked = pthread_mutex_timedlock(&busy, &until) == 0;
    host.stopped = true;
    if (locked) {
        pthread_mutex_unlock(&busy);
    }
}

bool usb_host_start(const usb_host_user_t *user, uint32_t period_ms) {
    host.user = *user;
    host.period_ms = period_ms ? period_ms : 100;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, host_thread, nullptr) != 0) {
        return false;
    }
    pthread_detach(thread);
    sys_on_shutdown(stop_host);
    return true;
}
