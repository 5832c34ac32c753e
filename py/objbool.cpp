// bool: False and True are immediates; their arithmetic is that of the small ints 0 and 1.
#include "py/obj.h"
#include "py/objexcept.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// Compares by identity with the True immediate; whatever else is passed counts as 0.
#define BOOL_VALUE(o) ((o) == ov_const_true ? 1 : 0)

static void bool_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    bool value = self_in == ov_const_true;
    // JSON spells the constants in lower case; the other print kinds use the Python names.
    if (kind == PRINT_JSON) {
        ov_print_str(print, value ? "true" : "false");
    } else {
        ov_print_str(print, value ? "True" : "False");
    }
}

static ov_obj_t bool_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    if (n_kw != 0) {
        ov_raise_TypeError(OV_ERROR_TEXT("function doesn't take keyword arguments"));
    }
    if (n_args > 1) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("function expected at most %d arguments, got %d"), 1, (int)n_args);
    }
    // No argument gives False; otherwise the truth test of the argument picks one of the two
    // constants, so nothing is allocated.
    return n_args == 0 ? ov_const_false : ov_obj_new_bool(ov_obj_is_true(args[0]));
}

static ov_obj_t bool_unary_op(ov_unary_op_t op, ov_obj_t o_in) {
    // A bool has no length, so this is answered here and not passed on to the int operation.
    if (op == OV_UNARY_OP_LEN) {
        return OV_OBJ_NULL;
    }
    // The result is whatever the small int gives: -True is computed as -(1), which is -1.
    return ov_unary_op(op, OV_OBJ_NEW_SMALL_INT(BOOL_VALUE(o_in)));
}

static ov_obj_t bool_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    // Only the left operand is converted: True + 2 is run as 1 + 2 and gives 3, while the right
    // operand goes on unchanged for ov_binary_op to interpret.
    return ov_binary_op(op, OV_OBJ_NEW_SMALL_INT(BOOL_VALUE(lhs_in)), rhs_in);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_bool, OV_QSTR_bool, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE | OV_TYPE_FLAG_PRINT_JSON,
    make_new, bool_make_new,
    print, bool_print,
    unary_op, bool_unary_op,
    binary_op, bool_binary_op,
    parent, &ov_type_int);
