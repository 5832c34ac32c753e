// The built-in module tables, and the three small modules that belong to the import system:
// `__main__`, `__future__` and `orvane`.
#include "py/builtin.h"
#include "py/gc.h"
#include "py/objnamedtuple.h"
#include "py/objstringio.h"
#include "py/runtime.h"

// __main__ is the running program's global namespace.
const ov_obj_module_t ov_module___main__ = {{&ov_type_module}, &OV_STATE_VM(dict_main)};

// `from __future__ import annotations` finds this entry and binds the name to True. The module has
// no __path__, so ov_import_from has nowhere else to look for a name missing from the table and
// raises ImportError.
static const ov_rom_map_elem_t future_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR___future__)},
    {OV_ROM_QSTR(OV_QSTR_annotations), OV_ROM_TRUE},
};
// process_import_at_level searches a parent for built-in children when the parent's map is fixed,
// so a built-in package lists its submodules in a constant dictionary like this one.
static OV_DEFINE_CONST_DICT(future_globals, future_globals_table);
// The cast removes const because the module type holds a plain dictionary pointer. The table
// behind it is still constant, so nothing may store an attribute through this module.
const ov_obj_module_t ov_module___future__ = {{&ov_type_module}, (ov_obj_dict_t *)&future_globals};

// const(x) marks a compile-time constant; at run time it is the identity.
static const ov_rom_map_elem_t orvane_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_orvane)},
    {OV_ROM_QSTR(OV_QSTR_const), OV_ROM_PTR(&ov_identity_obj)},
};
static OV_DEFINE_CONST_DICT(orvane_globals, orvane_globals_table);
// The decorator orvane.bytecode has no entry in the table and needs none: the compiler recognises
// decorators that begin with orvane by name and never loads them at run time.
const ov_obj_module_t ov_module_orvane = {{&ov_type_module}, (ov_obj_dict_t *)&orvane_globals};

// Every module of the firmware, in the order the module listing shows them. A module outside
// the core is named weakly: a build without its library (a core-only test, say) leaves the
// entry null and the module absent. A library that provides one names it with
// ov_register_module() in its CMake fragment, which makes every firmware link pull it in.
extern const ov_obj_module_t ov_module_brenmoor_bus_device __attribute__((weak));
// The two submodules are reached through their parent: an import resolves "brenmoor_bus_device"
// first and then looks for the child's short name in that module's own dictionary. A new built-in
// submodule therefore has to be entered in its parent's table as well.
extern const ov_obj_module_t ov_module_brenmoor_bus_device_i2c_device __attribute__((weak));
extern const ov_obj_module_t ov_module_brenmoor_bus_device_spi_device __attribute__((weak));
// An undefined weak symbol has the address zero, and that address is still a link-time constant.
// The table below can therefore stay const and needs no code at start-up to leave out the modules
// that a build lacks.
extern const ov_obj_module_t ov_module_aesio __attribute__((weak));
extern const ov_obj_module_t ov_module_audiobusio __attribute__((weak));
extern const ov_obj_module_t ov_module_audiocore __attribute__((weak));
extern const ov_obj_module_t ov_module_audiodelays __attribute__((weak));
extern const ov_obj_module_t ov_module_audiofilters __attribute__((weak));
extern const ov_obj_module_t ov_module_audiofreeverb __attribute__((weak));
extern const ov_obj_module_t ov_module_audiomixer __attribute__((weak));
extern const ov_obj_module_t ov_module_audiomp3 __attribute__((weak));
extern const ov_obj_module_t ov_module_bitmapfilter __attribute__((weak));
extern const ov_obj_module_t ov_module_bitmaptools __attribute__((weak));
extern const ov_obj_module_t ov_module_board __attribute__((weak));
extern const ov_obj_module_t ov_module_busdisplay __attribute__((weak));
extern const ov_obj_module_t ov_module_busio __attribute__((weak));
extern const ov_obj_module_t ov_module_digitalio __attribute__((weak));
extern const ov_obj_module_t ov_module_displayio __attribute__((weak));
extern const ov_obj_module_t ov_module_epaperdisplay __attribute__((weak));
extern const ov_obj_module_t ov_module_fontio __attribute__((weak));
extern const ov_obj_module_t ov_module_fourwire __attribute__((weak));
extern const ov_obj_module_t ov_module_framebufferio __attribute__((weak));
extern const ov_obj_module_t ov_module_getpass __attribute__((weak));
extern const ov_obj_module_t ov_module_gifio __attribute__((weak));
extern const ov_obj_module_t ov_module_hashlib __attribute__((weak));
extern const ov_obj_module_t ov_module_i2cdisplaybus __attribute__((weak));
extern const ov_obj_module_t ov_module_jpegio __attribute__((weak));
extern const ov_obj_module_t ov_module_lvfontio __attribute__((weak));
extern const ov_obj_module_t ov_module_math __attribute__((weak));
extern const ov_obj_module_t ov_module_microcontroller __attribute__((weak));
extern const ov_obj_module_t ov_module_msgpack __attribute__((weak));
extern const ov_obj_module_t ov_module_os __attribute__((weak));
extern const ov_obj_module_t ov_module_rainbowio __attribute__((weak));
extern const ov_obj_module_t ov_module_random __attribute__((weak));
extern const ov_obj_module_t ov_module_rotaryio __attribute__((weak));
extern const ov_obj_module_t ov_module_sdcardio __attribute__((weak));
extern const ov_obj_module_t ov_module_sharpdisplay __attribute__((weak));
extern const ov_obj_module_t ov_module_storage __attribute__((weak));
extern const ov_obj_module_t ov_module_struct __attribute__((weak));
extern const ov_obj_module_t ov_module_supervisor __attribute__((weak));
extern const ov_obj_module_t ov_module_synthio __attribute__((weak));
extern const ov_obj_module_t ov_module_terminalio __attribute__((weak));
extern const ov_obj_module_t ov_module_tilepalettemapper __attribute__((weak));
extern const ov_obj_module_t ov_module_time __attribute__((weak));
extern const ov_obj_module_t ov_module_traceback __attribute__((weak));
extern const ov_obj_module_t ov_module_usb_cdc __attribute__((weak));
extern const ov_obj_module_t ov_module_vectorio __attribute__((weak));
extern const ov_obj_module_t ov_module_warnings __attribute__((weak));
extern const ov_obj_module_t ov_module_zlib __attribute__((weak));
// Unlike the others declared here, json is entered in the extensible table and not in the main
// one, so a json.py on sys.path is found before it.
extern const ov_obj_module_t ov_module_json __attribute__((weak));

