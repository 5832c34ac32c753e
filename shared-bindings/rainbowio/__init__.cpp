// The rainbowio module: colorwheel(pos) and the module table.
#include "py/runtime.h"
#include "shared-bindings/rainbowio/__init__.h"

// Exposes colorwheel() to Python: the position is taken as a float, so whole and fractional
// positions both work, and the 0xRRGGBB result has at most 24 bits, which fits a small int without
// a heap allocation.
static ov_obj_t rainbowio_colorwheel(ov_obj_t pos) {
    return OV_OBJ_NEW_SMALL_INT(colorwheel(ov_obj_get_float(pos)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(rainbowio_colorwheel_obj, rainbowio_colorwheel);

static const ov_rom_map_elem_t rainbowio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_rainbowio)},
    {OV_ROM_QSTR(OV_QSTR_colorwheel), OV_ROM_PTR(&rainbowio_colorwheel_obj)},
};
static OV_DEFINE_CONST_DICT(rainbowio_module_globals, rainbowio_module_globals_table);

const ov_obj_module_t ov_module_rainbowio = {{&ov_type_module}, (ov_obj_dict_t *)&rainbowio_module_globals};
