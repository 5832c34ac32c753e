// The AES block cipher and its inverse over bytes, with the S-boxes computed at compile time
// from the field arithmetic (FIPS-197 sections 4 and 5), and the three block modes.
#include <string.h>

#include "lib/aes/aes.h"

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
static constexpr uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    // Adds a shifted copy of a for each set bit of b; a doubles each turn, and a bit pushed out of
    // the byte is folded back with 0x1b. For gmul(0x80, 2), a becomes 0x1b and that is the result.
    while (b) {
        if (b & 1) {
            p ^= a;
        }
        a = (uint8_t)((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
        b >>= 1;
    }
    return p;
}

// The two tables are inverse permutations: inv[fwd[x]] == x for every byte x.
struct sboxes {
    uint8_t fwd[256];
    uint8_t inv[256];
};

static constexpr sboxes make_sboxes() {
    // Powers of the generator 3 run through every non-zero element, so the inverse of 3^k is
    // 3^(255 - k).
    uint8_t exp[256] = {}, log[256] = {};
    uint8_t p = 1;
    // Stops at 254 because 3^255 is 1 again; one more turn would overwrite log[1] = 0.
    for (int k = 0; k < 255; k++) {
        exp[k] = p;
        log[p] = (uint8_t)k;
        p = gmul(p, 3);
    }
    sboxes s = {};
    for (int x = 0; x < 256; x++) {
        // Zero has no inverse and stays zero. The modulo serves x = 1: log[1] is 0, so index 255,
        // which is never filled, wraps to exp[0] = 1.
        uint8_t inverse = x == 0 ? 0 : exp[(255 - log[x]) % 255];
        // The affine transformation: b ^ rotl(b,1) ^ rotl(b,2) ^ rotl(b,3) ^ rotl(b,4) ^ 0x63.
        uint8_t b = inverse, r = inverse;
        for (int k = 0; k < 4; k++) {
            b = (uint8_t)((b << 1) | (b >> 7));
            r ^= b;
        }
        r ^= 0x63;
        s.fwd[x] = r;
        s.inv[r] = (uint8_t)x;
    }
    return s;
}

static constexpr sboxes SBOX = make_sboxes();
static_assert(SBOX.fwd[0x00] == 0x63 && SBOX.fwd[0x53] == 0xed && SBOX.inv[0x63] == 0x00, "S-box");

void aes_setup(struct AES_ctx *ctx, const uint8_t *key, uint32_t key_length, const uint8_t *iv) {
    ctx->KeyLength = key_length;
    ctx->Nk = (uint8_t)(key_length / 4);
    ctx->Nr = (uint8_t)(ctx->Nk + 6);
    uint8_t *w = ctx->RoundKey;
    memcpy(w, key, key_length);
    uint8_t rcon = 1;
    const unsigned nk = ctx->Nk, words = 4u * (ctx->Nr + 1u);
    // Each new word is the word nk places back XORed with the previous one, which is transformed
    // first at certain positions. A 16-byte key gives nk = 4 and 10 rounds, so 44 words or 176
    // bytes.
    for (unsigned i = nk; i < words; i++) {
        uint8_t t[4];
        memcpy(t, w + 4 * (i - 1), 4);
        if (i % nk == 0) {
            // Rotating the word overwrites t[0] before t[3] needs it.
            uint8_t first = t[0];
            t[0] = (uint8_t)(SBOX.fwd[t[1]] ^ rcon);
            t[1] = SBOX.fwd[t[2]];
            t[2] = SBOX.fwd[t[3]];
            t[3] = SBOX.fwd[first];
            // Doubling in the field keeps the constant non-zero: after 0x80 comes 0x1b, where a
            // plain byte shift would give 0.
            rcon = gmul(rcon, 2);
        } else if (nk > 6 && i % nk == 4) {
            // Reached only with 32-byte keys (nk = 8), at words 12, 20, 28 and so on.
            for (int k = 0; k < 4; k++) {
                t[k] = SBOX.fwd[t[k]];
            }
        }
        for (int k = 0; k < 4; k++) {
            w[4 * i + k] = (uint8_t)(w[4 * (i - nk) + k] ^ t[k]);
        }
    }
    if (iv != NULL) {
        memcpy(ctx->Iv, iv, AES_BLOCKLEN);
    }
}

static void add_round_key(uint8_t *s, const uint8_t *rk) {
    for (int i = 0; i < 16; i++) {
        s[i] ^= rk[i];
    }
}

// The state is kept column by column, as the bytes arrive: s[4 * c + r].
static void sub_shift_rows(uint8_t *s) {
    uint8_t t[16];
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            // Substitutes and shifts in one pass: row r moves left by r columns, so t[1] comes
            // from s[5]. The separate buffer keeps source bytes intact until they are read.
            t[4 * c + r] = SBOX.fwd[s[4 * ((c + r) & 3) + r]];
        }
    }
    memcpy(s, t, 16);
}

static void inv_shift_sub_rows(uint8_t *s) {
    uint8_t t[16];
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            // Mirrors sub_shift_rows by moving the destination instead: s[1] goes back to t[5].
            t[4 * ((c + r) & 3) + r] = SBOX.inv[s[4 * c + r]];
        }
    }
    memcpy(s, t, 16);
}

