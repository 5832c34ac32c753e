// The audiomp3 module: MP3 streams decoded while they play.
#include "py/runtime.h"
#include "shared-bindings/audiomp3/MP3Decoder.h"

// Defines the audiomp3 module from a constant table of its name and decoder type. This declaration
// gives the const module object external linkage, which C++ would otherwise deny it.
extern const ov_obj_module_t ov_module_audiomp3;

static const ov_rom_map_elem_t audiomp3_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_audiomp3)},
    {OV_ROM_QSTR(OV_QSTR_MP3Decoder), OV_ROM_PTR(&audiomp3_mp3file_type)},
};
static OV_DEFINE_CONST_DICT(audiomp3_module_globals, audiomp3_module_globals_table);

const ov_obj_module_t ov_module_audiomp3 = {{&ov_type_module}, (ov_obj_dict_t *)&audiomp3_module_globals};
