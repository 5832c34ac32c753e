// The bitmaptools module: argument checking for the native bitmap operations, and the
// BlendMode and DitherAlgorithm members.
#include <math.h>

#include "py/runtime.h"
#include "shared-bindings/bitmaptools/__init__.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/__init__.h"
#include "shared-bindings/util/enum.h"

// Checks the arguments of Python calls on bitmaps and hands the work to the common_hal_bitmaptools
// functions. A call passes through the same stages: a wrapper parses its arguments into an array,
// turns objects into live bitmap pointers, tests sizes, depths and ranges, and only then calls the
// native operation. A failed test raises an exception before that operation starts, so no pixel
// has been changed by then. Shared helpers convert bitmaps, pixel values, optional skip values and
// coordinate ranges. Tables at the end of the code publish the wrappers and the two enum types
// under their Python names.
extern const ov_obj_module_t ov_module_bitmaptools;

// The member names bitmaptools_blendmode_type, which is defined further down, and that type's
// locals in turn hold the members. Members, table, dictionary and type therefore have to stay in
// this order. A new mode needs both a member object and a table entry, or scripts can't reach it.
static const kl_enum_obj_t blendmode_normal = KL_ENUM_MEMBER(bitmaptools_blendmode_type, BITMAPTOOLS_BLENDMODE_NORMAL, OV_QSTR_Normal);
static const kl_enum_obj_t blendmode_screen = KL_ENUM_MEMBER(bitmaptools_blendmode_type, BITMAPTOOLS_BLENDMODE_SCREEN, OV_QSTR_Screen);
static const ov_rom_map_elem_t blendmode_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_Normal), OV_ROM_PTR(&blendmode_normal)},
    {OV_ROM_QSTR(OV_QSTR_Screen), OV_ROM_PTR(&blendmode_screen)},
};
static OV_DEFINE_CONST_DICT(blendmode_locals, blendmode_locals_table);
KL_DEFINE_ENUM_TYPE(bitmaptools_blendmode_type, OV_QSTR_BlendMode, OV_QSTR_bitmaptools, &blendmode_locals);

// Built in the same way as the blend modes. dither_atkinson also serves as the default algorithm
// of dither(), so it has to be defined before that function's argument table.
static const kl_enum_obj_t dither_atkinson = KL_ENUM_MEMBER(bitmaptools_dither_algorithm_type, DITHER_ALGORITHM_ATKINSON, OV_QSTR_Atkinson);
static const kl_enum_obj_t dither_floyd_stenberg = KL_ENUM_MEMBER(bitmaptools_dither_algorithm_type, DITHER_ALGORITHM_FLOYD_STENBERG, OV_QSTR_FloydStenberg);
static const ov_rom_map_elem_t dither_algorithm_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_Atkinson), OV_ROM_PTR(&dither_atkinson)},
    {OV_ROM_QSTR(OV_QSTR_FloydStenberg), OV_ROM_PTR(&dither_floyd_stenberg)},
};
static OV_DEFINE_CONST_DICT(dither_algorithm_locals, dither_algorithm_locals_table);
KL_DEFINE_ENUM_TYPE(bitmaptools_dither_algorithm_type, OV_QSTR_DitherAlgorithm, OV_QSTR_bitmaptools, &dither_algorithm_locals);

// Turns a Python argument into a usable bitmap pointer, or raises with the argument's name. The
// type is checked first because the deinited test reads the object as a bitmap. Wrappers call this
// before they look at width, height or depth.
static displayio_bitmap_t *bitmap_arg(ov_obj_t obj, qstr name) {
    displayio_bitmap_t *b = (displayio_bitmap_t *)OV_OBJ_TO_PTR(ov_arg_validate_type(obj, &displayio_bitmap_type, name));
    if (common_hal_displayio_bitmap_deinited(b)) {
        displayio_raise_deinited_error();
    }
    return b;
}

// Whether value fits the bitmap's depth.
static bool fits(const displayio_bitmap_t *b, ov_int_t value) {
    // The depth test comes before the shift so that the limit is worked out only for depths below
    // 32. A 4-bit bitmap gives 1 << 4 = 16, so 15 fits and 16 doesn't. Negative values are refused
    // at every depth, which also makes the cast to unsigned harmless to the comparison.
    return value >= 0 && (b->bits_per_value >= 32 || (uint64_t)value < (1ull << b->bits_per_value));
}

