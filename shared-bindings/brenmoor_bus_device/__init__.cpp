// The brenmoor_bus_device package: its two submodules, also importable by their dotted names.
#include "py/runtime.h"
#include "shared-bindings/brenmoor_bus_device/I2CDevice.h"
#include "shared-bindings/brenmoor_bus_device/SPIDevice.h"

// Builds the package's module object, whose globals expose the two device submodules as
// attributes.
extern const ov_obj_module_t ov_module_brenmoor_bus_device;

static const ov_rom_map_elem_t brenmoor_bus_device_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_brenmoor_bus_device)},
    {OV_ROM_QSTR(OV_QSTR_i2c_device), OV_ROM_PTR(&ov_module_brenmoor_bus_device_i2c_device)},
    {OV_ROM_QSTR(OV_QSTR_spi_device), OV_ROM_PTR(&ov_module_brenmoor_bus_device_spi_device)},
};
static OV_DEFINE_CONST_DICT(brenmoor_bus_device_module_globals, brenmoor_bus_device_module_globals_table);

// A const object at namespace scope is local to its file in C++; the extern declaration at the top
// gives this one external linkage, so other files can refer to it.
const ov_obj_module_t ov_module_brenmoor_bus_device = {{&ov_type_module}, (ov_obj_dict_t *)&brenmoor_bus_device_module_globals};
