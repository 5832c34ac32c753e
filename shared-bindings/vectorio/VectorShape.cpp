// The vector shape type and the properties every vectorio shape shares: position, location,
// hidden, pixel_shader and contains(), reached through the shape type's drawing protocol.
#include "py/runtime.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/vectorio/Circle.h"
#include "shared-bindings/vectorio/Polygon.h"
#include "shared-bindings/vectorio/Rectangle.h"
#include "shared-bindings/vectorio/VectorShape.h"

// Gives the shape types one common set of properties and builds the vector shape that each shape
// object holds. Most property calls go through vector_shape_of, which asks the type's drawing
// protocol for the shape's draw_protocol_instance, and then on to the common_hal function for that
// vector shape. color_index is the exception: it belongs to the shape record, so its accessors
// choose a function by type. Setters check or convert the Python value before calling the function
// that stores it.
OV_DEFINE_CONST_OBJ_TYPE(vectorio_vector_shape_type, OV_QSTR_VectorShape, OV_TYPE_FLAG_NONE);

void vectorio_vector_shape_validate_pixel_shader(ov_obj_t obj) {
    // None is neither of the two types, so it is refused as well, both in a constructor and when
    // pixel_shader is assigned.
    if (!ov_obj_is_type(obj, &displayio_palette_type) && !ov_obj_is_type(obj, &displayio_colorconverter_type)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("unsupported %q type"), OV_QSTR_pixel_shader);
    }
}

ov_obj_t vectorio_vector_shape_make_new(const vectorio_ishape_t *ishape, ov_obj_t pixel_shader, int32_t x, int32_t y) {
    // Checking before the allocation means an unsupported shader raises without creating a vector
    // shape. x and y are not checked here; the shape constructors run
    // vectorio_shape_check_placement on them first.
    vectorio_vector_shape_validate_pixel_shader(pixel_shader);
    vectorio_vector_shape_t *self = ov_obj_malloc(vectorio_vector_shape_t, &vectorio_vector_shape_type);
    common_hal_vectorio_vector_shape_construct(self, ishape, pixel_shader, x, y);
    return OV_OBJ_FROM_PTR(self);
}

void vectorio_shape_check_placement(ov_int_t x, ov_int_t y, ov_int_t color_index) {
    // The results are dropped because these calls matter only for the errors they raise. Positions
    // may run from -32768 to 32767 and color_index from 0 to 65534, so 65535 is refused even
    // though it would fit the uint16_t the constructors cast to.
    ov_arg_validate_int_range(x, INT16_MIN, INT16_MAX, OV_QSTR_x);
    ov_arg_validate_int_range(y, INT16_MIN, INT16_MAX, OV_QSTR_y);
    ov_arg_validate_int_range(color_index, 0, 0xFFFE, OV_QSTR_color_index);
}

// The shape records differ, so the shared pieces tell them apart by type.
static ov_obj_t shape_get_draw_protocol(ov_obj_t shape) {
    if (ov_obj_is_type(shape, &vectorio_circle_type)) {
        return ((vectorio_circle_t *)OV_OBJ_TO_PTR(shape))->draw_protocol_instance;
    }
    if (ov_obj_is_type(shape, &vectorio_rectangle_type)) {
        return ((vectorio_rectangle_t *)OV_OBJ_TO_PTR(shape))->draw_protocol_instance;
    }
    // Whatever is neither a circle nor a rectangle is read as a polygon record. A further shape
    // type that uses this protocol needs its own test above, or its memory would be read with the
    // wrong layout. The same holds for the color_index accessors.
    return ((vectorio_polygon_t *)OV_OBJ_TO_PTR(shape))->draw_protocol_instance;
}

// Drawing a shape takes two steps: the first function turns the shape into its vector shape, and
// the implementation table then works on that. The three shape types share this one object in
// their protocol slots.
const displayio_draw_protocol_t vectorio_shape_draw_protocol = {
    .base = {OV_QSTR_protocol_draw},
    .draw_get_protocol_self = shape_get_draw_protocol,
    .draw_protocol_impl = &vectorio_vector_shape_draw_protocol_impl,
};