// Reads a pixel value and raises ValueError with the caller's message unless the bitmap can store
// it. For an 8-bit bitmap 255 is returned and 256 raises. The narrowing to uint32_t comes after
// the check, when the value is known not to be negative.
static uint32_t value_arg(const displayio_bitmap_t *b, ov_obj_t obj, ov_rom_error_text_t msg) {
    ov_int_t v = ov_obj_get_int(obj);
    if (!fits(b, v)) {
        ov_raise_ValueError(msg);
    }
    return (uint32_t)v;
}

// None (or absent) skips nothing; otherwise the value to skip.
static int64_t skip_arg(ov_obj_t obj) {
    // Two cases mean "not given": OV_OBJ_NULL is the default left by the argument parser, and None
    // is what a script may pass explicitly. Both give the same marker.
    if (obj == OV_OBJ_NULL || obj == ov_const_none) {
        return BITMAPTOOLS_NO_SKIP;
    }
    // The cast to uint32_t keeps the low 32 bits, so a negative number becomes a large positive
    // one: -1 gives 4294967295. The result is then widened to int64_t without sign extension.
    return (uint32_t)ov_obj_get_int_truncated(obj);
}

// Narrows to 16 bits only after the range check, so 40000 raises an error naming the argument
// instead of wrapping to a negative coordinate.
static int16_t int16_arg(ov_obj_t obj, qstr name) {
    return (int16_t)ov_arg_validate_int_range(ov_obj_get_int(obj), INT16_MIN, INT16_MAX, name);
}

// Unpacks an (x, y) tuple into two 16-bit coordinates. The outputs are written only once the type
// and length have been accepted, and rotozoom calls this just for corners that were given, so its
// preset defaults survive otherwise.
static void clip_point(ov_obj_t obj, int16_t *x, int16_t *y) {
    if (!ov_obj_is_type(obj, &ov_type_tuple)) {
        ov_raise_ValueError(OV_ERROR_TEXT("clip point must be (x,y) tuple"));
    }
    size_t len;
    ov_obj_t *items;
    ov_obj_get_array(obj, &len, &items);
    if (len != 2) {
        ov_raise_ValueError(OV_ERROR_TEXT("clip point must be (x,y) tuple"));
    }
    *x = int16_arg(items[0], OV_QSTR_x);
    *y = int16_arg(items[1], OV_QSTR_y);
}

// Fills in defaults for everything but the two bitmaps, then passes the centre points, clip
// corners, angle, scale and skip value to the native rotozoom.
static ov_obj_t bitmaptools_rotozoom(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    // The enumerators index args, which the parser fills in the order of allowed_args. The two
    // lists must match entry for entry: adding or moving an argument in only one of them makes
    // later lookups read the wrong value.
    enum { ARG_dest_bitmap, ARG_source_bitmap, ARG_ox, ARG_oy, ARG_dest_clip0, ARG_dest_clip1, ARG_px, ARG_py,
        ARG_source_clip0, ARG_source_clip1, ARG_angle, ARG_scale, ARG_skip_index };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_dest_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_source_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_ox, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_oy, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_dest_clip0, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_dest_clip1, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_px, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_py, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_source_clip0, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_source_clip1, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_angle, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_scale, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_skip_index, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *dest = bitmap_arg(args[ARG_dest_bitmap].u_obj, OV_QSTR_dest_bitmap);
    displayio_bitmap_t *source = bitmap_arg(args[ARG_source_bitmap].u_obj, OV_QSTR_source_bitmap);
    // The destination needs at least the source's depth so that any source value can be stored
    // unchanged. An 8-bit source into a 16-bit destination is accepted, while 16 into 8 raises.
    if (dest->bits_per_value < source->bits_per_value) {
        ov_raise_ValueError(OV_ERROR_TEXT("source palette too large"));
    }
    // Picks the default for an omitted argument or an explicit None, and otherwise requires a
    // 16-bit integer. It's used for the four centre coordinates.
    auto int_or = [](ov_obj_t o, int16_t dflt, qstr name) {
        return o == OV_OBJ_NULL || o == ov_const_none ? dflt : int16_arg(o, name);
    };
    // The default centre is half the size, rounded down by integer division: a destination 101
    // pixels wide gives ox = 50. The px and py defaults do the same with the source's size.
    int16_t ox = int_or(args[ARG_ox].u_obj, (int16_t)(dest->width / 2), OV_QSTR_ox);
    int16_t oy = int_or(args[ARG_oy].u_obj, (int16_t)(dest->height / 2), OV_QSTR_oy);
    int16_t px = int_or(args[ARG_px].u_obj, (int16_t)(source->width / 2), OV_QSTR_px);
    int16_t py = int_or(args[ARG_py].u_obj, (int16_t)(source->height / 2), OV_QSTR_py);
    // The clip corners start out covering the whole bitmap, from 0,0 to width,height. The second
    // corner is thus one past the last pixel in each direction, and a corner that is passed
    // replaces only its own pair.
    int16_t dc0x = 0, dc0y = 0, dc1x = (int16_t)dest->width, dc1y = (int16_t)dest->height;
    int16_t sc0x = 0, sc0y = 0, sc1x = (int16_t)source->width, sc1y = (int16_t)source->height;
    // Only an omitted corner keeps the default. Unlike ox or px, an explicit None goes on to
    // clip_point, which raises because it isn't a tuple.
    if (args[ARG_dest_clip0].u_obj != OV_OBJ_NULL) {
        clip_point(args[ARG_dest_clip0].u_obj, &dc0x, &dc0y);
    }
    if (args[ARG_dest_clip1].u_obj != OV_OBJ_NULL) {
        clip_point(args[ARG_dest_clip1].u_obj, &dc1x, &dc1y);
    }
    if (args[ARG_source_clip0].u_obj != OV_OBJ_NULL) {
        clip_point(args[ARG_source_clip0].u_obj, &sc0x, &sc0y);
    }
    if (args[ARG_source_clip1].u_obj != OV_OBJ_NULL) {
        clip_point(args[ARG_source_clip1].u_obj, &sc1x, &sc1y);
    }
    // The defaults of 0 for angle and 1 for scale apply when the argument is left out. Whatever
    // else is passed must convert to a float.
    float angle = args[ARG_angle].u_obj == OV_OBJ_NULL ? 0.0f : (float)ov_obj_get_float(args[ARG_angle].u_obj);
    float scale = args[ARG_scale].u_obj == OV_OBJ_NULL ? 1.0f : (float)ov_obj_get_float(args[ARG_scale].u_obj);
    // A negative scale is replaced by 1 instead of raising, so -2 behaves like an omitted scale.
    // Zero isn't negative and is passed on as it is.
    if (scale < 0.0f) {
        scale = 1.0f;
    }
    common_hal_bitmaptools_rotozoom(dest, ox, oy, dc0x, dc0y, dc1x, dc1y, source, px, py, sc0x, sc0y, sc1x, sc1y,
        angle, scale, skip_arg(args[ARG_skip_index].u_obj));
    return ov_const_none;
}
// The 0 sets no minimum number of positional arguments, so even required ones can be given by
// keyword. The parser reports a missing one through the OV_ARG_REQUIRED flags.
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_rotozoom_obj, 0, bitmaptools_rotozoom);

