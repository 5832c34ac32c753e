// A DEFLATE decoder (RFC 1951) with the zlib (RFC 1950) and gzip (RFC 1952) containers.
// It decodes into a caller-grown output buffer and stops, resumable, when the buffer is full;
// every table index and back reference is checked, so a damaged stream gives an error code
// and never a read or write outside the input, the output or the state.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Results.
#define UZLIB_OK 0             // the output space is used up and more remains
#define UZLIB_DONE 1           // the stream has ended (and its trailer matched)
#define UZLIB_DATA_ERROR (-3)  // malformed or truncated data, bad header
#define UZLIB_CHKSUM_ERROR (-4)
#define UZLIB_DICT_ERROR (-5)  // a back reference before the start of the output

#define UZLIB_CHKSUM_NONE 0
#define UZLIB_CHKSUM_ADLER 1
#define UZLIB_CHKSUM_CRC 2

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct uzlib_tree {
    uint16_t table[16];
    uint16_t trans[288];
};

struct uzlib_uncomp {
    // Set by the caller: the whole input, and the output space to fill next.
    const uint8_t *source;
    const uint8_t *source_limit;
    uint8_t *dest_start;  // the first output byte: back references may reach this far
    uint8_t *dest;
    uint8_t *dest_limit;

    // Optional history ring for callers that do not keep the whole output (null: none).
    uint8_t *dict_ring;
    uint32_t dict_size;
    uint32_t dict_idx;
    uint32_t produced;  // bytes written in all, for checking references against the ring

    uint32_t tag;       // bits not yet used, lowest first
    uint8_t bitcount;
    uint8_t overrun;    // a read went past source_limit
    uint8_t bfinal;
    uint8_t btype;      // of the current block; UZLIB_BTYPE_NONE between blocks
    uint8_t eof;
    uint8_t checksum_type;
    uint32_t curlen;    // bytes left of a stored block or of a back reference
    uint32_t lz_off;    // distance of the back reference being copied
    uint32_t checksum;

    struct uzlib_tree ltree;
    struct uzlib_tree dtree;
};

#define UZLIB_BTYPE_NONE 0xff

// Resets the state; dict (dict_len bytes) is a history ring, or null when the output buffer
// itself holds the history (from dest_start on). Sets no source or destination.
void uzlib_uncompress_init(struct uzlib_uncomp *d, void *dict, unsigned int dict_len);
// Header checks: the log2 window size (8 to 15) or UZLIB_DATA_ERROR. They select the check
// of the trailer.
int uzlib_zlib_parse_header(struct uzlib_uncomp *d);
int uzlib_gzip_parse_header(struct uzlib_uncomp *d);
// Decodes into [dest, dest_limit): UZLIB_OK, UZLIB_DONE or an error.
int uzlib_uncompress(struct uzlib_uncomp *d);
// The same, keeping the running checksum over the bytes produced and checking the trailer
// at the end of the stream.
int uzlib_uncompress_chksum(struct uzlib_uncomp *d);

uint32_t uzlib_adler32(const void *data, size_t length, uint32_t prev_sum);
uint32_t uzlib_crc32(const void *data, size_t length, uint32_t crc);
