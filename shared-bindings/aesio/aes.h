// aesio.AES: AES encryption and decryption in ECB, CBC or CTR mode.
#pragma once

#include "shared-module/aesio/aes.h"

extern const ov_obj_type_t aesio_aes_type;

// key_length is 16, 24 or 32; iv (16 bytes) may be null.
void common_hal_aesio_aes_construct(aesio_aes_obj_t *self, const uint8_t *key, uint32_t key_length,
    const uint8_t *iv, AES_MODE mode, uint32_t counter);
void common_hal_aesio_aes_rekey(aesio_aes_obj_t *self, const uint8_t *key, uint32_t key_length, const uint8_t *iv);
void common_hal_aesio_aes_set_mode(aesio_aes_obj_t *self, AES_MODE mode);
// src is copied to dest (same length, valid for the mode) and transformed there.
void common_hal_aesio_aes_encrypt(aesio_aes_obj_t *self, const uint8_t *src, uint8_t *dest, size_t len);
void common_hal_aesio_aes_decrypt(aesio_aes_obj_t *self, const uint8_t *src, uint8_t *dest, size_t len);