// A new module outside the core needs a weak declaration above and a row here. A row without the
// declaration makes the link depend on the module's library, if no header already declares the
// symbol weak.
static const ov_rom_map_elem_t builtin_module_table[] = {
    {OV_ROM_QSTR(OV_QSTR_brenmoor_bus_device), OV_ROM_PTR(&ov_module_brenmoor_bus_device)},
    {OV_ROM_QSTR(OV_QSTR_brenmoor_bus_device_dot_i2c_device), OV_ROM_PTR(&ov_module_brenmoor_bus_device_i2c_device)},
    {OV_ROM_QSTR(OV_QSTR_brenmoor_bus_device_dot_spi_device), OV_ROM_PTR(&ov_module_brenmoor_bus_device_spi_device)},
    {OV_ROM_QSTR(OV_QSTR_aesio), OV_ROM_PTR(&ov_module_aesio)},
    {OV_ROM_QSTR(OV_QSTR_audiobusio), OV_ROM_PTR(&ov_module_audiobusio)},
    {OV_ROM_QSTR(OV_QSTR_audiocore), OV_ROM_PTR(&ov_module_audiocore)},
    {OV_ROM_QSTR(OV_QSTR_audiodelays), OV_ROM_PTR(&ov_module_audiodelays)},
    {OV_ROM_QSTR(OV_QSTR_audiofilters), OV_ROM_PTR(&ov_module_audiofilters)},
    {OV_ROM_QSTR(OV_QSTR_audiofreeverb), OV_ROM_PTR(&ov_module_audiofreeverb)},
    {OV_ROM_QSTR(OV_QSTR_audiomixer), OV_ROM_PTR(&ov_module_audiomixer)},
    {OV_ROM_QSTR(OV_QSTR_audiomp3), OV_ROM_PTR(&ov_module_audiomp3)},
    {OV_ROM_QSTR(OV_QSTR_bitmapfilter), OV_ROM_PTR(&ov_module_bitmapfilter)},
    {OV_ROM_QSTR(OV_QSTR_bitmaptools), OV_ROM_PTR(&ov_module_bitmaptools)},
    {OV_ROM_QSTR(OV_QSTR_board), OV_ROM_PTR(&ov_module_board)},
    {OV_ROM_QSTR(OV_QSTR_builtins), OV_ROM_PTR(&ov_module_builtins)},
    {OV_ROM_QSTR(OV_QSTR_busdisplay), OV_ROM_PTR(&ov_module_busdisplay)},
    {OV_ROM_QSTR(OV_QSTR_busio), OV_ROM_PTR(&ov_module_busio)},
    {OV_ROM_QSTR(OV_QSTR_digitalio), OV_ROM_PTR(&ov_module_digitalio)},
    {OV_ROM_QSTR(OV_QSTR_displayio), OV_ROM_PTR(&ov_module_displayio)},
    {OV_ROM_QSTR(OV_QSTR_epaperdisplay), OV_ROM_PTR(&ov_module_epaperdisplay)},
    {OV_ROM_QSTR(OV_QSTR_fontio), OV_ROM_PTR(&ov_module_fontio)},
    {OV_ROM_QSTR(OV_QSTR_fourwire), OV_ROM_PTR(&ov_module_fourwire)},
    {OV_ROM_QSTR(OV_QSTR_framebufferio), OV_ROM_PTR(&ov_module_framebufferio)},
    {OV_ROM_QSTR(OV_QSTR_gc), OV_ROM_PTR(&ov_module_gc)},
    {OV_ROM_QSTR(OV_QSTR_getpass), OV_ROM_PTR(&ov_module_getpass)},
    {OV_ROM_QSTR(OV_QSTR_gifio), OV_ROM_PTR(&ov_module_gifio)},
    {OV_ROM_QSTR(OV_QSTR_hashlib), OV_ROM_PTR(&ov_module_hashlib)},
    {OV_ROM_QSTR(OV_QSTR_i2cdisplaybus), OV_ROM_PTR(&ov_module_i2cdisplaybus)},
    {OV_ROM_QSTR(OV_QSTR_jpegio), OV_ROM_PTR(&ov_module_jpegio)},
    {OV_ROM_QSTR(OV_QSTR_lvfontio), OV_ROM_PTR(&ov_module_lvfontio)},
    {OV_ROM_QSTR(OV_QSTR_math), OV_ROM_PTR(&ov_module_math)},
    {OV_ROM_QSTR(OV_QSTR_microcontroller), OV_ROM_PTR(&ov_module_microcontroller)},
    {OV_ROM_QSTR(OV_QSTR_orvane), OV_ROM_PTR(&ov_module_orvane)},
    {OV_ROM_QSTR(OV_QSTR_msgpack), OV_ROM_PTR(&ov_module_msgpack)},
    {OV_ROM_QSTR(OV_QSTR_os), OV_ROM_PTR(&ov_module_os)},
    {OV_ROM_QSTR(OV_QSTR_rainbowio), OV_ROM_PTR(&ov_module_rainbowio)},
    {OV_ROM_QSTR(OV_QSTR_random), OV_ROM_PTR(&ov_module_random)},
    {OV_ROM_QSTR(OV_QSTR_rotaryio), OV_ROM_PTR(&ov_module_rotaryio)},
    {OV_ROM_QSTR(OV_QSTR_sdcardio), OV_ROM_PTR(&ov_module_sdcardio)},
    {OV_ROM_QSTR(OV_QSTR_sharpdisplay), OV_ROM_PTR(&ov_module_sharpdisplay)},
    {OV_ROM_QSTR(OV_QSTR_storage), OV_ROM_PTR(&ov_module_storage)},
    {OV_ROM_QSTR(OV_QSTR_struct), OV_ROM_PTR(&ov_module_struct)},
    {OV_ROM_QSTR(OV_QSTR_supervisor), OV_ROM_PTR(&ov_module_supervisor)},
    {OV_ROM_QSTR(OV_QSTR_synthio), OV_ROM_PTR(&ov_module_synthio)},
    {OV_ROM_QSTR(OV_QSTR_sys), OV_ROM_PTR(&ov_module_sys)},
    {OV_ROM_QSTR(OV_QSTR_terminalio), OV_ROM_PTR(&ov_module_terminalio)},
    {OV_ROM_QSTR(OV_QSTR_tilepalettemapper), OV_ROM_PTR(&ov_module_tilepalettemapper)},
    {OV_ROM_QSTR(OV_QSTR_time), OV_ROM_PTR(&ov_module_time)},
    {OV_ROM_QSTR(OV_QSTR_traceback), OV_ROM_PTR(&ov_module_traceback)},
    {OV_ROM_QSTR(OV_QSTR_usb_cdc), OV_ROM_PTR(&ov_module_usb_cdc)},
    {OV_ROM_QSTR(OV_QSTR_vectorio), OV_ROM_PTR(&ov_module_vectorio)},
    {OV_ROM_QSTR(OV_QSTR_warnings), OV_ROM_PTR(&ov_module_warnings)},
    {OV_ROM_QSTR(OV_QSTR_zlib), OV_ROM_PTR(&ov_module_zlib)},
    {OV_ROM_QSTR(OV_QSTR___future__), OV_ROM_PTR(&ov_module___future__)},
    {OV_ROM_QSTR(OV_QSTR___main__), OV_ROM_PTR(&ov_module___main__)},
};
// process_import_at_level searches this map before it looks at any directory, so a file on
// sys.path cannot take the place of a module that is present here. If the entry is null because
// the library is not linked, the search goes on and a file of that name can supply the module.
OV_DEFINE_CONST_MAP(ov_builtin_module_map, builtin_module_table);

