// MP3 streams as samples: the input buffer and its refill rules, ID3v2 skipping, the frame sync
// search, one frame decoded per buffer and the second channel handed out from the same frame.
#include "shared-module/audiomp3/MP3Decoder.h"

#include <math.h>
#include <string.h>

#include "py/nlr.h"
#include "py/objarray.h"
#include "py/ovhal.h"
#include "py/runtime.h"
#include "py/stream.h"

#define MP3_ETIMEDOUT (116)
#define MP3_POLL_ERR (0x0008)
#define MP3_POLL_HUP (0x0010)
// A given buffer larger than this holds the PCM buffers and the input buffer both.
#define MP3_SHARED_BUFFER_MIN (11264)
// The refill callback is queued while more than this is free in the input buffer.
#define MP3_REFILL_FREE (512)
// Unread bytes kept when no sync word is found: a header may straddle the next read.
#define MP3_SYNC_KEEP (16)

#define INBUF_UNREAD(self) ((self)->inbuf.write_off - (self)->inbuf.read_off)
#define INBUF_FREE(self) ((self)->inbuf.size - INBUF_UNREAD(self))

static void lock(audiomp3_mp3file_obj_t *self) {
    k_mutex_lock(&self->lock, K_FOREVER);
}
static void unlock(audiomp3_mp3file_obj_t *self) {
    k_mutex_unlock(&self->lock);
}

static bool on_io_thread(const audiomp3_mp3file_obj_t *self) {
    return k_current_get() == self->io_thread;
}

static void fill_inbuf_cb(void *data);

static void queue_refill(audiomp3_mp3file_obj_t *self) {
    background_callback_add(&self->inbuf_fill_cb, fill_inbuf_cb, self);
}

// ---- The stream -------------------------------------------------------------------------------
// Native streams go through their protocol record; any other object is read through its
// readinto method, as a socket-like object written in Python would be.

static const ov_stream_p_t *native_stream(ov_obj_t stream) {
    if (stream == OV_OBJ_NULL || stream == ov_const_none) {
        return nullptr;
    }
    return (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, stream);
}

static int exception_errno(ov_obj_t exc) {
    if (!ov_obj_exception_match(exc, &ov_type_OSError)) {
        return -1;
    }
    ov_obj_t value = ov_obj_exception_get_value(exc);
    return ov_obj_is_small_int(value) ? (int)OV_OBJ_SMALL_INT_VALUE(value) : -1;
}

// A byte count, or OV_STREAM_ERROR with *err set; *err is OV_EINVAL when the stream cannot be
// read at all. An OSError a Python read raises is turned into its errno; others propagate.
static ov_uint_t stream_read(ov_obj_t stream, uint8_t *buf, ov_uint_t size, int *err) {
    const ov_stream_p_t *proto = native_stream(stream);
    if (proto != nullptr && proto->read != nullptr) {
        return proto->read(stream, buf, size, err);
    }
    ov_obj_t call[3];
    if (stream != OV_OBJ_NULL && stream != ov_const_none) {
        ov_load_method_maybe(stream, OV_QSTR_readinto, call);
    } else {
        call[0] = OV_OBJ_NULL;
    }
    if (call[0] == OV_OBJ_NULL) {
        *err = OV_EINVAL;
        return OV_STREAM_ERROR;
    }
    call[2] = ov_obj_new_memoryview('B' | OV_OBJ_ARRAY_TYPECODE_FLAG_RW, size, buf);
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_obj_t r = ov_call_method_n_kw(1, 0, call);
        nlr_pop();
        if (r == ov_const_none) { // a non-blocking stream with nothing to give
            *err = OV_EAGAIN;
            return OV_STREAM_ERROR;
        }
        ov_int_t n = ov_obj_get_int(r);
        return n < 0 ? 0 : ((ov_uint_t)n > size ? size : (ov_uint_t)n);
    }
    int e = exception_errno((ov_obj_t)nlr.ret_val);
    if (e < 0) {
        nlr_jump(nlr.ret_val);
    }
    *err = e;
    return OV_STREAM_ERROR;
}

