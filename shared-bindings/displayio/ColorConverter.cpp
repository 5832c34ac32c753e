// displayio.ColorConverter (direct colours through an input colour space) and the
// displayio.Colorspace members.
#include "py/objtype.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/util/enum.h"

// Exposes a colour converter to Python together with the enumeration that names its input colour
// spaces. This macro builds one constant member object per colour space, the locals table
// publishes them, and the constructor turns the chosen member back into its C value. Methods find
// the C object through native_converter, so they also work on instances of Python subclasses, and
// leave the conversion, dither and transparency work to the common_hal functions.
#define COLORSPACE_MEMBER(name) \
    static const kl_enum_obj_t colorspace_##name = \
        KL_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_##name, OV_QSTR_##name)

// A name used here needs a matching DISPLAYIO_COLORSPACE_ value and qstr, plus an entry in the
// table below, or Python cannot reach it as an attribute.
COLORSPACE_MEMBER(RGB888);
COLORSPACE_MEMBER(RGB565);
COLORSPACE_MEMBER(RGB555);
COLORSPACE_MEMBER(RGB565_SWAPPED);
COLORSPACE_MEMBER(RGB555_SWAPPED);
COLORSPACE_MEMBER(BGR565);
COLORSPACE_MEMBER(BGR555);
COLORSPACE_MEMBER(BGR565_SWAPPED);
COLORSPACE_MEMBER(BGR555_SWAPPED);
COLORSPACE_MEMBER(L8);

// The converter itself, or the one inside a Python subclass's instance.
static displayio_colorconverter_t *native_converter(ov_obj_t self_in) {
    return (displayio_colorconverter_t *)ov_obj_native_of(self_in, &displayio_colorconverter_type);
}

static const ov_rom_map_elem_t colorspace_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_RGB888), OV_ROM_PTR(&colorspace_RGB888)},
    {OV_ROM_QSTR(OV_QSTR_RGB565), OV_ROM_PTR(&colorspace_RGB565)},
    {OV_ROM_QSTR(OV_QSTR_RGB555), OV_ROM_PTR(&colorspace_RGB555)},
    {OV_ROM_QSTR(OV_QSTR_RGB565_SWAPPED), OV_ROM_PTR(&colorspace_RGB565_SWAPPED)},
    {OV_ROM_QSTR(OV_QSTR_RGB555_SWAPPED), OV_ROM_PTR(&colorspace_RGB555_SWAPPED)},
    {OV_ROM_QSTR(OV_QSTR_BGR565), OV_ROM_PTR(&colorspace_BGR565)},
    {OV_ROM_QSTR(OV_QSTR_BGR555), OV_ROM_PTR(&colorspace_BGR555)},
    {OV_ROM_QSTR(OV_QSTR_BGR565_SWAPPED), OV_ROM_PTR(&colorspace_BGR565_SWAPPED)},
    {OV_ROM_QSTR(OV_QSTR_BGR555_SWAPPED), OV_ROM_PTR(&colorspace_BGR555_SWAPPED)},
    {OV_ROM_QSTR(OV_QSTR_L8), OV_ROM_PTR(&colorspace_L8)},
};
static OV_DEFINE_CONST_DICT(colorspace_locals, colorspace_locals_table);

// Python sees this type as displayio.ColorSpace, with a capital S.
KL_DEFINE_ENUM_TYPE(displayio_colorspace_type, OV_QSTR_ColorSpace, OV_QSTR_displayio, &colorspace_locals);

// Both arguments are keyword-only and optional; the default is an RGB888 input without dithering.
static ov_obj_t colorconverter_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_input_colorspace, ARG_dither };
    // The default is the member object's address, so the members must be defined above this
    // function. The order must match the enum that indexes args.
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_input_colorspace, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_rom_obj = OV_ROM_PTR(&colorspace_RGB888)}},
        {OV_QSTR_dither, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // A constructor gets its keywords as name and value pairs behind the positional arguments in
    // one array, not as a map, hence this form of the parser.
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Resolved before allocation, so a bad colour space raises without creating a converter.
    int colorspace = kl_enum_value(&displayio_colorspace_type, args[ARG_input_colorspace].u_obj, OV_QSTR_input_colorspace);
    displayio_colorconverter_t *self = ov_obj_malloc(displayio_colorconverter_t, type);
    common_hal_displayio_colorconverter_construct(self, args[ARG_dither].u_bool, (displayio_colorspace_t)colorspace);
    return OV_OBJ_FROM_PTR(self);
}

