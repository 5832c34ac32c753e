// I2S playback: four blocks of one sample buffer each are queued to the driver; the playback
// thread (priority 5) refills each block the driver hands back through the slab.
#include "ports/zephyr-kl/common-hal/audiobusio/I2SOut.h"

#include <string.h>

#include "platform/os_errno.h"
#include "ports/zephyr-kl/supervisor/zephyr_error.h"
#include "py/gc.h"
#include "py/runtime.h"
#include "shared-bindings/board/__init__.h"
#include "shared-module/audiocore/__init__.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/vm_hooks.h"

#define I2S_BLOCK_COUNT 4
#define I2S_THREAD_STACK_SIZE 2048
#define I2S_THREAD_PRIORITY 5
#define I2S_TIMEOUT_MS 1000

// The board's two SAI controllers, each with its one statically allocated object.
static struct {
    const struct i2s_device *device;
    audiobusio_i2sout_obj_t obj;
} i2s_objs[2];

extern const ov_obj_type_t audiobusio_i2sout_type;

void common_hal_audiobusio_i2sout_construct_from_device(audiobusio_i2sout_obj_t *self, const struct i2s_device *device) {
    self->base.type = &audiobusio_i2sout_type;
    self->i2s_dev = device;
    self->bit_clock = self->word_select = self->data = self->main_clock = nullptr;
    self->sample = OV_OBJ_NULL;
    self->slab_buffer = nullptr;
    self->thread_stack = nullptr;
    self->thread_id = nullptr;
    self->block_size = 0;
    self->left_justified = self->playing = self->paused = self->loop = self->stopping = self->single_buffer = false;
    self->thread_done = true;
    self->bytes_per_sample = 0;
    self->channel_count = 0;
}

// The singletons behind board.SAI0() and board.SAI1().
ov_obj_t board_i2s_device_get(const board_device_t *device) {
    const struct i2s_device *dev = i2s_device_get(device->dt_name);
    if (dev == nullptr || !i2s_device_is_ready(dev)) {
        ov_raise_OSError(OS_ENODEV);
    }
    for (auto &r : i2s_objs) {
        if (r.device == dev || r.device == nullptr) {
            if (r.device == dev) {
                // A run's first call: whatever an earlier run left is stopped first.
                common_hal_audiobusio_i2sout_stop(&r.obj);
            }
            r.device = dev;
            common_hal_audiobusio_i2sout_construct_from_device(&r.obj, dev);
            return OV_OBJ_FROM_PTR(&r.obj);
        }
    }
    ov_raise_OSError(OS_ENODEV);
}

bool common_hal_audiobusio_i2sout_deinited(audiobusio_i2sout_obj_t *self) {
    return self->i2s_dev == nullptr;
}

void common_hal_audiobusio_i2sout_deinit(audiobusio_i2sout_obj_t *self) {
    if (self->i2s_dev != nullptr) {
        common_hal_audiobusio_i2sout_stop(self);
        self->i2s_dev = nullptr;
    }
}

// Copies the sample's bytes into the block; a mono sample is spread over both channels of
// the stream (the block is twice the sample's buffer for it).
static size_t copy_frames(audiobusio_i2sout_obj_t *self, uint8_t *out, size_t room, const uint8_t *in, uint32_t len) {
    if (self->channel_count == 2) {
        size_t n = len < room ? len : room; // what does not fit is dropped
        memcpy(out, in, n);
        return n;
    }
    size_t bps = self->bytes_per_sample;
    size_t samples = len / bps;
    if (samples > room / (2 * bps)) {
        samples = room / (2 * bps);
    }
    for (size_t i = 0; i < samples; i++) {
        memcpy(out + 2 * i * bps, in + i * bps, bps);
        memcpy(out + (2 * i + 1) * bps, in + i * bps, bps);
    }
    return samples * 2 * bps;
}

// Fills with the silence of the sample's format: 0 for signed samples, the middle of the
// range (0x80, 0x8000) for unsigned ones, whose 0 would be a full negative swing.
static void fill_silence(audiobusio_i2sout_obj_t *self, uint8_t *out, size_t n) {
    if (self->samples_signed) {
        memset(out, 0, n);
    } else if (self->bytes_per_sample == 1) {
        memset(out, 0x80, n);
    } else {
        for (size_t i = 0; i < n; i++) {
            out[i] = (i & 1) ? 0x80 : 0x00;
        }
    }
}

