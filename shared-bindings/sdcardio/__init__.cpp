// The sdcardio module: SD cards on an SPI bus.
#include "py/runtime.h"
#include "shared-bindings/sdcardio/SDCard.h"

// Makes SDCard importable through the module table; the extern declaration gives the const module
// object external linkage, which C++ would otherwise deny it at namespace scope.
extern const ov_obj_module_t ov_module_sdcardio;

static const ov_rom_map_elem_t sdcardio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_sdcardio)},
    {OV_ROM_QSTR(OV_QSTR_SDCard), OV_ROM_PTR(&sdcardio_SDCard_type)},
};
static OV_DEFINE_CONST_DICT(sdcardio_module_globals, sdcardio_module_globals_table);

const ov_obj_module_t ov_module_sdcardio = {{&ov_type_module}, (ov_obj_dict_t *)&sdcardio_module_globals};
