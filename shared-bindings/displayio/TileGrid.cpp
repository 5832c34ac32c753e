// displayio.TileGrid: construction and argument checks, the properties, tile access by
// linear index or (x, y), and contains().
#include "py/objslice.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/OnDiskBitmap.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"

// Lets Python build and control a grid of tiles cut from one bitmap and coloured by a pixel
// shader. Arguments are checked and unwrapped here and then go to the common_hal functions, which
// receive native bitmaps, 16-bit sizes and tile positions inside the grid. The bitmap's size fixes
// how many tiles it holds at construction, so a later replacement has to match it.
// displayio_tilegrid_native returns null when the object holds no grid, leaving the reaction to
// its caller; the Python methods use the wrapper below it, which raises instead.
displayio_tilegrid_t *displayio_tilegrid_native(ov_obj_t obj) {
    ov_obj_t native = ov_obj_cast_to_native_base(obj, OV_OBJ_FROM_PTR(&displayio_tilegrid_type));
    // A subclass instance whose __init__ has not made the grid yet has none.
    return ov_obj_is_type(native, &displayio_tilegrid_type) ? (displayio_tilegrid_t *)OV_OBJ_TO_PTR(native) : nullptr;
}

// Turns the null result into a ValueError, so the methods that call it can use the returned
// pointer without testing it.
static displayio_tilegrid_t *native_tilegrid(ov_obj_t self_in) {
    displayio_tilegrid_t *self = displayio_tilegrid_native(self_in);
    if (self == nullptr) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Must be a %q subclass."), OV_QSTR_TileGrid);
    }
    return self;
}

// The native Bitmap or OnDiskBitmap inside bitmap, with its size; TypeError for anything else.
static ov_obj_t checked_bitmap(ov_obj_t bitmap, uint16_t *width, uint16_t *height) {
    // A Bitmap is tried first and an OnDiskBitmap second. Each attempt looks inside a subclass
    // instance and then confirms the exact type, so the casts below rest on a tested type.
    ov_obj_t native = ov_obj_cast_to_native_base(bitmap, OV_OBJ_FROM_PTR(&displayio_bitmap_type));
    if (ov_obj_is_type(native, &displayio_bitmap_type)) {
        displayio_bitmap_t *b = (displayio_bitmap_t *)OV_OBJ_TO_PTR(native);
        *width = common_hal_displayio_bitmap_get_width(b);
        *height = common_hal_displayio_bitmap_get_height(b);
        // The native object is returned and not the argument, so a grid made from a subclass
        // instance holds the Bitmap inside it.
        return native;
    }
    native = ov_obj_cast_to_native_base(bitmap, OV_OBJ_FROM_PTR(&displayio_ondiskbitmap_type));
    if (ov_obj_is_type(native, &displayio_ondiskbitmap_type)) {
        displayio_ondiskbitmap_t *b = (displayio_ondiskbitmap_t *)OV_OBJ_TO_PTR(native);
        *width = common_hal_displayio_ondiskbitmap_get_width(b);
        *height = common_hal_displayio_ondiskbitmap_get_height(b);
        return native;
    }
    // This call does not return, which is why no return statement follows.
    ov_raise_TypeError_varg(OV_ERROR_TEXT("unsupported %q type"), OV_QSTR_bitmap);
}

// Compares exact types and unwraps nothing, so the shader comes back as the same object that was
// passed in. The constructor and the pixel_shader setter both use it and therefore accept the same
// three types.
static ov_obj_t checked_shader(ov_obj_t shader) {
    if (!ov_obj_is_type(shader, &tilepalettemapper_tilepalettemapper_type)
        && !ov_obj_is_type(shader, &displayio_colorconverter_type) && !ov_obj_is_type(shader, &displayio_palette_type)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("unsupported %q type"), OV_QSTR_pixel_shader);
    }
    return shader;
}

// The range check makes the narrowing cast lossless: -32768 and 32767 pass, 32768 raises an error
// that names the property.
static int16_t checked_coordinate(ov_obj_t value, qstr name) {
    return (int16_t)ov_arg_validate_int_range(ov_obj_get_int(value), INT16_MIN, INT16_MAX, name);
}

