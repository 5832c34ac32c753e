// SHA-1 and SHA-256 (FIPS 180-4): one incremental context for both, since they share the
// 64-byte block, the padding and the big-endian length.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef enum {
    OV_SHA_ALG_SHA1 = 1,
    OV_SHA_ALG_SHA256 = 2,
} ov_sha_alg_t;

typedef struct {
    uint32_t state[8];   // SHA-1 uses the first five words
    uint64_t length;     // bytes hashed so far
    uint8_t block[64];   // the partial block; length % 64 bytes are valid
    uint8_t alg;         // ov_sha_alg_t
} ov_sha_ctx_t;

#define OV_SHA_MAX_DIGEST_SIZE 32

size_t ov_sha_digest_size(ov_sha_alg_t alg);
void ov_sha_init(ov_sha_ctx_t *ctx, ov_sha_alg_t alg);
void ov_sha_update(ov_sha_ctx_t *ctx, const uint8_t *data, size_t len);
// Pads and writes the digest (ov_sha_digest_size bytes); the context is used up.
void ov_sha_finish(ov_sha_ctx_t *ctx, uint8_t *digest);

// The compression functions, one 64-byte block each.
void ov_sha1_block(uint32_t state[5], const uint8_t block[64]);
void ov_sha256_block(uint32_t state[8], const uint8_t block[64]);
