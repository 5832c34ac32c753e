// The os module: argument checking and the module table; the work is in shared-module/os.
#include <string.h>

#include "extmod/vfs.h"
#include "py/runtime.h"
#include "shared-bindings/util/setting_args.h"
#include "shared-bindings/os/__init__.h"

// Adapts the os functions to Python: each wrapper extracts C strings or integers from its
// arguments, calls its common_hal or VFS counterpart, and returns that result or None. Argument
// conversion comes before the operation, so a path of the wrong type raises before the filesystem
// is touched. The wrappers keep no state of their own; the current directory used by the listing
// functions is fetched on each call. A constant table at the end binds the function objects to
// their Python names.
static ov_obj_t os_uname(void) {
    return common_hal_os_uname();
}
static OV_DEFINE_CONST_FUN_OBJ_0(os_uname_obj, os_uname);

static ov_obj_t os_chdir(ov_obj_t path) {
    common_hal_os_chdir(ov_obj_str_get_str(path));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(os_chdir_obj, os_chdir);

// Returns a Python string object, which is why os_listdir has to extract the C string from it.
static ov_obj_t os_getcwd(void) {
    return common_hal_os_getcwd();
}
static OV_DEFINE_CONST_FUN_OBJ_0(os_getcwd_obj, os_getcwd);

static ov_obj_t os_listdir(size_t n_args, const ov_obj_t *args) {
    if (n_args == 0) {
        // Without an argument the current directory is listed, by passing its path explicitly.
        return common_hal_os_listdir(ov_obj_str_get_str(common_hal_os_getcwd()));
    }
    return common_hal_os_listdir(ov_obj_str_get_str(args[0]));
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(os_listdir_obj, 0, 1, os_listdir);

static ov_obj_t os_mkdir(ov_obj_t path) {
    common_hal_os_mkdir(ov_obj_str_get_str(path));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(os_mkdir_obj, os_mkdir);

// Serves both os.remove and os.unlink, which share one function object in the table.
static ov_obj_t os_remove(ov_obj_t path) {
    common_hal_os_remove(ov_obj_str_get_str(path));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(os_remove_obj, os_remove);

// Both paths are converted before the rename starts, so a bad second argument cannot leave it half
// done.
static ov_obj_t os_rename(ov_obj_t old_path, ov_obj_t new_path) {
    common_hal_os_rename(ov_obj_str_get_str(old_path), ov_obj_str_get_str(new_path));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(os_rename_obj, os_rename);

static ov_obj_t os_rmdir(ov_obj_t path) {
    common_hal_os_rmdir(ov_obj_str_get_str(path));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(os_rmdir_obj, os_rmdir);

static ov_obj_t os_stat(ov_obj_t path) {
    return common_hal_os_stat(ov_obj_str_get_str(path));
}
static OV_DEFINE_CONST_FUN_OBJ_1(os_stat_obj, os_stat);

static ov_obj_t os_statvfs(ov_obj_t path) {
    return common_hal_os_statvfs(ov_obj_str_get_str(path));
}
static OV_DEFINE_CONST_FUN_OBJ_1(os_statvfs_obj, os_statvfs);

static ov_obj_t os_utime(ov_obj_t path, ov_obj_t times) {
    // times is passed on as the raw object, so its interpretation is left to the implementation.
    common_hal_os_utime(ov_obj_str_get_str(path), times);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(os_utime_obj, os_utime);

static ov_obj_t os_sync(void) {
    common_hal_os_sync();
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_0(os_sync_obj, os_sync);

static ov_obj_t os_urandom(ov_obj_t size_in) {
    // Negative sizes are refused here, before the casts to unsigned types below would turn them
    // into huge lengths. Zero is accepted.
    ov_int_t size = ov_arg_validate_int_min(ov_obj_get_int(size_in), 0, OV_QSTR_size);
    vstr_t vstr;
    // Sets the length at once, so the random bytes are written straight into the buffer that
    // becomes the result.
    vstr_init_len(&vstr, (size_t)size);
    // A false return means there is no random source; the error is raised instead of returning a
    // buffer that was not filled.
    if (!common_hal_os_urandom((uint8_t *)vstr.buf, (uint32_t)size)) {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("No hardware random available"));
    }
    return ov_obj_new_bytes_from_vstr(&vstr);
}
static OV_DEFINE_CONST_FUN_OBJ_1(os_urandom_obj, os_urandom);

static ov_obj_t os_ilistdir(size_t n_args, const ov_obj_t *args) {
    // Takes the current directory as a C string straight from the VFS, so no string object needs
    // unpacking as in os_listdir.
    return common_hal_os_ilistdir(n_args == 0 ? ov_vfs_getcwd() : ov_obj_str_get_str(args[0]));
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(os_ilistdir_obj, 0, 1, os_ilistdir);

static ov_obj_t os_getenv(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    ov_obj_t default_value;
    // The parser returns the key and passes the default back through the pointer, so default_value
    // may be read only after this call.
    const char *key = kl_parse_setting_args(n_args, pos_args, kw_args, &default_value);
    return common_hal_os_getenv(key, default_value);
}
// The 1 requires at least one positional argument, while further ones may be given by keyword.
static OV_DEFINE_CONST_FUN_OBJ_KW(os_getenv_obj, 1, os_getenv);

// unlink points to the same object as remove, so a change to os_remove affects both names. sep is
// a plain interned string, not a function.
static const ov_rom_map_elem_t os_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_os)},
    {OV_ROM_QSTR(OV_QSTR_uname), OV_ROM_PTR(&os_uname_obj)},
    {OV_ROM_QSTR(OV_QSTR_chdir), OV_ROM_PTR(&os_chdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_getcwd), OV_ROM_PTR(&os_getcwd_obj)},
    {OV_ROM_QSTR(OV_QSTR_getenv), OV_ROM_PTR(&os_getenv_obj)},
    {OV_ROM_QSTR(OV_QSTR_ilistdir), OV_ROM_PTR(&os_ilistdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_listdir), OV_ROM_PTR(&os_listdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_mkdir), OV_ROM_PTR(&os_mkdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_remove), OV_ROM_PTR(&os_remove_obj)},
    {OV_ROM_QSTR(OV_QSTR_rename), OV_ROM_PTR(&os_rename_obj)},
    {OV_ROM_QSTR(OV_QSTR_rmdir), OV_ROM_PTR(&os_rmdir_obj)},
    {OV_ROM_QSTR(OV_QSTR_stat), OV_ROM_PTR(&os_stat_obj)},
    {OV_ROM_QSTR(OV_QSTR_statvfs), OV_ROM_PTR(&os_statvfs_obj)},
    {OV_ROM_QSTR(OV_QSTR_unlink), OV_ROM_PTR(&os_remove_obj)},
    {OV_ROM_QSTR(OV_QSTR_utime), OV_ROM_PTR(&os_utime_obj)},
    {OV_ROM_QSTR(OV_QSTR_sync), OV_ROM_PTR(&os_sync_obj)},
    {OV_ROM_QSTR(OV_QSTR_urandom), OV_ROM_PTR(&os_urandom_obj)},
    {OV_ROM_QSTR(OV_QSTR_sep), OV_ROM_QSTR(OV_QSTR__slash_)},
};
static OV_DEFINE_CONST_DICT(os_module_globals, os_module_globals_table);

// The table is constant, so the cast only satisfies the field type and gives no right to modify
// the dict.
const ov_obj_module_t ov_module_os = {{&ov_type_module}, (ov_obj_dict_t *)&os_module_globals};
