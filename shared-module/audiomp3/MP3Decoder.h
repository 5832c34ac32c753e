// audiomp3.MP3Decoder below the Python layer: an MP3 stream decoded while it plays, its input
// buffer refilled in the background, two alternating PCM buffers handed out whole or by channel.
#pragma once

#include "lib/mp3/mp3dec.h"
#include "platform/kernel.h"
#include "shared-module/audiocore/__init__.h"
#include "supervisor/shared/background_callback.h"

#define AUDIOMP3_PCM_BUFFER_SIZE (4608) // one MPEG-1 stereo frame of 16-bit samples
#define AUDIOMP3_INBUF_SIZE (2048)

// Unread bytes are [read_off, write_off).
typedef struct {
    uint8_t *buf;
    ov_int_t size;
    ov_int_t read_off;
    ov_int_t write_off;
} mp3_input_buffer_t;

typedef struct {
    audiosample_base_t base;
    HMP3Decoder decoder;
    background_callback_t inbuf_fill_cb;
    mp3_input_buffer_t inbuf;
    int16_t *pcm_buffer[2];
    uint32_t len;
    ov_obj_t stream;
    uint8_t buffer_index; // the PCM buffer filled last
    bool eof;
    bool block_ok; // the stream is in blocking mode
    ov_obj_t settimeout_args[3];
    int8_t other_channel; // still to hand out from the last decoded buffer, or -1
    int8_t other_buffer_index;
    uint32_t samples_decoded;

    // The audio output may ask for buffers from its own thread, which must never run the
    // stream's (possibly Python) code: everything that touches the stream happens on io_thread,
    // the thread that made the decoder; the other thread leaves that work to the refill callback.
    // `lock` keeps the two from changing the buffers at once.
    k_tid_t io_thread;
    struct k_mutex lock;
    ov_obj_t buffer_obj; // the caller's buffer, kept alive while its memory is used
    ov_int_t skip_remaining; // of an ID3v2 tag, still to be skipped on io_thread
    bool busy;           // io_thread is setting up the stream: buffers are silence meanwhile
    bool rewind_pending; // a loop asked from the other thread: io_thread rewinds
    bool refilling;      // a refill is under way (a Python stream's read runs the VM)
} audiomp3_mp3file_obj_t;

// `buffer`, when not null, provides the decoder's memory (see the memory plan in the .cpp).
void common_hal_audiomp3_mp3file_construct(audiomp3_mp3file_obj_t *self, ov_obj_t stream, uint8_t *buffer,
    size_t buffer_size);
void common_hal_audiomp3_mp3file_set_file(audiomp3_mp3file_obj_t *self, ov_obj_t stream);
void common_hal_audiomp3_mp3file_deinit(audiomp3_mp3file_obj_t *self);
bool common_hal_audiomp3_mp3file_deinited(audiomp3_mp3file_obj_t *self);
float common_hal_audiomp3_mp3file_get_rms_level(audiomp3_mp3file_obj_t *self);
uint32_t common_hal_audiomp3_mp3file_get_samples_decoded(audiomp3_mp3file_obj_t *self);

void audiomp3_mp3file_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
audioio_get_buffer_result_t audiomp3_mp3file_get_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel,
    uint8_t **buffer, uint32_t *buffer_length);
