// The msgpack module: argument checking for pack and unpack, and the module table.
#include "py/runtime.h"
#include "shared-bindings/msgpack/ExtType.h"
#include "shared-bindings/msgpack/__init__.h"

// Hooks must be functions (plain, nested or bound methods): a type or other callable given
// by mistake is refused before anything is read or written.
static ov_obj_t hook_or_null(ov_obj_t hook, ov_rom_error_text_t not_a_function) {
    // None from Python becomes null, the form in which the pack and unpack functions expect a
    // missing hook.
    if (hook == ov_const_none) {
        return OV_OBJ_NULL;
    }
    // The test goes by the name of the hook's type. A class is itself an object of type "type", so
    // passing one is refused even though it can be called.
    qstr name = ov_obj_get_type_qstr(hook);
    if (name != OV_QSTR_function && name != OV_QSTR_closure && name != OV_QSTR_bound_method) {
        ov_raise_ValueError(not_a_function);
    }
    return hook;
}

static ov_obj_t msgpack_pack(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    // These indices must follow the order of allowed_args, as the parsed values are stored by
    // position.
    enum { ARG_obj, ARG_stream, ARG_default };
    // The null defaults of obj and stream are never used, because both are required. default can
    // be given by keyword only.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_obj, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_stream, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_default, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Runs before the packer is called, so a bad handler leaves the stream untouched.
    ov_obj_t handler = hook_or_null(args[ARG_default].u_obj, OV_ERROR_TEXT("default is not a function"));
    common_hal_msgpack_pack(args[ARG_obj].u_obj, args[ARG_stream].u_obj, handler);
    return ov_const_none;
}
// The 0 sets no minimum of positional arguments, so obj and stream may also be given by keyword;
// the parser enforces that they are present.
static OV_DEFINE_CONST_FUN_OBJ_KW(msgpack_pack_obj, 0, msgpack_pack);

// Parses in the same way as msgpack_pack, but returns the value read from the stream.
static ov_obj_t msgpack_unpack(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_stream, ARG_ext_hook, ARG_use_list };
    // ext_hook and use_list are keyword only; left out, they mean no hook and arrays read as
    // lists.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_stream, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_ext_hook, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_use_list, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = true}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Checked before the first read, so a wrong hook does not consume bytes from the stream.
    ov_obj_t hook = hook_or_null(args[ARG_ext_hook].u_obj, OV_ERROR_TEXT("ext_hook is not a function"));
    return common_hal_msgpack_unpack(args[ARG_stream].u_obj, hook, args[ARG_use_list].u_bool);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(msgpack_unpack_obj, 0, msgpack_unpack);

// ExtType is published next to the functions so that scripts can build extension values to pack.
static const ov_rom_map_elem_t msgpack_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_msgpack)},
    {OV_ROM_QSTR(OV_QSTR_ExtType), OV_ROM_PTR(&mod_msgpack_exttype_type)},
    {OV_ROM_QSTR(OV_QSTR_pack), OV_ROM_PTR(&msgpack_pack_obj)},
    {OV_ROM_QSTR(OV_QSTR_unpack), OV_ROM_PTR(&msgpack_unpack_obj)},
};
static OV_DEFINE_CONST_DICT(msgpack_module_globals, msgpack_module_globals_table);

const ov_obj_module_t ov_module_msgpack = {{&ov_type_module}, (ov_obj_dict_t *)&msgpack_module_globals};
