// aesio.AES over the firmware's block cipher: keying, and each mode's transformation of a
// buffer in place. Lengths have been checked by the binding.
#include <string.h>

#include "shared-bindings/aesio/aes.h"

void common_hal_aesio_aes_construct(aesio_aes_obj_t *self, const uint8_t *key, uint32_t key_length,
    const uint8_t *iv, AES_MODE mode, uint32_t counter) {
    self->mode = mode;
    self->counter = counter;
    common_hal_aesio_aes_rekey(self, key, key_length, iv);
}

void common_hal_aesio_aes_rekey(aesio_aes_obj_t *self, const uint8_t *key, uint32_t key_length, const uint8_t *iv) {
    // Nothing of the old key, chain or counter survives; no IV means an all-zero block.
    memset(&self->ctx, 0, sizeof(self->ctx));
    aes_setup(&self->ctx, key, key_length, iv);
}

void common_hal_aesio_aes_set_mode(aesio_aes_obj_t *self, AES_MODE mode) {
    self->mode = mode;
}

static void crypt(aesio_aes_obj_t *self, bool encrypt, const uint8_t *src, uint8_t *dest, size_t len) {
    memmove(dest, src, len);
    switch (self->mode) {
        case AES_MODE_ECB:
            if (encrypt) {
                aes_encrypt_block(&self->ctx, dest);
            } else {
                aes_decrypt_block(&self->ctx, dest);
            }
            break;
        case AES_MODE_CBC:
            if (encrypt) {
                aes_cbc_encrypt(&self->ctx, dest, len);
            } else {
                aes_cbc_decrypt(&self->ctx, dest, len);
            }
            break;
        case AES_MODE_CTR:
            aes_ctr_xcrypt(&self->ctx, dest, len);
            break;
    }
}

void common_hal_aesio_aes_encrypt(aesio_aes_obj_t *self, const uint8_t *src, uint8_t *dest, size_t len) {
    crypt(self, true, src, dest, len);
}

void common_hal_aesio_aes_decrypt(aesio_aes_obj_t *self, const uint8_t *src, uint8_t *dest, size_t len) {
    crypt(self, false, src, dest, len);
}
