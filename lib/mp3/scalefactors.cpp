// MPEG-1 scale factors: two field widths chosen by scalefac_compress, long bands in four groups
// that granule 1 may share with granule 0, short bands by window, mixed blocks as both.
#include <string.h>

#include "lib/mp3/bits.h"
#include "lib/mp3/mp3dec.h"

static const uint8_t slen_table[2][16] = {
    {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3},
};
// First long band of each scfsi group, and the end of the last.
static const uint8_t long_groups[5] = {0, 6, 11, 16, 21};

int mp3_read_scalefactors_mpeg1(mp3_bits_t *b, const mp3_granule_channel_t *g, int gr, int scfsi,
    const mp3_scalefac_t *prev, mp3_scalefac_t *sf) {
    const int slen1 = slen_table[0][g->scalefac_compress & 15];
    const int slen2 = slen_table[1][g->scalefac_compress & 15];
    const int begin = b->pos;
    memset(sf, 0, sizeof(*sf));
    if (g->window_switching && g->block_type == 2) {
        int first_short = 0;
        if (g->mixed_block) {
            for (int band = 0; band < 8; band++) {
                sf->l[band] = (uint8_t)mp3_get_bits(b, slen1);
            }
            first_short = 3;
        }
        for (int band = first_short; band < 12; band++) {
            int n = band < 6 ? slen1 : slen2;
            for (int w = 0; w < 3; w++) {
                sf->s[band][w] = (uint8_t)mp3_get_bits(b, n);
            }
        }
    } else {
        for (int group = 0; group < 4; group++) {
            int n = group < 2 ? slen1 : slen2;
            bool shared = gr == 1 && prev != nullptr && (scfsi >> (3 - group)) & 1;
            for (int band = long_groups[group]; band < long_groups[group + 1]; band++) {
                sf->l[band] = shared ? prev->l[band] : (uint8_t)mp3_get_bits(b, n);
            }
        }
    }
    int used = b->pos - begin;
    if (b->overrun || used > g->part2_3_length) {
        return ERR_MP3_INVALID_SCALEFACT;
    }
    return used;
}
