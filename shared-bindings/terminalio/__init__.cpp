// The terminalio module: text terminals over tile grids, and the system font.
#include "py/runtime.h"
#include "shared-bindings/terminalio/Terminal.h"
#include "shared-module/terminalio/font.h"

// Publishes the Terminal class and a ready-made font object as the contents of the terminalio
// module. FONT is an instance, not a type, so scripts can pass it straight to the Terminal
// constructor.
static const ov_rom_map_elem_t terminalio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_terminalio)},
    {OV_ROM_QSTR(OV_QSTR_Terminal), OV_ROM_PTR(&terminalio_terminal_type)},
    {OV_ROM_QSTR(OV_QSTR_FONT), OV_ROM_PTR(&terminalio_font)},
};
static OV_DEFINE_CONST_DICT(terminalio_module_globals, terminalio_module_globals_table);

extern const ov_obj_module_t ov_module_terminalio;
const ov_obj_module_t ov_module_terminalio = {{&ov_type_module}, (ov_obj_dict_t *)&terminalio_module_globals};
