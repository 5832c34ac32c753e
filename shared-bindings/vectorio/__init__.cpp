// The vectorio module: filled circles, rectangles and polygons drawn as display-group layers.
#include "py/runtime.h"
#include "shared-bindings/vectorio/Circle.h"
#include "shared-bindings/vectorio/Polygon.h"
#include "shared-bindings/vectorio/Rectangle.h"

// Publishes the three shape types as attributes of the vectorio module object. In C++ a const
// object at namespace scope has internal linkage by default, so this extern declaration is what
// lets other source files link to the definition below.
extern const ov_obj_module_t ov_module_vectorio;

static const ov_rom_map_elem_t vectorio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_vectorio)},
    {OV_ROM_QSTR(OV_QSTR_Circle), OV_ROM_PTR(&vectorio_circle_type)},
    {OV_ROM_QSTR(OV_QSTR_Polygon), OV_ROM_PTR(&vectorio_polygon_type)},
    {OV_ROM_QSTR(OV_QSTR_Rectangle), OV_ROM_PTR(&vectorio_rectangle_type)},
};
static OV_DEFINE_CONST_DICT(vectorio_module_globals, vectorio_module_globals_table);

const ov_obj_module_t ov_module_vectorio = {{&ov_type_module}, (ov_obj_dict_t *)&vectorio_module_globals};
