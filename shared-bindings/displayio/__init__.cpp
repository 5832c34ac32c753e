// The displayio module: pixel sources, pixel shaders, the colour space enumeration and the
// scene graph's layers.
#include "py/runtime.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/Group.h"
#include "shared-bindings/displayio/OnDiskBitmap.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/displayio/__init__.h"

void displayio_raise_deinited_error(void) {
    ov_raise_ValueError(OV_ERROR_TEXT("Object has been deinitialized and can no longer be used. Create a new object."));
}

static const ov_rom_map_elem_t displayio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_displayio)},
    {OV_ROM_QSTR(OV_QSTR_Bitmap), OV_ROM_PTR(&displayio_bitmap_type)},
    {OV_ROM_QSTR(OV_QSTR_Palette), OV_ROM_PTR(&displayio_palette_type)},
    {OV_ROM_QSTR(OV_QSTR_ColorConverter), OV_ROM_PTR(&displayio_colorconverter_type)},
    {OV_ROM_QSTR(OV_QSTR_Colorspace), OV_ROM_PTR(&displayio_colorspace_type)},
    {OV_ROM_QSTR(OV_QSTR_OnDiskBitmap), OV_ROM_PTR(&displayio_ondiskbitmap_type)},
    {OV_ROM_QSTR(OV_QSTR_Group), OV_ROM_PTR(&displayio_group_type)},
    {OV_ROM_QSTR(OV_QSTR_TileGrid), OV_ROM_PTR(&displayio_tilegrid_type)},
};
static OV_DEFINE_CONST_DICT(displayio_module_globals, displayio_module_globals_table);

const ov_obj_module_t ov_module_displayio = {{&ov_type_module}, (ov_obj_dict_t *)&displayio_module_globals};