// The new position, or -1 when the stream cannot seek.
static int64_t stream_seek(ov_obj_t stream, ov_int_t offset, int whence) {
    const ov_stream_p_t *proto = native_stream(stream);
    if (proto != nullptr) {
        if (proto->ioctl == nullptr) {
            return -1;
        }
        ov_stream_seek_t seek = {(int32_t)offset, whence};
        int err;
        if (proto->ioctl(stream, OV_STREAM_SEEK, (uintptr_t)&seek, &err) == OV_STREAM_ERROR) {
            return -1;
        }
        return seek.offset;
    }
    ov_obj_t call[4];
    ov_load_method_maybe(stream, OV_QSTR_seek, call);
    if (call[0] == OV_OBJ_NULL) {
        return -1;
    }
    call[2] = ov_obj_new_int(offset);
    call[3] = OV_OBJ_NEW_SMALL_INT(whence);
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_obj_t r = ov_call_method_n_kw(2, 0, call);
        nlr_pop();
        return ov_obj_is_small_int(r) ? OV_OBJ_SMALL_INT_VALUE(r) : 0;
    }
    return -1;
}

// True when a read would find something (data, the end or an error), or the stream cannot tell.
static bool stream_readable(ov_obj_t stream) {
    const ov_stream_p_t *proto = native_stream(stream);
    if (proto == nullptr || proto->ioctl == nullptr) {
        return true;
    }
    int err;
    ov_uint_t ready = proto->ioctl(stream, OV_STREAM_POLL, OV_STREAM_POLL_RD | MP3_POLL_ERR | MP3_POLL_HUP, &err);
    return ready == OV_STREAM_ERROR || (ready & (OV_STREAM_POLL_RD | MP3_POLL_ERR | MP3_POLL_HUP)) != 0;
}

static void set_blocking(audiomp3_mp3file_obj_t *self, bool block) {
    self->settimeout_args[2] = block ? ov_const_none : OV_OBJ_NEW_SMALL_INT(0);
    ov_call_method_n_kw(1, 0, self->settimeout_args);
    self->block_ok = block;
}

// ---- Refilling ----------------------------------------------------------------------------------

// Moves the unread bytes to the buffer's start, under the lock: the other thread may be
// decoding from them.
static void compact(audiomp3_mp3file_obj_t *self) {
    lock(self);
    ov_int_t unread = INBUF_UNREAD(self);
    if (self->inbuf.read_off > 0) {
        memmove(self->inbuf.buf, self->inbuf.buf + self->inbuf.read_off, (size_t)unread);
        self->inbuf.read_off = 0;
        self->inbuf.write_off = unread;
    }
    unlock(self);
}

// Drops the rest of an ID3v2 tag that was not in the buffer: a seek forward, else reading it.
static void skip_rest_of_tag(audiomp3_mp3file_obj_t *self);

// Reads into the free space until it is full, the stream would block or the input ends; the
// bytes read go in after the unread ones, where the other thread never looks, so only the
// offsets change under the lock. Raises OSError for a stream error. Returns the bytes read.
static ov_int_t refill_always(audiomp3_mp3file_obj_t *self, bool block) {
    if (!on_io_thread(self) || self->refilling || self->inbuf.buf == nullptr) {
        return 0;
    }
    if (self->skip_remaining > 0) {
        skip_rest_of_tag(self);
    }
    if (self->eof || INBUF_FREE(self) == 0) {
        return 0;
    }
    self->refilling = true;
    if (self->settimeout_args[0] != OV_OBJ_NULL && block != self->block_ok) {
        set_blocking(self, block);
    }
    compact(self);
    ov_int_t total = 0;
    while (self->inbuf.write_off < self->inbuf.size) {
        int err = 0;
        ov_uint_t n = stream_read(self->stream, self->inbuf.buf + self->inbuf.write_off,
            (ov_uint_t)(self->inbuf.size - self->inbuf.write_off), &err);
        if (n == OV_STREAM_ERROR) {
            if (err == OV_EAGAIN || err == MP3_ETIMEDOUT) {
                break; // more when the stream has it
            }
            self->eof = true;
            self->refilling = false;
            ov_raise_OSError(err);
        }
        if (n == 0) {
            self->eof = true;
            break;
        }
        lock(self);
        self->inbuf.write_off += (ov_int_t)n;
        unlock(self);
        total += (ov_int_t)n;
    }
    self->refilling = false;
    return total;
}

