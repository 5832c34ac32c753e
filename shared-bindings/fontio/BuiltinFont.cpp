// fontio.BuiltinFont: the glyph bitmap, the cell size and glyph lookup (fonts of this type
// are part of the firmware; Python cannot make one).
#include "py/runtime.h"
#include "shared-bindings/fontio/BuiltinFont.h"

// Gives Python access to a built-in font through thin wrappers over the common_hal calls. font_of
// turns self into the record pointer; the result of the hal call goes back to Python unchanged.
// Only glyph lookup adds checks of its own, on the codepoint.
static const fontio_builtinfont_t *font_of(ov_obj_t self_in) {
    return (const fontio_builtinfont_t *)OV_OBJ_TO_PTR(self_in);
}

static ov_obj_t builtinfont_get_bitmap(ov_obj_t self_in) {
    return common_hal_fontio_builtinfont_get_bitmap(font_of(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtinfont_get_bitmap_obj, builtinfont_get_bitmap);
// bitmap is an attribute with a getter alone, so it is read-only, while get_bounding_box is an
// ordinary method that has to be called.
static OV_PROPERTY_GETTER(builtinfont_bitmap_obj, (ov_rom_obj_t)&builtinfont_get_bitmap_obj);

static ov_obj_t builtinfont_get_bounding_box(ov_obj_t self_in) {
    return common_hal_fontio_builtinfont_get_bounding_box(font_of(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtinfont_get_bounding_box_obj, builtinfont_get_bounding_box);

static ov_obj_t builtinfont_get_glyph(ov_obj_t self_in, ov_obj_t codepoint_in) {
    ov_int_t codepoint = ov_arg_validate_type_int(codepoint_in, OV_QSTR_codepoint);
    // Must come before the cast to unsigned: -1 would turn into the largest ov_uint_t and be
    // looked up as a real codepoint.
    if (codepoint < 0) {
        return ov_const_none;
    }
    return common_hal_fontio_builtinfont_get_glyph(font_of(self_in), (ov_uint_t)codepoint);
}
static OV_DEFINE_CONST_FUN_OBJ_2(builtinfont_get_glyph_obj, builtinfont_get_glyph);

static const ov_rom_map_elem_t builtinfont_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_bitmap), OV_ROM_PTR(&builtinfont_bitmap_obj)},
    {OV_ROM_QSTR(OV_QSTR_get_bounding_box), OV_ROM_PTR(&builtinfont_get_bounding_box_obj)},
    {OV_ROM_QSTR(OV_QSTR_get_glyph), OV_ROM_PTR(&builtinfont_get_glyph_obj)},
};
static OV_DEFINE_CONST_DICT(builtinfont_locals_dict, builtinfont_locals_dict_table);

// The flag marks a type whose table holds property objects, here bitmap.
OV_DEFINE_CONST_OBJ_TYPE(fontio_builtinfont_type, OV_QSTR_BuiltinFont, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    locals_dict, &builtinfont_locals_dict);
