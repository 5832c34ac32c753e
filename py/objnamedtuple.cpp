// Named tuples: collections.namedtuple builds a tuple subtype whose fields are attributes.
#include "py/objnamedtuple.h"

#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/unicode.h"

// Builds tuple subtypes at run time and supplies the operations their instances need beyond those
// of a plain tuple. namedtuple_fn turns the Python arguments into an array of qstrs, and
// ov_obj_new_namedtuple_type copies that array to the end of a new type record and fills its
// slots. Calling the type runs ov_obj_namedtuple_make_new, which makes a tuple and stamps it with
// the type. From then on item i belongs to fields[i], and construction, printing and attribute
// loads rely on that shared order.
size_t ov_obj_namedtuple_find_field(const ov_obj_namedtuple_type_t *type, qstr name) {
    for (size_t i = 0; i < type->n_fields; i++) {
        if (type->fields[i] == name) {
            return i;
        }
    }
    // The largest size_t cannot be a field position, so callers compare with it before they index.
    return (size_t)-1;
}

// The object must be a named tuple itself: n_fields and fields lie behind the common type header,
// and other type records do not have them there.
static const ov_obj_namedtuple_type_t *nt_type(ov_obj_t o) {
    return (const ov_obj_namedtuple_type_t *)ov_obj_get_type(o);
}

void ov_obj_namedtuple_print(const ov_print_t *print, ov_obj_t o_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_namedtuple_print_as(print, o_in, nt_type(o_in)->base.name);
}

// The name comes from the caller, the field names from the object's own type. Items 1 and 2 with
// fields x and y, printed under P, give P(x=1, y=2).
void ov_obj_namedtuple_print_as(const ov_print_t *print, ov_obj_t o_in, qstr name) {
    ov_obj_namedtuple_t *o = OV_OBJ_TO_PTR(o_in);
    const ov_obj_namedtuple_type_t *type = nt_type(o_in);
    ov_printf(print, "%q(", name);
    for (size_t i = 0; i < o->len; i++) {
        if (i > 0) {
            ov_print_str(print, ", ");
        }
        ov_printf(print, "%q=", type->fields[i]);
        ov_obj_print_helper(print, o->items[i], PRINT_REPR);
    }
    ov_print_str(print, ")");
}

void ov_obj_namedtuple_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    // A null dest[0] on entry asks for a load; anything else is a store or delete, which raises
    // even for a name that is not a field.
    if (dest[0] != OV_OBJ_NULL) {
        ov_raise_AttributeError(OV_ERROR_TEXT("can't set attribute"));
    }
    const ov_obj_namedtuple_type_t *type = nt_type(self_in);
    size_t i = ov_obj_namedtuple_find_field(type, attr);
    if (i != (size_t)-1) {
        dest[0] = ((ov_obj_namedtuple_t *)OV_OBJ_TO_PTR(self_in))->items[i];
    } else {
        dest[1] = OV_OBJ_SENTINEL;  // _fields and the tuple methods, from the type's dict
    }
}

// The type's dictionary: the methods of tuple, and _fields (the names, as a tuple).
static ov_obj_dict_t *namedtuple_locals(size_t n_fields, const qstr *fields) {
    ov_obj_t dict = ov_obj_new_dict(3);
    ov_map_t *tuple_locals = &OV_OBJ_TYPE_GET_SLOT(&ov_type_tuple, locals_dict)->map;
    for (size_t i = 0; i < tuple_locals->alloc; i++) {
        // alloc counts table slots, not entries, so unfilled ones have to be passed over.
        if (ov_map_slot_is_filled(tuple_locals, i)) {
            ov_obj_dict_store(dict, tuple_locals->table[i].key, tuple_locals->table[i].value);
        }
    }
    ov_obj_t names = ov_obj_new_tuple(n_fields, nullptr);
    ov_obj_tuple_t *t = OV_OBJ_TO_PTR(names);
    for (size_t k = 0; k < n_fields; k++) {
        t->items[k] = OV_OBJ_NEW_QSTR(fields[k]);
    }
    ov_obj_dict_store(dict, OV_OBJ_NEW_QSTR(OV_QSTR__fields), names);
    return OV_OBJ_TO_PTR(dict);
}

