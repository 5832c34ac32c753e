// The fourwire module: the SPI display bus.
#include "py/obj.h"
#include "shared-bindings/fourwire/FourWire.h"

// Publishes the module name and the FourWire type through a constant table; the extern declaration
// in the header gives the module object external linkage.
static const ov_rom_map_elem_t fourwire_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_fourwire)},
    {OV_ROM_QSTR(OV_QSTR_FourWire), OV_ROM_PTR(&fourwire_fourwire_type)},
};
static OV_DEFINE_CONST_DICT(fourwire_module_globals, fourwire_module_globals_table);

const ov_obj_module_t ov_module_fourwire = {{&ov_type_module}, (ov_obj_dict_t *)&fourwire_module_globals};
