// The audiofilters module: filter, distortion and phaser effects.
#include "py/obj.h"
#include "shared-module/audiofilters/Distortion.h"
#include "shared-module/audiofilters/Filter.h"
#include "shared-module/audiofilters/Phaser.h"

// Builds the audiofilters module object from a constant table of its three effect classes and the
// DistortionMode enumeration. The extern declaration gives the const module object external
// linkage, which C++ would otherwise deny it.
extern const ov_obj_module_t ov_module_audiofilters;
// Distortion.cpp defines this type and repeats the same declaration, so the two must stay in step.
extern const ov_obj_type_t audiofilters_distortion_mode_type;

static const ov_rom_map_elem_t audiofilters_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_audiofilters)},
    {OV_ROM_QSTR(OV_QSTR_Filter), OV_ROM_PTR(&audiofilters_filter_type)},
    {OV_ROM_QSTR(OV_QSTR_Distortion), OV_ROM_PTR(&audiofilters_distortion_type)},
    {OV_ROM_QSTR(OV_QSTR_DistortionMode), OV_ROM_PTR(&audiofilters_distortion_mode_type)},
    {OV_ROM_QSTR(OV_QSTR_Phaser), OV_ROM_PTR(&audiofilters_phaser_type)},
};
static OV_DEFINE_CONST_DICT(audiofilters_module_globals, audiofilters_module_globals_table);

const ov_obj_module_t ov_module_audiofilters = {{&ov_type_module}, (ov_obj_dict_t *)&audiofilters_module_globals};
