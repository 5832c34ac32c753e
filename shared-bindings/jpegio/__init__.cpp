// The jpegio module: baseline JPEG decoding into bitmaps.
#include "py/runtime.h"
#include "shared-bindings/jpegio/JpegDecoder.h"

// Publishes JpegDecoder in a constant globals table and wraps that in the module object, which
// this extern declaration gives external linkage despite being const.
extern const ov_obj_module_t ov_module_jpegio;

static const ov_rom_map_elem_t jpegio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_jpegio)},
    {OV_ROM_QSTR(OV_QSTR_JpegDecoder), OV_ROM_PTR(&jpegio_jpegdecoder_type)},
};
static OV_DEFINE_CONST_DICT(jpegio_module_globals, jpegio_module_globals_table);

const ov_obj_module_t ov_module_jpegio = {{&ov_type_module}, (ov_obj_dict_t *)&jpegio_module_globals};
