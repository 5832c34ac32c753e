// The aesio module: the AES type, its mode numbers and sizes.
#include "py/runtime.h"
#include "shared-bindings/aesio/aes.h"

extern const ov_obj_module_t ov_module_aesio;

// (16, 24, 32): a tuple in read-only storage, laid out as any tuple of three.
static const struct {
    ov_obj_base_t base;
    size_t len;
    ov_rom_obj_t items[3];
} aesio_key_size_obj = {{&ov_type_tuple}, 3, {OV_ROM_INT(16), OV_ROM_INT(24), OV_ROM_INT(32)}};

static const ov_rom_map_elem_t aesio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_aesio)},
    {OV_ROM_QSTR(OV_QSTR_AES), OV_ROM_PTR(&aesio_aes_type)},
    {OV_ROM_QSTR(OV_QSTR_MODE_ECB), OV_ROM_INT(AES_MODE_ECB)},
    {OV_ROM_QSTR(OV_QSTR_MODE_CBC), OV_ROM_INT(AES_MODE_CBC)},
    {OV_ROM_QSTR(OV_QSTR_MODE_CTR), OV_ROM_INT(AES_MODE_CTR)},
    {OV_ROM_QSTR(OV_QSTR_block_size), OV_ROM_INT(AES_BLOCKLEN)},
    {OV_ROM_QSTR(OV_QSTR_key_size), OV_ROM_PTR(&aesio_key_size_obj)},
};
static OV_DEFINE_CONST_DICT(aesio_module_globals, aesio_module_globals_table);

const ov_obj_module_t ov_module_aesio = {{&ov_type_module}, (ov_obj_dict_t *)&aesio_module_globals};
