// The bit reservoir: the tail of earlier frames' main data that a frame's granules may start in.
// Only the last 511 bytes can ever be reached, so that is all that is kept.
#include <string.h>

#include "lib/mp3/mp3dec.h"

void mp3_reservoir_reset(mp3_reservoir_t *r) {
    r->len = 0;
}

int mp3_reservoir_frame(mp3_reservoir_t *r, int main_data_begin, const uint8_t *main_data, int main_len,
    const uint8_t **start, int *avail) {
    if (main_len < 0 || main_len > MP3_MAIN_DATA_MAX || main_data_begin < 0 || main_data_begin > MP3_RESERVOIR_BACK) {
        return ERR_MP3_INVALID_SIDEINFO;
    }
    if (r->len > MP3_RESERVOIR_BACK) {
        memmove(r->buf, r->buf + r->len - MP3_RESERVOIR_BACK, MP3_RESERVOIR_BACK);
        r->len = MP3_RESERVOIR_BACK;
    }
    int held = r->len;
    memcpy(r->buf + r->len, main_data, (size_t)main_len);
    r->len += main_len;
    if (main_data_begin > held) {
        return ERR_MP3_MAINDATA_UNDERFLOW;
    }
    *start = r->buf + held - main_data_begin;
    *avail = main_data_begin + main_len;
    return ERR_MP3_NONE;
}
