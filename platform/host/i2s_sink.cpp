// The simulated board's I2S (SAI) controllers: each consumes the queued blocks at the
// configured frame rate in real time, frees them to their slab as the hardware would, and
// (when attached by the board configuration, `i2s sai0 file=out.wav`) records what it sent as
// a WAV file whose header is kept current after every block.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/host/peripherals.h"
#include "platform/i2s.h"
#include "platform/os_errno.h"

// Plays queued audio blocks at the pace of the configured format and can copy them to a WAV file.
// i2s_configure sets the format and starts one consumer thread per controller, i2s_write queues
// blocks, and i2s_trigger moves the state that tells the consumer whether to send. The consumer
// takes a block, sleeps until its playing time is over, records it and frees it to the slab. All
// of this shares the device's lock and its one condition. Configuring has to come first, since
// writes and triggers fail with -OS_EIO before it.
#define I2S_QUEUE_MAX 16

enum sink_state {
    SINK_NOT_READY, // not configured
    SINK_READY,     // configured, not sending
    SINK_RUNNING,
    SINK_DRAINING, // sending what is queued, then READY
};

struct queued_block {
    void *mem;
    size_t size;
};

struct i2s_device {
    const char *name;
    pthread_mutex_t lock;
    // Serves both the consumer waiting for work and writers waiting for room, so changes are
    // broadcast; a single signal could wake the wrong one.
    pthread_cond_t changed;
    bool consumer_started;
    enum sink_state state;
    struct i2s_config config;
    struct queued_block queue[I2S_QUEUE_MAX];
    // Ring indices: head is the oldest block and the next free slot is (head + count) % 16, so
    // head 14 with count 3 puts a new block in slot 1.
    unsigned head, count;
    // The block being sent: taken from the queue, freed once its time has passed. A drop while
    // it is on the wire leaves it alone (the slab may be gone by then).
    struct queued_block in_flight;
    bool in_flight_dropped;
    struct timespec next_free; // when the stream's next block may start, for real-time pacing
    int wav_fd;          // -1 without a recording
    // 0 means no format has been chosen since the file was opened, and nothing is recorded until
    // wav_start sets one.
    uint32_t wav_rate;   // format of what the file holds
    uint8_t wav_bits;
    uint32_t wav_data_bytes;
};

static struct i2s_device devices[] = {
    {"sai0", PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, false, SINK_NOT_READY, {}, {}, 0, 0, {}, false, {}, -1,
        0, 0, 0},
    {"sai1", PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, false, SINK_NOT_READY, {}, {}, 0, 0, {}, false, {}, -1,
        0, 0, 0},
};

static struct i2s_device *device_named(const char *name) {
    for (size_t i = 0; i < sizeof(devices) / sizeof(devices[0]); i++) {
        if (strcmp(devices[i].name, name) == 0) {
            return &devices[i];
        }
    }
    return nullptr;
}

const struct i2s_device *i2s_device_get(const char *name) {
    return device_named(name);
}

bool i2s_device_is_ready(const struct i2s_device *dev) {
    return dev != nullptr;
}

// ---- Recording ------------------------------------------------------------------------------