static ov_int_t refill_half(audiomp3_mp3file_obj_t *self, bool block) {
    if (INBUF_FREE(self) < self->inbuf.size / 2) {
        return 0;
    }
    return refill_always(self, block);
}

// ---- Finding frames -----------------------------------------------------------------------------

// Moves the read position to the next frame header. Without blocking it gives up when a refill
// brings nothing new (the data has not arrived yet); with blocking only at the end of the input.
static bool find_sync(audiomp3_mp3file_obj_t *self, bool block) {
    for (int pass = 0;; pass++) {
        ov_int_t got = refill_half(self, block);
        lock(self);
        int off = MP3FindSyncWord(self->inbuf.buf + self->inbuf.read_off, (int)INBUF_UNREAD(self));
        if (off >= 0) {
            self->inbuf.read_off += off;
            unlock(self);
            refill_half(self, block);
            return true;
        }
        if (INBUF_UNREAD(self) > MP3_SYNC_KEEP) {
            self->inbuf.read_off = self->inbuf.write_off - MP3_SYNC_KEEP;
        }
        unlock(self);
        // The first pass may have skipped its refill (the buffer was still half full); after
        // that, a refill that brings nothing means the stream has nothing more for now.
        if (self->eof || (!block && pass > 0 && got == 0)) {
            return false;
        }
    }
}

static void skip_rest_of_tag(audiomp3_mp3file_obj_t *self) {
    if (self->refilling || !on_io_thread(self)) {
        return; // left for the refill after this one
    }
    ov_int_t rest = self->skip_remaining;
    self->skip_remaining = 0;
    if (stream_seek(self->stream, rest, 1) >= 0) {
        return;
    }
    // A stream that cannot seek: read the tag and drop it, waiting for it as long as it takes.
    while (rest > 0 && !self->eof) {
        if (refill_always(self, true) == 0 && INBUF_UNREAD(self) == 0) {
            continue;
        }
        lock(self);
        ov_int_t n = INBUF_UNREAD(self) < rest ? INBUF_UNREAD(self) : rest;
        self->inbuf.read_off += n;
        unlock(self);
        rest -= n;
    }
}

// An ID3v2 tag at the read position: "ID3", two version bytes other than 0xFF, flags with the
// low five bits clear and a 28-bit size in four 7-bit bytes. Returns whether there was one.
static bool skip_id3v2(audiomp3_mp3file_obj_t *self, bool block) {
    refill_half(self, block);
    lock(self);
    const uint8_t *p = self->inbuf.buf + self->inbuf.read_off;
    if (INBUF_UNREAD(self) < 10 || memcmp(p, "ID3", 3) != 0 || p[3] == 0xFF || p[4] == 0xFF || (p[5] & 0x1F) != 0 ||
        ((p[6] | p[7] | p[8] | p[9]) & 0x80) != 0) {
        unlock(self);
        return false;
    }
    ov_int_t tag = 10 + (((ov_int_t)p[6] << 21) | ((ov_int_t)p[7] << 14) | ((ov_int_t)p[8] << 7) | p[9]);
    ov_int_t buffered = INBUF_UNREAD(self) < tag ? INBUF_UNREAD(self) : tag;
    self->inbuf.read_off += buffered;
    self->skip_remaining = tag - buffered;
    unlock(self);
    if (self->skip_remaining > 0) {
        if (on_io_thread(self)) {
            skip_rest_of_tag(self);
        } else {
            queue_refill(self);
        }
    }
    return true;
}

// ---- Setting the file, rewinding ----------------------------------------------------------------

static void set_busy(audiomp3_mp3file_obj_t *self, bool busy) {
    lock(self);
    self->busy = busy;
    unlock(self);
}

