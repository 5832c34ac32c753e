// vectorio.Rectangle: keyword-only construction, width, height and color_index, and the shared
// shape properties.
#include "py/runtime.h"
#include "shared-bindings/vectorio/Rectangle.h"
#include "shared-bindings/vectorio/VectorShape.h"

// Connects the Python Rectangle type to the common_hal rectangle functions. The constructor
// validates sizes and placement, fills a rectangle record, builds the vector shape that draws it
// and registers that shape for dirty notifications. Later assignments to width or height pass
// through checked_size and then to the record, while position, visibility and colour come from the
// entries in VECTORIO_SHAPE_LOCALS.
static ov_obj_t rectangle_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // These names index args and must stay in the same order as the rows of allowed_args. With two
    // size arguments ahead of it, ARG_x is 3 here, matching the x row at index 3.
    enum { ARG_pixel_shader, ARG_width, ARG_height, ARG_x, ARG_y, ARG_color_index };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_pixel_shader, OV_ARG_OBJ | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_width, OV_ARG_INT | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_int = 0}},
        {OV_QSTR_height, OV_ARG_INT | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_int = 0}},
        {OV_QSTR_x, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_y, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_color_index, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // A size must be from 1 to 32767. The first call applies the lower limit alone and the second
    // adds the upper one, so 0 fails in the first and 40000 in the second.
    ov_int_t width = ov_arg_validate_int_min(args[ARG_width].u_int, 1, OV_QSTR_width);
    width = ov_arg_validate_int_range(width, 1, INT16_MAX, OV_QSTR_width);
    ov_int_t height = ov_arg_validate_int_min(args[ARG_height].u_int, 1, OV_QSTR_height);
    height = ov_arg_validate_int_range(height, 1, INT16_MAX, OV_QSTR_height);
    ov_int_t x = args[ARG_x].u_int, y = args[ARG_y].u_int, color_index = args[ARG_color_index].u_int;
    // All number checks finish before the allocation below, so an out-of-range argument raises
    // without creating a rectangle.
    vectorio_shape_check_placement(x, y, color_index);

    vectorio_rectangle_t *self = ov_obj_malloc(vectorio_rectangle_t, &vectorio_rectangle_type);
    common_hal_vectorio_rectangle_construct(self, (uint16_t)width, (uint16_t)height, (uint16_t)color_index);
    vectorio_ishape_t ishape = {OV_OBJ_FROM_PTR(self), common_hal_vectorio_rectangle_get_area,
        common_hal_vectorio_rectangle_get_pixel};
    // The rectangle is filled in before this call, which receives it along with its area and pixel
    // functions. An unsupported pixel_shader is rejected here rather than with the numbers above.
    self->draw_protocol_instance = vectorio_vector_shape_make_new(&ishape, args[ARG_pixel_shader].u_obj, x, y);
    // The notification names the vector shape as its target, so it must come after
    // draw_protocol_instance is assigned.
    common_hal_vectorio_rectangle_set_on_dirty(self, {self->draw_protocol_instance, common_hal_vectorio_vector_shape_set_dirty});
    return OV_OBJ_FROM_PTR(self);
}

// Sizes: a negative value stands for its absolute value.
static uint16_t checked_size(ov_obj_t value, qstr name) {
    ov_int_t v = ov_obj_get_int(value);
    // For example, -5 gives 5, while -32768 gives 32768, which is over the limit and raises an
    // error under the given name. 0 passes here, although the constructor requires at least 1. The
    // cast comes last, so the range check sees the full value.
    return (uint16_t)ov_arg_validate_int_range(v < 0 ? -v : v, 0, INT16_MAX, name);
}

static ov_obj_t rectangle_obj_get_width(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_vectorio_rectangle_get_width(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(rectangle_get_width_obj, rectangle_obj_get_width);
static ov_obj_t rectangle_obj_set_width(ov_obj_t self_in, ov_obj_t value) {
    common_hal_vectorio_rectangle_set_width(self_in, checked_size(value, OV_QSTR_width));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(rectangle_set_width_obj, rectangle_obj_set_width);
static OV_PROPERTY_GETSET(rectangle_width_obj, (ov_rom_obj_t)&rectangle_get_width_obj,
    (ov_rom_obj_t)&rectangle_set_width_obj);

static ov_obj_t rectangle_obj_get_height(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_vectorio_rectangle_get_height(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(rectangle_get_height_obj, rectangle_obj_get_height);
static ov_obj_t rectangle_obj_set_height(ov_obj_t self_in, ov_obj_t value) {
    common_hal_vectorio_rectangle_set_height(self_in, checked_size(value, OV_QSTR_height));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(rectangle_set_height_obj, rectangle_obj_set_height);
static OV_PROPERTY_GETSET(rectangle_height_obj, (ov_rom_obj_t)&rectangle_get_height_obj,
    (ov_rom_obj_t)&rectangle_set_height_obj);

static const ov_rom_map_elem_t rectangle_locals_dict_table[] = {
    VECTORIO_SHAPE_LOCALS,
    {OV_ROM_QSTR(OV_QSTR_width), OV_ROM_PTR(&rectangle_width_obj)},
    {OV_ROM_QSTR(OV_QSTR_height), OV_ROM_PTR(&rectangle_height_obj)},
};
static OV_DEFINE_CONST_DICT(rectangle_locals_dict, rectangle_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(vectorio_rectangle_type, OV_QSTR_Rectangle, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, rectangle_make_new,
    protocol, &vectorio_shape_draw_protocol,
    locals_dict, &rectangle_locals_dict);
