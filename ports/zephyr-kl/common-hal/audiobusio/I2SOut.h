// audiobusio.I2SOut on the board's SAI controllers: a playback thread that pulls buffers from
// the sample chain and writes them to the operating system's I2S driver.
#pragma once

#include "platform/i2s.h"
#include "platform/kernel.h"
#include "py/obj.h"

typedef struct {
    ov_obj_base_t base;
    const struct i2s_device *i2s_dev; // null once deinitialised
    const struct _mcu_pin_obj_t *bit_clock, *word_select, *data, *main_clock; // unused on this port
    ov_obj_t sample;
    struct k_mem_slab mem_slab;
    char *slab_buffer;
    struct k_thread thread;
    k_thread_stack_t *thread_stack;
    k_tid_t thread_id;
    size_t block_size;
    bool left_justified, playing, paused, loop, stopping, single_buffer;
    bool samples_signed; // picks the silence of padding and paused blocks
    volatile bool thread_done;
    uint8_t bytes_per_sample, channel_count;
} audiobusio_i2sout_obj_t;

void common_hal_audiobusio_i2sout_construct_from_device(audiobusio_i2sout_obj_t *self, const struct i2s_device *device);
void common_hal_audiobusio_i2sout_deinit(audiobusio_i2sout_obj_t *self);
bool common_hal_audiobusio_i2sout_deinited(audiobusio_i2sout_obj_t *self);
void common_hal_audiobusio_i2sout_play(audiobusio_i2sout_obj_t *self, ov_obj_t sample, bool loop);
void common_hal_audiobusio_i2sout_stop(audiobusio_i2sout_obj_t *self);
void common_hal_audiobusio_i2sout_pause(audiobusio_i2sout_obj_t *self);
void common_hal_audiobusio_i2sout_resume(audiobusio_i2sout_obj_t *self);
bool common_hal_audiobusio_i2sout_get_playing(audiobusio_i2sout_obj_t *self);
bool common_hal_audiobusio_i2sout_get_paused(audiobusio_i2sout_obj_t *self);

// Stops every output; the run cycle calls it between runs, before the heap goes.
void audiobusio_i2sout_reset(void);
// Marks the samples the outputs are playing (the collector reaches them through the port).
void audiobusio_i2sout_collect(void);