void common_hal_audiomp3_mp3file_set_file(audiomp3_mp3file_obj_t *self, ov_obj_t stream) {
    background_callback_prevent();
    set_busy(self, true);
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        self->stream = stream;
        self->settimeout_args[0] = OV_OBJ_NULL;
        ov_load_method_maybe(stream, OV_QSTR_settimeout, self->settimeout_args);
        self->inbuf.read_off = self->inbuf.write_off = 0;
        self->eof = false;
        self->skip_remaining = 0;
        self->rewind_pending = false;
        self->refilling = false;
        if (self->settimeout_args[0] != OV_OBJ_NULL) {
            set_blocking(self, true);
        }
        self->other_channel = -1;
        refill_half(self, true);
        // Tags at the start are skipped before the search: their contents (cover pictures)
        // may hold bytes that look like a frame header.
        while (skip_id3v2(self, true)) {
        }
        bool found = find_sync(self, true);
        memset(self->pcm_buffer[0], 0, AUDIOMP3_PCM_BUFFER_SIZE);
        memset(self->pcm_buffer[1], 0, AUDIOMP3_PCM_BUFFER_SIZE);
        mp3_decoder_reset(self->decoder);
        MP3FrameInfo info;
        while (!found || MP3GetNextFrameInfo(self->decoder, &info, self->inbuf.buf + self->inbuf.read_off) != 0) {
            if (!found) {
                ov_raise_RuntimeError(OV_ERROR_TEXT("Failed to parse MP3 file"));
            }
            self->inbuf.read_off++;
            found = find_sync(self, true);
        }
        self->base.sample_rate = (uint32_t)info.samprate;
        self->base.channel_count = (uint8_t)info.nChans;
        self->base.max_buffer_length = (uint32_t)info.outputSamps * sizeof(int16_t);
        self->len = 4 * (uint32_t)info.outputSamps;
        self->samples_decoded = 0;
        nlr_pop();
    } else {
        self->refilling = false;
        set_busy(self, false);
        background_callback_allow();
        nlr_jump(nlr.ret_val);
    }
    set_busy(self, false);
    background_callback_allow();
}

// Only a stream that has ended is rewound: a loop asked before the end goes on from where it is.
// A pending request is cleared only with the new state in place: until then the other thread
// plays silence rather than the ended stream.
static void rewind(audiomp3_mp3file_obj_t *self) {
    if (!self->eof || stream_seek(self->stream, 0, 0) < 0) {
        lock(self);
        self->rewind_pending = false;
        unlock(self);
        return;
    }
    lock(self);
    self->rewind_pending = false;
    self->inbuf.read_off = self->inbuf.write_off = 0;
    self->eof = false;
    self->skip_remaining = 0;
    self->samples_decoded = 0;
    self->other_channel = -1;
    unlock(self);
    skip_id3v2(self, false);
    find_sync(self, false);
}

// ---- Construction -------------------------------------------------------------------------------

static OV_NORETURN void construct_fail(audiomp3_mp3file_obj_t *self, size_t size) {
    common_hal_audiomp3_mp3file_deinit(self);
    m_malloc_fail(size);
}

void common_hal_audiomp3_mp3file_construct(audiomp3_mp3file_obj_t *self, ov_obj_t stream, uint8_t *buffer,
    size_t buffer_size) {
    self->io_thread = k_current_get();
    k_mutex_init(&self->lock);
    self->stream = ov_const_none;
    self->settimeout_args[0] = OV_OBJ_NULL;
    self->base.bits_per_sample = 16;
    self->base.samples_signed = true;
    self->base.single_buffer = false;
    self->base.channel_count = 2; // until the first frame tells
    self->other_channel = -1;
    self->decoder = nullptr;
    self->pcm_buffer[0] = self->pcm_buffer[1] = nullptr;
    // Samples are read as 16-bit words: an odd start is moved on by one byte.
    if (buffer != nullptr && ((uintptr_t)buffer & 1) && buffer_size > 0) {
        buffer++;
        buffer_size--;
    }
    if (buffer != nullptr && buffer_size > MP3_SHARED_BUFFER_MIN) {
        self->pcm_buffer[0] = (int16_t *)buffer;
        self->pcm_buffer[1] = (int16_t *)(buffer + AUDIOMP3_PCM_BUFFER_SIZE);
        self->inbuf.buf = buffer + 2 * AUDIOMP3_PCM_BUFFER_SIZE;
        self->inbuf.size = (ov_int_t)(buffer_size - 2 * AUDIOMP3_PCM_BUFFER_SIZE);
    } else {
        self->inbuf.buf = (uint8_t *)m_malloc_maybe_without_collect(AUDIOMP3_INBUF_SIZE);
        if (self->inbuf.buf == nullptr) {
            construct_fail(self, AUDIOMP3_INBUF_SIZE);
        }
        self->inbuf.size = AUDIOMP3_INBUF_SIZE;
        if (buffer != nullptr && buffer_size >= 2 * AUDIOMP3_PCM_BUFFER_SIZE) {
            self->pcm_buffer[0] = (int16_t *)buffer;
            self->pcm_buffer[1] = (int16_t *)(buffer + AUDIOMP3_PCM_BUFFER_SIZE);
        } else {
            for (int i = 0; i < 2; i++) {
                self->pcm_buffer[i] = (int16_t *)m_malloc_maybe_without_collect(AUDIOMP3_PCM_BUFFER_SIZE);
                if (self->pcm_buffer[i] == nullptr) {
                    construct_fail(self, AUDIOMP3_PCM_BUFFER_SIZE);
                }
            }
        }
    }
    self->inbuf.read_off = self->inbuf.write_off = 0;
    self->decoder = MP3InitDecoder();
    if (self->decoder == nullptr) {
        common_hal_audiomp3_mp3file_deinit(self);
        ov_raise_msg(&ov_type_MemoryError, OV_ERROR_TEXT("Couldn't allocate decoder"));
    }
    common_hal_audiomp3_mp3file_set_file(self, stream);
}

