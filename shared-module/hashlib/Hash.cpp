// hashlib digests over the firmware's SHA code: the running state stays in the object, and
// a digest is taken from a copy so the message can go on.
#include <string.h>

#include "shared-bindings/hashlib/Hash.h"

bool common_hal_hashlib_new(hashlib_hash_obj_t *self, const char *algorithm) {
    ov_sha_alg_t alg;
    if (strcmp(algorithm, "sha1") == 0) {
        alg = OV_SHA_ALG_SHA1;
    } else if (strcmp(algorithm, "sha256") == 0) {
        alg = OV_SHA_ALG_SHA256;
    } else {
        return false;
    }
    self->hash_alg = (uint8_t)alg;
    ov_sha_init(&self->hash_op, alg);
    return true;
}

void common_hal_hashlib_hash_update(hashlib_hash_obj_t *self, const uint8_t *data, size_t datalen) {
    ov_sha_update(&self->hash_op, data, datalen);
}

void common_hal_hashlib_hash_digest(hashlib_hash_obj_t *self, uint8_t *data, size_t datalen) {
    if (datalen < common_hal_hashlib_hash_get_digest_size(self)) {
        return;
    }
    ov_sha_ctx_t clone = self->hash_op;
    ov_sha_finish(&clone, data);
}

size_t common_hal_hashlib_hash_get_digest_size(hashlib_hash_obj_t *self) {
    return ov_sha_digest_size((ov_sha_alg_t)self->hash_alg);
}
