// RIFF/WAVE files as samples: the header and chunk walk at construction, then the data chunk
// read one buffer at a time (from the playback thread, so nothing here may raise after that).
#include "shared-module/audiocore/WaveFile.h"

#include <string.h>

#include "py/runtime.h"

// Parses the header once, then streams the data chunk through two buffers filled in turn.
// Construction leaves the file at the first data byte, get_buffer reads on from there, and a reset
// seeks back to data_start. When two channels are pulled separately, each has its own read count,
// and the file is read only for a channel that has caught up with the shared read_count. The
// constructor reports failure by raising, get_buffer by its result code.
#define WAVE_EIO (5)
#define WAVE_OWN_BUFFER_SIZE (256)

typedef struct {
    uint16_t audio_format;
    uint16_t num_channels;
    uint32_t sample_rate;
    uint32_t byte_rate;
    uint16_t block_align;
    uint16_t bits_per_sample;
    uint16_t extra_params;
    uint16_t valid_bits_per_sample;
    uint32_t channel_mask;
    uint16_t extended_audio_format;
    uint8_t extended_guid[14];
} wave_format_chunk;
static_assert(sizeof(wave_format_chunk) == 40, "the format chunk as the file lays it out");

// Values are built by shifts, so the parsing depends neither on the host's byte order nor on
// alignment.
static uint16_t le16(const uint8_t *p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}
static uint32_t le32(const uint8_t *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static void invalid_file(void) {
    ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_file);
}

