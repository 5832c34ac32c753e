// The sharpdisplay module: framebuffers for Sharp and JDI memory LCDs.
#include "py/runtime.h"
#include "shared-bindings/sharpdisplay/SharpMemoryFramebuffer.h"

// Makes the framebuffer type reachable from Python through one constant name table. The extern
// declaration gives the const module object external linkage, which C++ would otherwise deny it.
extern const ov_obj_module_t ov_module_sharpdisplay;

static const ov_rom_map_elem_t sharpdisplay_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_sharpdisplay)},
    {OV_ROM_QSTR(OV_QSTR_SharpMemoryFramebuffer), OV_ROM_PTR(&sharpdisplay_framebuffer_type)},
};
static OV_DEFINE_CONST_DICT(sharpdisplay_module_globals, sharpdisplay_module_globals_table);

const ov_obj_module_t ov_module_sharpdisplay = {{&ov_type_module}, (ov_obj_dict_t *)&sharpdisplay_module_globals};
