// MPEG audio Layer III decoder kit (ISO/IEC 11172-3 and its half-rate extensions). Frame sync,
// headers and frame information are ours (lib/mp3/frame.cpp); decoding a frame into PCM is done
// by the fixed-point decoder library libmad (lib/mp3/decoder.cpp), one frame per call.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum {
    ERR_MP3_NONE = 0,
    ERR_MP3_INDATA_UNDERFLOW = -1,   // fewer bytes than the frame needs
    ERR_MP3_MAINDATA_UNDERFLOW = -2, // the bit reservoir reaches before the data seen so far
    ERR_MP3_FREE_BITRATE_SYNC = -3,
    ERR_MP3_OUT_OF_MEMORY = -4,
    ERR_MP3_NULL_POINTER = -5,
    ERR_MP3_INVALID_FRAMEHEADER = -6,
    ERR_MP3_INVALID_SIDEINFO = -7,
    ERR_MP3_INVALID_SCALEFACT = -8,
    ERR_MP3_INVALID_HUFFCODES = -9,
    ERR_MP3_INVALID_DEQUANTIZE = -10,
    ERR_MP3_INVALID_IMDCT = -11,
    ERR_MP3_INVALID_SUBBAND = -12,
};

typedef enum { MPEG1 = 0, MPEG2 = 1, MPEG25 = 2 } MPEGVersion;

#define MP3_GRANULE_SAMPLES (576) // per channel; MPEG-1 frames have two granules, the others one
#define MP3_MAX_OUTPUT_SAMPLES (2 * 2 * MP3_GRANULE_SAMPLES) // of all channels, in one frame
#define MP3_FRAME_MAX (1441) // the longest frame: 320 kbit/s at 32 kHz, padded

typedef struct {
    int bitrate; // bits per second
    int nChans;
    int samprate;
    int bitsPerSample;
    int outputSamps; // samples of all channels in one decoded frame
    int layer;
    int version; // MPEGVersion
} MP3FrameInfo;

// The decoder's state (opaque to callers).
typedef struct mp3_decoder *HMP3Decoder;

// The fields of a frame header that decoding needs.
typedef struct {
    MPEGVersion version;
    int layer;
    bool crc;
    int bitrate_index, samplerate_index;
    bool padding;
    int mode; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int mode_ext;
    int channels;
    int samprate, bitrate;
    int frame_bytes;     // header, CRC, side information and main data of this frame
    int side_info_bytes;
    int granules;        // 2 for MPEG-1, 1 for the half rates
} mp3_header_t;

// Parses the 4 header bytes at buf; 0 or ERR_MP3_INVALID_FRAMEHEADER for anything but a Layer III
// header with a known bitrate (free format is not supported) and sample rate.
int mp3_parse_header(const uint8_t *buf, mp3_header_t *h);

// Offset of the first position in buf[0..len) that starts a valid Layer III header, or -1.
int MP3FindSyncWord(const uint8_t *buf, int len);
// Fills info from the frame header at buf (4 bytes are read); 0, or ERR_MP3_INVALID_FRAMEHEADER.
int MP3GetNextFrameInfo(HMP3Decoder decoder, MP3FrameInfo *info, const uint8_t *buf);

// A fresh decoder, or null when there is no memory for it.
HMP3Decoder MP3InitDecoder(void);
void MP3FreeDecoder(HMP3Decoder decoder);
// Forgets the bit reservoir and the synthesis history, as for a new stream.
void mp3_decoder_reset(HMP3Decoder decoder);
// Decodes the frame at *inbuf (of the *bytes_left bytes there) into interleaved 16-bit PCM at
// outbuf (the frame's outputSamps samples; room for MP3_MAX_OUTPUT_SAMPLES is enough). On
// success *inbuf and *bytes_left move past exactly that frame. ERR_MP3_INDATA_UNDERFLOW: the
// frame is not complete in the bytes given, nothing is consumed. ERR_MP3_MAINDATA_UNDERFLOW: the
// frame's main data begins in frames not seen (after a seek or at the start of a cut stream);
// the frame is consumed into the reservoir and the output is silence. Other negative results:
// the frame is damaged (it is consumed). use_size is unused (0).
int MP3Decode(HMP3Decoder decoder, const uint8_t **inbuf, int *bytes_left, int16_t *outbuf, int use_size);
