// The `sys` module. sys.path cannot live in the constant table, so it is one of the VM
// state's mutable values, read and written through the module's attribute delegate.
#include "py/builtin.h"
#include "py/objattrtuple.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/stream.h"

#ifndef OV_VERSION
#define OV_VERSION "0.1.0"
#endif
#ifndef OV_BUILD_DATE
#define OV_BUILD_DATE "unknown date"
#endif

// The format version of compiled module files this firmware loads.
#define OV_OVB_VERSION (6)

static OV_DEFINE_STR_OBJ(sys_version_obj, "3.4.0; Kelvantir " OV_VERSION " on " OV_BUILD_DATE);
// Constant tuples, laid out as ov_obj_tuple_t with a fixed item count.
template <size_t N>
struct rom_tuple_t {
    ov_obj_base_t base;
    size_t len;
    ov_rom_obj_t items[N];
};

static const rom_tuple_t<3> sys_version_info_obj = {{&ov_type_tuple}, 3,
    {OV_ROM_INT(3), OV_ROM_INT(4), OV_ROM_INT(0)}};

// The build's version numbers, as a 4-tuple ending in the empty string.
static const rom_tuple_t<4> sys_impl_version_obj = {{&ov_type_tuple}, 4,
    {OV_ROM_INT(0), OV_ROM_INT(1), OV_ROM_INT(0), OV_ROM_QSTR(OV_QSTR_)}};
static OV_DEFINE_STR_OBJ(sys_impl_machine_obj, "FRDM-MCXN947 with mcxn947");
static const qstr_short_t impl_fields[] = {OV_QSTR_name, OV_QSTR_version, OV_QSTR__machine, OV_QSTR__ovb};
// The four values, then the field table.
static const rom_tuple_t<5> sys_implementation_obj = {{&ov_type_attrtuple}, 4,
    {OV_ROM_QSTR(OV_QSTR_kelvantir), OV_ROM_PTR(&sys_impl_version_obj), OV_ROM_PTR(&sys_impl_machine_obj),
        OV_ROM_INT(OV_OVB_VERSION), OV_ROM_PTR(impl_fields)}};

static ov_obj_t sys_exit(size_t n_args, const ov_obj_t *args) {
    if (n_args == 0) {
        nlr_raise(ov_obj_new_exception(&ov_type_SystemExit));
    }
    nlr_raise(ov_obj_new_exception_arg1(&ov_type_SystemExit, args[0]));
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(sys_exit_obj, 0, 1, sys_exit);

// The standard streams live with the console, outside the core; a build without the console
// (a fuzzer, a core test) has none.
extern const ov_obj_base_t ov_sys_stdin_obj __attribute__((weak));
extern const ov_obj_base_t ov_sys_stdout_obj __attribute__((weak));
extern const ov_obj_base_t ov_sys_stderr_obj __attribute__((weak));

static void sys_stderr_strn(void *data, const char *str, size_t len) {
    (void)data;
    if (&ov_sys_stderr_obj == nullptr) {
        ov_plat_print.print_strn(ov_plat_print.data, str, len);
        return;
    }
    // A failing error stream has nowhere to report its own failure: the text is dropped.
    int err = 0;
    ov_stream_write_exactly(OV_OBJ_FROM_PTR(&ov_sys_stderr_obj), str, len, &err);
}
const ov_print_t ov_sys_stderr_print = {nullptr, sys_stderr_strn};

static const ov_rom_map_elem_t ov_module_sys_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_sys)},
    {OV_ROM_QSTR(OV_QSTR_argv), OV_ROM_PTR(&OV_STATE_VM(ov_sys_argv_obj))},
    {OV_ROM_QSTR(OV_QSTR_version), OV_ROM_PTR(&sys_version_obj)},
    {OV_ROM_QSTR(OV_QSTR_version_info), OV_ROM_PTR(&sys_version_info_obj)},
    {OV_ROM_QSTR(OV_QSTR_implementation), OV_ROM_PTR(&sys_implementation_obj)},
    {OV_ROM_QSTR(OV_QSTR_platform), OV_ROM_QSTR(OV_QSTR_Zephyr)},
    {OV_ROM_QSTR(OV_QSTR_byteorder), OV_ROM_QSTR(OV_QSTR_little)},
    {OV_ROM_QSTR(OV_QSTR_exit), OV_ROM_PTR(&sys_exit_obj)},
    {OV_ROM_QSTR(OV_QSTR_modules), OV_ROM_PTR(&OV_STATE_VM(ov_loaded_modules_dict))},
    {OV_ROM_QSTR(OV_QSTR_stdin), OV_ROM_PTR(&ov_sys_stdin_obj)},
    {OV_ROM_QSTR(OV_QSTR_stdout), OV_ROM_PTR(&ov_sys_stdout_obj)},
    {OV_ROM_QSTR(OV_QSTR_stderr), OV_ROM_PTR(&ov_sys_stderr_obj)},
};
static OV_DEFINE_CONST_DICT(ov_module_sys_globals, ov_module_sys_globals_table);

const ov_obj_module_t ov_module_sys = {{&ov_type_module}, (ov_obj_dict_t *)&ov_module_sys_globals};

static const uint16_t sys_mutable_keys[] = {OV_QSTR_path, 0};

void ov_module_generic_attr(qstr attr, ov_obj_t *dest, const uint16_t *keys, ov_obj_t *values) {
    for (size_t i = 0; keys[i] != 0; i++) {
        if (keys[i] != attr) {
            continue;
        }
        if (dest[0] == OV_OBJ_NULL) {
            dest[0] = values[i];
        } else {
            values[i] = dest[1];
            dest[0] = OV_OBJ_NULL;
        }
        return;
    }
}

// sys.maxsize (2**31 - 1, not a small integer) and the mutable values.
void ov_module_sys_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    (void)self_in;
    if (dest[0] == OV_OBJ_NULL && attr == OV_QSTR_maxsize) {
        dest[0] = ov_obj_new_int_from_uint(0x7fffffff);
        return;
    }
    ov_module_generic_attr(attr, dest, sys_mutable_keys, OV_STATE_VM(sys_mutable));
}
