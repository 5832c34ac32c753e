// The `int` type: its record and construction. Arithmetic on small integers is inline in
// the runtime; everything beyond the small range is the big-integer code (objint_mpz.cpp).
#include "py/objint.h"
#include "py/parsenum.h"
#include "py/runtime.h"

// Builds an int from zero, one or two arguments and ties the type's operators, printing and
// methods together. One argument goes through a chain of conversions, where the first that applies
// returns and a TypeError ends the chain. Two arguments are text and a base.
ov_obj_t ov_obj_int_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type_in;
    ov_arg_check_num(n_args, n_kw, 0, 2, false);
    if (n_args == 0) {
        return OV_OBJ_NEW_SMALL_INT(0);
    }
    if (n_args == 1) {
        ov_obj_t x = args[0];
        if (ov_obj_is_small_int(x)) {
            return x;
        }
        // A big int comes back from its own handler as the same object; null means the type has no
        // such conversion.
        ov_obj_t o = ov_unary_op(OV_UNARY_OP_INT_MAYBE, x);
        if (o != OV_OBJ_NULL) {
            return o;
        }
        if (ov_obj_is_str_or_bytes(x)) {
            size_t len;
            const char *s = ov_obj_str_get_data(x, &len);
            return ov_parse_num_integer(s, len, 10, nullptr);
        }
        ov_buffer_info_t bufinfo;
        // The bytes are read as decimal digits, not as a raw binary value: bytearray(b"12") gives
        // 12.
        if (ov_get_buffer(x, &bufinfo, OV_BUFFER_READ)) {
            return ov_parse_num_integer((const char *)bufinfo.buf, bufinfo.len, 10, nullptr);
        }
        // An instance of a subclass of float or int converts as the number it holds.
        ov_obj_t native = ov_obj_cast_to_native_base(x, OV_OBJ_FROM_PTR(&ov_type_float));
        if (native != OV_OBJ_NULL && ov_obj_is_float(native)) {
            // Only x changes here, so the float reaches the truncation below: 3.9 gives 3, -3.9
            // gives -3.
            x = native;
        }
        native = ov_obj_cast_to_native_base(x, OV_OBJ_FROM_PTR(&ov_type_int));
        if (native != OV_OBJ_NULL && ov_obj_is_int(native)) {
            return native;
        }
        if (ov_obj_is_float(x)) {
            return ov_obj_new_int_from_float(ov_obj_float_get(x));
        }
        ov_raise_TypeError_int_conversion(x);
    }
    size_t len;
    const char *s = ov_obj_str_get_data(args[0], &len);
    return ov_parse_num_integer(s, len, (int)ov_obj_get_int(args[1]), nullptr);
}

// The from_bytes entry is a class method object, so its function gets the class as args[0] and
// skips it.
static const ov_rom_map_elem_t int_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_bit_length), OV_ROM_PTR(&ov_int_bit_length_obj)},
    {OV_ROM_QSTR(OV_QSTR_from_bytes), OV_ROM_PTR(&ov_int_from_bytes_obj)},
    {OV_ROM_QSTR(OV_QSTR_to_bytes), OV_ROM_PTR(&ov_int_to_bytes_obj)},
};
static OV_DEFINE_CONST_DICT(int_locals_dict, int_locals_dict_table);

// These handlers must accept small ints too, which have no record to read.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_int, OV_QSTR_int, OV_TYPE_FLAG_PRINT_JSON,
    make_new, ov_obj_int_make_new,
    print, ov_obj_int_print,
    unary_op, ov_obj_int_unary_op,
    binary_op, ov_obj_int_binary_op,
    locals_dict, &int_locals_dict);
