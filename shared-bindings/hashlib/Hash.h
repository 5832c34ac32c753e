// hashlib.Hash: a running SHA-1 or SHA-256 digest.
#pragma once

#include "shared-module/hashlib/Hash.h"

extern const ov_obj_type_t hashlib_hash_type;

// Feeds any object with a readable buffer, as update() does.
void hashlib_hash_feed(hashlib_hash_obj_t *self, ov_obj_t data);

// Sets up self for the named algorithm ("sha1" or "sha256"); false for any other name.
bool common_hal_hashlib_new(hashlib_hash_obj_t *self, const char *algorithm);
void common_hal_hashlib_hash_update(hashlib_hash_obj_t *self, const uint8_t *data, size_t datalen);
// Writes the digest of everything fed so far; a buffer shorter than the digest is left alone.
void common_hal_hashlib_hash_digest(hashlib_hash_obj_t *self, uint8_t *data, size_t datalen);
size_t common_hal_hashlib_hash_get_digest_size(hashlib_hash_obj_t *self);
