// Layer III frame headers, the sync search and the frame information, with the tables of bitrates
// and sample rates; fields whose values the format reserves are refused here.
#include "lib/mp3/mp3dec.h"

// kbit/s by bitrate index: MPEG-1 Layer III, and the half-rate versions' Layer III.
static const uint16_t bitrates[2][15] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// Rows follow the MPEGVersion values and columns the header's sample rate index, so reordering
// that enum would break the lookup.
static const uint16_t samprates[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

// Reads four bytes with no length to check against, so the caller must have them. On failure h may
// be partly filled and must not be used.
int mp3_parse_header(const uint8_t *buf, mp3_header_t *h) {
    if (buf[0] != 0xFF || (buf[1] & 0xE0) != 0xE0) {
        return ERR_MP3_INVALID_FRAMEHEADER;
    }
    int version_bits = (buf[1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    int layer_bits = (buf[1] >> 1) & 3;   // 1: Layer III
    if (version_bits == 1 || layer_bits != 1) {
        return ERR_MP3_INVALID_FRAMEHEADER;
    }
    h->version = version_bits == 3 ? MPEG1 : (version_bits == 2 ? MPEG2 : MPEG25);
    h->layer = 3;
    // The header bit is inverted: 0 means that a CRC follows the header.
    h->crc = (buf[1] & 1) == 0;
    h->bitrate_index = buf[2] >> 4;
    h->samplerate_index = (buf[2] >> 2) & 3;
    // Refusing these indexes here keeps both table lookups below in bounds and the bitrate above
    // zero.
    if (h->bitrate_index == 0 || h->bitrate_index == 15 || h->samplerate_index == 3) {
        return ERR_MP3_INVALID_FRAMEHEADER;
    }
    h->padding = (buf[2] >> 1) & 1;
    h->mode = buf[3] >> 6;
    h->mode_ext = (buf[3] >> 4) & 3;
    if ((buf[3] & 3) == 2) { // reserved emphasis
        return ERR_MP3_INVALID_FRAMEHEADER;
    }
    h->channels = h->mode == 3 ? 1 : 2;
    h->samprate = samprates[h->version][h->samplerate_index];
    h->bitrate = bitrates[h->version == MPEG1 ? 0 : 1][h->bitrate_index] * 1000;
    h->granules = h->version == MPEG1 ? 2 : 1;
    // A frame's samples per channel over 8 bits: 1152 / 8 = 144, or 576 / 8 = 72. At 128 kbit/s
    // and 44100 Hz, 144 * 128000 / 44100 truncates to 417 bytes, 418 with padding.
    int per_frame = h->version == MPEG1 ? 144 : 72;
    h->frame_bytes = per_frame * h->bitrate / h->samprate + (h->padding ? 1 : 0);
    if (h->version == MPEG1) {
        h->side_info_bytes = h->channels == 1 ? 17 : 32;
    } else {
        h->side_info_bytes = h->channels == 1 ? 9 : 17;
    }
    if (h->frame_bytes < 4 + (h->crc ? 2 : 0) + h->side_info_bytes) {
        return ERR_MP3_INVALID_FRAMEHEADER;
    }
    return ERR_MP3_NONE;
}

int MP3FindSyncWord(const uint8_t *buf, int len) {
    if (buf == nullptr) {
        return -1;
    }
    mp3_header_t h;
    // The bound leaves four readable bytes at i; a len below 4 skips the loop and gives -1.
    for (int i = 0; i + 4 <= len; i++) {
        // Only the header is checked, so the frame found may extend past len.
        if (buf[i] == 0xFF && (buf[i + 1] & 0xE0) == 0xE0 && mp3_parse_header(buf + i, &h) == ERR_MP3_NONE) {
            return i;
        }
    }
    return -1;
}

int MP3GetNextFrameInfo(HMP3Decoder decoder, MP3FrameInfo *info, const uint8_t *buf) {
    (void)decoder; // the header alone tells everything asked for here
    // Parsing into a local leaves info untouched when the header is refused.
    mp3_header_t h;
    if (info == nullptr || buf == nullptr) {
        return ERR_MP3_NULL_POINTER;
    }
    if (mp3_parse_header(buf, &h) != ERR_MP3_NONE) {
        return ERR_MP3_INVALID_FRAMEHEADER;
    }
    info->bitrate = h.bitrate;
    info->nChans = h.channels;
    info->samprate = h.samprate;
    info->bitsPerSample = 16;
    // Matches the count MP3Decode writes: 2 * 576 * 2 = 2304 for MPEG-1 stereo.
    info->outputSamps = h.channels * MP3_GRANULE_SAMPLES * h.granules;
    info->layer = h.layer;
    info->version = h.version;
    return ERR_MP3_NONE;
}
