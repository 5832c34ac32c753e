// vectorio.Polygon: keyword-only construction, points and color_index, and the shared shape
// properties.
#include "py/runtime.h"
#include "shared-bindings/vectorio/Polygon.h"
#include "shared-bindings/vectorio/VectorShape.h"

// Connects the Python Polygon type to the common_hal polygon functions. The constructor checks the
// placement, lets the polygon record take in the points, then builds the vector shape and links it
// back to the record for dirty notifications. The points property passes Python objects through in
// both directions, leaving their checking to the common_hal layer.
static ov_obj_t polygon_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // The order must match the rows of allowed_args, because these names index args: ARG_points is
    // 1 and the points row is at index 1.
    enum { ARG_pixel_shader, ARG_points, ARG_x, ARG_y, ARG_color_index };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_pixel_shader, OV_ARG_OBJ | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_points, OV_ARG_OBJ | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_x, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_y, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_color_index, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_int_t x = args[ARG_x].u_int, y = args[ARG_y].u_int, color_index = args[ARG_color_index].u_int;
    vectorio_shape_check_placement(x, y, color_index);

    vectorio_polygon_t *self = ov_obj_malloc(vectorio_polygon_t, &vectorio_polygon_type);
    // The points are validated in this call, so a bad list raises before a vector shape exists.
    common_hal_vectorio_polygon_construct(self, args[ARG_points].u_obj, (uint16_t)color_index);
    vectorio_ishape_t ishape = {OV_OBJ_FROM_PTR(self), common_hal_vectorio_polygon_get_area,
        common_hal_vectorio_polygon_get_pixel};
    // The vector shape is created only now because it is handed the polygon together with its area
    // and pixel functions. It also checks the pixel_shader type.
    self->draw_protocol_instance = vectorio_vector_shape_make_new(&ishape, args[ARG_pixel_shader].u_obj, x, y);
    // The notification copies the value of draw_protocol_instance, so it can be built only after
    // that field is set.
    common_hal_vectorio_polygon_set_on_dirty(self, {self->draw_protocol_instance, common_hal_vectorio_vector_shape_set_dirty});
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t polygon_obj_get_points(ov_obj_t self_in) {
    return common_hal_vectorio_polygon_get_points((vectorio_polygon_t *)OV_OBJ_TO_PTR(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(polygon_get_points_obj, polygon_obj_get_points);
static ov_obj_t polygon_obj_set_points(ov_obj_t self_in, ov_obj_t value) {
    // The value is not looked at here; any error for an unsuitable list comes from the called
    // function, and None is returned only if it succeeds.
    common_hal_vectorio_polygon_set_points((vectorio_polygon_t *)OV_OBJ_TO_PTR(self_in), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(polygon_set_points_obj, polygon_obj_set_points);
static OV_PROPERTY_GETSET(polygon_points_obj, (ov_rom_obj_t)&polygon_get_points_obj,
    (ov_rom_obj_t)&polygon_set_points_obj);

static const ov_rom_map_elem_t polygon_locals_dict_table[] = {
    VECTORIO_SHAPE_LOCALS,
    {OV_ROM_QSTR(OV_QSTR_points), OV_ROM_PTR(&polygon_points_obj)},
};
static OV_DEFINE_CONST_DICT(polygon_locals_dict, polygon_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(vectorio_polygon_type, OV_QSTR_Polygon, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, polygon_make_new,
    protocol, &vectorio_shape_draw_protocol,
    locals_dict, &polygon_locals_dict);
