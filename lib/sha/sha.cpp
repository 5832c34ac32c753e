// Block buffering, padding and output shared by SHA-1 and SHA-256.
#include <string.h>

#include "lib/sha/sha.h"

// Turns input of any length into 64-byte blocks for the compression function that ctx->alg
// selects, then writes the state out big-endian. The caller runs init, any number of updates and
// one finish on the same context. Between calls, length gives both the total for the padding and,
// modulo 64, the fill of the partial block.
static const uint32_t sha1_init[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
static const uint32_t sha256_init[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

size_t ov_sha_digest_size(ov_sha_alg_t alg) {
    return alg == OV_SHA_ALG_SHA1 ? 20 : 32;
}

void ov_sha_init(ov_sha_ctx_t *ctx, ov_sha_alg_t alg) {
    memset(ctx, 0, sizeof(*ctx));
    ctx->alg = (uint8_t)alg;
    if (alg == OV_SHA_ALG_SHA1) {
        memcpy(ctx->state, sha1_init, sizeof(sha1_init));
    } else {
        memcpy(ctx->state, sha256_init, sizeof(sha256_init));
    }
}

static void compress(ov_sha_ctx_t *ctx, const uint8_t *block) {
    if (ctx->alg == OV_SHA_ALG_SHA1) {
        ov_sha1_block(ctx->state, block);
    } else {
        ov_sha256_block(ctx->state, block);
    }
}

void ov_sha_update(ov_sha_ctx_t *ctx, const uint8_t *data, size_t len) {
    size_t used = (size_t)(ctx->length % 64);
    ctx->length += len;
    if (used != 0) {
        size_t take = 64 - used < len ? 64 - used : len;
        memcpy(ctx->block + used, data, take);
        data += take;
        len -= take;
        // A block still short of 64 bytes must wait for more input. With 60 held and 10 arriving,
        // 4 complete it and 6 are left for the code below.
        if (used + take < 64) {
            return;
        }
        compress(ctx, ctx->block);
    }
    for (; len >= 64; data += 64, len -= 64) {
        compress(ctx, data);
    }
    memcpy(ctx->block, data, len);
}

void ov_sha_finish(ov_sha_ctx_t *ctx, uint8_t *digest) {
    uint64_t bits = ctx->length * 8;
    size_t used = (size_t)(ctx->length % 64);
    ctx->block[used++] = 0x80;
    // The length needs the last 8 bytes. A 55-byte tail plus the 0x80 ends at 56 and fits; a
    // 56-byte tail ends at 57 and spills into a second block.
    if (used > 56) {
        memset(ctx->block + used, 0, 64 - used);
        compress(ctx, ctx->block);
        used = 0;
    }
    memset(ctx->block + used, 0, 56 - used);
    for (int i = 0; i < 8; i++) {
        ctx->block[56 + i] = (uint8_t)(bits >> (56 - 8 * i));
    }
    compress(ctx, ctx->block);
    size_t words = ov_sha_digest_size((ov_sha_alg_t)ctx->alg) / 4;
    for (size_t i = 0; i < words; i++) {
        uint32_t w = ctx->state[i];
        digest[4 * i] = (uint8_t)(w >> 24);
        digest[4 * i + 1] = (uint8_t)(w >> 16);
        digest[4 * i + 2] = (uint8_t)(w >> 8);
        digest[4 * i + 3] = (uint8_t)w;
    }
}