// Both colours are parsed as plain integers, and the bitmap's depth is checked for the new one
// because that is the value to be stored.
static ov_obj_t bitmaptools_replace_color(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_bitmap, ARG_old_color, ARG_new_color };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_old_color, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_new_color, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *b = bitmap_arg(args[ARG_bitmap].u_obj, OV_QSTR_bitmap);
    // On a 1-bit bitmap a new colour of 1 passes and 2 raises. The old colour has no such test, so
    // naming one the bitmap can't hold doesn't raise here.
    if (!fits(b, args[ARG_new_color].u_int)) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q out of range"), OV_QSTR_color);
    }
    common_hal_bitmaptools_replace_color(b, (uint32_t)args[ARG_old_color].u_int, (uint32_t)args[ARG_new_color].u_int);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_replace_color_obj, 0, bitmaptools_replace_color);

// The signature shared by the native fill_region and draw_line. It lets one wrapper do the parsing
// for both, and a function with different parameters can't be passed by mistake.
typedef void (*rect_op_t)(displayio_bitmap_t *dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t value);

// fill_region and draw_line take the same arguments: a bitmap, two corners and a value.
static ov_obj_t rect_value_call(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args, rect_op_t op) {
    // op chooses what is done with the two corners. The value is checked against the destination's
    // depth, whereas the corners are passed on as given, so any clipping or ordering of them is
    // left to op.
    enum { ARG_dest_bitmap, ARG_x1, ARG_y1, ARG_x2, ARG_y2, ARG_value };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_dest_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_x1, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_y1, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_x2, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_y2, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_value, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *dest = bitmap_arg(args[ARG_dest_bitmap].u_obj, OV_QSTR_dest_bitmap);
    uint32_t value = value_arg(dest, args[ARG_value].u_obj, OV_ERROR_TEXT("out of range of target"));
    op(dest, args[ARG_x1].u_int, args[ARG_y1].u_int, args[ARG_x2].u_int, args[ARG_y2].u_int, value);
    return ov_const_none;
}

static ov_obj_t bitmaptools_fill_region(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    return rect_value_call(n_args, pos_args, kw_args, common_hal_bitmaptools_fill_region);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_fill_region_obj, 0, bitmaptools_fill_region);