static void mix_columns(uint8_t *s) {
    for (int c = 0; c < 4; c++) {
        uint8_t *col = s + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        uint8_t all = (uint8_t)(a0 ^ a1 ^ a2 ^ a3);
        // Equals 2*a0 ^ 3*a1 ^ a2 ^ a3 with a single multiplication, since a0 ^ all leaves a1 ^ a2
        // ^ a3. The copies a0 to a3 are needed because col is overwritten as it goes.
        col[0] = (uint8_t)(a0 ^ all ^ gmul((uint8_t)(a0 ^ a1), 2));
        col[1] = (uint8_t)(a1 ^ all ^ gmul((uint8_t)(a1 ^ a2), 2));
        col[2] = (uint8_t)(a2 ^ all ^ gmul((uint8_t)(a2 ^ a3), 2));
        col[3] = (uint8_t)(a3 ^ all ^ gmul((uint8_t)(a3 ^ a0), 2));
    }
}

static void inv_mix_columns(uint8_t *s) {
    for (int c = 0; c < 4; c++) {
        uint8_t *col = s + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        // The factors 14, 11, 13 and 9 form the inverse of the 2, 3, 1, 1 matrix in mix_columns.
        col[0] = (uint8_t)(gmul(a0, 14) ^ gmul(a1, 11) ^ gmul(a2, 13) ^ gmul(a3, 9));
        col[1] = (uint8_t)(gmul(a0, 9) ^ gmul(a1, 14) ^ gmul(a2, 11) ^ gmul(a3, 13));
        col[2] = (uint8_t)(gmul(a0, 13) ^ gmul(a1, 9) ^ gmul(a2, 14) ^ gmul(a3, 11));
        col[3] = (uint8_t)(gmul(a0, 11) ^ gmul(a1, 13) ^ gmul(a2, 9) ^ gmul(a3, 14));
    }
}

void aes_encrypt_block(const struct AES_ctx *ctx, uint8_t *block) {
    add_round_key(block, ctx->RoundKey);
    for (unsigned round = 1; round <= ctx->Nr; round++) {
        sub_shift_rows(block);
        // The last round has no column mixing, and aes_decrypt_block relies on that when it skips
        // round 0.
        if (round != ctx->Nr) {
            mix_columns(block);
        }
        add_round_key(block, ctx->RoundKey + 16 * round);
    }
}

void aes_decrypt_block(const struct AES_ctx *ctx, uint8_t *block) {
    add_round_key(block, ctx->RoundKey + 16 * ctx->Nr);
    // The body sees Nr - 1 down to 0. The key is added before the columns are unmixed, so the
    // encryption round keys serve unchanged.
    for (unsigned round = ctx->Nr; round-- > 0;) {
        inv_shift_sub_rows(block);
        add_round_key(block, ctx->RoundKey + 16 * round);
        if (round != 0) {
            inv_mix_columns(block);
        }
    }
}

void aes_cbc_encrypt(struct AES_ctx *ctx, uint8_t *buf, size_t len) {
    for (size_t off = 0; off + AES_BLOCKLEN <= len; off += AES_BLOCKLEN) {
        uint8_t *block = buf + off;
        for (int i = 0; i < AES_BLOCKLEN; i++) {
            block[i] ^= ctx->Iv[i];
        }
        aes_encrypt_block(ctx, block);
        // The ciphertext just made is mixed into the next plaintext block.
        memcpy(ctx->Iv, block, AES_BLOCKLEN);
    }
}

void aes_cbc_decrypt(struct AES_ctx *ctx, uint8_t *buf, size_t len) {
    for (size_t off = 0; off + AES_BLOCKLEN <= len; off += AES_BLOCKLEN) {
        uint8_t *block = buf + off;
        uint8_t kept[AES_BLOCKLEN];
        // Decryption overwrites the ciphertext in place, yet the next block needs it as its
        // chaining value.
        memcpy(kept, block, AES_BLOCKLEN);
        aes_decrypt_block(ctx, block);
        for (int i = 0; i < AES_BLOCKLEN; i++) {
            block[i] ^= ctx->Iv[i];
        }
        memcpy(ctx->Iv, kept, AES_BLOCKLEN);
    }
}

// Encrypting and decrypting are the same XOR, so only the forward cipher is used.
void aes_ctr_xcrypt(struct AES_ctx *ctx, uint8_t *buf, size_t len) {
    uint8_t stream[AES_BLOCKLEN];
    for (size_t i = 0; i < len; i++) {
        size_t k = i % AES_BLOCKLEN;
        if (k == 0) {
            // Encrypts a copy, so that Iv remains a plain counter to increment.
            memcpy(stream, ctx->Iv, AES_BLOCKLEN);
            aes_encrypt_block(ctx, stream);
            // The counter block is one 128-bit big-endian number.
            for (int j = AES_BLOCKLEN - 1; j >= 0 && ++ctx->Iv[j] == 0; j--) {
            }
        }
        buf[i] ^= stream[k];
    }
}