static void put16(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
// Low half first gives the little-endian order WAV needs: 0x00012345 is stored as 45 23 01 00.
static void put32(uint8_t *p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Short writes continue where they stopped and EINTR is retried; another error, or a write of
// nothing, ends the attempt without a report.
static void write_all(int fd, const void *data, size_t len, off_t at) {
    const uint8_t *p = (const uint8_t *)data;
    while (len > 0) {
        ssize_t n = pwrite(fd, p, len, at);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        p += n;
        len -= (size_t)n;
        at += n;
    }
}

// Rewrites the whole 44-byte header from the current totals. For 48000 Hz, 16 bits and 1000 data
// bytes, the RIFF size is 1036, the byte rate 48000 * 2 * 2 = 192000 and the frame size 4. Two
// channels can be assumed because i2s_configure refuses other counts.
static void wav_write_header(struct i2s_device *d) {
    uint8_t h[44];
    uint32_t channels = 2;
    uint32_t bytes = d->wav_bits / 8;
    memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + d->wav_data_bytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, channels);
    put32(h + 24, d->wav_rate);
    put32(h + 28, d->wav_rate * channels * bytes);
    put16(h + 32, channels * bytes);
    put16(h + 34, d->wav_bits);
    memcpy(h + 36, "data", 4);
    put32(h + 40, d->wav_data_bytes);
    write_all(d->wav_fd, h, sizeof(h), 0);
}

// A new format starts the recording afresh; the same format continues it.
static void wav_start(struct i2s_device *d) {
    if (d->wav_fd < 0) {
        return;
    }
    // A freshly opened file has rate 0, which i2s_configure never accepts, so the first stream
    // does not match here and gets its header.
    if (d->wav_rate == d->config.frame_clk_freq && d->wav_bits == d->config.word_size) {
        return;
    }
    d->wav_rate = d->config.frame_clk_freq;
    d->wav_bits = d->config.word_size;
    d->wav_data_bytes = 0;
    if (ftruncate(d->wav_fd, 0) != 0) {
        return;
    }
    wav_write_header(d);
}

static void wav_append(struct i2s_device *d, const void *data, size_t size) {
    if (d->wav_fd < 0 || d->wav_rate == 0) {
        return;
    }
    // The data goes in after the header and the bytes already recorded; the header is updated
    // last, so it does not announce data that has not been written yet.
    write_all(d->wav_fd, data, size, (off_t)(44 + d->wav_data_bytes));
    d->wav_data_bytes += (uint32_t)size;
    wav_write_header(d);
}

// ---- The consumer: one per controller, pacing the stream in real time -----------------------

static void timespec_add_ns(struct timespec *t, int64_t ns) {
    // Carries whole seconds over: 900000000 ns plus 300000000 ns becomes one more second and
    // 200000000 ns. ns must not be negative, or tv_nsec could end up below zero.
    int64_t total = (int64_t)t->tv_nsec + ns;
    t->tv_sec += (time_t)(total / 1000000000);
    t->tv_nsec = (long)(total % 1000000000);
}

static bool timespec_before(const struct timespec *a, const struct timespec *b) {
    return a->tv_sec < b->tv_sec || (a->tv_sec == b->tv_sec && a->tv_nsec < b->tv_nsec);
}

struct slab_free_args {
    struct k_mem_slab *slab;
    void *mem;
};

static void free_block_isr(void *arg) {
    struct slab_free_args *a = (struct slab_free_args *)arg;
    k_mem_slab_free(a->slab, a->mem);
}

// Returns the block to its slab from "interrupt" context, as the controller's DMA completion does.
static void release_block(struct k_mem_slab *slab, void *mem) {
    // The arguments can live on this stack because host_run_as_isr calls the function before it
    // returns.
    struct slab_free_args args = {slab, mem};
    host_run_as_isr(free_block_isr, &args);
}

static void *consumer_main(void *arg) {
    struct i2s_device *d = (struct i2s_device *)arg;
    pthread_mutex_lock(&d->lock);
    for (;;) {
        while (!((d->state == SINK_RUNNING || d->state == SINK_DRAINING) && d->count > 0)) {
            // A drain ends here. The consumer comes back to this test after the last block's time
            // has passed, so READY means that block has finished, not merely left the queue.
            if (d->state == SINK_DRAINING && d->count == 0) {
                d->state = SINK_READY;
                pthread_cond_broadcast(&d->changed);
            }
            pthread_cond_wait(&d->changed, &d->lock);
        }
        d->in_flight = d->queue[d->head];
        d->in_flight_dropped = false;
        d->head = (d->head + 1) % I2S_QUEUE_MAX;
        d->count--;
        // Read while the lock is held: a stop during the sleep allows a new configuration, and
        // this block must still go back to the slab it was queued with.
        struct k_mem_slab *slab = d->config.mem_slab;
        uint32_t frame_bytes = d->config.channels * (d->config.word_size / 8u);
        uint32_t rate = d->config.frame_clk_freq;
        // Playing time is whole frames divided by the rate: 1920 bytes at 4 bytes per frame are
        // 480 frames, which at 48000 Hz last 10000000 ns. The fallbacks to 1 avoid dividing by
        // zero.
        int64_t ns = (int64_t)(d->in_flight.size / (frame_bytes ? frame_bytes : 1)) * 1000000000 / (rate ? rate : 1);

        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // After a gap the stream restarts from now. Otherwise the block starts exactly where the
        // previous one ended, so late wake-ups do not add up to drift.
        if (timespec_before(&d->next_free, &now)) {
            d->next_free = now;
        }
        timespec_add_ns(&d->next_free, ns);
        struct timespec until = d->next_free;
        pthread_mutex_unlock(&d->lock);
        // Sleeps without the lock so that writes and triggers can go on. The wake time is
        // absolute, so repeating the call after a signal does not lengthen the wait.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        pthread_mutex_lock(&d->lock);
        if (!d->in_flight_dropped) {
            wav_append(d, d->in_flight.mem, d->in_flight.size);
            void *mem = d->in_flight.mem;
            // Cleared before the lock is let go, so a drop that arrives during the release does
            // not mark a block that is already on its way back.
            d->in_flight.mem = nullptr;
            // release_block may have to wait for the interrupt mask; the lock is free meanwhile so
            // that writers are not held up.
            pthread_mutex_unlock(&d->lock);
            release_block(slab, mem);
            pthread_mutex_lock(&d->lock);
        }
        d->in_flight.mem = nullptr;
        pthread_cond_broadcast(&d->changed);
    }
    return nullptr;
}

// ---- Driver operations -----------------------------------------------------------------------

static struct i2s_device *writable(const struct i2s_device *dev) {
    return const_cast<struct i2s_device *>(dev);
}

int i2s_configure(const struct i2s_device *dev_in, enum i2s_dir dir, const struct i2s_config *cfg) {
    struct i2s_device *d = writable(dev_in);
    if (d == nullptr || dir != I2S_DIR_TX) {
        return -OS_ENOSYS;
    }
    if (cfg->channels != 2 || (cfg->word_size != 8 && cfg->word_size != 16) || cfg->frame_clk_freq == 0 ||
        cfg->mem_slab == nullptr || cfg->block_size == 0) {
        return -OS_EINVAL;
    }
    pthread_mutex_lock(&d->lock);
    // The format cannot change under a stream that is being sent; the caller has to stop or drop
    // it, or let a drain finish, and then configure again.
    if (d->state == SINK_RUNNING || d->state == SINK_DRAINING) {
        pthread_mutex_unlock(&d->lock);
        return -OS_EAGAIN;
    }
    // Blocks of an earlier stream are forgotten: their slab belongs to that stream.
    d->head = d->count = 0;
    d->config = *cfg;
    d->state = SINK_READY;
    wav_start(d);
    // The thread is created once and serves later configurations too. The flag is set on success
    // alone, so a failed start is tried again by the next call.
    if (!d->consumer_started) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, consumer_main, d) == 0) {
            pthread_detach(thread);
            d->consumer_started = true;
        }
    }
    pthread_mutex_unlock(&d->lock);
    return d->consumer_started ? 0 : -OS_ENOMEM;
}

