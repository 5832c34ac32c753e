// The framebufferio module: displays that draw into a framebuffer another object owns.
#include "py/runtime.h"
#include "shared-bindings/framebufferio/FramebufferDisplay.h"

// Publishes the framebuffer display type in a constant module object. This declaration comes first
// because a const object would otherwise have internal linkage in C++ and could not be named from
// other source files.
extern const ov_obj_module_t ov_module_framebufferio;

static const ov_rom_map_elem_t framebufferio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_framebufferio)},
    {OV_ROM_QSTR(OV_QSTR_FramebufferDisplay), OV_ROM_PTR(&framebufferio_framebufferdisplay_type)},
};
static OV_DEFINE_CONST_DICT(framebufferio_module_globals, framebufferio_module_globals_table);

const ov_obj_module_t ov_module_framebufferio = {{&ov_type_module}, (ov_obj_dict_t *)&framebufferio_module_globals};
