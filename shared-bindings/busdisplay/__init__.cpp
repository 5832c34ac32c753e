// The busdisplay module: displays driven over a command/data bus.
#include "py/obj.h"
#include "shared-bindings/busdisplay/BusDisplay.h"

static const ov_rom_map_elem_t busdisplay_module_globals_table[] = {
    // The classes here were first offered by displayio, and the name still says so.
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_displayio)},
    {OV_ROM_QSTR(OV_QSTR_BusDisplay), OV_ROM_PTR(&busdisplay_busdisplay_type)},
};
static OV_DEFINE_CONST_DICT(busdisplay_module_globals, busdisplay_module_globals_table);

const ov_obj_module_t ov_module_busdisplay = {{&ov_type_module}, (ov_obj_dict_t *)&busdisplay_module_globals};