void common_hal_audiomp3_mp3file_deinit(audiomp3_mp3file_obj_t *self) {
    lock(self);
    MP3FreeDecoder(self->decoder);
    self->decoder = nullptr;
    self->inbuf.buf = nullptr;
    self->inbuf.size = self->inbuf.read_off = self->inbuf.write_off = 0;
    self->pcm_buffer[0] = self->pcm_buffer[1] = nullptr;
    self->stream = ov_const_none;
    self->settimeout_args[0] = OV_OBJ_NULL;
    self->buffer_obj = OV_OBJ_NULL;
    audiosample_mark_deinit(&self->base);
    unlock(self);
}

bool common_hal_audiomp3_mp3file_deinited(audiomp3_mp3file_obj_t *self) {
    return self->inbuf.buf == nullptr;
}

// ---- Background refill --------------------------------------------------------------------------

static void fill_inbuf_cb(void *data) {
    audiomp3_mp3file_obj_t *self = (audiomp3_mp3file_obj_t *)data;
    if (self->inbuf.buf == nullptr) {
        return;
    }
    // A callback must not raise: a stream error has already ended the input.
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        if (self->rewind_pending) {
            rewind(self);
        }
        if (self->skip_remaining > 0) {
            skip_rest_of_tag(self);
        }
        if (!self->eof && stream_readable(self->stream)) {
            refill_always(self, false);
        }
        nlr_pop();
    } else {
        self->refilling = false;
        self->eof = true;
    }
    if (self->inbuf.buf != nullptr && !self->eof && INBUF_FREE(self) > MP3_REFILL_FREE) {
        queue_refill(self);
    }
}

// ---- The sample protocol ------------------------------------------------------------------------

void audiomp3_mp3file_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    audiomp3_mp3file_obj_t *self = (audiomp3_mp3file_obj_t *)OV_OBJ_TO_PTR(self_in);
    if ((single_channel_output && channel == 1) || self->inbuf.buf == nullptr) {
        return;
    }
    if (!on_io_thread(self)) {
        lock(self);
        if (self->eof) {
            self->rewind_pending = true;
        }
        unlock(self);
        if (self->rewind_pending) {
            queue_refill(self);
        }
        return;
    }
    background_callback_prevent();
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        rewind(self);
        nlr_pop();
    } else {
        self->refilling = false;
        self->eof = true;
    }
    background_callback_allow();
}

// Non-blocking skip and search, on io_thread with refills; a stream error ends the input. On the
// other thread nothing here can raise (the refills are left to io_thread), and the handler chain
// belongs to io_thread's interpreter: no handler is installed there.
static bool next_frame(audiomp3_mp3file_obj_t *self) {
    if (!on_io_thread(self)) {
        skip_id3v2(self, false);
        return find_sync(self, false);
    }
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        skip_id3v2(self, false);
        bool found = find_sync(self, false);
        nlr_pop();
        return found;
    }
    self->refilling = false;
    self->eof = true;
    return false;
}