// Fills one block; returns true when the sample has ended with it (the caller drains the
// stream once the block is queued, so that the last data is still sent).
static bool fill_block(audiobusio_i2sout_obj_t *self, uint8_t *block) {
    size_t filled = 0;
    bool ended = false;
    ov_obj_t sample = self->sample;
    if (sample == OV_OBJ_NULL || self->paused || self->stopping) {
        fill_silence(self, block, self->block_size);
        return false;
    }
    const audiosample_p_t *proto = (const audiosample_p_t *)ov_proto_get(OV_QSTR_protocol_audiosample, sample);
    // A looping sample that yields nothing must not hold the thread for ever.
    int empty_in_a_row = 0;
    while (filled < self->block_size) {
        uint8_t *buffer = nullptr;
        uint32_t length = 0;
        audioio_get_buffer_result_t result = proto->get_buffer(sample, false, 0, &buffer, &length);
        if (result == GET_BUFFER_ERROR) {
            self->stopping = true;
            ended = true;
            break;
        }
        if (length > 0 && buffer != nullptr) {
            filled += copy_frames(self, block + filled, self->block_size - filled, buffer, length);
            empty_in_a_row = 0;
        } else if (++empty_in_a_row > 8) {
            break;
        }
        if (result == GET_BUFFER_DONE) {
            if (!self->loop) {
                self->stopping = true;
                ended = true;
                break;
            }
            proto->reset_buffer(sample, false, 0);
        }
    }
    // Blocks hold whole frames: odd bytes left over start the silence on a sample boundary.
    fill_silence(self, block + filled, self->block_size - filled);
    return ended;
}

static void playback_thread(void *p1, void *p2, void *p3) {
    (void)p2;
    (void)p3;
    audiobusio_i2sout_obj_t *self = (audiobusio_i2sout_obj_t *)p1;
    while (!self->stopping) {
        void *block;
        if (k_mem_slab_alloc(&self->mem_slab, &block, K_FOREVER) != 0) {
            break;
        }
        if (self->stopping) {
            k_mem_slab_free(&self->mem_slab, block);
            break;
        }
        bool ended = fill_block(self, (uint8_t *)block);
        int r = i2s_write(self->i2s_dev, block, self->block_size);
        if (r != 0) {
            printk("i2s_write failed: %d\n", r);
            k_mem_slab_free(&self->mem_slab, block);
            self->playing = false;
            break;
        }
        if (ended) {
            i2s_trigger(self->i2s_dev, I2S_DIR_TX, I2S_TRIGGER_DRAIN);
        }
    }
    self->thread_done = true;
}

// Frees what a playback left behind; the thread must have ended.
static void release_playback(audiobusio_i2sout_obj_t *self) {
    if (self->thread_id != nullptr) {
        k_thread_join(&self->thread, K_FOREVER);
        self->thread_id = nullptr;
    }
    if (self->thread_stack != nullptr) {
        k_thread_stack_free(self->thread_stack);
        self->thread_stack = nullptr;
    }
    port_free(self->slab_buffer);
    self->slab_buffer = nullptr;
    self->sample = OV_OBJ_NULL;
}

void common_hal_audiobusio_i2sout_stop(audiobusio_i2sout_obj_t *self) {
    if (!self->playing && self->slab_buffer == nullptr) {
        return;
    }
    self->playing = false;
    self->paused = false;
    self->stopping = true;
    if (self->i2s_dev != nullptr) {
        i2s_trigger(self->i2s_dev, I2S_DIR_TX, I2S_TRIGGER_DROP);
    }
    if (self->thread_id != nullptr) {
        k_thread_join(&self->thread, K_FOREVER);
        self->thread_id = nullptr;
    }
    // A block the thread wrote after the first drop goes too, while its slab still exists.
    if (self->i2s_dev != nullptr) {
        i2s_trigger(self->i2s_dev, I2S_DIR_TX, I2S_TRIGGER_DROP);
    }
    release_playback(self);
}

static OV_NORETURN void stop_and_raise(audiobusio_i2sout_obj_t *self, int err) {
    self->playing = true; // so that stop releases everything
    common_hal_audiobusio_i2sout_stop(self);
    raise_zephyr_error(err);
    ov_raise_OSError(OS_EIO); // not reached: err is never 0 here
}