static ov_obj_t shape_obj_get_color_index(ov_obj_t self_in) {
    uint16_t index;
    if (ov_obj_is_type(self_in, &vectorio_circle_type)) {
        index = common_hal_vectorio_circle_get_color_index(self_in);
    } else if (ov_obj_is_type(self_in, &vectorio_rectangle_type)) {
        index = common_hal_vectorio_rectangle_get_color_index(self_in);
    } else {
        index = common_hal_vectorio_polygon_get_color_index(self_in);
    }
    return OV_OBJ_NEW_SMALL_INT(index);
}
static OV_DEFINE_CONST_FUN_OBJ_1(shape_get_color_index_obj, shape_obj_get_color_index);
static ov_obj_t shape_obj_set_color_index(ov_obj_t self_in, ov_obj_t value) {
    // The check runs on the full integer before the cast. Casting first would turn 65537 into 1
    // and let it through.
    uint16_t index = (uint16_t)ov_arg_validate_int_range(ov_obj_get_int(value), 0, 0xFFFE, OV_QSTR_color_index);
    if (ov_obj_is_type(self_in, &vectorio_circle_type)) {
        common_hal_vectorio_circle_set_color_index(self_in, index);
    } else if (ov_obj_is_type(self_in, &vectorio_rectangle_type)) {
        common_hal_vectorio_rectangle_set_color_index(self_in, index);
    } else {
        common_hal_vectorio_polygon_set_color_index(self_in, index);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(shape_set_color_index_obj, shape_obj_set_color_index);
OV_PROPERTY_GETSET(vectorio_shape_color_index_obj, (ov_rom_obj_t)&shape_get_color_index_obj,
    (ov_rom_obj_t)&shape_set_color_index_obj);

// The vector shape behind a Circle, Rectangle or Polygon.
static vectorio_vector_shape_t *vector_shape_of(ov_obj_t shape) {
    ov_obj_t draw_self;
    // A null result means that the object offers no drawing protocol, so draw_self is used only
    // after this test. The cast below relies on the protocol returning a vector shape, as
    // shape_get_draw_protocol does.
    if (displayio_draw_protocol_get(shape, &draw_self) == nullptr) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("'%q' object does not support '%q'"), (qstr)ov_obj_get_type_qstr(shape),
            (qstr)OV_QSTR_protocol_draw);
    }
    return (vectorio_vector_shape_t *)OV_OBJ_TO_PTR(draw_self);
}

static int16_t checked_coordinate(ov_obj_t value, qstr name) {
    // The range check must come before the narrowing: 40000 cast directly to int16_t would become
    // -25536 and place the shape far from where it was asked to be.
    return (int16_t)ov_arg_validate_int_range(ov_obj_get_int(value), INT16_MIN, INT16_MAX, name);
}

