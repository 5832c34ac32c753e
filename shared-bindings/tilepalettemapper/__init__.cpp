// The tilepalettemapper module: per-tile colour remapping for tile grids.
#include "py/runtime.h"
#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"

// Exposes the type to Python through a constant table, dictionary and module object. The extern
// declaration gives the const module object external linkage; without it C++ would keep the object
// private to this source file.
extern const ov_obj_module_t ov_module_tilepalettemapper;

static const ov_rom_map_elem_t tilepalettemapper_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_tilepalettemapper)},
    {OV_ROM_QSTR(OV_QSTR_TilePaletteMapper), OV_ROM_PTR(&tilepalettemapper_tilepalettemapper_type)},
};
static OV_DEFINE_CONST_DICT(tilepalettemapper_module_globals, tilepalettemapper_module_globals_table);

const ov_obj_module_t ov_module_tilepalettemapper = {{&ov_type_module}, (ov_obj_dict_t *)&tilepalettemapper_module_globals};
