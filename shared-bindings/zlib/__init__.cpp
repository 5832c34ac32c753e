// The zlib module: decompress(data, wbits=0, bufsize=0) and the module table.
#include "py/runtime.h"
#include "shared-bindings/zlib/__init__.h"

static ov_obj_t zlib_decompress(size_t n_args, const ov_obj_t *args) {
    ov_int_t wbits = n_args > 1 ? ov_obj_get_int(args[1]) : 0;
    // bufsize is accepted for compatibility: the output grows as it needs to.
    return common_hal_zlib_decompress(args[0], wbits);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(zlib_decompress_obj, 1, 3, zlib_decompress);

static const ov_rom_map_elem_t zlib_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_zlib)},
    {OV_ROM_QSTR(OV_QSTR_decompress), OV_ROM_PTR(&zlib_decompress_obj)},
};
static OV_DEFINE_CONST_DICT(zlib_module_globals, zlib_module_globals_table);

const ov_obj_module_t ov_module_zlib = {{&ov_type_module}, (ov_obj_dict_t *)&zlib_module_globals};
