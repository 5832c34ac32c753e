// aesio.AES: argument checking for keying, the mode property and encrypt_into/decrypt_into.
#include "py/runtime.h"
#include "shared-bindings/aesio/aes.h"

// Turns script-level arguments into checked C values and hands them to the common_hal functions,
// which do the cipher work. Construction and rekeying share the key and IV checks, and
// construction shares the mode check with the property setter. Both transform methods go through
// crypt_into, which tests buffer lengths against the mode the object has at that moment. A change
// of mode therefore changes which lengths the next call accepts. Bad keys, modes and buffer
// lengths raise before the cipher code is called.
static void get_key(ov_obj_t key_in, ov_buffer_info_t *bufinfo) {
    ov_get_buffer_raise(key_in, bufinfo, OV_BUFFER_READ);
    if (bufinfo->len != 16 && bufinfo->len != 24 && bufinfo->len != 32) {
        ov_raise_ValueError(OV_ERROR_TEXT("Key must be 16, 24, or 32 bytes long"));
    }
}

// The IV's bytes, or null for None or any object without a buffer (those are ignored).
static const uint8_t *get_iv(ov_obj_t iv_in) {
    ov_buffer_info_t bufinfo;
    if (iv_in == OV_OBJ_NULL || !ov_get_buffer(iv_in, &bufinfo, OV_BUFFER_READ)) {
        return NULL;
    }
    // Reached only when a buffer was obtained, so a missing IV skips the length check and is
    // passed on as null.
    ov_arg_validate_length(bufinfo.len, AES_BLOCKLEN, OV_QSTR_IV);
    return (const uint8_t *)bufinfo.buf;
}

// Compares the plain integer before the cast, so a number outside the three supported modes is
// never turned into an AES_MODE.
static AES_MODE get_mode(ov_obj_t mode_in) {
    ov_int_t mode = ov_obj_get_int(mode_in);
    if (mode != AES_MODE_ECB && mode != AES_MODE_CBC && mode != AES_MODE_CTR) {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("Requested AES mode is unsupported"));
    }
    return (AES_MODE)mode;
}

static ov_obj_t aes_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // These indexes must stay in the same order as allowed_args, because parsed values are fetched
    // from args by position.
    enum { ARG_key, ARG_mode, ARG_IV, ARG_counter, ARG_segment_size };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_key, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_mode, OV_ARG_INT, {.u_int = AES_MODE_ECB}},
        {OV_QSTR_IV, OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_counter, OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_segment_size, OV_ARG_INT, {.u_int = 8}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);

    ov_buffer_info_t key;
    get_key(args[ARG_key].u_obj, &key);
    // The parsed integer is wrapped as an object again so that get_mode can serve both this call
    // and the property setter.
    AES_MODE mode = get_mode(OV_OBJ_NEW_SMALL_INT(args[ARG_mode].u_int));
    const uint8_t *iv = get_iv(args[ARG_IV].u_obj);
    uint32_t counter = 0;
    if (args[ARG_counter].u_obj != OV_OBJ_NULL && args[ARG_counter].u_obj != ov_const_none) {
        // Keeps only the low 32 bits, so 2^32 + 5 starts the counter at 5. An absent counter or
        // None leaves it at 0.
        counter = (uint32_t)ov_obj_get_int_truncated(args[ARG_counter].u_obj);
    }
    // Allocated only after the arguments have been checked, so a rejected key or mode leaves no
    // half-built object behind.
    aesio_aes_obj_t *self = ov_obj_malloc(aesio_aes_obj_t, type);
    common_hal_aesio_aes_construct(self, (const uint8_t *)key.buf, (uint32_t)key.len, iv, mode, counter);
    return OV_OBJ_FROM_PTR(self);
}

// Takes a new key and an optional IV for an existing object. Mode and counter aren't arguments
// here; the mode is changed through its property.
static ov_obj_t aes_rekey(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_key, ARG_IV };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_key, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_IV, OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // Skips self, which is the first positional argument, so that the key lines up with index 0 of
    // allowed_args.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    aesio_aes_obj_t *self = (aesio_aes_obj_t *)OV_OBJ_TO_PTR(pos_args[0]);
    ov_buffer_info_t key;
    get_key(args[ARG_key].u_obj, &key);
    const uint8_t *iv = get_iv(args[ARG_IV].u_obj);
    common_hal_aesio_aes_rekey(self, (const uint8_t *)key.buf, (uint32_t)key.len, iv);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(aes_rekey_obj, 1, aes_rekey);

