// Layer III frame headers and side information, with the tables of bitrates and sample rates;
// fields whose values the format reserves are refused here, before anything reads by them.
#include <string.h>

#include "lib/mp3/bits.h"
#include "lib/mp3/mp3dec.h"

// kbit/s by bitrate index: MPEG-1 Layer III, and the half-rate versions' Layer III.
static const uint16_t bitrates[2][15] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
static const uint16_t samprates[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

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
    h->crc = (buf[1] & 1) == 0;
    h->bitrate_index = buf[2] >> 4;
    h->samplerate_index = (buf[2] >> 2) & 3;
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
    for (int i = 0; i + 4 <= len; i++) {
        if (buf[i] == 0xFF && (buf[i + 1] & 0xE0) == 0xE0 && mp3_parse_header(buf + i, &h) == ERR_MP3_NONE) {
            return i;
        }
    }
    return -1;
}

int mp3_parse_side_info(const mp3_header_t *h, const uint8_t *buf, int len, mp3_side_info_t *si) {
    if (len < h->side_info_bytes) {
        return ERR_MP3_INDATA_UNDERFLOW;
    }
    memset(si, 0, sizeof(*si));
    mp3_bits_t b;
    mp3_bits_init(&b, buf, h->side_info_bytes);
    const bool mpeg1 = h->version == MPEG1;
    const int nch = h->channels;
    if (mpeg1) {
        si->main_data_begin = (int)mp3_get_bits(&b, 9);
        si->private_bits = (int)mp3_get_bits(&b, nch == 1 ? 5 : 3);
        for (int ch = 0; ch < nch; ch++) {
            si->scfsi[ch] = (int)mp3_get_bits(&b, 4);
        }
    } else {
        si->main_data_begin = (int)mp3_get_bits(&b, 8);
        si->private_bits = (int)mp3_get_bits(&b, nch == 1 ? 1 : 2);
    }
    for (int gr = 0; gr < h->granules; gr++) {
        for (int ch = 0; ch < nch; ch++) {
            mp3_granule_channel_t *g = &si->gr[gr][ch];
            g->part2_3_length = (int)mp3_get_bits(&b, 12);
            g->big_values = (int)mp3_get_bits(&b, 9);
            g->global_gain = (int)mp3_get_bits(&b, 8);
            g->scalefac_compress = (int)mp3_get_bits(&b, mpeg1 ? 4 : 9);
            g->window_switching = mp3_get_bits(&b, 1);
            if (g->window_switching) {
                g->block_type = (int)mp3_get_bits(&b, 2);
                g->mixed_block = mp3_get_bits(&b, 1);
                for (int r = 0; r < 2; r++) {
                    g->table_select[r] = (int)mp3_get_bits(&b, 5);
                }
                for (int w = 0; w < 3; w++) {
                    g->subblock_gain[w] = (int)mp3_get_bits(&b, 3);
                }
                // Block type 0 is not a switched window; the regions follow from the block type.
                if (g->block_type == 0) {
                    return ERR_MP3_INVALID_SIDEINFO;
                }
                g->region0_count = g->block_type == 2 && !g->mixed_block ? 8 : 7;
                g->region1_count = 20 - g->region0_count;
            } else {
                for (int r = 0; r < 3; r++) {
                    g->table_select[r] = (int)mp3_get_bits(&b, 5);
                }
                g->region0_count = (int)mp3_get_bits(&b, 4);
                g->region1_count = (int)mp3_get_bits(&b, 3);
            }
            g->preflag = mpeg1 ? mp3_get_bits(&b, 1) : false;
            g->scalefac_scale = mp3_get_bits(&b, 1);
            g->count1table_select = mp3_get_bits(&b, 1);
            // 576 lines hold at most 288 pairs; tables 4 and 14 do not exist.
            if (g->big_values > 288) {
                return ERR_MP3_INVALID_SIDEINFO;
            }
            for (int r = 0; r < 3; r++) {
                if (g->table_select[r] == 4 || g->table_select[r] == 14) {
                    return ERR_MP3_INVALID_SIDEINFO;
                }
            }
        }
    }
    return ERR_MP3_NONE;
}
