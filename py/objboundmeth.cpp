// Bound methods: a callable and the object it was fetched through, passed as the first argument.
#include "py/objfun.h"
#include "py/runtime.h"

// Calls meth with self put before the given arguments. args holds n_args positionals followed by
// n_kw key/value pairs.
ov_obj_t ov_call_method_self_n_kw(ov_obj_t meth, ov_obj_t self, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    // A bytecode function takes self as a separate prefix of one, so no combined array has to be
    // built.
    if (ov_obj_is_type(meth, &ov_type_fun_bc)) {
        return ov_obj_fun_bc_call_prefixed(meth, 1, &self, n_args, n_kw, args);
    }
    // Each keyword takes two words: two positionals and one keyword need 1 + 2 + 2 = 5.
    size_t n_words = 1 + n_args + 2 * n_kw;
    ov_obj_t *block = (ov_obj_t *)ov_pystack_alloc(n_words * sizeof(ov_obj_t));
    block[0] = self;
    memcpy(block + 1, args, (n_words - 1) * sizeof(ov_obj_t));
    // Self counts as one more positional; the keyword count is unchanged. The block must stay
    // allocated until the call returns, because the callee reads its arguments from it.
    ov_obj_t result = ov_call_function_n_kw(meth, n_args + 1, n_kw, block);
    ov_pystack_free(block);
    return result;
}

static ov_obj_t bound_meth_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_bound_meth_t *self = OV_OBJ_TO_PTR(self_in);
    return ov_call_method_self_n_kw(self->meth, self->self, n_args, n_kw, args);
}

static ov_obj_t bound_meth_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    const ov_obj_bound_meth_t *self = OV_OBJ_TO_PTR(self_in);
    if (op == OV_UNARY_OP_HASH) {
        // Mixes the same two words that equality compares, so bound methods that compare equal
        // also hash equal.
        return OV_OBJ_NEW_SMALL_INT((ov_int_t)(self->meth ^ self->self));
    }
    return OV_OBJ_NULL;
}

static ov_obj_t bound_meth_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    // Only called for two bound methods: the type does not accept other operand types.
    if (op != OV_BINARY_OP_EQUAL) {
        return OV_OBJ_NULL;
    }
    const ov_obj_bound_meth_t *lhs = OV_OBJ_TO_PTR(lhs_in);
    const ov_obj_bound_meth_t *rhs = OV_OBJ_TO_PTR(rhs_in);
    // Both parts are compared by identity: two fetches of one method through the same object are
    // equal, but equal yet distinct objects give unequal bound methods.
    return ov_obj_new_bool(lhs->self == rhs->self && lhs->meth == rhs->meth);
}

static void bound_meth_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    if (dest[0] != OV_OBJ_NULL) {
        return;  // read-only
    }
    const ov_obj_bound_meth_t *self = OV_OBJ_TO_PTR(self_in);
    // Attributes are those of the underlying callable; the bound object plays no part in the
    // lookup.
    ov_load_method_maybe(self->meth, attr, dest);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_bound_meth, OV_QSTR_bound_method, OV_TYPE_FLAG_NONE,
    call, bound_meth_call,
    unary_op, bound_meth_unary_op,
    binary_op, bound_meth_binary_op,
    attr, bound_meth_attr);

ov_obj_t ov_obj_new_bound_meth(ov_obj_t meth, ov_obj_t self) {
    ov_obj_bound_meth_t *o = ov_obj_malloc(ov_obj_bound_meth_t, &ov_type_bound_meth);
    o->meth = meth;
    o->self = self;
    return OV_OBJ_FROM_PTR(o);
}
