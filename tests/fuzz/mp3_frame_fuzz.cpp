// Fuzzing the Layer III frame layer: walks the input from sync to sync as a player does, parsing
// each header and the side information after it. Every parsed field must lie in its range.
#include <stdint.h>
#include <stdlib.h>

#include "lib/mp3/mp3dec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int len = size > 1 << 20 ? 1 << 20 : (int)size;
    int pos = 0;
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
        }
        pos += 1; // also finds headers inside a damaged frame
    }
    return 0;
}
