// The record of a running hashlib digest.
#pragma once

#include "lib/sha/sha.h"
#include "py/obj.h"

typedef struct {
    ov_obj_base_t base;
    ov_sha_ctx_t hash_op;  // the running state; digest() finishes a copy of it
    uint8_t hash_alg;      // ov_sha_alg_t
} hashlib_hash_obj_t;
