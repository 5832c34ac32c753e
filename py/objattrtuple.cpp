// Attribute tuples: a tuple followed by one word pointing at its field names.
#include "py/objattrtuple.h"

#include "py/objexcept.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// The field table sits in the word after the last item.
static const qstr_short_t *attrtuple_fields(const ov_obj_tuple_t *o) {
    // Valid because ov_obj_new_attrtuple allocates len + 1 words: with two items, the table
    // pointer is items[2].
    return (const qstr_short_t *)o->items[o->len];
}

static void attrtuple_print(const ov_print_t *print, ov_obj_t o_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_tuple_t *o = OV_OBJ_TO_PTR(o_in);
    const qstr_short_t *fields = attrtuple_fields(o);
    ov_print_str(print, "(");
    for (size_t i = 0; i < o->len; i++) {
        if (i > 0) {
            ov_print_str(print, ", ");
        }
        ov_printf(print, "%q=", (qstr)fields[i]);
        ov_obj_print_helper(print, o->items[i], PRINT_REPR);
    }
    ov_print_str(print, ")");
}

static void attrtuple_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    // dest[0] arrives null for a load; a non-null value asks for a change, which is refused.
    if (dest[0] != OV_OBJ_NULL) {
        ov_raise_AttributeError(OV_ERROR_TEXT("can't set attribute"));
    }
    ov_obj_tuple_t *o = OV_OBJ_TO_PTR(self_in);
    const qstr_short_t *fields = attrtuple_fields(o);
    for (size_t i = 0; i < o->len; i++) {
        if (fields[i] == attr) {
            dest[0] = o->items[i];
            return;
        }
    }
    // No field has this name: dest[0] stays null and the sentinel in dest[1] tells the caller that
    // the lookup ended here without a result.
    dest[1] = OV_OBJ_SENTINEL;
}

ov_obj_t ov_obj_new_attrtuple(const qstr_short_t *fields, size_t n, const ov_obj_t *items) {
    // One word more than the n items, for the field table pointer.
    ov_obj_tuple_t *o = ov_obj_malloc_var(ov_obj_tuple_t, items, ov_obj_t, n + 1, &ov_type_attrtuple);
    // len leaves out the extra word, so the shared tuple operations work on the n real items and
    // don't take the table pointer for an object.
    o->len = n;
    // An empty tuple skips the copy, so items may be null when n is 0.
    if (n != 0) {
        memcpy(o->items, items, n * sizeof(ov_obj_t));
    }
    o->items[n] = (ov_obj_t)fields;
    return OV_OBJ_FROM_PTR(o);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_attrtuple, OV_QSTR_tuple, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE,
    print, attrtuple_print,
    unary_op, ov_obj_tuple_unary_op,
    binary_op, ov_obj_tuple_binary_op,
    attr, attrtuple_attr,
    subscr, ov_obj_tuple_subscr,
    iter, ov_obj_tuple_getiter,
    parent, &ov_type_tuple);
