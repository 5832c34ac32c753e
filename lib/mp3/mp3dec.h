// MPEG audio Layer III decoder kit (ISO/IEC 11172-3 and its half-rate extensions): frame sync,
// frame headers and side information. Every length and index read from the stream is checked
// against the bytes given, so a damaged stream gives an error and nothing is read beyond them.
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

typedef struct {
    int bitrate; // bits per second
    int nChans;
    int samprate;
    int bitsPerSample;
    int outputSamps; // samples of all channels in one decoded frame
    int layer;
    int version; // MPEGVersion
} MP3FrameInfo;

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

typedef struct {
    int part2_3_length, big_values, global_gain, scalefac_compress;
    bool window_switching;
    int block_type;
    bool mixed_block;
    int table_select[3];
    int subblock_gain[3];
    int region0_count, region1_count;
    bool preflag, scalefac_scale, count1table_select;
} mp3_granule_channel_t;

typedef struct {
    int main_data_begin;
    int private_bits;
    int scfsi[2]; // four bands per channel, MPEG-1 only
    mp3_granule_channel_t gr[2][2];
} mp3_side_info_t;

// Parses the 4 header bytes at buf; 0 or ERR_MP3_INVALID_FRAMEHEADER for anything but a Layer III
// header with a known bitrate (free format is not supported) and sample rate.
int mp3_parse_header(const uint8_t *buf, mp3_header_t *h);
// Parses the side information of a frame whose header h was parsed, from the `len` bytes that
// follow the header (and CRC); checks every field's range.
int mp3_parse_side_info(const mp3_header_t *h, const uint8_t *buf, int len, mp3_side_info_t *si);

// ---- Bit reservoir ----------------------------------------------------------------------------
// A frame's main data may begin up to 511 bytes back, inside the main data of earlier frames.
#define MP3_RESERVOIR_BACK (511)
#define MP3_MAIN_DATA_MAX (1441) // the longest frame: 320 kbit/s at 32 kHz, padded
typedef struct {
    uint8_t buf[MP3_RESERVOIR_BACK + MP3_MAIN_DATA_MAX];
    int len; // bytes held, the newest last
} mp3_reservoir_t;

void mp3_reservoir_reset(mp3_reservoir_t *r);
// Appends a frame's main data and finds where its granules start: *start and *avail cover the
// main_data_begin bytes held from earlier frames and this frame's own. ERR_MP3_MAINDATA_UNDERFLOW
// when fewer bytes are held than main_data_begin (the data is still kept for the next frames),
// ERR_MP3_INVALID_SIDEINFO when this frame's main data is longer than any frame's.
int mp3_reservoir_frame(mp3_reservoir_t *r, int main_data_begin, const uint8_t *main_data, int main_len,
    const uint8_t **start, int *avail);

// ---- Scale factors --------------------------------------------------------------------------------
typedef struct {
    uint8_t l[22];    // long-block bands
    uint8_t s[13][3]; // short-block bands by window
} mp3_scalefac_t;

struct mp3_bits_t;
// Reads the MPEG-1 scale factors of one granule and channel; granule 1 copies the band groups
// that scfsi marks from `prev` (granule 0). Returns the bits read, or ERR_MP3_INVALID_SCALEFACT when
// they run beyond part2_3_length or the data.
int mp3_read_scalefactors_mpeg1(struct mp3_bits_t *b, const mp3_granule_channel_t *g, int gr, int scfsi,
    const mp3_scalefac_t *prev, mp3_scalefac_t *sf);

// Offset of the first position in buf[0..len) that starts a valid Layer III header, or -1.
int MP3FindSyncWord(const uint8_t *buf, int len);