// Checks that both colours fit the destination and that the starting point lies inside it before
// the native fill runs.
static ov_obj_t bitmaptools_boundary_fill(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_dest_bitmap, ARG_x, ARG_y, ARG_fill_color_value, ARG_replaced_color_value };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_dest_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_x, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_y, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_fill_color_value, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_replaced_color_value, OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *dest = bitmap_arg(args[ARG_dest_bitmap].u_obj, OV_QSTR_dest_bitmap);
    uint32_t fill = value_arg(dest, args[ARG_fill_color_value].u_obj, OV_ERROR_TEXT("value out of range of target"));
    // The marker used elsewhere for "skip nothing" here stands for "no replaced colour given". It
    // stays in place when the argument is omitted or None, and the native fill then receives it
    // instead of a colour.
    int64_t replaced = BITMAPTOOLS_NO_SKIP;
    ov_obj_t r = args[ARG_replaced_color_value].u_obj;
    if (r != OV_OBJ_NULL && r != ov_const_none) {
        replaced = value_arg(dest, r, OV_ERROR_TEXT("background value out of range of target"));
    }
    ov_int_t x = args[ARG_x].u_int, y = args[ARG_y].u_int;
    // The starting point must be a real pixel, so the upper bounds are excluded: with a width of
    // 10, x may be 0 to 9. On an empty bitmap no point passes. The test is made on the full-width
    // integers, before they are narrowed to int32_t.
    if (x < 0 || x >= dest->width || y < 0 || y >= dest->height) {
        ov_raise_ValueError(OV_ERROR_TEXT("out of range of target"));
    }
    common_hal_bitmaptools_boundary_fill(dest, (int32_t)x, (int32_t)y, fill, replaced);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_boundary_fill_obj, 0, bitmaptools_boundary_fill);

static ov_obj_t bitmaptools_draw_line(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    return rect_value_call(n_args, pos_args, kw_args, common_hal_bitmaptools_draw_line);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_draw_line_obj, 0, bitmaptools_draw_line);

// Maps a buffer's typecode to its element width in bytes. Signed and unsigned codes give the same
// answer, so callers that pass on only this width don't tell the native code about the sign.
static int element_size_of(int typecode) {
    switch (typecode) {
        case 'b':
        case 'B':
            return 1;
        case 'h':
        case 'H':
            return 2;
        // Every typecode not listed above is treated as four bytes wide.
        default:
            return 4;
    }
}

// Takes the corner points as two parallel buffers, one of x and one of y coordinates, and passes
// them on by pointer without copying. The polygon is closed unless close is false.
static ov_obj_t bitmaptools_draw_polygon(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_dest_bitmap, ARG_xs, ARG_ys, ARG_value, ARG_close };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_dest_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_xs, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_ys, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_value, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_close, OV_ARG_BOOL, {.u_bool = true}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *dest = bitmap_arg(args[ARG_dest_bitmap].u_obj, OV_QSTR_dest_bitmap);
    ov_buffer_info_t xs, ys;
    ov_get_buffer_raise(args[ARG_xs].u_obj, &xs, OV_BUFFER_READ);
    ov_get_buffer_raise(args[ARG_ys].u_obj, &ys, OV_BUFFER_READ);
    int size = element_size_of(xs.typecode);
    // Only one element width is passed to the native function, so both buffers must share it.
    // Codes may still differ in sign: 'h' together with 'H' is accepted.
    if (size != element_size_of(ys.typecode)) {
        ov_raise_ValueError(OV_ERROR_TEXT("Coordinate arrays types have different sizes"));
    }
    // These lengths are in bytes. Comparing them is the same as comparing point counts only
    // because the element widths have already been found equal.
    if (xs.len != ys.len) {
        ov_raise_ValueError(OV_ERROR_TEXT("Coordinate arrays have different lengths"));
    }
    uint32_t value = value_arg(dest, args[ARG_value].u_obj, OV_ERROR_TEXT("out of range of target"));
    // Dividing bytes by the width gives the number of points: two 'h' buffers of 12 bytes each
    // describe 12 / 2 = 6 points. Empty buffers give a count of 0.
    common_hal_bitmaptools_draw_polygon(dest, xs.buf, ys.buf, xs.len / size, size, value, args[ARG_close].u_bool);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_draw_polygon_obj, 0, bitmaptools_draw_polygon);

