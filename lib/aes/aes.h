// AES (FIPS-197) with 128-, 192- and 256-bit keys, and the ECB, CBC and CTR modes of
// NIST SP 800-38A working in place on caller buffers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define AES_BLOCKLEN 16
// Room for the AES-256 key schedule: 15 round keys of 16 bytes.
#define AES_KEYEXPSIZE 240

struct AES_ctx {
    uint8_t RoundKey[AES_KEYEXPSIZE];
    uint8_t Iv[AES_BLOCKLEN];  // CBC: the chaining value; CTR: the counter block
    uint32_t KeyLength;        // 16, 24 or 32
    uint8_t Nr;                // rounds: 10, 12 or 14
    uint8_t Nk;                // key words: 4, 6 or 8
};

// Expands a key of 16, 24 or 32 bytes (the caller checks the length); iv (16 bytes) may be
// null, leaving the chaining block as it was.
void aes_setup(struct AES_ctx *ctx, const uint8_t *key, uint32_t key_length, const uint8_t *iv);

void aes_encrypt_block(const struct AES_ctx *ctx, uint8_t block[AES_BLOCKLEN]);
void aes_decrypt_block(const struct AES_ctx *ctx, uint8_t block[AES_BLOCKLEN]);

// len is a multiple of 16; Iv carries the chain on to the next call.
void aes_cbc_encrypt(struct AES_ctx *ctx, uint8_t *buf, size_t len);
void aes_cbc_decrypt(struct AES_ctx *ctx, uint8_t *buf, size_t len);
// Any length; the keystream starts afresh at each call from the current counter block,
// which advances once per 16 bytes begun.
void aes_ctr_xcrypt(struct AES_ctx *ctx, uint8_t *buf, size_t len);
