// The zlib and gzip containers: header checks before the DEFLATE data, and the trailer check
// after it.
#include "lib/inflate/inflate.h"

#define GZ_FHCRC 0x02
#define GZ_FEXTRA 0x04
#define GZ_FNAME 0x08
#define GZ_FCOMMENT 0x10
#define GZ_FRESERVED 0xe0

// Header bytes are whole bytes before any bit has been read.
static int next_byte(struct uzlib_uncomp *d) {
    if (d->source >= d->source_limit) {
        return -1;
    }
    return *d->source++;
}

static bool skip(struct uzlib_uncomp *d, size_t n) {
    if ((size_t)(d->source_limit - d->source) < n) {
        return false;
    }
    d->source += n;
    return true;
}

static bool skip_string(struct uzlib_uncomp *d) {
    int c;
    do {
        c = next_byte(d);
    } while (c > 0);
    return c == 0;
}

int uzlib_zlib_parse_header(struct uzlib_uncomp *d) {
    int cmf = next_byte(d);
    int flg = next_byte(d);
    if (flg < 0 || cmf < 0) {
        return UZLIB_DATA_ERROR;
    }
    // Method 8 (deflate), a window of at most 32 KiB, no preset dictionary, and the check
    // value that makes the pair a multiple of 31.
    if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0 || (cmf * 256 + flg) % 31 != 0) {
        return UZLIB_DATA_ERROR;
    }
    d->checksum_type = UZLIB_CHKSUM_ADLER;
    d->checksum = 1;
    return (cmf >> 4) + 8;
}

int uzlib_gzip_parse_header(struct uzlib_uncomp *d) {
    int id1 = next_byte(d), id2 = next_byte(d), cm = next_byte(d), flg = next_byte(d);
    if (id1 != 0x1f || id2 != 0x8b || cm != 8 || flg < 0 || (flg & GZ_FRESERVED) != 0) {
        return UZLIB_DATA_ERROR;
    }
    // Modification time, extra flags, operating system.
    if (!skip(d, 6)) {
        return UZLIB_DATA_ERROR;
    }
    if (flg & GZ_FEXTRA) {
        int lo = next_byte(d), hi = next_byte(d);
        if (hi < 0 || lo < 0 || !skip(d, (size_t)(lo | hi << 8))) {
            return UZLIB_DATA_ERROR;
        }
    }
    if ((flg & GZ_FNAME) && !skip_string(d)) {
        return UZLIB_DATA_ERROR;
    }
    if ((flg & GZ_FCOMMENT) && !skip_string(d)) {
        return UZLIB_DATA_ERROR;
    }
    if ((flg & GZ_FHCRC) && !skip(d, 2)) {
        return UZLIB_DATA_ERROR;
    }
    d->checksum_type = UZLIB_CHKSUM_CRC;
    d->checksum = 0xffffffffu;
    return 15;
}

// Reads the trailer that follows the last block (the decoder has dropped the bits left of its
// last byte) and compares it with the running check.
static int check_trailer(struct uzlib_uncomp *d) {
    if (d->checksum_type == UZLIB_CHKSUM_NONE) {
        return UZLIB_DONE;
    }
    if (d->source_limit - d->source < 4) {
        return UZLIB_DATA_ERROR;
    }
    const uint8_t *p = d->source;
    d->source += 4;
    if (d->checksum_type == UZLIB_CHKSUM_ADLER) {
        uint32_t want = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
        return want == d->checksum ? UZLIB_DONE : UZLIB_CHKSUM_ERROR;
    }
    uint32_t want = (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    if (want != ~d->checksum) {
        return UZLIB_CHKSUM_ERROR;
    }
    // The length word (size modulo 2^32) is read but not compared.
    if (!skip(d, 4)) {
        return UZLIB_DATA_ERROR;
    }
    return UZLIB_DONE;
}

int uzlib_uncompress_chksum(struct uzlib_uncomp *d) {
    uint8_t *start = d->dest;
    int res = uzlib_uncompress(d);
    size_t n = (size_t)(d->dest - start);
    if (d->checksum_type == UZLIB_CHKSUM_ADLER) {
        d->checksum = uzlib_adler32(start, n, d->checksum);
    } else if (d->checksum_type == UZLIB_CHKSUM_CRC) {
        d->checksum = uzlib_crc32(start, n, d->checksum);
    }
    if (res == UZLIB_DONE) {
        res = check_trailer(d);
    }
    return res;
}