// Consulted only after the filesystem, so that a file of the same name replaces them.
static const ov_rom_map_elem_t builtin_extensible_module_table[] = {
    {OV_ROM_QSTR(OV_QSTR_array), OV_ROM_PTR(&ov_module_array)},
    {OV_ROM_QSTR(OV_QSTR_collections), OV_ROM_PTR(&ov_module_collections)},
    {OV_ROM_QSTR(OV_QSTR_errno), OV_ROM_PTR(&ov_module_errno)},
    {OV_ROM_QSTR(OV_QSTR_io), OV_ROM_PTR(&ov_module_io)},
    {OV_ROM_QSTR(OV_QSTR_json), OV_ROM_PTR(&ov_module_json)},
};
// Asked for with extensible true, after every sys.path directory has failed. With an empty
// sys.path no directory is tried and these modules are still found.
OV_DEFINE_CONST_MAP(ov_builtin_extensible_module_map, builtin_extensible_module_table);

// A pure table lookup with no side effect: it does not call the module's __init__, which
// ov_module_get_builtin adds on top. A null result covers both a name that is not in the table and
// a module that is not linked in.
ov_obj_t ov_module_find_builtin(qstr module_name, bool extensible) {
    const ov_map_t *table = extensible ? &ov_builtin_extensible_module_map : &ov_builtin_module_map;
    // The cast is needed because ov_map_lookup can also insert and remove; with OV_MAP_LOOKUP it
    // just reads, which a constant map allows.
    ov_map_elem_t *elem = ov_map_lookup((ov_map_t *)table, OV_OBJ_NEW_QSTR(module_name), OV_MAP_LOOKUP);
    // "usys" is another name for sys. It is answered from the main map whichever table was asked
    // for, so the first built-in lookup of an import already finds it and a file called usys.py is
    // not reached.
    if (elem == NULL && module_name == OV_QSTR_usys) {
        elem = ov_map_lookup((ov_map_t *)&ov_builtin_module_map, OV_OBJ_NEW_QSTR(OV_QSTR_sys), OV_MAP_LOOKUP);
    }
    return elem == NULL ? OV_OBJ_NULL : elem->value; // a null value: not linked into this build
}

// The import code calls this twice for a top-level name: with extensible false before the
// filesystem search, and with true once that search has found nothing.
ov_obj_t ov_module_get_builtin(qstr module_name, bool extensible) {
    ov_obj_t module = ov_module_find_builtin(module_name, extensible);
    // An absent module has to be returned before its dictionary is read below, because there is no
    // object to take it from.
    if (module == OV_OBJ_NULL) {
        return OV_OBJ_NULL;
    }
    // A module with __init__ in its table gets it called on every import that reaches it
    // (looked up in the table itself: a module's __getattr__ is not asked).
    ov_map_t *globals = &ov_obj_module_get_globals(module)->map;
    // An ordinary module has no such entry and is returned as it is.
    ov_map_elem_t *init = ov_map_lookup(globals, OV_OBJ_NEW_QSTR(OV_QSTR___init__), OV_MAP_LOOKUP);
    if (init != NULL) {
        // The import code does not enter a built-in module in the registry on this path, so a
        // later import can come through here and make the call again: an __init__ has to tolerate
        // being repeated. If it raises, the exception passes to the importer and no module is
        // returned.
        ov_call_function_0(init->value);
    }
    return module;
}
