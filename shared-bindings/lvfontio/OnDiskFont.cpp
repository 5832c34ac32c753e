// lvfontio.OnDiskFont(file_path, max_glyphs=100): a font file opened for the life of the
// object, with its glyph cache bitmap and cell size.
#include "py/runtime.h"
#include "shared-bindings/lvfontio/OnDiskFont.h"

// Opens a font file from Python and exposes the bitmap that caches its glyphs, together with the
// cell size. The constructor takes a path and the number of cache slots; the terminal's glyph
// calls work on the same kind of object but are not offered to scripts. There is no deinit method
// in the table, so a script cannot close the font itself.
static ov_obj_t ondiskfont_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_file_path, ARG_max_glyphs };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_file_path, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_max_glyphs, OV_ARG_INT, {.u_int = 100}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t path = args[ARG_file_path].u_obj;
    // Accepts a path string and no open file object, since the constructor is given a C string and
    // opens the file itself.
    if (!ov_obj_is_str(path)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q, not %q"), OV_QSTR_file_path, OV_QSTR_str,
            ov_obj_get_type_qstr(path));
    }
    // At least one slot: the cache is addressed modulo its size.
    ov_int_t max_glyphs = ov_arg_validate_int_range(args[ARG_max_glyphs].u_int, 1, 0xFFFF, OV_QSTR_max_glyphs);
    lvfontio_ondiskfont_t *self = ov_obj_malloc(lvfontio_ondiskfont_t, type);
    // The final true selects the interpreter heap, and with it raising on failure; a missing or
    // invalid file thus becomes an exception here and no half-opened font is returned. The cast
    // keeps the value, which was limited to 0xFFFF above.
    common_hal_lvfontio_ondiskfont_construct(self, ov_obj_str_get_str(path), (uint16_t)max_glyphs, true);
    return OV_OBJ_FROM_PTR(self);
}

static lvfontio_ondiskfont_t *font_of(ov_obj_t self_in) {
    return (lvfontio_ondiskfont_t *)OV_OBJ_TO_PTR(self_in);
}

static ov_obj_t ondiskfont_get_bitmap(ov_obj_t self_in) {
    return common_hal_lvfontio_ondiskfont_get_bitmap(font_of(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(ondiskfont_get_bitmap_obj, ondiskfont_get_bitmap);
static OV_PROPERTY_GETTER(ondiskfont_bitmap_obj, (ov_rom_obj_t)&ondiskfont_get_bitmap_obj);

// Returns a two-element tuple, width then height, built from the default advance width and the
// font size. A glyph marked as full width takes two such cells.
static ov_obj_t ondiskfont_get_bounding_box(ov_obj_t self_in) {
    uint16_t w, h;
    common_hal_lvfontio_ondiskfont_get_dimensions(font_of(self_in), &w, &h);
    ov_obj_t items[2] = {OV_OBJ_NEW_SMALL_INT(w), OV_OBJ_NEW_SMALL_INT(h)};
    return ov_obj_new_tuple(2, items);
}
static OV_DEFINE_CONST_FUN_OBJ_1(ondiskfont_get_bounding_box_obj, ondiskfont_get_bounding_box);

static const ov_rom_map_elem_t ondiskfont_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_bitmap), OV_ROM_PTR(&ondiskfont_bitmap_obj)},
    {OV_ROM_QSTR(OV_QSTR_get_bounding_box), OV_ROM_PTR(&ondiskfont_get_bounding_box_obj)},
};
static OV_DEFINE_CONST_DICT(ondiskfont_locals_dict, ondiskfont_locals_dict_table);

// The accessor flag is needed for the bitmap entry, a property whose getter must run on attribute
// reads; get_bounding_box is a plain method.
OV_DEFINE_CONST_OBJ_TYPE(lvfontio_ondiskfont_type, OV_QSTR_OnDiskFont, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, ondiskfont_make_new,
    locals_dict, &ondiskfont_locals_dict);