static ov_obj_t vector_shape_obj_get_x(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_vectorio_vector_shape_get_x(vector_shape_of(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(vector_shape_get_x_obj, vector_shape_obj_get_x);
static ov_obj_t vector_shape_obj_set_x(ov_obj_t self_in, ov_obj_t value) {
    common_hal_vectorio_vector_shape_set_x(vector_shape_of(self_in), checked_coordinate(value, OV_QSTR_x));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(vector_shape_set_x_obj, vector_shape_obj_set_x);
OV_PROPERTY_GETSET(vectorio_vector_shape_x_obj, (ov_rom_obj_t)&vector_shape_get_x_obj,
    (ov_rom_obj_t)&vector_shape_set_x_obj);

static ov_obj_t vector_shape_obj_get_y(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_vectorio_vector_shape_get_y(vector_shape_of(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(vector_shape_get_y_obj, vector_shape_obj_get_y);
static ov_obj_t vector_shape_obj_set_y(ov_obj_t self_in, ov_obj_t value) {
    common_hal_vectorio_vector_shape_set_y(vector_shape_of(self_in), checked_coordinate(value, OV_QSTR_y));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(vector_shape_set_y_obj, vector_shape_obj_set_y);
OV_PROPERTY_GETSET(vectorio_vector_shape_y_obj, (ov_rom_obj_t)&vector_shape_get_y_obj,
    (ov_rom_obj_t)&vector_shape_set_y_obj);

static ov_obj_t vector_shape_obj_get_location(ov_obj_t self_in) {
    vectorio_vector_shape_t *self = vector_shape_of(self_in);
    ov_obj_t xy[2] = {OV_OBJ_NEW_SMALL_INT(common_hal_vectorio_vector_shape_get_x(self)),
        OV_OBJ_NEW_SMALL_INT(common_hal_vectorio_vector_shape_get_y(self))};
    return ov_obj_new_tuple(2, xy);
}
static OV_DEFINE_CONST_FUN_OBJ_1(vector_shape_get_location_obj, vector_shape_obj_get_location);
static ov_obj_t vector_shape_obj_set_location(ov_obj_t self_in, ov_obj_t value) {
    vectorio_vector_shape_t *self = vector_shape_of(self_in);
    size_t len;
    ov_obj_t *items;
    ov_obj_get_array(value, &len, &items);
    // Exactly two items are required, which is also what makes the reads of items[0] and items[1]
    // valid.
    ov_arg_validate_length(len, 2, OV_QSTR_location);
    // Both coordinates are checked before the move, so a bad second value leaves the shape where
    // it was. With (10, 40000), x passes, y raises, and the old location stays.
    int16_t x = checked_coordinate(items[0], OV_QSTR_x);
    int16_t y = checked_coordinate(items[1], OV_QSTR_y);
    common_hal_vectorio_vector_shape_set_location(self, x, y);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(vector_shape_set_location_obj, vector_shape_obj_set_location);
OV_PROPERTY_GETSET(vectorio_vector_shape_location_obj, (ov_rom_obj_t)&vector_shape_get_location_obj,
    (ov_rom_obj_t)&vector_shape_set_location_obj);

static ov_obj_t vector_shape_obj_get_hidden(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_vectorio_vector_shape_get_hidden(vector_shape_of(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(vector_shape_get_hidden_obj, vector_shape_obj_get_hidden);
static ov_obj_t vector_shape_obj_set_hidden(ov_obj_t self_in, ov_obj_t value) {
    // Any object is accepted and judged by its Python truth value, so 1 hides the shape and 0 or
    // None shows it.
    common_hal_vectorio_vector_shape_set_hidden(vector_shape_of(self_in), ov_obj_is_true(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(vector_shape_set_hidden_obj, vector_shape_obj_set_hidden);
OV_PROPERTY_GETSET(vectorio_vector_shape_hidden_obj, (ov_rom_obj_t)&vector_shape_get_hidden_obj,
    (ov_rom_obj_t)&vector_shape_set_hidden_obj);

static ov_obj_t vector_shape_obj_get_pixel_shader(ov_obj_t self_in) {
    return common_hal_vectorio_vector_shape_get_pixel_shader(vector_shape_of(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(vector_shape_get_pixel_shader_obj, vector_shape_obj_get_pixel_shader);
static ov_obj_t vector_shape_obj_set_pixel_shader(ov_obj_t self_in, ov_obj_t value) {
    vectorio_vector_shape_t *self = vector_shape_of(self_in);
    // The constructor's check in vectorio_vector_shape_make_new does not cover later assignments,
    // so it is repeated here before the old shader is replaced.
    vectorio_vector_shape_validate_pixel_shader(value);
    common_hal_vectorio_vector_shape_set_pixel_shader(self, value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(vector_shape_set_pixel_shader_obj, vector_shape_obj_set_pixel_shader);
OV_PROPERTY_GETSET(vectorio_vector_shape_pixel_shader_obj, (ov_rom_obj_t)&vector_shape_get_pixel_shader_obj,
    (ov_rom_obj_t)&vector_shape_set_pixel_shader_obj);

static ov_obj_t vector_shape_contains(ov_obj_t self_in, ov_obj_t x, ov_obj_t y) {
    // Unlike positions, these coordinates are not limited to 16 bits here; they are passed on as
    // full ov_int_t values.
    return ov_obj_new_bool(common_hal_vectorio_vector_shape_contains(vector_shape_of(self_in), ov_obj_get_int(x),
        ov_obj_get_int(y)));
}
OV_DEFINE_CONST_FUN_OBJ_3(vectorio_vector_shape_contains_obj, vector_shape_contains);
