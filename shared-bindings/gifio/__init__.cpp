// The gifio module: animated GIF writing and playing GIF files into bitmaps.
#include "py/runtime.h"
#include "shared-bindings/gifio/GifWriter.h"
#include "shared-bindings/gifio/OnDiskGif.h"

// Puts the two GIF types in a constant globals table and wraps it in the module object; this
// extern declaration gives that object external linkage, which a namespace-scope const lacks by
// default in C++.
extern const ov_obj_module_t ov_module_gifio;

static const ov_rom_map_elem_t gifio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_gifio)},
    {OV_ROM_QSTR(OV_QSTR_GifWriter), OV_ROM_PTR(&gifio_gifwriter_type)},
    {OV_ROM_QSTR(OV_QSTR_OnDiskGif), OV_ROM_PTR(&gifio_ondiskgif_type)},
};
static OV_DEFINE_CONST_DICT(gifio_module_globals, gifio_module_globals_table);

const ov_obj_module_t ov_module_gifio = {{&ov_type_module}, (ov_obj_dict_t *)&gifio_module_globals};
