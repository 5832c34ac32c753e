// The built-in module tables, and the three small modules that belong to the import system:
// `__main__`, `__future__` and `orvane`.
#include "py/builtin.h"
#include "py/gc.h"
#include "py/objnamedtuple.h"
#include "py/objstringio.h"
#include "py/runtime.h"

// __main__ is the running program's global namespace.
const ov_obj_module_t ov_module___main__ = {{&ov_type_module}, &OV_STATE_VM(dict_main)};

static const ov_rom_map_elem_t future_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR___future__)},
    {OV_ROM_QSTR(OV_QSTR_annotations), OV_ROM_TRUE},
};
static OV_DEFINE_CONST_DICT(future_globals, future_globals_table);
const ov_obj_module_t ov_module___future__ = {{&ov_type_module}, (ov_obj_dict_t *)&future_globals};

// const(x) marks a compile-time constant; at run time it is the identity.
static const ov_rom_map_elem_t orvane_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_orvane)},
    {OV_ROM_QSTR(OV_QSTR_const), OV_ROM_PTR(&ov_identity_obj)},
};
static OV_DEFINE_CONST_DICT(orvane_globals, orvane_globals_table);
const ov_obj_module_t ov_module_orvane = {{&ov_type_module}, (ov_obj_dict_t *)&orvane_globals};

// The filesystem modules come with the filesystem layer, which a core-only build lacks.
extern const ov_obj_module_t ov_module_os __attribute__((weak));
extern const ov_obj_module_t ov_module_storage __attribute__((weak));

// Modules appear here as they are built, in the order the module listing shows them.
static const ov_rom_map_elem_t builtin_module_table[] = {
    {OV_ROM_QSTR(OV_QSTR_builtins), OV_ROM_PTR(&ov_module_builtins)},
    {OV_ROM_QSTR(OV_QSTR_gc), OV_ROM_PTR(&ov_module_gc)},
    {OV_ROM_QSTR(OV_QSTR_orvane), OV_ROM_PTR(&ov_module_orvane)},
    {OV_ROM_QSTR(OV_QSTR_os), OV_ROM_PTR(&ov_module_os)},
    {OV_ROM_QSTR(OV_QSTR_storage), OV_ROM_PTR(&ov_module_storage)},
    {OV_ROM_QSTR(OV_QSTR_sys), OV_ROM_PTR(&ov_module_sys)},
    {OV_ROM_QSTR(OV_QSTR___future__), OV_ROM_PTR(&ov_module___future__)},
    {OV_ROM_QSTR(OV_QSTR___main__), OV_ROM_PTR(&ov_module___main__)},
};
OV_DEFINE_CONST_MAP(ov_builtin_module_map, builtin_module_table);

// Consulted only after the filesystem, so that a file of the same name replaces them.
static const ov_rom_map_elem_t builtin_extensible_module_table[] = {
    {OV_ROM_QSTR(OV_QSTR_array), OV_ROM_PTR(&ov_module_array)},
    {OV_ROM_QSTR(OV_QSTR_collections), OV_ROM_PTR(&ov_module_collections)},
    {OV_ROM_QSTR(OV_QSTR_errno), OV_ROM_PTR(&ov_module_errno)},
    {OV_ROM_QSTR(OV_QSTR_io), OV_ROM_PTR(&ov_module_io)},
};
OV_DEFINE_CONST_MAP(ov_builtin_extensible_module_map, builtin_extensible_module_table);

ov_obj_t ov_module_get_builtin(qstr module_name, bool extensible) {
    const ov_map_t *table = extensible ? &ov_builtin_extensible_module_map : &ov_builtin_module_map;
    ov_map_elem_t *elem = ov_map_lookup((ov_map_t *)table, OV_OBJ_NEW_QSTR(module_name), OV_MAP_LOOKUP);
    if (elem == NULL) {
        if (module_name == OV_QSTR_usys) {
            elem = ov_map_lookup((ov_map_t *)&ov_builtin_module_map, OV_OBJ_NEW_QSTR(OV_QSTR_sys), OV_MAP_LOOKUP);
        }
        if (elem == NULL) {
            return OV_OBJ_NULL;
        }
    }
    // A module with __init__ gets it called on every import that reaches it.
    ov_obj_t dest[2];
    ov_load_method_maybe(elem->value, OV_QSTR___init__, dest);
    if (dest[0] != OV_OBJ_NULL) {
        ov_call_method_n_kw(0, 0, dest);
    }
    return elem->value;
}