audioio_get_buffer_result_t audiomp3_mp3file_get_buffer(ov_obj_t self_in, bool single_channel_output,
    uint8_t channel, uint8_t **buffer, uint32_t *buffer_length) {
    audiomp3_mp3file_obj_t *self = (audiomp3_mp3file_obj_t *)OV_OBJ_TO_PTR(self_in);
    lock(self);
    if (self->inbuf.buf == nullptr) {
        unlock(self);
        *buffer = nullptr;
        *buffer_length = 0;
        return GET_BUFFER_ERROR;
    }
    uint8_t ch = single_channel_output ? channel : 0;
    uint32_t bytes = self->base.max_buffer_length;
    if (self->busy || self->rewind_pending || self->skip_remaining > 0) {
        // Waiting for io_thread: silence, and playback goes on.
        int16_t *out = self->pcm_buffer[self->buffer_index];
        memset(out, 0, bytes);
        *buffer = (uint8_t *)(out + ch);
        *buffer_length = bytes;
        unlock(self);
        return GET_BUFFER_MORE_DATA;
    }
    if (ch == self->other_channel) {
        *buffer = (uint8_t *)(self->pcm_buffer[self->other_buffer_index] + ch);
        *buffer_length = bytes;
        self->other_channel = -1;
        self->samples_decoded += bytes / 2;
        unlock(self);
        return GET_BUFFER_MORE_DATA;
    }
    self->buffer_index ^= 1;
    self->other_channel = (int8_t)(1 - ch);
    self->other_buffer_index = (int8_t)self->buffer_index;
    int16_t *out = self->pcm_buffer[self->buffer_index];
    *buffer = (uint8_t *)(out + ch);

    if (!next_frame(self)) {
        memset(out, 0, bytes);
        if (self->eof) {
            *buffer_length = 0;
            unlock(self);
            return GET_BUFFER_DONE;
        }
        // The next frame has not arrived: a silent buffer while the refill fetches it.
        *buffer_length = bytes;
        unlock(self);
        queue_refill(self);
        return GET_BUFFER_MORE_DATA;
    }

    const uint8_t *in = self->inbuf.buf + self->inbuf.read_off;
    int left = (int)INBUF_UNREAD(self);
    int err = MP3Decode(self->decoder, &in, &left, out, 0);
    self->inbuf.read_off = self->inbuf.write_off - left;
    if (err != ERR_MP3_NONE) {
        memset(out, 0, bytes);
        // A frame not yet complete waits for its bytes; one whose main data began in frames
        // never seen (a cut stream) was consumed and gives silence. At the end of the input a
        // frame that is cut short, and any damaged frame, end the playback.
        bool goes_on = err == ERR_MP3_MAINDATA_UNDERFLOW || (err == ERR_MP3_INDATA_UNDERFLOW && !self->eof);
        if (!goes_on) {
            *buffer_length = 0;
            self->eof = true;
            unlock(self);
            return GET_BUFFER_ERROR;
        }
    }
    self->samples_decoded += bytes / 2;
    bool more = next_frame(self) || !self->eof;
    *buffer_length = bytes;
    bool want_refill = INBUF_FREE(self) > MP3_REFILL_FREE;
    unlock(self);
    if (want_refill) {
        queue_refill(self);
    }
    return more ? GET_BUFFER_MORE_DATA : GET_BUFFER_DONE;
}

// ---- Levels and counts --------------------------------------------------------------------------

float common_hal_audiomp3_mp3file_get_rms_level(audiomp3_mp3file_obj_t *self) {
    const int16_t *samples = self->pcm_buffer[self->buffer_index];
    uint32_t n = self->base.max_buffer_length / 2;
    if (samples == nullptr || n == 0) {
        return 0.0f;
    }
    float sumsq = 0.0f;
    for (uint32_t i = 0; i < n; i++) {
        sumsq += (float)samples[i] * (float)samples[i];
    }
    return sqrtf(sumsq) / (float)n;
}

uint32_t common_hal_audiomp3_mp3file_get_samples_decoded(audiomp3_mp3file_obj_t *self) {
    return self->samples_decoded;
}
