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

// Builds the displayio module object from constant data: a globals table links Python names to the
// class objects and to release_displays, a constant dict wraps the table, and the module object
// points at that dict. The raiser here gives the module's classes one shared message for use after
// deinit, and it does not return to its caller.
void displayio_raise_deinited_error(void) {
    ov_raise_ValueError(OV_ERROR_TEXT("Object has been deinitialized and can no longer be used. Create a new object."));
}

// Displays and their buses live in the display registry; an image without it has none to release.
void common_hal_displayio_release_displays(void) __attribute__((weak));

// The weak declaration above makes the function's address null when nothing in the image defines
// it. The test before the call is therefore required, and without a display registry
// release_displays() simply returns None.
static ov_obj_t displayio_release_displays(void) {
    if (common_hal_displayio_release_displays != nullptr) {
        common_hal_displayio_release_displays();
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_0(displayio_release_displays_obj, displayio_release_displays);

static const ov_rom_map_elem_t displayio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_displayio)},
    {OV_ROM_QSTR(OV_QSTR_Bitmap), OV_ROM_PTR(&displayio_bitmap_type)},
    {OV_ROM_QSTR(OV_QSTR_Palette), OV_ROM_PTR(&displayio_palette_type)},
    {OV_ROM_QSTR(OV_QSTR_ColorConverter), OV_ROM_PTR(&displayio_colorconverter_type)},
    {OV_ROM_QSTR(OV_QSTR_Colorspace), OV_ROM_PTR(&displayio_colorspace_type)},
    {OV_ROM_QSTR(OV_QSTR_OnDiskBitmap), OV_ROM_PTR(&displayio_ondiskbitmap_type)},
    {OV_ROM_QSTR(OV_QSTR_Group), OV_ROM_PTR(&displayio_group_type)},
    {OV_ROM_QSTR(OV_QSTR_TileGrid), OV_ROM_PTR(&displayio_tilegrid_type)},
    {OV_ROM_QSTR(OV_QSTR_release_displays), OV_ROM_PTR(&displayio_release_displays_obj)},
};
static OV_DEFINE_CONST_DICT(displayio_module_globals, displayio_module_globals_table);

// The cast drops const to match the field's type; the dict remains constant data.
const ov_obj_module_t ov_module_displayio = {{&ov_type_module}, (ov_obj_dict_t *)&displayio_module_globals};
