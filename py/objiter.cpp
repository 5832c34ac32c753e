// The two generic iterator types: the polymorphic record whose step function travels in
// the object (native containers iterate with it) and the sequence iterator over __getitem__.
#include "py/runtime.h"

static ov_obj_t polymorph_iternext(ov_obj_t self_in) {
    ov_obj_polymorph_iter_t *self = OV_OBJ_TO_PTR(self_in);
    return self->iternext(self_in);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_polymorph_iter, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, polymorph_iternext);

static ov_obj_t polymorph_iter_del(ov_obj_t self_in) {
    ov_obj_polymorph_iter_with_finaliser_t *self = OV_OBJ_TO_PTR(self_in);
    self->finaliser(self_in);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(polymorph_iter_del_obj, polymorph_iter_del);

static const ov_rom_map_elem_t polymorph_iter_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR___del__), OV_ROM_PTR(&polymorph_iter_del_obj)},
};
static OV_DEFINE_CONST_DICT(polymorph_iter_locals_dict, polymorph_iter_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_polymorph_iter_with_finaliser, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, polymorph_iternext,
    locals_dict, &polymorph_iter_locals_dict);

// Lives in the caller's iteration buffer: (bound __getitem__, object, next index).
typedef struct _ov_obj_getitem_iter_t {
    ov_obj_base_t base;
    ov_obj_t args[3];
} ov_obj_getitem_iter_t;
static_assert(sizeof(ov_obj_getitem_iter_t) <= sizeof(ov_obj_iter_buf_t), "fits the iteration buffer");

static ov_obj_t it_iternext(ov_obj_t self_in) {
    ov_obj_getitem_iter_t *self = OV_OBJ_TO_PTR(self_in);
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_obj_t value = ov_call_method_n_kw(1, 0, self->args);
        self->args[2] = OV_OBJ_NEW_SMALL_INT(OV_OBJ_SMALL_INT_VALUE(self->args[2]) + 1);
        nlr_pop();
        return value;
    }
    // Exactly StopIteration or IndexError ends the iteration; subclasses propagate.
    ov_obj_t exc = OV_OBJ_FROM_PTR(nlr.ret_val);
    const ov_obj_type_t *t = ov_obj_get_type(exc);
    if (t == &ov_type_StopIteration || t == &ov_type_IndexError) {
        return OV_OBJ_STOP_ITERATION;
    }
    nlr_jump(nlr.ret_val);
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_it, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, it_iternext);

ov_obj_t ov_obj_new_getitem_iter(ov_obj_t *args, ov_obj_iter_buf_t *iter_buf) {
    ov_obj_getitem_iter_t *o = (ov_obj_getitem_iter_t *)iter_buf;
    o->base.type = &ov_type_it;
    o->args[0] = args[0];
    o->args[1] = args[1];
    o->args[2] = OV_OBJ_NEW_SMALL_INT(0);
    return OV_OBJ_FROM_PTR(o);
}
