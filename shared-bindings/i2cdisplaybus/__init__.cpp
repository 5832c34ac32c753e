// The i2cdisplaybus module: the I2C display bus.
#include "py/obj.h"
#include "shared-bindings/i2cdisplaybus/I2CDisplayBus.h"

// Exposes the I2CDisplayBus type under the module's name through a constant globals table; the
// module object's external linkage comes from its declaration in the included header.
static const ov_rom_map_elem_t i2cdisplaybus_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_i2cdisplaybus)},
    {OV_ROM_QSTR(OV_QSTR_I2CDisplayBus), OV_ROM_PTR(&i2cdisplaybus_i2cdisplaybus_type)},
};
static OV_DEFINE_CONST_DICT(i2cdisplaybus_module_globals, i2cdisplaybus_module_globals_table);

const ov_obj_module_t ov_module_i2cdisplaybus = {{&ov_type_module}, (ov_obj_dict_t *)&i2cdisplaybus_module_globals};
