// The `builtins` module: the names every program sees without importing them.
#include "py/ovprint.h"
#include "py/runtime.h"

static ov_obj_t builtin_print(size_t n_args, const ov_obj_t *args, ov_map_t *kw_args) {
    static const ov_arg_t allowed[] = {
        {OV_QSTR_sep, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_rom_obj = OV_ROM_QSTR(OV_QSTR__space_)}},
        {OV_QSTR_end, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_rom_obj = OV_ROM_QSTR(OV_QSTR__0x0a_)}},
    };
    ov_arg_val_t vals[OV_ARRAY_SIZE(allowed)];
    ov_arg_parse_all(0, args, kw_args, OV_ARRAY_SIZE(allowed), allowed, vals);
    size_t sep_len = 1, end_len = 1;
    const char *sep = " ", *end = "\n";
    if (vals[0].u_obj != ov_const_none) {
        sep = ov_obj_str_get_data(vals[0].u_obj, &sep_len);
    }
    if (vals[1].u_obj != ov_const_none) {
        end = ov_obj_str_get_data(vals[1].u_obj, &end_len);
    }
    const ov_print_t *print = &ov_sys_stdout_print;
    for (size_t i = 0; i < n_args; i++) {
        if (i > 0) {
            print->print_strn(print->data, sep, sep_len);
        }
        ov_obj_print_helper(print, args[i], PRINT_STR);
    }
    print->print_strn(print->data, end, end_len);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(builtin_print_obj, 0, builtin_print);

static ov_obj_t builtin_next(ov_obj_t iter) {
    ov_obj_t ret = ov_iternext(iter);
    if (ret == OV_OBJ_STOP_ITERATION) {
        ov_raise_StopIteration(OV_STATE_THREAD(stop_iteration_arg));
    }
    return ret;
}
OV_DEFINE_CONST_FUN_OBJ_1(ov_builtin_next_obj, builtin_next);

static ov_obj_t builtin_repr(ov_obj_t o) {
    vstr_t vstr;
    ov_print_t print;
    vstr_init_print(&vstr, 16, &print);
    ov_obj_print_helper(&print, o, PRINT_REPR);
    return ov_obj_new_str_from_utf8_vstr(&vstr);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_repr_obj, builtin_repr);

static OV_DEFINE_CONST_FUN_OBJ_1(builtin_len_obj, ov_obj_len);

#define BUILTIN_EXC_ENTRY(name, qname, base) {OV_ROM_QSTR(qname), OV_ROM_PTR(&ov_type_##name)},

static const ov_rom_map_elem_t ov_module_builtins_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_builtins)},
    {OV_ROM_QSTR(OV_QSTR_bool), OV_ROM_PTR(&ov_type_bool)},
    {OV_ROM_QSTR(OV_QSTR_bytes), OV_ROM_PTR(&ov_type_bytes)},
    {OV_ROM_QSTR(OV_QSTR_bytearray), OV_ROM_PTR(&ov_type_bytearray)},
    {OV_ROM_QSTR(OV_QSTR_dict), OV_ROM_PTR(&ov_type_dict)},
    {OV_ROM_QSTR(OV_QSTR_float), OV_ROM_PTR(&ov_type_float)},
    {OV_ROM_QSTR(OV_QSTR_int), OV_ROM_PTR(&ov_type_int)},
    {OV_ROM_QSTR(OV_QSTR_list), OV_ROM_PTR(&ov_type_list)},
    {OV_ROM_QSTR(OV_QSTR_memoryview), OV_ROM_PTR(&ov_type_memoryview)},
    {OV_ROM_QSTR(OV_QSTR_object), OV_ROM_PTR(&ov_type_object)},
    {OV_ROM_QSTR(OV_QSTR_range), OV_ROM_PTR(&ov_type_range)},
    {OV_ROM_QSTR(OV_QSTR_set), OV_ROM_PTR(&ov_type_set)},
    {OV_ROM_QSTR(OV_QSTR_slice), OV_ROM_PTR(&ov_type_slice)},
    {OV_ROM_QSTR(OV_QSTR_str), OV_ROM_PTR(&ov_type_str)},
    {OV_ROM_QSTR(OV_QSTR_tuple), OV_ROM_PTR(&ov_type_tuple)},
    {OV_ROM_QSTR(OV_QSTR_Ellipsis), OV_ROM_PTR(&ov_const_ellipsis_obj)},
    {OV_ROM_QSTR(OV_QSTR_NotImplemented), OV_ROM_PTR(&ov_const_notimplemented_obj)},
    {OV_ROM_QSTR(OV_QSTR_next), OV_ROM_PTR(&ov_builtin_next_obj)},
    {OV_ROM_QSTR(OV_QSTR_print), OV_ROM_PTR(&builtin_print_obj)},
    {OV_ROM_QSTR(OV_QSTR_repr), OV_ROM_PTR(&builtin_repr_obj)},
    {OV_ROM_QSTR(OV_QSTR_len), OV_ROM_PTR(&builtin_len_obj)},
    {OV_ROM_QSTR(OV_QSTR_BaseException), OV_ROM_PTR(&ov_type_BaseException)},
    OV_EXCEPTION_TYPES(BUILTIN_EXC_ENTRY)
};

static OV_DEFINE_CONST_DICT(ov_module_builtins_globals, ov_module_builtins_globals_table);

const ov_obj_module_t ov_module_builtins = {
    {&ov_type_module},
    (ov_obj_dict_t *)&ov_module_builtins_globals,
};