static ov_obj_t bitmaptools_draw_circle(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_dest_bitmap, ARG_x, ARG_y, ARG_radius, ARG_value };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_dest_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_x, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_y, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_radius, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_value, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *dest = bitmap_arg(args[ARG_dest_bitmap].u_obj, OV_QSTR_dest_bitmap);
    uint32_t value = value_arg(dest, args[ARG_value].u_obj, OV_ERROR_TEXT("out of range of target"));
    // The centre may lie on the far edge, since width and height themselves are allowed. On a
    // bitmap 10 pixels wide x = 10 passes and 11 raises. This is looser than boundary_fill, which
    // needs an existing pixel.
    ov_int_t x = ov_arg_validate_int_range(args[ARG_x].u_int, 0, dest->width, OV_QSTR_x);
    ov_int_t y = ov_arg_validate_int_range(args[ARG_y].u_int, 0, dest->height, OV_QSTR_y);
    // A radius of 0 is accepted, and the upper limit is 32767. The circle may reach beyond the
    // bitmap, as the radius isn't compared with its size.
    ov_int_t r = ov_arg_validate_int_range(args[ARG_radius].u_int, 0, INT16_MAX, OV_QSTR_radius);
    common_hal_bitmaptools_draw_circle(dest, (int32_t)x, (int32_t)y, (int32_t)r, value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_draw_circle_obj, 0, bitmaptools_draw_circle);

// A source range: both ends inside 0..limit, the second not before the first.
static void range_args(ov_arg_val_t *lo, ov_arg_val_t *hi, ov_int_t limit, qstr lo_name, qstr hi_name) {
    // -1 is the default of the upper end and means "up to the edge". The replacement is written
    // back into the caller's args and must come before the checks, which would refuse -1. With a
    // limit of 10, a start of 3 and an end of -1, the range becomes 3 to 10.
    if (hi->u_int == -1) {
        hi->u_int = limit;
    }
    ov_arg_validate_int_range(lo->u_int, 0, limit, lo_name);
    // Using the lower end as the minimum keeps hi - lo from being negative. Equal ends are allowed
    // and describe an empty range.
    ov_arg_validate_int_range(hi->u_int, lo->u_int, limit, hi_name);
}

// Copies a rectangle of the source to x, y in the destination. x and y are positions in the
// destination, while x1 to y2 bound the source rectangle and default to the whole bitmap.
static ov_obj_t bitmaptools_blit(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_dest_bitmap, ARG_source_bitmap, ARG_x, ARG_y, ARG_x1, ARG_y1, ARG_x2, ARG_y2, ARG_skip_source_index,
        ARG_skip_dest_index };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_dest_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_source_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_x, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_y, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_x1, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_y1, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_x2, OV_ARG_INT, {.u_int = -1}},
        {OV_QSTR_y2, OV_ARG_INT, {.u_int = -1}},
        {OV_QSTR_skip_source_index, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_skip_dest_index, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *dest = bitmap_arg(args[ARG_dest_bitmap].u_obj, OV_QSTR_dest_bitmap);
    displayio_bitmap_t *source = bitmap_arg(args[ARG_source_bitmap].u_obj, OV_QSTR_source_bitmap);
    // A read-only destination is refused before anything else about the two bitmaps is compared.
    if (dest->read_only) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Read-only"));
    }
    if (dest->bits_per_value < source->bits_per_value) {
        ov_raise_ValueError(OV_ERROR_TEXT("source palette too large"));
    }
    // The target position may equal the width or height. Only this position is checked here: the
    // size of the copied rectangle isn't compared with the room left in the destination.
    ov_int_t x = ov_arg_validate_int_range(args[ARG_x].u_int, 0, dest->width, OV_QSTR_x);
    ov_int_t y = ov_arg_validate_int_range(args[ARG_y].u_int, 0, dest->height, OV_QSTR_y);
    // Replaces the -1 defaults in args, so the native call below must read x2 and y2 from args
    // after this point.
    range_args(&args[ARG_x1], &args[ARG_x2], source->width, OV_QSTR_x1, OV_QSTR_x2);
    range_args(&args[ARG_y1], &args[ARG_y2], source->height, OV_QSTR_y1, OV_QSTR_y2);
    common_hal_bitmaptools_blit(dest, source, (int32_t)x, (int32_t)y, args[ARG_x1].u_int, args[ARG_y1].u_int,
        args[ARG_x2].u_int, args[ARG_y2].u_int, skip_arg(args[ARG_skip_source_index].u_obj),
        skip_arg(args[ARG_skip_dest_index].u_obj));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_blit_obj, 0, bitmaptools_blit);