// Checks the pair of buffers for the current mode (the equal-length check first), then
// transforms src into dest.
static ov_obj_t crypt_into(ov_obj_t self_in, ov_obj_t src, ov_obj_t dest, bool encrypt) {
    aesio_aes_obj_t *self = (aesio_aes_obj_t *)OV_OBJ_TO_PTR(self_in);
    ov_buffer_info_t srcinfo, destinfo;
    ov_get_buffer_raise(src, &srcinfo, OV_BUFFER_READ);
    // Asks for write access, so an object that offers only a readable buffer is refused as a
    // destination.
    ov_get_buffer_raise(dest, &destinfo, OV_BUFFER_WRITE);
    if (srcinfo.len != destinfo.len) {
        ov_raise_ValueError(OV_ERROR_TEXT("Source and destination buffers must be the same length"));
    }
    // Both lengths are equal from here on, so one value stands for both buffers in the mode
    // checks.
    size_t len = srcinfo.len;
    if (self->mode == AES_MODE_ECB && len != AES_BLOCKLEN) {
        ov_raise_ValueError(OV_ERROR_TEXT("ECB only operates on 16 bytes at a time"));
    }
    // CBC takes whole blocks, including none at all, while CTR has no length rule here. A 20-byte
    // buffer leaves a remainder of 4, so CBC refuses it and CTR accepts it; 32 bytes pass in CBC
    // but not in ECB.
    if (self->mode == AES_MODE_CBC && len % AES_BLOCKLEN != 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("CBC blocks must be multiples of 16 bytes"));
    }
    if (encrypt) {
        common_hal_aesio_aes_encrypt(self, (const uint8_t *)srcinfo.buf, (uint8_t *)destinfo.buf, len);
    } else {
        common_hal_aesio_aes_decrypt(self, (const uint8_t *)srcinfo.buf, (uint8_t *)destinfo.buf, len);
    }
    return ov_const_none;
}

static ov_obj_t aes_encrypt_into(ov_obj_t self_in, ov_obj_t src, ov_obj_t dest) {
    return crypt_into(self_in, src, dest, true);
}
static OV_DEFINE_CONST_FUN_OBJ_3(aes_encrypt_into_obj, aes_encrypt_into);

static ov_obj_t aes_decrypt_into(ov_obj_t self_in, ov_obj_t src, ov_obj_t dest) {
    return crypt_into(self_in, src, dest, false);
}
static OV_DEFINE_CONST_FUN_OBJ_3(aes_decrypt_into_obj, aes_decrypt_into);

static ov_obj_t aes_get_mode(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(((aesio_aes_obj_t *)OV_OBJ_TO_PTR(self_in))->mode);
}
static OV_DEFINE_CONST_FUN_OBJ_1(aes_get_mode_obj, aes_get_mode);

// Uses the constructor's mode check, so an unsupported number raises and the object keeps its
// former mode.
static ov_obj_t aes_set_mode(ov_obj_t self_in, ov_obj_t mode) {
    common_hal_aesio_aes_set_mode((aesio_aes_obj_t *)OV_OBJ_TO_PTR(self_in), get_mode(mode));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(aes_set_mode_obj, aes_set_mode);
static OV_PROPERTY_GETSET(aes_mode_obj, (ov_rom_obj_t)&aes_get_mode_obj, (ov_rom_obj_t)&aes_set_mode_obj);

static const ov_rom_map_elem_t aes_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_rekey), OV_ROM_PTR(&aes_rekey_obj)},
    {OV_ROM_QSTR(OV_QSTR_mode), OV_ROM_PTR(&aes_mode_obj)},
    {OV_ROM_QSTR(OV_QSTR_encrypt_into), OV_ROM_PTR(&aes_encrypt_into_obj)},
    {OV_ROM_QSTR(OV_QSTR_decrypt_into), OV_ROM_PTR(&aes_decrypt_into_obj)},
};
static OV_DEFINE_CONST_DICT(aes_locals_dict, aes_locals_dict_table);

// The flag goes with the mode property in the locals dictionary: attribute access has to run its
// getter and setter rather than treat the entry as a plain value.
OV_DEFINE_CONST_OBJ_TYPE(aesio_aes_type, OV_QSTR_AES, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, aes_make_new,
    locals_dict, &aes_locals_dict);