// Only bitmap may be given by position, and both bitmap and pixel_shader are required. The order
// of the steps matters: the bitmap's size is needed for the tile defaults, and these for the
// division checks.
static ov_obj_t tilegrid_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // The values index args and have to stay in the order of the allowed_args table.
    enum { ARG_bitmap, ARG_pixel_shader, ARG_width, ARG_height, ARG_tile_width, ARG_tile_height, ARG_default_tile,
        ARG_x, ARG_y };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_pixel_shader, OV_ARG_OBJ | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_width, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 1}},
        {OV_QSTR_height, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 1}},
        {OV_QSTR_tile_width, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_tile_height, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_default_tile, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_x, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_y, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);

    uint16_t bitmap_width, bitmap_height;
    ov_obj_t bitmap = checked_bitmap(args[ARG_bitmap].u_obj, &bitmap_width, &bitmap_height);
    ov_obj_t pixel_shader = checked_shader(args[ARG_pixel_shader].u_obj);
    uint16_t width = (uint16_t)ov_arg_validate_int_range(args[ARG_width].u_int, 1, INT16_MAX, OV_QSTR_width);
    uint16_t height = (uint16_t)ov_arg_validate_int_range(args[ARG_height].u_int, 1, INT16_MAX, OV_QSTR_height);
    // Unlike the grid size, a tile size may be 0, which is also the default and stands for the
    // full size of the bitmap in that direction.
    uint16_t tile_width = (uint16_t)ov_arg_validate_int_range(args[ARG_tile_width].u_int, 0, INT16_MAX, OV_QSTR_tile_width);
    uint16_t tile_height = (uint16_t)ov_arg_validate_int_range(args[ARG_tile_height].u_int, 0, INT16_MAX, OV_QSTR_tile_height);
    // Leaving out both tile sizes makes the whole bitmap a single tile.
    if (tile_width == 0) {
        tile_width = bitmap_width;
    }
    if (tile_height == 0) {
        tile_height = bitmap_height;
    }
    // A zero-sized tile (from an empty bitmap) divides nothing.
    if (tile_width == 0 || bitmap_width % tile_width != 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("Tile width must exactly divide bitmap width"));
    }
    if (tile_height == 0 || bitmap_height % tile_height != 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("Tile height must exactly divide bitmap height"));
    }
    uint16_t default_tile = (uint16_t)ov_arg_validate_int_range(args[ARG_default_tile].u_int, 0, 0xFFFF, OV_QSTR_default_tile);
    int16_t x = (int16_t)ov_arg_validate_int_range(args[ARG_x].u_int, INT16_MIN, INT16_MAX, OV_QSTR_x);
    int16_t y = (int16_t)ov_arg_validate_int_range(args[ARG_y].u_int, INT16_MIN, INT16_MAX, OV_QSTR_y);

    // Nothing is allocated until all the checks have passed, so a refused argument leaves no
    // unfinished grid.
    displayio_tilegrid_t *self = ov_obj_malloc(displayio_tilegrid_t, &displayio_tilegrid_type);
    // The two quotients are the bitmap's size in tiles and are exact thanks to the checks above:
    // 128 by 64 pixels with 16 by 16 tiles gives 8 and 4. The casts of x and y keep the 16-bit
    // pattern, so -5 is passed as 65531.
    common_hal_displayio_tilegrid_construct(self, bitmap, bitmap_width / tile_width, bitmap_height / tile_height,
        pixel_shader, width, height, tile_width, tile_height, (uint16_t)x, (uint16_t)y, default_tile);
    return OV_OBJ_FROM_PTR(self);
}

