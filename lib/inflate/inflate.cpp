// The DEFLATE decoder: a bit reader over the whole input, canonical Huffman codes decoded a bit
// at a time, and a step loop that can stop at any output byte and carry on when the caller
// has made room.
#include <string.h>

#include "lib/inflate/inflate.h"

// Base values and extra bits of the length codes 257..285 and the distance codes 0..29.
static const uint16_t length_base[29] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258,
};
static const uint8_t length_bits[29] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0,
};
static const uint16_t dist_base[30] = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073,
    4097, 6145, 8193, 12289, 16385, 24577,
};
static const uint8_t dist_bits[30] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
};
// The order in which a dynamic block sends the lengths of the code-length code.
static const uint8_t clen_order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

void uzlib_uncompress_init(struct uzlib_uncomp *d, void *dict, unsigned int dict_len) {
    memset(d, 0, sizeof(*d));
    d->dict_ring = (uint8_t *)dict;
    d->dict_size = dict != NULL ? dict_len : 0;
    d->btype = UZLIB_BTYPE_NONE;
}

// ---- Bits ----
// A read past the input yields zero bits and marks the state; every step checks the mark
// before it acts on what it read.
static unsigned getbit(struct uzlib_uncomp *d) {
    if (d->bitcount == 0) {
        if (d->source >= d->source_limit) {
            d->overrun = 1;
            return 0;
        }
        d->tag = *d->source++;
        d->bitcount = 8;
    }
    unsigned bit = d->tag & 1;
    d->tag >>= 1;
    d->bitcount--;
    return bit;
}

static uint32_t getbits(struct uzlib_uncomp *d, unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; i++) {
        v |= (uint32_t)getbit(d) << i;
    }
    return v;
}

// ---- Huffman codes ----
// Builds a code from the lengths of n symbols (n <= 288, each length 0..15). A code with more
// codes of some length than the lengths so far leave room for is refused; an incomplete code is
// accepted, and reading one of its missing codes is an error.
static bool build_tree(struct uzlib_tree *t, const uint8_t *lengths, unsigned n) {
    uint16_t offs[16];
    memset(t->table, 0, sizeof(t->table));
    for (unsigned i = 0; i < n; i++) {
        t->table[lengths[i]]++;
    }
    t->table[0] = 0;
    int left = 1;
    for (int len = 1; len < 16; len++) {
        left = left * 2 - t->table[len];
        if (left < 0) {
            return false;
        }
    }
    uint16_t sum = 0;
    for (int len = 0; len < 16; len++) {
        offs[len] = sum;
        sum = (uint16_t)(sum + t->table[len]);
    }
    for (unsigned i = 0; i < n; i++) {
        if (lengths[i] != 0) {
            t->trans[offs[lengths[i]]++] = (uint16_t)i;
        }
    }
    return true;
}

