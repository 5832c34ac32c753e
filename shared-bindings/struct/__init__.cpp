// The struct module: argument handling and buffer access in front of the record packing of
// shared-module/struct.
#include "py/runtime.h"
#include "shared-bindings/struct/__init__.h"

// Stands between Python calls and the code that packs records: each pack or unpack function works
// out a start and an end pointer, and the shared functions work between the two. Packing into a
// new object sizes its buffer from the format first. The variants with an offset use the caller's
// buffer and turn the offset into a pointer through buffer_at, which checks only where the record
// starts. Whether the record fits is judged later, against the end pointer.
static ov_obj_t struct_calcsize(ov_obj_t fmt_in) {
    return ov_obj_new_int_from_uint(shared_modules_struct_calcsize(fmt_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(struct_calcsize_obj, struct_calcsize);

// Reads the format twice, once for the size and once to write, then makes the bytes object from
// the filled buffer.
static ov_obj_t struct_pack(size_t n_args, const ov_obj_t *args) {
    size_t size = shared_modules_struct_calcsize(args[0]);
    vstr_t vstr;
    vstr_init_len(&vstr, size);
    byte *p = (byte *)vstr.buf;
    // Clears the buffer first, so that padding bytes the packing skips come out as 0 and not as
    // old heap contents.
    memset(p, 0, size);
    // args[0] is the format, so the values start at args + 1: pack("<HB", 1, 2) passes 2 values
    // and p + 3 as the end.
    shared_modules_struct_pack_into(args[0], p, p + size, n_args - 1, args + 1);
    return ov_obj_new_bytes_from_vstr(&vstr);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR(struct_pack_obj, 1, struct_pack);

// The record's start within a buffer: a negative offset counts from the end. An offset
// outside the buffer raises too_small.
static byte *buffer_at(const ov_buffer_info_t *bufinfo, ov_int_t offset, ov_rom_error_text_t too_small) {
    // In a 10-byte buffer, -4 becomes 6, while -12 becomes -2 and still raises below.
    if (offset < 0) {
        offset += (ov_int_t)bufinfo->len;
    }
    // An offset equal to the length is let through and gives a pointer with no bytes left behind
    // it.
    if (offset < 0 || (size_t)offset > bufinfo->len) {
        ov_raise_RuntimeError(too_small);
    }
    return (byte *)bufinfo->buf + offset;
}

static ov_obj_t struct_pack_into(size_t n_args, const ov_obj_t *args) {
    ov_buffer_info_t bufinfo;
    // Asking for write access makes a read-only object such as bytes raise before anything is
    // written.
    ov_get_buffer_raise(args[1], &bufinfo, OV_BUFFER_WRITE);
    byte *p = buffer_at(&bufinfo, ov_obj_get_int(args[2]), OV_ERROR_TEXT("Buffer too small"));
    // Format, buffer and offset take the first three places, so the values start at args + 3.
    shared_modules_struct_pack_into(args[0], p, (byte *)bufinfo.buf + bufinfo.len, n_args - 3, args + 3);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_VAR(struct_pack_into_obj, 3, struct_pack_into);

static ov_obj_t struct_unpack(size_t n_args, const ov_obj_t *args) {
    (void)n_args;  // a third argument is accepted and ignored
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(args[1], &bufinfo, OV_BUFFER_READ);
    byte *p = (byte *)bufinfo.buf;
    // With true the record must fill the buffer: a 3-byte format over 4 bytes is refused.
    return shared_modules_struct_unpack_from(args[0], p, p + bufinfo.len, true);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(struct_unpack_obj, 2, 3, struct_unpack);

static ov_obj_t struct_unpack_from(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_format, ARG_buffer, ARG_offset };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_format, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_buffer, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_offset, OV_ARG_INT, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(args[ARG_buffer].u_obj, &bufinfo, OV_BUFFER_READ);
    byte *p = buffer_at(&bufinfo, args[ARG_offset].u_int, OV_ERROR_TEXT("buffer too small"));
    // With false bytes may follow the record, so a program can step through a buffer by raising
    // the offset.
    return shared_modules_struct_unpack_from(args[ARG_format].u_obj, p, (byte *)bufinfo.buf + bufinfo.len, false);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(struct_unpack_from_obj, 0, struct_unpack_from);

static const ov_rom_map_elem_t struct_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_struct)},
    {OV_ROM_QSTR(OV_QSTR_calcsize), OV_ROM_PTR(&struct_calcsize_obj)},
    {OV_ROM_QSTR(OV_QSTR_pack), OV_ROM_PTR(&struct_pack_obj)},
    {OV_ROM_QSTR(OV_QSTR_pack_into), OV_ROM_PTR(&struct_pack_into_obj)},
    {OV_ROM_QSTR(OV_QSTR_unpack), OV_ROM_PTR(&struct_unpack_obj)},
    {OV_ROM_QSTR(OV_QSTR_unpack_from), OV_ROM_PTR(&struct_unpack_from_obj)},
};
static OV_DEFINE_CONST_DICT(struct_module_globals, struct_module_globals_table);

const ov_obj_module_t ov_module_struct = {{&ov_type_module}, (ov_obj_dict_t *)&struct_module_globals};