// Builds a getter, a setter, their function objects and the property from one name. The name is
// pasted into common_hal_displayio_tilegrid_get_ and _set_, so both functions must exist under it.
// The setter takes the truth value of any object. The last line has no semicolon, so each use
// supplies one.
#define TILEGRID_BOOL_PROPERTY(name)                                                                   \
    static ov_obj_t tilegrid_obj_get_##name(ov_obj_t self_in) {                                        \
        return ov_obj_new_bool(common_hal_displayio_tilegrid_get_##name(native_tilegrid(self_in)));    \
    }                                                                                                  \
    static OV_DEFINE_CONST_FUN_OBJ_1(tilegrid_get_##name##_obj, tilegrid_obj_get_##name);              \
    static ov_obj_t tilegrid_obj_set_##name(ov_obj_t self_in, ov_obj_t value) {                        \
        common_hal_displayio_tilegrid_set_##name(native_tilegrid(self_in), ov_obj_is_true(value));     \
        return ov_const_none;                                                                          \
    }                                                                                                  \
    static OV_DEFINE_CONST_FUN_OBJ_2(tilegrid_set_##name##_obj, tilegrid_obj_set_##name);              \
    static OV_PROPERTY_GETSET(tilegrid_##name##_obj, (ov_rom_obj_t)&tilegrid_get_##name##_obj,        \
        (ov_rom_obj_t)&tilegrid_set_##name##_obj)

// Defines tilegrid_hidden_obj, the name the attribute table refers to; the uses below follow the
// same pattern.
TILEGRID_BOOL_PROPERTY(hidden);
TILEGRID_BOOL_PROPERTY(flip_x);
TILEGRID_BOOL_PROPERTY(flip_y);
TILEGRID_BOOL_PROPERTY(transpose_xy);

static ov_obj_t tilegrid_obj_get_x(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_tilegrid_get_x(native_tilegrid(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(tilegrid_get_x_obj, tilegrid_obj_get_x);
static ov_obj_t tilegrid_obj_set_x(ov_obj_t self_in, ov_obj_t value) {
    // Narrowing happens in checked_coordinate, so the grid is given a value that already fits 16
    // bits.
    common_hal_displayio_tilegrid_set_x(native_tilegrid(self_in), checked_coordinate(value, OV_QSTR_x));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(tilegrid_set_x_obj, tilegrid_obj_set_x);
static OV_PROPERTY_GETSET(tilegrid_x_obj, (ov_rom_obj_t)&tilegrid_get_x_obj, (ov_rom_obj_t)&tilegrid_set_x_obj);

static ov_obj_t tilegrid_obj_get_y(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_tilegrid_get_y(native_tilegrid(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(tilegrid_get_y_obj, tilegrid_obj_get_y);
static ov_obj_t tilegrid_obj_set_y(ov_obj_t self_in, ov_obj_t value) {
    common_hal_displayio_tilegrid_set_y(native_tilegrid(self_in), checked_coordinate(value, OV_QSTR_y));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(tilegrid_set_y_obj, tilegrid_obj_set_y);
static OV_PROPERTY_GETSET(tilegrid_y_obj, (ov_rom_obj_t)&tilegrid_get_y_obj, (ov_rom_obj_t)&tilegrid_set_y_obj);

static ov_obj_t tilegrid_obj_get_pixel_shader(ov_obj_t self_in) {
    return common_hal_displayio_tilegrid_get_pixel_shader(native_tilegrid(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(tilegrid_get_pixel_shader_obj, tilegrid_obj_get_pixel_shader);
// A value that checked_shader refuses raises before the grid is touched, so the old shader stays
// in place.
static ov_obj_t tilegrid_obj_set_pixel_shader(ov_obj_t self_in, ov_obj_t value) {
    displayio_tilegrid_t *self = native_tilegrid(self_in);
    common_hal_displayio_tilegrid_set_pixel_shader(self, checked_shader(value));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(tilegrid_set_pixel_shader_obj, tilegrid_obj_set_pixel_shader);
static OV_PROPERTY_GETSET(tilegrid_pixel_shader_obj, (ov_rom_obj_t)&tilegrid_get_pixel_shader_obj,
    (ov_rom_obj_t)&tilegrid_set_pixel_shader_obj);

static ov_obj_t tilegrid_obj_get_bitmap(ov_obj_t self_in) {
    return common_hal_displayio_tilegrid_get_bitmap(native_tilegrid(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(tilegrid_get_bitmap_obj, tilegrid_obj_get_bitmap);
// Swaps the image while the layout stays. The tile size and the number of tiles were derived from
// the first bitmap, and they hold for the new one only if its width and height are the same.
static ov_obj_t tilegrid_obj_set_bitmap(ov_obj_t self_in, ov_obj_t value) {
    displayio_tilegrid_t *self = native_tilegrid(self_in);
    uint16_t old_width, old_height, new_width, new_height;
    // Called only for the size of the current bitmap; the returned object is not needed.
    checked_bitmap(common_hal_displayio_tilegrid_get_bitmap(self), &old_width, &old_height);
    ov_obj_t bitmap = checked_bitmap(value, &new_width, &new_height);
    // Width and height are compared separately, so 64 by 128 cannot replace 128 by 64 although
    // both have the same number of pixels.
    if (old_width != new_width || old_height != new_height) {
        ov_raise_ValueError(OV_ERROR_TEXT("New bitmap must be same size as old bitmap"));
    }
    common_hal_displayio_tilegrid_set_bitmap(self, bitmap);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(tilegrid_set_bitmap_obj, tilegrid_obj_set_bitmap);
static OV_PROPERTY_GETSET(tilegrid_bitmap_obj, (ov_rom_obj_t)&tilegrid_get_bitmap_obj,
    (ov_rom_obj_t)&tilegrid_set_bitmap_obj);

// Getter-only counterpart of the macro above: with no setter in the property, Python can read
// these values but not assign them.
#define TILEGRID_SIZE_PROPERTY(name)                                                                   \
    static ov_obj_t tilegrid_obj_get_##name(ov_obj_t self_in) {                                        \
        return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_tilegrid_get_##name(native_tilegrid(self_in))); \
    }                                                                                                  \
    static OV_DEFINE_CONST_FUN_OBJ_1(tilegrid_get_##name##_obj, tilegrid_obj_get_##name);              \
    static OV_PROPERTY_GETTER(tilegrid_##name##_obj, (ov_rom_obj_t)&tilegrid_get_##name##_obj)

// The grid's width and height count tiles, while tile_width and tile_height are in pixels of the
// bitmap.
TILEGRID_SIZE_PROPERTY(width);
TILEGRID_SIZE_PROPERTY(height);
TILEGRID_SIZE_PROPERTY(tile_width);
TILEGRID_SIZE_PROPERTY(tile_height);

// Expects a tuple or list of exactly three items, but only the first two are used, as x and y. A
// plain (x, y) pair raises.
static ov_obj_t tilegrid_contains(ov_obj_t self_in, ov_obj_t touch_tuple) {
    displayio_tilegrid_t *self = native_tilegrid(self_in);
    ov_obj_t *items;
    ov_obj_get_array_fixed_n(touch_tuple, 3, &items);
    return ov_obj_new_bool(common_hal_displayio_tilegrid_contains(self, ov_obj_get_int(items[0]), ov_obj_get_int(items[1])));
}
static OV_DEFINE_CONST_FUN_OBJ_2(tilegrid_contains_obj, tilegrid_contains);

// Converts a Python subscript, either a linear index or an (x, y) pair, to a tile position. The
// grid size is passed in and the function is not static, so it can serve other objects laid out in
// tiles. The outputs are written only when the position lies inside the grid; otherwise it raises.
void displayio_tile_index(ov_obj_t index, uint16_t width, uint16_t height, uint16_t *x_out, uint16_t *y_out) {
    if (ov_obj_is_slice(index)) {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("Slices not supported"));
    }
    ov_int_t x, y;
    if (ov_obj_is_int(index)) {
        ov_int_t i = ov_obj_get_int(index);
        // Nothing to divide by (a mapper before binding) means there is no tile.
        if (i < 0 || width == 0) {
            ov_raise_IndexError(OV_ERROR_TEXT("Tile index out of bounds"));
        }
        // Linear indices run along a row and then on to the next one: with a width of 10, index 23
        // gives x = 3 and y = 2.
        x = i % width;
        y = i / width;
    } else {
        ov_obj_t *items;
        // Raises unless the index is a sequence of exactly two items.
        ov_obj_get_array_fixed_n(index, 2, &items);
        x = ov_obj_get_int(items[0]);
        y = ov_obj_get_int(items[1]);
    }
    // For a linear index x is in range already, so this catches a row past the bottom: index 23 at
    // width 10 gives row 2, which a grid of height 2 does not have. For a pair it checks both
    // numbers, and negative ones are refused instead of wrapping.
    if (x < 0 || x >= width || y < 0 || y >= height) {
        ov_raise_IndexError(OV_ERROR_TEXT("Tile index out of bounds"));
    }
    *x_out = (uint16_t)x;
    *y_out = (uint16_t)y;
}

// Reads or sets a single tile. The position is resolved before the new value is looked at, so a
// bad index is reported first.
static ov_obj_t tilegrid_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    displayio_tilegrid_t *self = native_tilegrid(self_in);
    if (value == OV_OBJ_NULL) {
        return OV_OBJ_NULL;  // deletion is not supported
    }
    uint16_t x, y;
    displayio_tile_index(index, common_hal_displayio_tilegrid_get_width(self), common_hal_displayio_tilegrid_get_height(self),
        &x, &y);
    // The sentinel marks a read, which returns the tile number stored at that position.
    if (value == OV_OBJ_SENTINEL) {
        return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_tilegrid_get_tile(self, x, y));
    }
    // A tile number must name a tile of the bitmap: with 32 tiles, 0 to 31 are accepted and 32
    // raises, leaving the grid unchanged.
    ov_int_t tile = ov_arg_validate_int_range(ov_obj_get_int(value), 0, (ov_int_t)self->tiles_in_bitmap - 1, OV_QSTR_tile);
    common_hal_displayio_tilegrid_set_tile(self, x, y, (uint16_t)tile);
    return ov_const_none;
}

// Names such as tilegrid_flip_x_obj and tilegrid_tile_width_obj come from the two macros above, so
// a search for their definitions has to start at the macro uses.
static const ov_rom_map_elem_t tilegrid_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_hidden), OV_ROM_PTR(&tilegrid_hidden_obj)},
    {OV_ROM_QSTR(OV_QSTR_x), OV_ROM_PTR(&tilegrid_x_obj)},
    {OV_ROM_QSTR(OV_QSTR_y), OV_ROM_PTR(&tilegrid_y_obj)},
    {OV_ROM_QSTR(OV_QSTR_width), OV_ROM_PTR(&tilegrid_width_obj)},
    {OV_ROM_QSTR(OV_QSTR_height), OV_ROM_PTR(&tilegrid_height_obj)},
    {OV_ROM_QSTR(OV_QSTR_tile_width), OV_ROM_PTR(&tilegrid_tile_width_obj)},
    {OV_ROM_QSTR(OV_QSTR_tile_height), OV_ROM_PTR(&tilegrid_tile_height_obj)},
    {OV_ROM_QSTR(OV_QSTR_flip_x), OV_ROM_PTR(&tilegrid_flip_x_obj)},
    {OV_ROM_QSTR(OV_QSTR_flip_y), OV_ROM_PTR(&tilegrid_flip_y_obj)},
    {OV_ROM_QSTR(OV_QSTR_transpose_xy), OV_ROM_PTR(&tilegrid_transpose_xy_obj)},
    {OV_ROM_QSTR(OV_QSTR_contains), OV_ROM_PTR(&tilegrid_contains_obj)},
    {OV_ROM_QSTR(OV_QSTR_pixel_shader), OV_ROM_PTR(&tilegrid_pixel_shader_obj)},
    {OV_ROM_QSTR(OV_QSTR_bitmap), OV_ROM_PTR(&tilegrid_bitmap_obj)},
};
static OV_DEFINE_CONST_DICT(tilegrid_locals_dict, tilegrid_locals_dict_table);

// Without the special accessors flag, reading an attribute such as x would not run its getter. The
// type has no unary_op slot, so len() is not offered; width and height give the size instead.
OV_DEFINE_CONST_OBJ_TYPE(displayio_tilegrid_type, OV_QSTR_TileGrid, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, tilegrid_make_new,
    subscr, tilegrid_subscr,
    locals_dict, &tilegrid_locals_dict);
