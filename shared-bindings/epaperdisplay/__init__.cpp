// The epaperdisplay module: e-paper panels on a display bus. Its name entry reads "displayio",
// the module the type was first offered in.
#include "py/runtime.h"
#include "shared-bindings/epaperdisplay/EPaperDisplay.h"

extern const ov_obj_module_t ov_module_epaperdisplay;

static const ov_rom_map_elem_t epaperdisplay_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_displayio)},
    {OV_ROM_QSTR(OV_QSTR_EPaperDisplay), OV_ROM_PTR(&epaperdisplay_epaperdisplay_type)},
};
static OV_DEFINE_CONST_DICT(epaperdisplay_module_globals, epaperdisplay_module_globals_table);

const ov_obj_module_t ov_module_epaperdisplay = {{&ov_type_module}, (ov_obj_dict_t *)&epaperdisplay_module_globals};
