// The fontio module: the built-in font type and the glyph record.
#include "py/runtime.h"
#include "shared-bindings/fontio/BuiltinFont.h"
#include "shared-bindings/fontio/Glyph.h"

// Publishes the font type and the glyph tuple type as attributes of one constant module object.
static const ov_rom_map_elem_t fontio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_fontio)},
    {OV_ROM_QSTR(OV_QSTR_BuiltinFont), OV_ROM_PTR(&fontio_builtinfont_type)},
    {OV_ROM_QSTR(OV_QSTR_Glyph), OV_ROM_PTR(&fontio_glyph_type)},
};
static OV_DEFINE_CONST_DICT(fontio_module_globals, fontio_module_globals_table);

// A const object has internal linkage in C++ by default; this declaration makes the module visible
// to other source files.
extern const ov_obj_module_t ov_module_fontio;
const ov_obj_module_t ov_module_fontio = {{&ov_type_module}, (ov_obj_dict_t *)&fontio_module_globals};