void common_hal_audiobusio_i2sout_play(audiobusio_i2sout_obj_t *self, ov_obj_t sample, bool loop) {
    const audiosample_p_t *proto = (const audiosample_p_t *)ov_proto_get_or_throw(OV_QSTR_protocol_audiosample, sample);
    const audiosample_base_t *base = (const audiosample_base_t *)OV_OBJ_TO_PTR(sample);
    audiosample_check_for_deinit(base);
    if (base->bits_per_sample != 8 && base->bits_per_sample != 16) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("The sample's %q does not match"), OV_QSTR_bits_per_sample);
    }
    common_hal_audiobusio_i2sout_stop(self);
    self->bytes_per_sample = base->bits_per_sample / 8;
    self->channel_count = base->channel_count;
    self->single_buffer = base->single_buffer;
    self->samples_signed = base->samples_signed;
    self->stopping = false;
    self->paused = false;
    self->loop = loop;
    self->thread_done = true;
    size_t block_size = base->max_buffer_length * (self->channel_count == 1 ? 2 : 1);
    // Whole frames of the stream, and a slab block holds at least its free-list pointer.
    size_t frame = 2u * self->bytes_per_sample;
    block_size = (block_size + frame - 1) / frame * frame;
    block_size = (block_size + 3) & ~(size_t)3;
    if (block_size < 4) {
        block_size = 4;
    }
    self->block_size = block_size;

    self->slab_buffer = (char *)port_malloc(I2S_BLOCK_COUNT * block_size, true);
    if (self->slab_buffer == nullptr) {
        ov_raise_MemoryError();
    }
    int r = k_mem_slab_init(&self->mem_slab, self->slab_buffer, block_size, I2S_BLOCK_COUNT);
    if (r != 0) {
        stop_and_raise(self, r);
    }
    self->sample = sample;
    proto->reset_buffer(sample, false, 0);

    struct i2s_config config = {};
    config.word_size = base->bits_per_sample;
    config.channels = 2;
    config.format = self->left_justified ? I2S_FMT_DATA_FORMAT_LEFT_JUSTIFIED : I2S_FMT_DATA_FORMAT_I2S;
    config.options = 0;
    config.frame_clk_freq = base->sample_rate;
    config.mem_slab = &self->mem_slab;
    config.block_size = block_size;
    config.timeout = I2S_TIMEOUT_MS;
    do {
        r = i2s_configure(self->i2s_dev, I2S_DIR_TX, &config);
        if (r == -OS_EAGAIN) {
            k_sleep(K_MSEC(1));
        }
    } while (r == -OS_EAGAIN);
    if (r != 0) {
        stop_and_raise(self, r);
    }

    // The first blocks are filled here; once the sample has ended, no silent blocks follow.
    bool ended = false;
    for (int i = 0; i < I2S_BLOCK_COUNT && !ended; i++) {
        void *block;
        r = k_mem_slab_alloc(&self->mem_slab, &block, K_NO_WAIT);
        if (r != 0) {
            stop_and_raise(self, r);
        }
        ended = fill_block(self, (uint8_t *)block);
        r = i2s_write(self->i2s_dev, block, block_size);
        if (r != 0) {
            printk("i2s_write failed: %d\n", r);
            k_mem_slab_free(&self->mem_slab, block);
            stop_and_raise(self, r);
        }
    }
    self->playing = true;
    if (!ended) {
        self->thread_stack = k_thread_stack_alloc(I2S_THREAD_STACK_SIZE, 0);
        self->thread_done = false;
        self->thread_id = self->thread_stack == nullptr ? nullptr
                                                        : k_thread_create(&self->thread, self->thread_stack,
                                                              I2S_THREAD_STACK_SIZE, playback_thread, self, nullptr,
                                                              nullptr, I2S_THREAD_PRIORITY, 0, K_NO_WAIT);
        if (self->thread_id == nullptr) {
            self->thread_done = true;
            stop_and_raise(self, -OS_ENOMEM);
        }
    }
    r = i2s_trigger(self->i2s_dev, I2S_DIR_TX, I2S_TRIGGER_START);
    if (r != 0) {
        stop_and_raise(self, r);
    }
    if (ended) {
        i2s_trigger(self->i2s_dev, I2S_DIR_TX, I2S_TRIGGER_DRAIN);
    }
}

void common_hal_audiobusio_i2sout_pause(audiobusio_i2sout_obj_t *self) {
    if (self->playing && !self->paused) {
        self->paused = true;
        i2s_trigger(self->i2s_dev, I2S_DIR_TX, I2S_TRIGGER_STOP);
    }
}

void common_hal_audiobusio_i2sout_resume(audiobusio_i2sout_obj_t *self) {
    if (self->playing && self->paused) {
        self->paused = false;
        i2s_trigger(self->i2s_dev, I2S_DIR_TX, I2S_TRIGGER_START);
    }
}

bool common_hal_audiobusio_i2sout_get_playing(audiobusio_i2sout_obj_t *self) {
    // A sample that has ended has been sent once the driver has handed back every block.
    if (self->playing && self->stopping && self->thread_done &&
        k_mem_slab_num_used_get(&self->mem_slab) == 0) {
        common_hal_audiobusio_i2sout_stop(self);
    }
    return self->playing;
}

bool common_hal_audiobusio_i2sout_get_paused(audiobusio_i2sout_obj_t *self) {
    return self->paused;
}

void audiobusio_i2sout_reset(void) {
    for (auto &r : i2s_objs) {
        if (r.device != nullptr) {
            common_hal_audiobusio_i2sout_stop(&r.obj);
        }
    }
}

// The sample a thread is playing must outlive the program's own references to it (called
// from the port's collector hook).
void audiobusio_i2sout_collect(void) {
    for (auto &r : i2s_objs) {
        if (r.obj.sample != OV_OBJ_NULL) {
            gc_collect_ptr((void *)r.obj.sample);
        }
    }
}