ov_obj_t ov_obj_namedtuple_make_new(const ov_obj_type_t *type_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_namedtuple_type_t *type = (const ov_obj_namedtuple_type_t *)type_in;
    size_t n = type->n_fields;
    // With the total right, and unknown and repeated names rejected below, every item ends up
    // filled exactly once.
    if (n_args + n_kw != n) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("function takes %d positional arguments but %d were given"), (int)n,
            (int)(n_args + n_kw));
    }
    ov_obj_t t = ov_obj_new_tuple(n, nullptr);
    ov_obj_tuple_t *tuple = OV_OBJ_TO_PTR(t);
    // Null marks an item as not given yet; the duplicate test in the keyword loop depends on it.
    for (size_t i = 0; i < n; i++) {
        tuple->items[i] = OV_OBJ_NULL;
    }
    if (n_args != 0) {
        memcpy(tuple->items, args, n_args * sizeof(ov_obj_t));
    }
    // Keywords follow the positional values as name, value pairs. For fields x and y, a call with
    // 1, y=2 has args 1, 'y', 2 and n_args 1, so the name is at index 1 and its value at 2.
    for (size_t i = 0; i < n_kw; i++) {
        qstr name = ov_obj_str_get_qstr(args[n_args + 2 * i]);
        size_t pos = ov_obj_namedtuple_find_field(type, name);
        if (pos == (size_t)-1) {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("unexpected keyword argument '%q'"), name);
        }
        // Catches a call such as (1, x=2) for fields x and y: the count of two is right, but x is
        // given twice and y would stay null.
        if (tuple->items[pos] != OV_OBJ_NULL) {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("function got multiple values for argument '%q'"), name);
        }
        tuple->items[pos] = args[n_args + 2 * i + 1];
    }
    tuple->base.type = type_in;
    return t;
}

ov_obj_t ov_obj_new_namedtuple_type(qstr name, size_t n_fields, const qstr *fields) {
    // One block holds the record and its trailing names. It is zeroed, and slot index zero means
    // absent, so operations not set below stay absent.
    ov_obj_namedtuple_type_t *o = (ov_obj_namedtuple_type_t *)m_malloc0(
        sizeof(ov_obj_namedtuple_type_t) + n_fields * sizeof(qstr));
    o->base.base.type = &ov_type_type;
    o->base.flags = OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE;  // equality with plain tuples
    o->base.name = (uint16_t)name;
    o->n_fields = n_fields;
    // The names are copied, so the caller may free its own array afterwards, as namedtuple_fn
    // does.
    memcpy(o->fields, fields, n_fields * sizeof(qstr));
    // The tuple operations, so that the instances behave as tuples everywhere.
    ov_obj_type_t *t = (ov_obj_type_t *)o;
    // The last argument is the place in slots; each operation needs its own, and 0 to 8 use up all
    // nine.
    OV_OBJ_TYPE_SET_SLOT(t, make_new, ov_obj_namedtuple_make_new, 0);
    OV_OBJ_TYPE_SET_SLOT(t, print, ov_obj_namedtuple_print, 1);
    OV_OBJ_TYPE_SET_SLOT(t, unary_op, ov_obj_tuple_unary_op, 2);
    OV_OBJ_TYPE_SET_SLOT(t, binary_op, ov_obj_tuple_binary_op, 3);
    OV_OBJ_TYPE_SET_SLOT(t, attr, ov_obj_namedtuple_attr, 4);
    OV_OBJ_TYPE_SET_SLOT(t, subscr, ov_obj_tuple_subscr, 5);
    OV_OBJ_TYPE_SET_SLOT(t, iter, ov_obj_tuple_getiter, 6);
    OV_OBJ_TYPE_SET_SLOT(t, parent, &ov_type_tuple, 7);
    OV_OBJ_TYPE_SET_SLOT(t, locals_dict, namedtuple_locals(n_fields, fields), 8);
    static_assert(OV_NAMEDTUPLE_NUM_SLOTS == 9, "slot count");
    return OV_OBJ_FROM_PTR(o);
}

// Counts every name but stores just those below cap. In the first pass cap is 0, so the null
// fields pointer is not touched.
static void add_field(qstr *fields, size_t *n, size_t cap, ov_obj_t name) {
    if (*n < cap) {
        fields[*n] = ov_obj_str_get_qstr(name);
    }
    (*n)++;
}

static ov_obj_t namedtuple_fn(ov_obj_t name_in, ov_obj_t fields_in) {
    qstr name = ov_obj_str_get_qstr(name_in);
    // Count first, then fill: the fields are given as one string or as a sequence of strings.
    size_t n = 0;
    qstr *fields = nullptr;
    for (int pass = 0; pass < 2; pass++) {
        size_t cap = n;
        n = 0;
        if (ov_obj_is_str(fields_in)) {
            GET_STR_DATA_LEN(fields_in, s, len);
            const byte *top = s + len;
            while (s < top) {
                while (s < top && unichar_isspace(*s)) {
                    s++;
                }
                const byte *start = s;
                while (s < top && !unichar_isspace(*s)) {
                    s++;
                }
                // Trailing white space leaves an empty piece, which is dropped: " x  y " gives x
                // and y.
                if (s > start) {
                    add_field(fields, &n, cap, ov_obj_new_str_via_qstr((const char *)start, (size_t)(s - start)));
                }
            }
        } else {
            ov_obj_iter_buf_t iter_buf;
            ov_obj_t iter = ov_getiter(fields_in, &iter_buf);
            ov_obj_t item;
            while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
                add_field(fields, &n, cap, item);
            }
        }
        if (pass == 0) {
            fields = m_new(qstr, n == 0 ? 1 : n);
        }
    }
    ov_obj_t t = ov_obj_new_namedtuple_type(name, n, fields);
    m_del(qstr, fields, n);
    return t;
}
OV_DEFINE_CONST_FUN_OBJ_2(ov_namedtuple_obj, namedtuple_fn);
