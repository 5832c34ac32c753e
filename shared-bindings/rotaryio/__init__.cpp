// The rotaryio module: quadrature encoders.
#include "py/runtime.h"
#include "shared-bindings/rotaryio/IncrementalEncoder.h"

// Makes IncrementalEncoder importable through the module table; without this extern declaration
// the const module object below would have internal linkage in C++ and other files could not link
// to it.
extern const ov_obj_module_t ov_module_rotaryio;

static const ov_rom_map_elem_t rotaryio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_rotaryio)},
    {OV_ROM_QSTR(OV_QSTR_IncrementalEncoder), OV_ROM_PTR(&rotaryio_incrementalencoder_type)},
};
static OV_DEFINE_CONST_DICT(rotaryio_module_globals, rotaryio_module_globals_table);

const ov_obj_module_t ov_module_rotaryio = {{&ov_type_module}, (ov_obj_dict_t *)&rotaryio_module_globals};
