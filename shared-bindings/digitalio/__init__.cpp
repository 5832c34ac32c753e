// The digitalio module: DigitalInOut and its enumerations.
#include "py/runtime.h"
#include "shared-bindings/digitalio/DigitalInOut.h"

// Publishes the module through a constant globals table that names DigitalInOut and its three
// enumerations. The extern declaration gives the object external linkage, which a C++ const at
// namespace scope would otherwise not have.
extern const ov_obj_module_t ov_module_digitalio;

static const ov_rom_map_elem_t digitalio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_digitalio)},
    {OV_ROM_QSTR(OV_QSTR_DigitalInOut), OV_ROM_PTR(&digitalio_digitalinout_type)},
    {OV_ROM_QSTR(OV_QSTR_Direction), OV_ROM_PTR(&digitalio_direction_type)},
    {OV_ROM_QSTR(OV_QSTR_DriveMode), OV_ROM_PTR(&digitalio_drive_mode_type)},
    {OV_ROM_QSTR(OV_QSTR_Pull), OV_ROM_PTR(&digitalio_pull_type)},
};
static OV_DEFINE_CONST_DICT(digitalio_module_globals, digitalio_module_globals_table);

const ov_obj_module_t ov_module_digitalio = {{&ov_type_module}, (ov_obj_dict_t *)&digitalio_module_globals};
