// The (key, default=None) arguments of the two settings readers.
#include "shared-bindings/util/setting_args.h"

#include "py/runtime.h"

// Reads the two arguments by position or keyword, returns the key's text and hands the default
// back untouched. When default is omitted, the caller gets None. A non-str key raises before
// *default_out is written or the text is fetched.
const char *kl_parse_setting_args(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args, ov_obj_t *default_out) {
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_key, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_default, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t key = args[0].u_obj;
    if (!ov_obj_is_str(key)) {
        ov_arg_validate_type(key, &ov_type_str, OV_QSTR_key);  // raises the TypeError
    }
    *default_out = args[1].u_obj;
    return ov_obj_str_get_str(key);
}
