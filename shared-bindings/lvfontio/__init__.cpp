// The lvfontio module: fonts read from LVGL binary font files.
#include "py/runtime.h"
#include "shared-bindings/lvfontio/OnDiskFont.h"

// Publishes OnDiskFont as the module's single class through a constant globals table, wrapped in a
// dict and then in the module object.
static const ov_rom_map_elem_t lvfontio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_lvfontio)},
    {OV_ROM_QSTR(OV_QSTR_OnDiskFont), OV_ROM_PTR(&lvfontio_ondiskfont_type)},
};
static OV_DEFINE_CONST_DICT(lvfontio_module_globals, lvfontio_module_globals_table);

// A namespace-scope const has internal linkage in C++ unless declared extern first.
extern const ov_obj_module_t ov_module_lvfontio;
const ov_obj_module_t ov_module_lvfontio = {{&ov_type_module}, (ov_obj_dict_t *)&lvfontio_module_globals};
