// hashlib.Hash: update(), digest() and digest_size.
#include "py/runtime.h"
#include "shared-bindings/hashlib/Hash.h"

// Wraps a running hash for Python: data goes in through any readable buffer and the digest comes
// out as a bytes object. This feeding function is shared by update() and by the initial data of
// hashlib.new(), so both accept the same kinds of object and raise alike for others. The digest
// length is asked of the object each time, since it depends on the algorithm chosen at creation.
void hashlib_hash_feed(hashlib_hash_obj_t *self, ov_obj_t data) {
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(data, &bufinfo, OV_BUFFER_READ);
    common_hal_hashlib_hash_update(self, (const uint8_t *)bufinfo.buf, bufinfo.len);
}

static ov_obj_t hash_update(ov_obj_t self_in, ov_obj_t data) {
    hashlib_hash_feed((hashlib_hash_obj_t *)OV_OBJ_TO_PTR(self_in), data);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(hash_update_obj, hash_update);

static ov_obj_t hash_digest(ov_obj_t self_in) {
    hashlib_hash_obj_t *self = (hashlib_hash_obj_t *)OV_OBJ_TO_PTR(self_in);
    size_t size = common_hal_hashlib_hash_get_digest_size(self);
    // Sized for the longest digest, while only the first size bytes are filled and copied out: 20
    // for SHA-1, 32 for SHA-256.
    uint8_t digest[OV_SHA_MAX_DIGEST_SIZE];
    common_hal_hashlib_hash_digest(self, digest, size);
    return ov_obj_new_bytes(digest, size);
}
static OV_DEFINE_CONST_FUN_OBJ_1(hash_digest_obj, hash_digest);

static ov_obj_t hash_get_digest_size(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_hashlib_hash_get_digest_size((hashlib_hash_obj_t *)OV_OBJ_TO_PTR(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(hash_get_digest_size_obj, hash_get_digest_size);
static OV_PROPERTY_GETTER(hash_digest_size_obj, (ov_rom_obj_t)&hash_get_digest_size_obj);

static const ov_rom_map_elem_t hash_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_digest_size), OV_ROM_PTR(&hash_digest_size_obj)},
    {OV_ROM_QSTR(OV_QSTR_update), OV_ROM_PTR(&hash_update_obj)},
    {OV_ROM_QSTR(OV_QSTR_digest), OV_ROM_PTR(&hash_digest_obj)},
};
static OV_DEFINE_CONST_DICT(hash_locals_dict, hash_locals_dict_table);

// Has no make_new entry; instances are allocated and set up by hashlib.new().
OV_DEFINE_CONST_OBJ_TYPE(hashlib_hash_type, OV_QSTR_Hash, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    locals_dict, &hash_locals_dict);
