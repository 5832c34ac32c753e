// vectorio.Circle: keyword-only construction, radius and color_index, and the shared shape
// properties.
#include "py/runtime.h"
#include "shared-bindings/vectorio/Circle.h"
#include "shared-bindings/vectorio/VectorShape.h"

// Connects the Python Circle type to the common_hal circle functions. The constructor checks the
// numbers, fills a circle record, builds the vector shape that draws it and then links the two, so
// that each holds a reference used by the other. Reading or assigning radius goes directly to the
// circle record, while the entries from VECTORIO_SHAPE_LOCALS supply the rest.
static ov_obj_t circle_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // These names index args, so their order must match the rows of allowed_args: ARG_x is 2 and
    // the x row is at index 2.
    enum { ARG_pixel_shader, ARG_radius, ARG_x, ARG_y, ARG_color_index };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_pixel_shader, OV_ARG_OBJ | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_radius, OV_ARG_INT | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_int = 0}},
        {OV_QSTR_x, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_y, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_color_index, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_int_t radius = ov_arg_validate_int_min(args[ARG_radius].u_int, 1, OV_QSTR_radius);
    // The upper limit keeps the radius within the int16_t that the getter returns and the setter
    // takes.
    radius = ov_arg_validate_int_range(radius, 1, INT16_MAX, OV_QSTR_radius);
    ov_int_t x = args[ARG_x].u_int, y = args[ARG_y].u_int, color_index = args[ARG_color_index].u_int;
    vectorio_shape_check_placement(x, y, color_index);

    vectorio_circle_t *self = ov_obj_malloc(vectorio_circle_t, &vectorio_circle_type);
    common_hal_vectorio_circle_construct(self, (uint16_t)radius, (uint16_t)color_index);
    vectorio_ishape_t ishape = {OV_OBJ_FROM_PTR(self), common_hal_vectorio_circle_get_area,
        common_hal_vectorio_circle_get_pixel};
    // The circle is already constructed here, since the vector shape is given its area and pixel
    // functions. A pixel_shader of the wrong type raises TypeError inside this call.
    self->draw_protocol_instance = vectorio_vector_shape_make_new(&ishape, args[ARG_pixel_shader].u_obj, x, y);
    // This has to follow the assignment above, because the notification carries
    // draw_protocol_instance as the object to mark dirty.
    common_hal_vectorio_circle_set_on_dirty(self, {self->draw_protocol_instance, common_hal_vectorio_vector_shape_set_dirty});
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t circle_obj_get_radius(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_vectorio_circle_get_radius(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(circle_get_radius_obj, circle_obj_get_radius);
static ov_obj_t circle_obj_set_radius(ov_obj_t self_in, ov_obj_t value) {
    ov_int_t radius = ov_obj_get_int(value);
    // A negative radius is stored as its absolute value, so -12 becomes 12. Unlike the
    // constructor, which needs at least 1, assignment also accepts 0.
    radius = ov_arg_validate_int_range(radius < 0 ? -radius : radius, 0, INT16_MAX, OV_QSTR_radius);
    common_hal_vectorio_circle_set_radius(self_in, (int16_t)radius);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(circle_set_radius_obj, circle_obj_set_radius);
static OV_PROPERTY_GETSET(circle_radius_obj, (ov_rom_obj_t)&circle_get_radius_obj, (ov_rom_obj_t)&circle_set_radius_obj);

static const ov_rom_map_elem_t circle_locals_dict_table[] = {
    VECTORIO_SHAPE_LOCALS,
    {OV_ROM_QSTR(OV_QSTR_radius), OV_ROM_PTR(&circle_radius_obj)},
};
static OV_DEFINE_CONST_DICT(circle_locals_dict, circle_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(vectorio_circle_type, OV_QSTR_Circle, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, circle_make_new,
    protocol, &vectorio_shape_draw_protocol,
    locals_dict, &circle_locals_dict);
