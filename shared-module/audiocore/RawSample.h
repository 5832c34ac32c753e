// audiocore.RawSample below the Python layer: PCM data played from a caller's buffer.
#pragma once

#include "shared-module/audiocore/__init__.h"

typedef struct {
    audiosample_base_t base;
    uint8_t *buffer;
    ov_obj_t buffer_obj; // keeps the caller's buffer alive while the sample plays it
    uint8_t buffer_index; // which half is handed out next
} audioio_rawsample_obj_t;

void common_hal_audioio_rawsample_construct(audioio_rawsample_obj_t *self, uint8_t *buffer, uint32_t len,
    uint8_t bytes_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate, bool single_buffer);
void common_hal_audioio_rawsample_deinit(audioio_rawsample_obj_t *self);
void audioio_rawsample_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
audioio_get_buffer_result_t audioio_rawsample_get_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel,
    uint8_t **buffer, uint32_t *buffer_length);
