// The `array` and `collections` modules: tables over the container types.
#include "py/objnamedtuple.h"

// Builds two modules out of constant data alone: each table maps names to objects defined
// elsewhere, a constant dict wraps the table, and the module object uses that dict as its globals.
static const ov_rom_map_elem_t array_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_array)},
    {OV_ROM_QSTR(OV_QSTR_array), OV_ROM_PTR(&ov_type_array)},
};
static OV_DEFINE_CONST_DICT(array_module_globals, array_module_globals_table);
const ov_obj_module_t ov_module_array = {{&ov_type_module}, (ov_obj_dict_t *)&array_module_globals};

// A new name needs only an entry here, because the dict and the module refer to the whole table.
static const ov_rom_map_elem_t collections_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_collections)},
    {OV_ROM_QSTR(OV_QSTR_namedtuple), OV_ROM_PTR(&ov_namedtuple_obj)},
    {OV_ROM_QSTR(OV_QSTR_OrderedDict), OV_ROM_PTR(&ov_type_ordereddict)},
    {OV_ROM_QSTR(OV_QSTR_deque), OV_ROM_PTR(&ov_type_deque)},
};
static OV_DEFINE_CONST_DICT(collections_module_globals, collections_module_globals_table);
const ov_obj_module_t ov_module_collections = {{&ov_type_module}, (ov_obj_dict_t *)&collections_module_globals};
