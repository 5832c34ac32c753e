// msgpack.ExtType: construction with a checked code, the read-write code and data attributes,
// printing, and equality by value so that unpacked extensions compare with packed ones.
#include "py/ovprint.h"
#include "py/runtime.h"
#include "shared-bindings/msgpack/ExtType.h"

// Implements the ExtType value, a pair of an integer code and any data object. Python construction
// checks the code and then comes through this allocator, while C callers may use it directly with
// no range check. The type's slots handle printing, equality and attribute access on the same two
// fields, which stay writable after construction.
ov_obj_t mod_msgpack_exttype_new(ov_int_t code, ov_obj_t data) {
    mod_msgpack_extype_obj_t *self = ov_obj_malloc(mod_msgpack_extype_obj_t, &mod_msgpack_exttype_type);
    self->code = code;
    self->data = data;
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t exttype_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    // Exactly two positional arguments are taken, and no keywords.
    ov_arg_check_num(n_args, n_kw, 2, 2, false);
    ov_int_t code = ov_arg_validate_int_range(ov_obj_get_int(args[0]), 0, 127, OV_QSTR_code);
    return mod_msgpack_exttype_new(code, args[1]);
}

static void exttype_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    mod_msgpack_extype_obj_t *self = OV_OBJ_TO_PTR(self_in);
    ov_printf(print, "ExtType(code=%d, data=", (int)self->code);
    // The repr form keeps the data's type visible: code 5 with b'ab' prints as ExtType(code=5,
    // data=b'ab').
    ov_obj_print_helper(print, self->data, PRINT_REPR);
    ov_print_str(print, ")");
}

static ov_obj_t exttype_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    if (op != OV_BINARY_OP_EQUAL) {
        // Null tells the runtime that the operator is not supported.
        return OV_OBJ_NULL;
    }
    // The type's equality flag lets other types reach this slot, so rhs must be checked before it
    // is cast.
    if (!ov_obj_is_type(rhs_in, &mod_msgpack_exttype_type)) {
        return ov_const_false;
    }
    mod_msgpack_extype_obj_t *lhs = OV_OBJ_TO_PTR(lhs_in);
    mod_msgpack_extype_obj_t *rhs = OV_OBJ_TO_PTR(rhs_in);
    // Codes are compared first, so differing codes skip the possibly costly data comparison.
    return ov_obj_new_bool(lhs->code == rhs->code && ov_obj_equal(lhs->data, rhs->data));
}

static void exttype_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    mod_msgpack_extype_obj_t *self = OV_OBJ_TO_PTR(self_in);
    // A null dest[0] means a load: the result goes into dest[0], and leaving it null reports that
    // the attribute is unknown.
    if (dest[0] == OV_OBJ_NULL) {
        if (attr == OV_QSTR_code) {
            dest[0] = OV_OBJ_NEW_SMALL_INT(self->code);
        } else if (attr == OV_QSTR_data) {
            dest[0] = self->data;
        }
        return;
    }
    if (dest[0] != OV_OBJ_SENTINEL || dest[1] == OV_OBJ_NULL) {
        return;  // deleting either attribute is not supported
    }
    if (attr == OV_QSTR_code) {
        ov_int_t code = ov_obj_get_int(dest[1]);
        // The same 0 to 127 range as in the constructor, checked before the store, so a refused
        // value leaves the old code in place.
        if (code < 0 || code > 127) {
            ov_raise_AttributeError(OV_ERROR_TEXT("code outside range 0~127"));
        }
        self->code = code;
        // Clearing dest[0] reports the store as done; an unknown name leaves it set, which signals
        // failure.
        dest[0] = OV_OBJ_NULL;
    } else if (attr == OV_QSTR_data) {
        self->data = dest[1];
        dest[0] = OV_OBJ_NULL;
    }
}

OV_DEFINE_CONST_OBJ_TYPE(mod_msgpack_exttype_type, OV_QSTR_ExtType, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE,
    make_new, exttype_make_new,
    print, exttype_print,
    binary_op, exttype_binary_op,
    attr, exttype_attr);