// Writes buffer elements into a rectangle of the bitmap. Here the ranges refer to the destination,
// unlike in blit, and the buffer must hold an element for each pixel of the rectangle.
static ov_obj_t bitmaptools_arrayblit(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_bitmap, ARG_data, ARG_x1, ARG_y1, ARG_x2, ARG_y2, ARG_skip_index };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_data, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_x1, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_y1, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_x2, OV_ARG_INT, {.u_int = -1}},
        {OV_QSTR_y2, OV_ARG_INT, {.u_int = -1}},
        {OV_QSTR_skip_index, OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *b = bitmap_arg(args[ARG_bitmap].u_obj, OV_QSTR_bitmap);
    range_args(&args[ARG_x1], &args[ARG_x2], b->width, OV_QSTR_x1, OV_QSTR_x2);
    range_args(&args[ARG_y1], &args[ARG_y2], b->height, OV_QSTR_y1, OV_QSTR_y2);
    ov_buffer_info_t data;
    ov_get_buffer_raise(args[ARG_data].u_obj, &data, OV_BUFFER_READ);
    int size = element_size_of(data.typecode);
    // range_args has already replaced -1 and ordered the ends, so neither difference is negative
    // when cast to unsigned. The product is taken in 64 bits so that it can't overflow. For x 2 to
    // 10 and y 0 to 4 it is 8 * 4 = 32 elements.
    uint64_t needed = (uint64_t)(args[ARG_x2].u_int - args[ARG_x1].u_int) * (uint64_t)(args[ARG_y2].u_int - args[ARG_y1].u_int);
    // The buffer length is in bytes and is turned into whole elements first: 32 elements of
    // typecode 'H' need 64 bytes. A longer buffer is accepted, and an empty rectangle needs no
    // data.
    if (data.len / size < needed) {
        ov_raise_IndexError(OV_ERROR_TEXT("index out of range"));
    }
    common_hal_bitmaptools_arrayblit(b, data.buf, size, args[ARG_x1].u_int, args[ARG_y1].u_int, args[ARG_x2].u_int,
        args[ARG_y2].u_int, skip_arg(args[ARG_skip_index].u_obj));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_arrayblit_obj, 0, bitmaptools_arrayblit);

// Checks the layout of the pixel data, lets the native reader fill the bitmap from the file
// object, and turns the reader's result code into a Python exception.
static ov_obj_t bitmaptools_readinto(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_bitmap, ARG_file, ARG_bits_per_pixel, ARG_element_size, ARG_reverse_pixels_in_element,
        ARG_swap_bytes_in_element, ARG_reverse_rows };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_file, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_bits_per_pixel, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_element_size, OV_ARG_INT, {.u_int = 1}},
        {OV_QSTR_reverse_pixels_in_element, OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_swap_bytes_in_element, OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_reverse_rows, OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *b = bitmap_arg(args[ARG_bitmap].u_obj, OV_QSTR_bitmap);
    ov_int_t element_size = args[ARG_element_size].u_int;
    if (element_size != 1 && element_size != 2 && element_size != 4) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("invalid element_size %d, must be, 1, 2, or 4"), (int)element_size);
    }
    ov_int_t bpp = args[ARG_bits_per_pixel].u_int;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("invalid bits_per_pixel %d, must be, 1, 2, 4, 8, 16, 24, or 32"), (int)bpp);
    }
    // A 24-bit pixel takes three bytes, which isn't a whole number of 2-byte or 4-byte elements,
    // so this depth is accepted only with single-byte elements.
    if (bpp == 24 && element_size != 1) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("invalid element size %d for bits_per_pixel %d\r\n"), (int)element_size,
            (int)bpp);
    }
    int result = common_hal_bitmaptools_readinto(b, args[ARG_file].u_obj, (int)element_size, (int)bpp,
        args[ARG_reverse_pixels_in_element].u_bool, args[ARG_swap_bytes_in_element].u_bool,
        args[ARG_reverse_rows].u_bool);
    // The sign of the result carries the outcome: negative becomes EOFError, positive is used as
    // the error number of an OSError, and 0 means success. Since the reader has already run, the
    // bitmap may have been partly filled when one of these is raised.
    if (result < 0) {
        ov_raise_msg(&ov_type_EOFError, nullptr);
    } else if (result > 0) {
        ov_raise_OSError(result);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_readinto_obj, 0, bitmaptools_readinto);

// Groups the four 5-6-5 layouts, with either channel order and either byte order. alphablend and
// dither use it to demand 16 bits per value for all of them alike.
static bool is_rgb565_family(int cs) {
    return cs == DISPLAYIO_COLORSPACE_RGB565 || cs == DISPLAYIO_COLORSPACE_RGB565_SWAPPED
        || cs == DISPLAYIO_COLORSPACE_BGR565 || cs == DISPLAYIO_COLORSPACE_BGR565_SWAPPED;
}