// On success the block belongs to the driver until it returns to the slab; on an error it was not
// queued and stays with the caller. Writing is allowed in READY, so a stream can be filled before
// START.
int i2s_write(const struct i2s_device *dev_in, void *mem_block, size_t size) {
    struct i2s_device *d = writable(dev_in);
    pthread_mutex_lock(&d->lock);
    if (d->state == SINK_NOT_READY || size > d->config.block_size) {
        pthread_mutex_unlock(&d->lock);
        return d->state == SINK_NOT_READY ? -OS_EIO : -OS_EINVAL;
    }
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    // The timeout is in milliseconds, so 20 becomes 20000000 ns. The deadline uses the real-time
    // clock because a statically initialised condition measures timed waits against it.
    timespec_add_ns(&deadline, (int64_t)d->config.timeout * 1000000);
    while (d->count == I2S_QUEUE_MAX) {
        if (pthread_cond_timedwait(&d->changed, &d->lock, &deadline) == ETIMEDOUT) {
            pthread_mutex_unlock(&d->lock);
            return -OS_EAGAIN;
        }
    }
    d->queue[(d->head + d->count) % I2S_QUEUE_MAX] = {mem_block, size};
    d->count++;
    pthread_cond_broadcast(&d->changed);
    pthread_mutex_unlock(&d->lock);
    return 0;
}

