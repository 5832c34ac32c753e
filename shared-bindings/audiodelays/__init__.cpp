// The audiodelays module: effects built on delay memories.
#include "py/obj.h"
#include "shared-module/audiodelays/Chorus.h"
#include "shared-module/audiodelays/Echo.h"
#include "shared-module/audiodelays/GranularPitchShift.h"
#include "shared-module/audiodelays/MultiTapDelay.h"
#include "shared-module/audiodelays/PitchShift.h"

// Builds the audiodelays module object from a constant table that maps the module name and five
// effect classes to their objects. The extern declaration comes first because a const object at
// namespace scope otherwise has internal linkage in C++, and other source files could not link to
// it.
extern const ov_obj_module_t ov_module_audiodelays;

static const ov_rom_map_elem_t audiodelays_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_audiodelays)},
    {OV_ROM_QSTR(OV_QSTR_Echo), OV_ROM_PTR(&audiodelays_echo_type)},
    {OV_ROM_QSTR(OV_QSTR_Chorus), OV_ROM_PTR(&audiodelays_chorus_type)},
    {OV_ROM_QSTR(OV_QSTR_PitchShift), OV_ROM_PTR(&audiodelays_pitch_shift_type)},
    {OV_ROM_QSTR(OV_QSTR_GranularPitchShift), OV_ROM_PTR(&audiodelays_granular_pitch_shift_type)},
    {OV_ROM_QSTR(OV_QSTR_MultiTapDelay), OV_ROM_PTR(&audiodelays_multi_tap_delay_type)},
};
static OV_DEFINE_CONST_DICT(audiodelays_module_globals, audiodelays_module_globals_table);

// The cast drops const from the dictionary, yet it remains constant data that must not be written
// through this pointer.
const ov_obj_module_t ov_module_audiodelays = {{&ov_type_module}, (ov_obj_dict_t *)&audiodelays_module_globals};