// Blends two bitmaps into a third of the same size and depth. The colour space decides which depth
// is allowed, and a mask is optional.
static ov_obj_t bitmaptools_alphablend(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_dest_bitmap, ARG_source_bitmap_1, ARG_source_bitmap_2, ARG_colorspace, ARG_factor_1, ARG_factor_2,
        ARG_blendmode, ARG_skip_source1_index, ARG_skip_source2_index, ARG_mask };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_dest_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_source_bitmap_1, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_source_bitmap_2, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_colorspace, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_factor_1, OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_factor_2, OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_blendmode, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_rom_obj = OV_ROM_PTR(&blendmode_normal)}},
        {OV_QSTR_skip_source1_index, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_skip_source2_index, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_mask, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *dest = bitmap_arg(args[ARG_dest_bitmap].u_obj, OV_QSTR_dest_bitmap);
    displayio_bitmap_t *s1 = bitmap_arg(args[ARG_source_bitmap_1].u_obj, OV_QSTR_source_bitmap_1);
    displayio_bitmap_t *s2 = bitmap_arg(args[ARG_source_bitmap_2].u_obj, OV_QSTR_source_bitmap_2);
    int colorspace = kl_enum_value(&displayio_colorspace_type, args[ARG_colorspace].u_obj, OV_QSTR_colorspace);
    // An omitted factor_1 is 0.5. A given one must lie between 0 and 1.
    float f1 = args[ARG_factor_1].u_obj == OV_OBJ_NULL ? 0.5f
        : (float)ov_arg_validate_obj_float_range(args[ARG_factor_1].u_obj, 0, 1, OV_QSTR_factor_1);
    // Without factor_2, or with None, the two factors add up to 1: factor_1 = 0.25 gives 0.75.
    // When both are given each is only checked on its own, so 1 and 1 is a valid pair.
    float f2 = args[ARG_factor_2].u_obj == OV_OBJ_NULL || args[ARG_factor_2].u_obj == ov_const_none ? 1.0f - f1
        : (float)ov_arg_validate_obj_float_range(args[ARG_factor_2].u_obj, 0, 1, OV_QSTR_factor_2);
    int blendmode = kl_enum_value(&bitmaptools_blendmode_type, args[ARG_blendmode].u_obj, OV_QSTR_blendmode);
    // All three bitmaps must agree here, which is why the colour space tests below need to look at
    // the destination's depth alone.
    if (dest->width != s1->width || dest->width != s2->width || dest->height != s1->height
        || dest->height != s2->height || dest->bits_per_value != s1->bits_per_value
        || dest->bits_per_value != s2->bits_per_value) {
        ov_raise_ValueError(OV_ERROR_TEXT("Bitmap size and bits per value must match"));
    }
    if (colorspace == DISPLAYIO_COLORSPACE_L8) {
        if (dest->bits_per_value != 8) {
            ov_raise_ValueError(OV_ERROR_TEXT("For L8 colorspace, input bitmap must have 8 bits per pixel"));
        }
    } else if (is_rgb565_family(colorspace)) {
        if (dest->bits_per_value != 16) {
            ov_raise_ValueError(OV_ERROR_TEXT("For RGB colorspaces, input bitmap must have 16 bits per pixel"));
        }
    } else {
        ov_raise_ValueError(OV_ERROR_TEXT("Unsupported colorspace"));
    }
    // The mask stays null when it is omitted or None, and the native blend receives that null
    // pointer. A given mask needs the same width and height as the others but always 8 bits per
    // value, even when they have 16.
    displayio_bitmap_t *mask = nullptr;
    if (args[ARG_mask].u_obj != OV_OBJ_NULL && args[ARG_mask].u_obj != ov_const_none) {
        mask = bitmap_arg(args[ARG_mask].u_obj, OV_QSTR_mask);
        if (mask->width != dest->width || mask->height != dest->height) {
            ov_raise_ValueError(OV_ERROR_TEXT("Mask bitmap size must match the other bitmaps"));
        }
        if (mask->bits_per_value != 8) {
            ov_raise_ValueError(OV_ERROR_TEXT("Mask bitmap must have 8 bits per pixel"));
        }
    }
    common_hal_bitmaptools_alphablend(dest, s1, s2, colorspace, f1, f2, (bitmaptools_blendmode_t)blendmode,
        skip_arg(args[ARG_skip_source1_index].u_obj), skip_arg(args[ARG_skip_source2_index].u_obj), mask);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_alphablend_obj, 0, bitmaptools_alphablend);

