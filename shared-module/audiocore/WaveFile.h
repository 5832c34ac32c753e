// audiocore.WaveFile below the Python layer: RIFF/WAVE parsing and the two alternating file
// buffers the data is read into.
#pragma once

#include "shared-module/audiocore/__init__.h"

typedef struct {
    audiosample_base_t base;
    uint8_t *buffer;
    uint32_t buffer_length;
    uint8_t *second_buffer;
    uint32_t second_buffer_length;
    uint32_t file_length; // size of the data chunk
    uint32_t data_start;  // file offset of the first data byte
    uint16_t buffer_index; // counts buffer loads
    uint32_t bytes_remaining;
    uint32_t len;      // bytes read into each buffer at most
    uint32_t capacity; // bytes each buffer can hold (room for the end-of-data padding)
    ov_obj_t file;
    uint32_t read_count, left_read_count, right_read_count;
} audioio_wavefile_obj_t;

// Reads the header of `file` (a binary stream); raises on a malformed or unsupported file. With
// a caller's buffer of buffer_size bytes its halves are used instead of allocating.
void common_hal_audioio_wavefile_construct(audioio_wavefile_obj_t *self, ov_obj_t file, uint8_t *buffer,
    size_t buffer_size);
void common_hal_audioio_wavefile_deinit(audioio_wavefile_obj_t *self);
void audioio_wavefile_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
audioio_get_buffer_result_t audioio_wavefile_get_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel,
    uint8_t **buffer, uint32_t *buffer_length);
