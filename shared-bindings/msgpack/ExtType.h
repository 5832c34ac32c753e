// msgpack.ExtType: an extension value of the MessagePack format, a type code and its data.
#pragma once

#include "py/obj.h"

typedef struct _mod_msgpack_extype_obj_t {
    ov_obj_base_t base;
    ov_int_t code;
    ov_obj_t data;
} mod_msgpack_extype_obj_t;

extern const ov_obj_type_t mod_msgpack_exttype_type;

// A new ExtType; the code is taken as it is (the unpacker keeps any signed 8-bit code).
ov_obj_t mod_msgpack_exttype_new(ov_int_t code, ov_obj_t data);
