// Fuzzing the Layer III frame layer: walks the input from sync to sync as a player does, parsing
// each header and the side information after it, passing the main data through the bit reservoir
// and reading the scale factors. Every parsed field must lie in its range.
#include <stdint.h>
#include <stdlib.h>

#include "lib/mp3/bits.h"
#include "lib/mp3/mp3dec.h"

static mp3_reservoir_t reservoir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int len = size > 1 << 20 ? 1 << 20 : (int)size;
    int pos = 0;
    mp3_reservoir_reset(&reservoir);
    while (pos < len) {
        int off = MP3FindSyncWord(data + pos, len - pos);
        if (off < 0) {
            break;
        }
        pos += off;
        mp3_header_t h;
        if (mp3_parse_header(data + pos, &h) != ERR_MP3_NONE) {
            abort(); // the search only stops at valid headers
        }
        int after = pos + 4 + (h.crc ? 2 : 0);
        mp3_side_info_t si;
        if (after <= len && mp3_parse_side_info(&h, data + after, len - after, &si) == ERR_MP3_NONE) {
            for (int gr = 0; gr < h.granules; gr++) {
                for (int ch = 0; ch < h.channels; ch++) {
                    const mp3_granule_channel_t *g = &si.gr[gr][ch];
                    if (g->big_values > 288 || g->table_select[0] > 31 || g->region0_count > 15) {
                        abort();
                    }
                }
            }
            int main_at = after + h.side_info_bytes;
            int end = pos + h.frame_bytes < len ? pos + h.frame_bytes : len;
            const uint8_t *start;
            int avail;
            if (main_at <= end && mp3_reservoir_frame(&reservoir, si.main_data_begin, data + main_at, end - main_at,
                                      &start, &avail) == ERR_MP3_NONE && h.version == MPEG1) {
                mp3_bits_t b;
                mp3_bits_init(&b, start, avail);
                mp3_scalefac_t sf[2][2];
                for (int gr = 0; gr < 2; gr++) {
                    for (int ch = 0; ch < h.channels; ch++) {
                        const mp3_granule_channel_t *g = &si.gr[gr][ch];
                        int granule_start = b.pos;
                        int used = mp3_read_scalefactors_mpeg1(&b, g, gr, si.scfsi[ch], &sf[0][ch], &sf[gr][ch]);
                        if (used > g->part2_3_length) {
                            abort();
                        }
                        b.pos = granule_start + g->part2_3_length;
                    }
                }
            }
        }
        pos += 1; // also finds headers inside a damaged frame
    }
    return 0;
}
