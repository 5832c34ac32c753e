// Frame decoding over libmad: each call hands libmad one frame (with the next frame's first bytes,
// whose main-data pointer tells how much of this frame's data belongs to the frames after it) in a
// buffer of our own, and turns its fixed-point synthesis output into rounded, clipped 16-bit PCM.
#include <mad.h>
#include <stdlib.h>
#include <string.h>

#include "lib/mp3/mp3dec.h"

// libmad refuses a frame unless MAD_BUFFER_GUARD bytes follow it, and Huffman data of a damaged
// frame can run up to 4 x 4095 bits past its side information: zeros beyond the copied bytes keep
// every read inside `in`.
#define MP3_HUFFMAN_REACH (2048)

struct mp3_decoder {
    struct mad_stream stream;
    struct mad_frame frame;
    struct mad_synth synth;
    uint8_t in[MP3_FRAME_MAX + MAD_BUFFER_GUARD + MP3_HUFFMAN_REACH];
};

static void start(HMP3Decoder d) {
    mad_stream_init(&d->stream);
    mad_frame_init(&d->frame);
    mad_synth_init(&d->synth);
    // The frame layer checks nothing of a CRC either: a frame with a wrong one plays as it is.
    mad_stream_options(&d->stream, MAD_OPTION_IGNORECRC);
}

static void finish(HMP3Decoder d) {
    mad_synth_finish(&d->synth);
    mad_frame_finish(&d->frame);
    mad_stream_finish(&d->stream);
}

// libmad allocates its reservoir and overlap buffers from the C heap itself; its state lives there
// too, next to them.
HMP3Decoder MP3InitDecoder(void) {
    HMP3Decoder d = (HMP3Decoder)calloc(1, sizeof(struct mp3_decoder));
    if (d != nullptr) {
        start(d);
    }
    return d;
}

void MP3FreeDecoder(HMP3Decoder decoder) {
    if (decoder != nullptr) {
        finish(decoder);
        free(decoder);
    }
}

void mp3_decoder_reset(HMP3Decoder decoder) {
    finish(decoder);
    start(decoder);
}

// 28 fraction bits to 16, rounded to nearest and clipped to the 16-bit range.
static inline int16_t to_pcm16(mad_fixed_t s) {
    int64_t v = (int64_t)s + (1 << (MAD_F_FRACBITS - 16));
    if (v >= MAD_F_ONE) {
        return 32767;
    }
    if (v < -MAD_F_ONE) {
        return -32768;
    }
    return (int16_t)(v >> (MAD_F_FRACBITS + 1 - 16));
}

static int kit_error(enum mad_error e) {
    switch (e) {
        case MAD_ERROR_BUFLEN:
            return ERR_MP3_INDATA_UNDERFLOW;
        case MAD_ERROR_BADDATAPTR:
            return ERR_MP3_MAINDATA_UNDERFLOW;
        case MAD_ERROR_NOMEM:
            return ERR_MP3_OUT_OF_MEMORY;
        case MAD_ERROR_BUFPTR:
            return ERR_MP3_NULL_POINTER;
        case MAD_ERROR_BADFRAMELEN:
        case MAD_ERROR_BADBIGVALUES:
        case MAD_ERROR_BADBLOCKTYPE:
        case MAD_ERROR_BADSCFSI:
        case MAD_ERROR_BADMODE:
        case MAD_ERROR_BADBITALLOC:
            return ERR_MP3_INVALID_SIDEINFO;
        case MAD_ERROR_BADSCALEFACTOR:
        case MAD_ERROR_BADPART3LEN:
            return ERR_MP3_INVALID_SCALEFACT;
        case MAD_ERROR_BADHUFFTABLE:
        case MAD_ERROR_BADHUFFDATA:
            return ERR_MP3_INVALID_HUFFCODES;
        case MAD_ERROR_BADSTEREO:
            return ERR_MP3_INVALID_DEQUANTIZE;
        default:
            return ERR_MP3_INVALID_FRAMEHEADER;
    }
}

int MP3Decode(HMP3Decoder d, const uint8_t **inbuf, int *bytes_left, int16_t *outbuf, int use_size) {
    (void)use_size;
    if (d == nullptr || inbuf == nullptr || *inbuf == nullptr || bytes_left == nullptr || outbuf == nullptr) {
        return ERR_MP3_NULL_POINTER;
    }
    if (*bytes_left < 4) {
        return ERR_MP3_INDATA_UNDERFLOW;
    }
    mp3_header_t h;
    if (mp3_parse_header(*inbuf, &h) != ERR_MP3_NONE) {
        return ERR_MP3_INVALID_FRAMEHEADER;
    }
    if (*bytes_left < h.frame_bytes) {
        return ERR_MP3_INDATA_UNDERFLOW;
    }
    // The frame and as much of the next header (with its CRC and main-data pointer) as is there;
    // at the end of the input the zeros say that no frame follows.
    int copy = *bytes_left < h.frame_bytes + MAD_BUFFER_GUARD ? *bytes_left : h.frame_bytes + MAD_BUFFER_GUARD;
    memcpy(d->in, *inbuf, (size_t)copy);
    memset(d->in + copy, 0, sizeof(d->in) - (size_t)copy);
    mad_stream_buffer(&d->stream, d->in, (unsigned long)(h.frame_bytes + MAD_BUFFER_GUARD));
    d->stream.error = MAD_ERROR_NONE;

    int result = ERR_MP3_NONE;
    if (mad_frame_decode(&d->frame, &d->stream) != 0) {
        result = kit_error(d->stream.error);
    }
    if (result == ERR_MP3_INDATA_UNDERFLOW) {
        return result; // not reached with a whole frame given, but nothing is consumed then
    }
    *inbuf += h.frame_bytes;
    *bytes_left -= h.frame_bytes;
    int samples = h.channels * MP3_GRANULE_SAMPLES * h.granules;
    if (result != ERR_MP3_NONE) {
        memset(outbuf, 0, (size_t)samples * sizeof(int16_t));
        return result;
    }
    mad_synth_frame(&d->synth, &d->frame);
    const struct mad_pcm *pcm = &d->synth.pcm;
    int nch = pcm->channels < h.channels ? pcm->channels : h.channels;
    int len = pcm->length < (unsigned)(MP3_GRANULE_SAMPLES * h.granules) ? pcm->length
                                                                         : MP3_GRANULE_SAMPLES * h.granules;
    if (len * nch < samples) {
        memset(outbuf, 0, (size_t)samples * sizeof(int16_t)); // what libmad did not fill is silence
    }
    for (int i = 0; i < len; i++) {
        for (int ch = 0; ch < nch; ch++) {
            outbuf[i * h.channels + ch] = to_pcm16(pcm->samples[ch][i]);
        }
    }
    return ERR_MP3_NONE;
}
