// The storage module: argument checking and the module table; the work is in shared-module/storage.
#include "extmod/vfs_fat.h"
#include "py/runtime.h"
#include "shared-bindings/storage/__init__.h"

// Converts Python arguments into C strings and flags and hands them to the common_hal_storage
// functions, which do the real work. A function object ties each C function to its entry in the
// module table at the end. No state is kept here. Mounting, unmounting and remounting answer None,
// getmount passes on the object it is given, and the erase and USB drive functions end without a
// normal return.
static ov_obj_t storage_mount(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_filesystem, ARG_mount_path, ARG_readonly };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_filesystem, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_mount_path, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_readonly, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
    };
    // The parser fills args by table position, so the enum, the table and the literal 3 must
    // change together.
    ov_arg_val_t args[3];
    ov_arg_parse_all(n_args, pos_args, kw_args, 3, allowed_args, args);
    common_hal_storage_mount(args[ARG_filesystem].u_obj, ov_obj_str_get_str(args[ARG_mount_path].u_obj),
        args[ARG_readonly].u_bool);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(storage_mount_obj, 0, storage_mount);

static ov_obj_t storage_umount(ov_obj_t mnt_in) {
    // A str is taken as the mount path; an object of another type is passed on as the mounted
    // filesystem itself.
    if (ov_obj_is_str(mnt_in)) {
        common_hal_storage_umount_path(ov_obj_str_get_str(mnt_in));
    } else {
        common_hal_storage_umount_object(mnt_in);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(storage_umount_obj, storage_umount);

static ov_obj_t storage_remount(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_mount_path, ARG_readonly, ARG_disable };
    // Here readonly may be given by position, unlike in mount: remount("/", True) sets it, while
    // mount(fs, "/", True) is refused because of the keyword-only flag.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_mount_path, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_readonly, OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_disable_concurrent_write_protection, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
    };
    ov_arg_val_t args[3];
    ov_arg_parse_all(n_args, pos_args, kw_args, 3, allowed_args, args);
    common_hal_storage_remount(ov_obj_str_get_str(args[ARG_mount_path].u_obj), args[ARG_readonly].u_bool,
        args[ARG_disable].u_bool);
    return ov_const_none;
}
// The minimum of 1 counts positional arguments, so the mount path has to be given by position
// although the table names it.
static OV_DEFINE_CONST_FUN_OBJ_KW(storage_remount_obj, 1, storage_remount);

static ov_obj_t storage_getmount(ov_obj_t path) {
    return common_hal_storage_getmount(ov_obj_str_get_str(path));
}
static OV_DEFINE_CONST_FUN_OBJ_1(storage_getmount_obj, storage_getmount);

static ov_obj_t storage_erase_filesystem(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_extended };
    // The argument is taken as an object and judged by its truth value, so None, False and 0 all
    // pass as not extended.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_extended, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_NONE}},
    };
    ov_arg_val_t args[1];
    ov_arg_parse_all(n_args, pos_args, kw_args, 1, allowed_args, args);
    // The drive has one layout: there is no extended one to ask for.
    if (ov_obj_is_true(args[ARG_extended].u_obj)) {
        // The two names fill the format, so the message reads extended=True for every truthy
        // value.
        ov_raise_msg_varg(&ov_type_NotImplementedError, OV_ERROR_TEXT("%q=%q"), OV_QSTR_extended, OV_QSTR_True);
    }
    // This call is declared noreturn, so no return value follows it and the Python caller does not
    // resume.
    common_hal_storage_erase_filesystem(false);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(storage_erase_filesystem_obj, 0, storage_erase_filesystem);

// This board's USB device is set up once, before any Python runs, so its drive can never be
// taken out of it or put back.
static ov_obj_t storage_change_usb_drive(void) {
    ov_raise_RuntimeError(OV_ERROR_TEXT("Cannot change USB devices now"));
}
static OV_DEFINE_CONST_FUN_OBJ_0(storage_change_usb_drive_obj, storage_change_usb_drive);

// The three USB drive names share one function object, so each raises the same RuntimeError.
static const ov_rom_map_elem_t storage_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_storage)},
    {OV_ROM_QSTR(OV_QSTR_mount), OV_ROM_PTR(&storage_mount_obj)},
    {OV_ROM_QSTR(OV_QSTR_umount), OV_ROM_PTR(&storage_umount_obj)},
    {OV_ROM_QSTR(OV_QSTR_remount), OV_ROM_PTR(&storage_remount_obj)},
    {OV_ROM_QSTR(OV_QSTR_getmount), OV_ROM_PTR(&storage_getmount_obj)},
    {OV_ROM_QSTR(OV_QSTR_erase_filesystem), OV_ROM_PTR(&storage_erase_filesystem_obj)},
    {OV_ROM_QSTR(OV_QSTR_disable_usb_drive), OV_ROM_PTR(&storage_change_usb_drive_obj)},
    {OV_ROM_QSTR(OV_QSTR_enable_usb_drive), OV_ROM_PTR(&storage_change_usb_drive_obj)},
    {OV_ROM_QSTR(OV_QSTR_unsafe_disable_usb_drive), OV_ROM_PTR(&storage_change_usb_drive_obj)},
    {OV_ROM_QSTR(OV_QSTR_VfsFat), OV_ROM_PTR(&ov_fat_vfs_type)},
};
static OV_DEFINE_CONST_DICT(storage_module_globals, storage_module_globals_table);

const ov_obj_module_t ov_module_storage = {{&ov_type_module}, (ov_obj_dict_t *)&storage_module_globals};
