// The hashlib module: new(name, data=None) and the module table.
#include "py/runtime.h"
#include "shared-bindings/hashlib/Hash.h"

// Provides hashlib.new(), which allocates a Hash object, sets it up for the named algorithm and
// feeds it any initial data before returning it. The name has to be set up first, because feeding
// works on the state that step prepares.
extern const ov_obj_module_t ov_module_hashlib;

static ov_obj_t hashlib_new(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_name, ARG_data };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_name, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_data, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t name_in = args[ARG_name].u_obj;
    if (!ov_obj_is_str(name_in)) {
        ov_arg_validate_type(name_in, &ov_type_str, OV_QSTR_name);  // raises the TypeError
    }
    const char *name = ov_obj_str_get_str(name_in);

    hashlib_hash_obj_t *self = ov_obj_malloc(hashlib_hash_obj_t, &hashlib_hash_type);
    // An unknown name is detected by the setup call itself, so the list of algorithms is kept in
    // one place and not repeated here.
    if (!common_hal_hashlib_new(self, name)) {
        ov_raise_ValueError(OV_ERROR_TEXT("Unsupported hash algorithm"));
    }
    // None, also the default, means no initial data. Any other value must offer a readable buffer,
    // so a str or number is not silently skipped.
    if (args[ARG_data].u_obj != ov_const_none) {
        hashlib_hash_feed(self, args[ARG_data].u_obj);
    }
    return OV_OBJ_FROM_PTR(self);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(hashlib_new_obj, 1, hashlib_new);

static const ov_rom_map_elem_t hashlib_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_hashlib)},
    {OV_ROM_QSTR(OV_QSTR_new), OV_ROM_PTR(&hashlib_new_obj)},
};
static OV_DEFINE_CONST_DICT(hashlib_module_globals, hashlib_module_globals_table);

const ov_obj_module_t ov_module_hashlib = {{&ov_type_module}, (ov_obj_dict_t *)&hashlib_module_globals};
