// The record of an aesio.AES object.
#pragma once

#include "lib/aes/aes.h"
#include "py/obj.h"

typedef enum {
    AES_MODE_ECB = 1,
    AES_MODE_CBC = 2,
    AES_MODE_CTR = 6,
} AES_MODE;

typedef struct {
    ov_obj_base_t base;
    struct AES_ctx ctx;
    AES_MODE mode;
    uint32_t counter;  // kept as given; the counter block lives in ctx.Iv
} aesio_aes_obj_t;