// Converts a source bitmap into a destination of the same size with the chosen algorithm, Atkinson
// by default. Mismatched bitmaps raise TypeError here, where the other wrappers use ValueError.
static ov_obj_t bitmaptools_dither(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_dest_bitmap, ARG_source_bitmap, ARG_source_colorspace, ARG_algorithm };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_dest_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_source_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_source_colorspace, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_algorithm, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_PTR(&dither_atkinson)}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *dest = bitmap_arg(args[ARG_dest_bitmap].u_obj, OV_QSTR_dest_bitmap);
    displayio_bitmap_t *source = bitmap_arg(args[ARG_source_bitmap].u_obj, OV_QSTR_source_bitmap);
    int colorspace = kl_enum_value(&displayio_colorspace_type, args[ARG_source_colorspace].u_obj,
        OV_QSTR_source_colorspace);
    int algorithm = kl_enum_value(&bitmaptools_dither_algorithm_type, args[ARG_algorithm].u_obj, OV_QSTR_algorithm);
    // No offset or scale is passed to the native function, so the sizes have to be equal.
    if (dest->width != source->width || dest->height != source->height) {
        ov_raise_TypeError(OV_ERROR_TEXT("bitmap sizes must match"));
    }
    if (dest->bits_per_value != 1 && dest->bits_per_value != 16) {
        ov_raise_TypeError(OV_ERROR_TEXT("source_bitmap must have value_count of 2 or 65536"));
    }
    if (colorspace == DISPLAYIO_COLORSPACE_L8) {
        if (source->bits_per_value != 8) {
            ov_raise_TypeError(OV_ERROR_TEXT("source_bitmap must have value_count of 8"));
        }
    } else if (is_rgb565_family(colorspace)) {
        if (source->bits_per_value != 16) {
            ov_raise_TypeError(OV_ERROR_TEXT("source_bitmap must have value_count of 65536"));
        }
    } else {
        ov_raise_TypeError(OV_ERROR_TEXT("unsupported colorspace for dither"));
    }
    // By now the colour space is known to be L8 with an 8-bit source or one of the 5-6-5 layouts
    // with a 16-bit source.
    common_hal_bitmaptools_dither(dest, source, colorspace, (bitmaptools_dither_algorithm_t)algorithm);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_dither_obj, 0, bitmaptools_dither);

// Ties each Python name to its function object or enum type. A new function becomes visible to
// scripts only when its object is added here.
static const ov_rom_map_elem_t bitmaptools_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_bitmaptools)},
    {OV_ROM_QSTR(OV_QSTR_rotozoom), OV_ROM_PTR(&bitmaptools_rotozoom_obj)},
    {OV_ROM_QSTR(OV_QSTR_alphablend), OV_ROM_PTR(&bitmaptools_alphablend_obj)},
    {OV_ROM_QSTR(OV_QSTR_replace_color), OV_ROM_PTR(&bitmaptools_replace_color_obj)},
    {OV_ROM_QSTR(OV_QSTR_fill_region), OV_ROM_PTR(&bitmaptools_fill_region_obj)},
    {OV_ROM_QSTR(OV_QSTR_boundary_fill), OV_ROM_PTR(&bitmaptools_boundary_fill_obj)},
    {OV_ROM_QSTR(OV_QSTR_draw_line), OV_ROM_PTR(&bitmaptools_draw_line_obj)},
    {OV_ROM_QSTR(OV_QSTR_draw_polygon), OV_ROM_PTR(&bitmaptools_draw_polygon_obj)},
    {OV_ROM_QSTR(OV_QSTR_draw_circle), OV_ROM_PTR(&bitmaptools_draw_circle_obj)},
    {OV_ROM_QSTR(OV_QSTR_blit), OV_ROM_PTR(&bitmaptools_blit_obj)},
    {OV_ROM_QSTR(OV_QSTR_arrayblit), OV_ROM_PTR(&bitmaptools_arrayblit_obj)},
    {OV_ROM_QSTR(OV_QSTR_readinto), OV_ROM_PTR(&bitmaptools_readinto_obj)},
    {OV_ROM_QSTR(OV_QSTR_dither), OV_ROM_PTR(&bitmaptools_dither_obj)},
    {OV_ROM_QSTR(OV_QSTR_BlendMode), OV_ROM_PTR(&bitmaptools_blendmode_type)},
    {OV_ROM_QSTR(OV_QSTR_DitherAlgorithm), OV_ROM_PTR(&bitmaptools_dither_algorithm_type)},
};
static OV_DEFINE_CONST_DICT(bitmaptools_module_globals, bitmaptools_module_globals_table);

// The module object itself, whose globals are the dictionary above. Attribute lookups on
// bitmaptools are answered from it.
const ov_obj_module_t ov_module_bitmaptools = {{&ov_type_module}, (ov_obj_dict_t *)&bitmaptools_module_globals};