// The next symbol, or -1 for a code the tree does not have. Codes arrive most significant bit
// first; `index` never passes the number of symbols given to build_tree.
static int decode_symbol(struct uzlib_uncomp *d, const struct uzlib_tree *t) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; len++) {
        code |= (int)getbit(d);
        int count = t->table[len];
        if (code - first < count) {
            return t->trans[index + code - first];
        }
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

static void build_fixed_trees(struct uzlib_uncomp *d) {
    uint8_t lengths[288];
    memset(lengths, 8, 144);
    memset(lengths + 144, 9, 112);
    memset(lengths + 256, 7, 24);
    memset(lengths + 280, 8, 8);
    build_tree(&d->ltree, lengths, 288);
    // All 32 five-bit codes; 30 and 31 are refused when they are used.
    memset(lengths, 5, 32);
    build_tree(&d->dtree, lengths, 32);
}

static int decode_dynamic_trees(struct uzlib_uncomp *d) {
    uint8_t lengths[288 + 32];
    unsigned hlit = getbits(d, 5) + 257;
    unsigned hdist = getbits(d, 5) + 1;
    unsigned hclen = getbits(d, 4) + 4;
    if (d->overrun || hlit > 286 || hdist > 30) {
        return UZLIB_DATA_ERROR;
    }
    memset(lengths, 0, 19);
    for (unsigned i = 0; i < hclen; i++) {
        lengths[clen_order[i]] = (uint8_t)getbits(d, 3);
    }
    struct uzlib_tree *clen_tree = &d->ltree;  // free until the literal code is built
    if (d->overrun || !build_tree(clen_tree, lengths, 19)) {
        return UZLIB_DATA_ERROR;
    }
    for (unsigned n = 0; n < hlit + hdist;) {
        int sym = decode_symbol(d, clen_tree);
        if (d->overrun || sym < 0) {
            return UZLIB_DATA_ERROR;
        }
        if (sym < 16) {
            lengths[n++] = (uint8_t)sym;
            continue;
        }
        uint8_t fill = 0;
        unsigned times;
        if (sym == 16) {
            if (n == 0) {
                return UZLIB_DATA_ERROR;
            }
            fill = lengths[n - 1];
            times = 3 + getbits(d, 2);
        } else if (sym == 17) {
            times = 3 + getbits(d, 3);
        } else {
            times = 11 + getbits(d, 7);
        }
        if (d->overrun || times > hlit + hdist - n) {
            return UZLIB_DATA_ERROR;
        }
        memset(lengths + n, fill, times);
        n += times;
    }
    // Without a code for the end of the block the block could never end.
    if (lengths[256] == 0) {
        return UZLIB_DATA_ERROR;
    }
    if (!build_tree(&d->ltree, lengths, hlit) || !build_tree(&d->dtree, lengths + hlit, hdist)) {
        return UZLIB_DATA_ERROR;
    }
    return UZLIB_OK;
}

// ---- Blocks ----
static int start_block(struct uzlib_uncomp *d) {
    d->bfinal = (uint8_t)getbit(d);
    unsigned type = getbits(d, 2);
    if (d->overrun) {
        return UZLIB_DATA_ERROR;
    }
    d->btype = (uint8_t)type;
    if (type == 0) {
        // Stored: skip to the byte boundary, then LEN and its complement NLEN.
        d->bitcount = 0;
        if (d->source_limit - d->source < 4) {
            return UZLIB_DATA_ERROR;
        }
        unsigned len = d->source[0] | d->source[1] << 8;
        unsigned nlen = d->source[2] | d->source[3] << 8;
        d->source += 4;
        if (len != (~nlen & 0xffff)) {
            return UZLIB_DATA_ERROR;
        }
        d->curlen = len;
        return UZLIB_OK;
    }
    if (type == 1) {
        build_fixed_trees(d);
        return UZLIB_OK;
    }
    if (type == 2) {
        return decode_dynamic_trees(d);
    }
    return UZLIB_DATA_ERROR;
}

static void end_block(struct uzlib_uncomp *d) {
    d->btype = UZLIB_BTYPE_NONE;
    if (d->bfinal) {
        // A trailer, if any, starts at the next whole byte.
        d->bitcount = 0;
        d->eof = 1;
    }
}

static inline void put(struct uzlib_uncomp *d, uint8_t c) {
    *d->dest++ = c;
    if (d->dict_ring != NULL) {
        d->dict_ring[d->dict_idx] = c;
        if (++d->dict_idx == d->dict_size) {
            d->dict_idx = 0;
        }
    }
    d->produced++;
}

// The byte `dist` back in the output (checked in range by the caller).
static inline uint8_t history(const struct uzlib_uncomp *d, uint32_t dist) {
    if (d->dict_ring == NULL) {
        return d->dest[-(ptrdiff_t)dist];
    }
    uint32_t i = d->dict_idx >= dist ? d->dict_idx - dist : d->dict_idx + d->dict_size - dist;
    return d->dict_ring[i];
}

// A length/distance pair from symbol sym (257..285): sets curlen and lz_off.
static int start_match(struct uzlib_uncomp *d, int sym) {
    unsigned li = (unsigned)sym - 257;
    if (li >= 29) {
        return UZLIB_DATA_ERROR;
    }
    uint32_t length = length_base[li] + getbits(d, length_bits[li]);
    int dsym = decode_symbol(d, &d->dtree);
    if (d->overrun || dsym < 0 || dsym >= 30) {
        return UZLIB_DATA_ERROR;
    }
    uint32_t dist = dist_base[dsym] + getbits(d, dist_bits[dsym]);
    if (d->overrun) {
        return UZLIB_DATA_ERROR;
    }
    uint32_t reach = d->dict_ring == NULL ? (uint32_t)(d->dest - d->dest_start)
                                          : (d->produced < d->dict_size ? d->produced : d->dict_size);
    if (dist > reach) {
        return UZLIB_DICT_ERROR;
    }
    d->curlen = length;
    d->lz_off = dist;
    return UZLIB_OK;
}

int uzlib_uncompress(struct uzlib_uncomp *d) {
    for (;;) {
        if (d->eof) {
            return UZLIB_DONE;
        }
        if (d->btype == UZLIB_BTYPE_NONE) {
            int res = start_block(d);
            if (res != UZLIB_OK) {
                return res;
            }
            continue;
        }
        if (d->btype == 0) {
            if (d->curlen == 0) {
                end_block(d);
                continue;
            }
            if (d->dest >= d->dest_limit) {
                return UZLIB_OK;
            }
            if (d->source >= d->source_limit) {
                return UZLIB_DATA_ERROR;
            }
            put(d, *d->source++);
            d->curlen--;
            continue;
        }
        if (d->curlen > 0) {
            if (d->dest >= d->dest_limit) {
                return UZLIB_OK;
            }
            put(d, history(d, d->lz_off));
            d->curlen--;
            continue;
        }
        // Room first: a symbol once read must be acted on.
        if (d->dest >= d->dest_limit) {
            return UZLIB_OK;
        }
        int sym = decode_symbol(d, &d->ltree);
        if (d->overrun || sym < 0) {
            return UZLIB_DATA_ERROR;
        }
        if (sym < 256) {
            put(d, (uint8_t)sym);
        } else if (sym == 256) {
            end_block(d);
        } else {
            int res = start_match(d, sym);
            if (res != UZLIB_OK) {
                return res;
            }
        }
    }
}