int i2s_trigger(const struct i2s_device *dev_in, enum i2s_dir dir, enum i2s_trigger_cmd cmd) {
    struct i2s_device *d = writable(dev_in);
    if (d == nullptr || dir != I2S_DIR_TX) {
        return -OS_ENOSYS;
    }
    pthread_mutex_lock(&d->lock);
    int r = 0;
    if (d->state == SINK_NOT_READY) {
        r = -OS_EIO;
    } else {
        switch (cmd) {
            case I2S_TRIGGER_START:
                d->state = SINK_RUNNING;
                break;
            case I2S_TRIGGER_STOP:
                // Queued blocks stay where they are, and a later START goes on with them unless
                // i2s_configure has emptied the queue in between.
                d->state = SINK_READY;
                break;
            case I2S_TRIGGER_DRAIN:
                // Draining makes sense for a stream that is being sent; from READY it stays READY,
                // even with blocks queued.
                d->state = d->state == SINK_READY ? SINK_READY : SINK_DRAINING;
                break;
            case I2S_TRIGGER_DROP: {
                struct k_mem_slab *slab = d->config.mem_slab;
                // The consumer is asleep on this block and owns it. The flag makes it skip both
                // the recording and the free when it wakes; blocks still in the queue are freed
                // below.
                d->in_flight_dropped = d->in_flight.mem != nullptr;
                while (d->count > 0) {
                    void *mem = d->queue[d->head].mem;
                    d->head = (d->head + 1) % I2S_QUEUE_MAX;
                    d->count--;
                    release_block(slab, mem);
                }
                d->state = SINK_READY;
                break;
            }
            case I2S_TRIGGER_PREPARE:
                break;
        }
    }
    pthread_cond_broadcast(&d->changed);
    pthread_mutex_unlock(&d->lock);
    return r;
}

// ---- Board configuration: `i2s sai0 file=PATH` -------------------------------------------------

bool host_peripheral_i2s(struct host_config_line *line) {
    struct i2s_device *d = device_named(line->target);
    if (d == nullptr) {
        return host_config_error(line, "no I2S controller '%s' (sai0, sai1)", line->target);
    }
    const char *path = host_config_get(line, "file");
    if (path == nullptr) {
        return host_config_error(line, "i2s needs file=PATH for the recording");
    }
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return host_config_error(line, "cannot open '%s': %s", path, strerror(errno));
    }
    pthread_mutex_lock(&d->lock);
    // A second line for the same controller replaces its recording file.
    if (d->wav_fd >= 0) {
        close(d->wav_fd);
    }
    d->wav_fd = fd;
    // Forgetting the format makes the next i2s_configure write a header; until then blocks are
    // played but not recorded.
    d->wav_rate = 0;
    d->wav_bits = 0;
    d->wav_data_bytes = 0;
    pthread_mutex_unlock(&d->lock);
    return true;
}