void common_hal_audioio_wavefile_construct(audioio_wavefile_obj_t *self, ov_obj_t file, uint8_t *buffer,
    size_t buffer_size) {
    self->file = file;
    uint8_t header[16];
    if (audiocore_file_seek(file, 0, 0) < 0) {
        ov_raise_OSError(WAVE_EIO);
    }
    int32_t n = audiocore_file_read(file, header, sizeof(header));
    if (n < 0) {
        ov_raise_OSError(WAVE_EIO);
    }
    // The format chunk has to come first: its tag is matched together with WAVE. The RIFF size in
    // bytes 4 to 7 is not looked at.
    if (n < 16 || memcmp(header, "RIFF", 4) != 0 || memcmp(header + 8, "WAVEfmt ", 8) != 0) {
        invalid_file();
    }
    uint8_t word[4];
    if (audiocore_file_read(file, word, 4) != 4) {
        ov_raise_ValueError(OV_ERROR_TEXT("Invalid format chunk size"));
    }
    uint32_t format_size = le32(word);
    // The size comes from the file, so it is bounded before it serves as the read length into the
    // 40-byte raw.
    if (format_size > sizeof(wave_format_chunk)) {
        ov_raise_ValueError(OV_ERROR_TEXT("Invalid format chunk size"));
    }
    // Zero-filled so that fields missing from a 16-byte chunk, such as extra_params, read as 0.
    uint8_t raw[sizeof(wave_format_chunk)] = {};
    if (audiocore_file_read(file, raw, format_size) != (int32_t)format_size) {
        ov_raise_ValueError(OV_ERROR_TEXT("Invalid format chunk size"));
    }
    wave_format_chunk format;
    format.audio_format = le16(raw);
    format.num_channels = le16(raw + 2);
    format.sample_rate = le32(raw + 4);
    format.byte_rate = le32(raw + 8);
    format.block_align = le16(raw + 12);
    format.bits_per_sample = le16(raw + 14);
    format.extra_params = le16(raw + 16);
    format.valid_bits_per_sample = le16(raw + 18);
    format.channel_mask = le32(raw + 20);
    format.extended_audio_format = le16(raw + 24);

    // Tag 1 is plain PCM. Another tag passes here only with a 40-byte chunk, and the check for
    // that size then insists on 0xFFFE, PCM as the extended format and no unused bits.
    bool supported = (format.audio_format == 1 || format_size == 40) && format.num_channels <= 2 &&
                     format.bits_per_sample <= 16;
    if (format_size == 18 && format.extra_params != 0) {
        supported = false;
    }
    if (format_size == 40 && (format.audio_format != 0xFFFE || format.extended_audio_format != 1 ||
                                 format.valid_bits_per_sample != format.bits_per_sample)) {
        supported = false;
    }
    // The players know 8- and 16-bit samples of one or two channels only, and divide by the
    // rate; a channel count of 0 would read as a deinitialised sample.
    if (format.num_channels == 0 || (format.bits_per_sample != 8 && format.bits_per_sample != 16) ||
        format.sample_rate == 0) {
        supported = false;
    }
    if (!supported) {
        ov_raise_ValueError(OV_ERROR_TEXT("Format not supported"));
    }

    // Chunks up to "data"; a skipped chunk's size is taken as it is (no pad byte).
    int64_t position = 20 + (int64_t)format_size;
    // position follows the file offset by hand: 20 bytes plus a 16-byte format chunk make 36, and
    // a data header found there puts data_start at 44. A file that ends without a data chunk
    // leaves the loop through the short read.
    for (;;) {
        uint8_t chunk[8];
        if (audiocore_file_read(file, chunk, 8) != 8) {
            ov_raise_OSError(WAVE_EIO);
        }
        position += 8;
        uint32_t size = le32(chunk + 4);
        if (memcmp(chunk, "data", 4) == 0) {
            self->file_length = size;
            self->data_start = (uint32_t)position;
            break;
        }
        // The sum is 64-bit and cannot wrap; an offset beyond INT32_MAX makes the seek return -1
        // and so becomes an OSError.
        position = audiocore_file_seek(file, position + size, 0);
        if (position < 0) {
            ov_raise_OSError(WAVE_EIO);
        }
    }

    self->base.bits_per_sample = (uint8_t)format.bits_per_sample;
    // WAVE stores 8-bit samples unsigned and 16-bit samples signed.
    self->base.samples_signed = format.bits_per_sample > 8;
    self->base.max_buffer_length = 512;
    self->base.sample_rate = format.sample_rate;
    self->base.single_buffer = false;
    self->bytes_remaining = self->file_length;
    self->buffer_index = 0;
    self->read_count = self->left_read_count = self->right_read_count = 0;
    self->buffer_length = self->second_buffer_length = 0;

    if (buffer != nullptr) {
        // A 1024-byte buffer becomes two of 512. There are no spare bytes here, so capacity equals
        // len and the padding of the tail is cut to what fits.
        self->len = (uint32_t)(buffer_size / 2);
        self->capacity = self->len;
        self->buffer = buffer;
        self->second_buffer = buffer + self->len;
    } else {
        // Room for the up to 3 bytes that pad the last read.
        self->len = WAVE_OWN_BUFFER_SIZE;
        self->capacity = WAVE_OWN_BUFFER_SIZE + 4;
        self->buffer = (uint8_t *)m_malloc_maybe_without_collect(self->capacity);
        self->second_buffer = self->buffer ? (uint8_t *)m_malloc_maybe_without_collect(self->capacity) : nullptr;
        // Covers both allocations, since the second is not tried when the first fails.
        if (self->second_buffer == nullptr) {
            common_hal_audioio_wavefile_deinit(self);
            ov_raise_MemoryError();
        }
    }
    // A non-zero channel count is what makes the sample count as live, so it is stored only once
    // both buffers exist.
    self->base.channel_count = (uint8_t)format.num_channels;
}

// The file is not closed here; it stays with whoever opened it.
void common_hal_audioio_wavefile_deinit(audioio_wavefile_obj_t *self) {
    self->buffer = nullptr;
    self->second_buffer = nullptr;
    audiosample_mark_deinit(&self->base);
}

