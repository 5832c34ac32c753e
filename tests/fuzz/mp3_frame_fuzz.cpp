// Fuzzing the Layer III frame layer: walks the input from sync to sync as a player does, parsing
// each header and its frame information and, where libmad is built in, decoding the frame there.
// The search stops only at valid headers, and a decode consumes exactly one frame or nothing.
#include <stdint.h>
#include <stdlib.h>

#include "lib/mp3/mp3dec.h"

#ifdef OV_MP3_DECODE
static HMP3Decoder decoder;
static int16_t pcm[MP3_MAX_OUTPUT_SAMPLES];
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int len = size > 1 << 20 ? 1 << 20 : (int)size;
    int pos = 0;
#ifdef OV_MP3_DECODE
    if (decoder == nullptr) {
        decoder = MP3InitDecoder();
    }
    mp3_decoder_reset(decoder);
#endif
    while (pos < len) {
        int off = MP3FindSyncWord(data + pos, len - pos);
        if (off < 0) {
            break;
        }
        pos += off;
        mp3_header_t h;
        MP3FrameInfo info;
        if (mp3_parse_header(data + pos, &h) != ERR_MP3_NONE || MP3GetNextFrameInfo(nullptr, &info, data + pos) != 0) {
            abort();
        }
        if (info.outputSamps > MP3_MAX_OUTPUT_SAMPLES || h.frame_bytes > MP3_FRAME_MAX) {
            abort();
        }
#ifdef OV_MP3_DECODE
        const uint8_t *in = data + pos;
        int left = len - pos;
        int r = MP3Decode(decoder, &in, &left, pcm, 0);
        int used = (int)(in - (data + pos));
        if (used + left != len - pos || (r == ERR_MP3_INDATA_UNDERFLOW ? used != 0 : used != h.frame_bytes)) {
            abort();
        }
        if (r == ERR_MP3_INDATA_UNDERFLOW && len - pos >= h.frame_bytes) {
            abort();
        }
#endif
        pos += 1; // also finds headers inside a damaged frame
    }
    return 0;
}