// Converts to the colour space stored in the converter's own output_colorspace field; the result
// comes back through `output`.
static ov_obj_t colorconverter_convert(ov_obj_t self_in, ov_obj_t color_in) {
    displayio_colorconverter_t *self = native_converter(self_in);
    // The cast keeps the low 32 bits, so -1 becomes 0xFFFFFFFF.
    uint32_t color = (uint32_t)ov_arg_validate_type_int(color_in, OV_QSTR_color);
    uint32_t output;
    common_hal_displayio_colorconverter_convert(self, &self->output_colorspace, color, &output);
    // Built as unsigned, so a result with the top bit set stays positive: 0xFFFFFFFF is
    // 4294967295, not -1.
    return ov_obj_new_int_from_uint(output);
}
static OV_DEFINE_CONST_FUN_OBJ_2(colorconverter_convert_obj, colorconverter_convert);

static ov_obj_t colorconverter_get_dither(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_displayio_colorconverter_get_dither(
        native_converter(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(colorconverter_get_dither_obj, colorconverter_get_dither);

// Accepts any object and uses its truthiness, so 0 and None turn dithering off.
static ov_obj_t colorconverter_set_dither(ov_obj_t self_in, ov_obj_t dither) {
    common_hal_displayio_colorconverter_set_dither(native_converter(self_in),
        ov_obj_is_true(dither));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(colorconverter_set_dither_obj, colorconverter_set_dither);
static OV_PROPERTY_GETSET(colorconverter_dither_obj, (ov_rom_obj_t)&colorconverter_get_dither_obj,
    (ov_rom_obj_t)&colorconverter_set_dither_obj);

// The common_hal call answers false when it cannot take the colour, and that becomes the
// RuntimeError. The colour is truncated, so an oversized integer loses its high bits here.
static ov_obj_t colorconverter_make_transparent(ov_obj_t self_in, ov_obj_t color_in) {
    displayio_colorconverter_t *self = native_converter(self_in);
    if (!common_hal_displayio_colorconverter_make_transparent(self, (uint32_t)ov_obj_get_int_truncated(color_in))) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Only one color can be transparent at a time"));
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(colorconverter_make_transparent_obj, colorconverter_make_transparent);

// There is no result to check, so unlike make_transparent this raises nothing of its own. The
// colour is truncated in the same way, so a value given to both methods selects the same colour.
static ov_obj_t colorconverter_make_opaque(ov_obj_t self_in, ov_obj_t color_in) {
    displayio_colorconverter_t *self = native_converter(self_in);
    common_hal_displayio_colorconverter_make_opaque(self, (uint32_t)ov_obj_get_int_truncated(color_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(colorconverter_make_opaque_obj, colorconverter_make_opaque);

// dither is a property and the rest are methods. There is no deinit entry, and native_converter
// accordingly makes no deinitialised check.
static const ov_rom_map_elem_t colorconverter_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_convert), OV_ROM_PTR(&colorconverter_convert_obj)},
    {OV_ROM_QSTR(OV_QSTR_dither), OV_ROM_PTR(&colorconverter_dither_obj)},
    {OV_ROM_QSTR(OV_QSTR_make_transparent), OV_ROM_PTR(&colorconverter_make_transparent_obj)},
    {OV_ROM_QSTR(OV_QSTR_make_opaque), OV_ROM_PTR(&colorconverter_make_opaque_obj)},
};
static OV_DEFINE_CONST_DICT(colorconverter_locals_dict, colorconverter_locals_dict_table);

// Without the accessor flag, reading or assigning dither would not run its getter and setter.
OV_DEFINE_CONST_OBJ_TYPE(displayio_colorconverter_type, OV_QSTR_ColorConverter, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, colorconverter_make_new,
    locals_dict, &colorconverter_locals_dict);