void audioio_wavefile_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    audioio_wavefile_obj_t *self = (audioio_wavefile_obj_t *)OV_OBJ_TO_PTR(self_in);
    // Both channels share one file position and one set of counts, so channel 1's reset does
    // nothing and the other call does the rewind.
    if (single_channel_output && channel == 1) {
        return;
    }
    if (audiosample_deinited(&self->base)) {
        return;
    }
    self->bytes_remaining = self->file_length;
    audiocore_file_seek(self->file, self->data_start, 0);
    self->read_count = self->left_read_count = self->right_read_count = 0;
}

audioio_get_buffer_result_t audioio_wavefile_get_buffer(ov_obj_t self_in, bool single_channel_output,
    uint8_t channel, uint8_t **buffer, uint32_t *buffer_length) {
    audioio_wavefile_obj_t *self = (audioio_wavefile_obj_t *)OV_OBJ_TO_PTR(self_in);
    if (audiosample_deinited(&self->base)) {
        *buffer = nullptr;
        *buffer_length = 0;
        return GET_BUFFER_ERROR;
    }
    if (!single_channel_output) {
        channel = 0;
    }
    uint32_t *channel_read_count = channel == 1 ? &self->right_read_count : &self->left_read_count;
    // Equal counts mean this channel has already had every loaded buffer. If left asks first, 0 ==
    // 0 loads one and both counts become 1; right, still at 0, then gets that same buffer without
    // a read.
    bool need_more_data = *channel_read_count == self->read_count;
    if (need_more_data && self->bytes_remaining == 0) {
        *buffer = nullptr;
        *buffer_length = 0;
        return GET_BUFFER_DONE;
    }
    if (need_more_data) {
        uint32_t n = self->len < self->bytes_remaining ? self->len : self->bytes_remaining;
        bool odd = self->buffer_index & 1;
        uint8_t *target = odd ? self->second_buffer : self->buffer;
        // Fewer bytes than the header promised count as an error too. The counts stay unchanged,
        // so no buffer is recorded as loaded.
        if (audiocore_file_read(self->file, target, n) != (int32_t)n) {
            return GET_BUFFER_ERROR;
        }
        self->bytes_remaining -= n;
        uint32_t length = n;
        uint32_t r = n % 4;
        if (self->bytes_remaining == 0 && r != 0) {
            // Whole words for the consumers: the tail is padded with silence, as far as the
            // buffer has room for it.
            uint32_t padded = n + r <= self->capacity ? n + r : self->capacity;
            if (self->base.bits_per_sample == 8) {
                // 0x80 is the midpoint of unsigned 8-bit samples, hence silence; for signed 16-bit
                // samples it is 0.
                memset(target + n, 0x80, padded - n);
            } else {
                memset(target + n, 0, padded - n);
                if (padded >= 2) {
                    target[padded - 2] = 0;
                    target[padded - 1] = 0;
                }
            }
            length = padded;
        }
        if (odd) {
            self->second_buffer_length = length;
        } else {
            self->buffer_length = length;
        }
        // Only the lowest bit matters, so the 16-bit wrap from 65535 to 0 keeps the alternation
        // intact.
        self->buffer_index++;
        self->read_count++;
    }
    // Finds the buffer holding this channel's next load. buffer_index survives a reset while the
    // counts do not, so all three are combined: if it was 3 at the reset, the next load fills
    // second_buffer, and 1 ^ 4 ^ 0 is odd, which selects it.
    uint32_t parity = self->read_count ^ self->buffer_index ^ *channel_read_count;
    if (parity & 1) {
        *buffer = self->second_buffer;
        *buffer_length = self->second_buffer_length;
    } else {
        *buffer = self->buffer;
        *buffer_length = self->buffer_length;
    }
    (*channel_read_count)++;
    if (channel == 1) {
        *buffer += self->base.bits_per_sample / 8;
    }
    // DONE comes along with the last data; a further call by the same channel gets an empty buffer
    // and DONE again.
    return self->bytes_remaining != 0 ? GET_BUFFER_MORE_DATA : GET_BUFFER_DONE;
}
