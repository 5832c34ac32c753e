// displayio.Palette: colour entries set from ints, RGB buffers or (r, g, b) sequences, and
// per-entry transparency.
#include "py/objslice.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Palette.h"

// The palette itself, or the one inside a Python subclass's instance.
static displayio_palette_t *native_palette(ov_obj_t self_in) {
    return (displayio_palette_t *)ov_obj_native_of(self_in, &displayio_palette_type);
}

// color_count may be given by position or by name, dither by name only. Both are parsed, and the
// count checked, before the palette is allocated.
static ov_obj_t palette_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_color_count, ARG_dither };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_color_count, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_dither, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // A palette has at least one entry, which keeps the upper bound in checked_index from dropping
    // below 0. The top of 32767 also makes the later cast to uint16_t lossless.
    ov_int_t count = ov_arg_validate_int_range(args[ARG_color_count].u_int, 1, 32767, OV_QSTR_color_count);
    displayio_palette_t *self = ov_obj_malloc(displayio_palette_t, type);
    common_hal_displayio_palette_construct(self, (uint16_t)count, args[ARG_dither].u_bool);
    return OV_OBJ_FROM_PTR(self);
}

// Supports truth testing and len(); the null result marks other operators as unsupported.
static ov_obj_t palette_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    displayio_palette_t *self = native_palette(self_in);
    uint32_t len = common_hal_displayio_palette_get_len(self);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(len != 0);
        case OV_UNARY_OP_LEN:
            return OV_OBJ_NEW_SMALL_INT(len);
        default:
            return OV_OBJ_NULL;
    }
}

// The 0xRRGGBB colour that a palette assignment stands for.
static uint32_t color_from_obj(ov_obj_t color) {
    if (ov_obj_is_int(color)) {
        // The small-int test must come first, because OV_OBJ_SMALL_INT_VALUE is meaningful only
        // for a small int. An int too large for that form is also beyond 0xFFFFFF or negative, so
        // it gets the same error.
        if (!ov_obj_is_small_int(color) || OV_OBJ_SMALL_INT_VALUE(color) < 0
            || OV_OBJ_SMALL_INT_VALUE(color) > 0xFFFFFF) {
            ov_raise_TypeError(OV_ERROR_TEXT("color must be between 0x000000 and 0xffffff"));
        }
        return (uint32_t)OV_OBJ_SMALL_INT_VALUE(color);
    }
    // A sequence is turned into a bytes object so that it can take the buffer path below: (255,
    // 128, 0) becomes the bytes FF 80 00 and ends up as 0xFF8000.
    if (ov_obj_is_type(color, &ov_type_tuple) || ov_obj_is_type(color, &ov_type_list)) {
        color = ov_call_function_1(OV_OBJ_FROM_PTR(&ov_type_bytes), color);
    }
    ov_buffer_info_t bufinfo;
    if (!ov_get_buffer(color, &bufinfo, OV_BUFFER_READ)) {
        ov_raise_TypeError(OV_ERROR_TEXT("color buffer must be a buffer, tuple, list, or int"));
    }
    // Only byte-sized elements are accepted, so that one element is one colour component. A
    // bytearray is let through by its type, whatever typecode its buffer reports.
    if (bufinfo.typecode != 'B' && bufinfo.typecode != 'b' && !ov_obj_is_type(color, &ov_type_bytearray)) {
        ov_raise_ValueError(OV_ERROR_TEXT("color buffer must be a bytearray or array of type 'b' or 'B'"));
    }
    // The length is checked before any byte is read. A fourth byte is allowed but does not affect
    // the colour.
    if (bufinfo.len != 3 && bufinfo.len != 4) {
        ov_raise_ValueError(OV_ERROR_TEXT("color buffer must be 3 bytes (RGB) or 4 bytes (RGB + pad byte)"));
    }
    // Reading through uint8_t makes signed arrays work as well: -1 in an array of type 'b' counts
    // as 0xFF. The bytes 12 34 56 (hex) combine to 0x123456, with red in the highest place.
    const uint8_t *b = (const uint8_t *)bufinfo.buf;
    return (uint32_t)b[0] << 16 | (uint32_t)b[1] << 8 | b[2];
}

static ov_obj_t palette_subscr(ov_obj_t self_in, ov_obj_t index_in, ov_obj_t value) {
    // Deletion and slices fall through to the core's unsupported-subscript errors.
    if (value == OV_OBJ_NULL || ov_obj_is_slice(index_in)) {
        return OV_OBJ_NULL;
    }
    displayio_palette_t *self = native_palette(self_in);
    // Negative indices count from the end here, so -1 in a palette of 16 entries means entry 15;
    // an index out of range raises IndexError.
    size_t index = ov_get_index(&displayio_palette_type, common_hal_displayio_palette_get_len(self), index_in, false);
    if (value == OV_OBJ_SENTINEL) {
        return ov_obj_new_int_from_uint(common_hal_displayio_palette_get_color(self, (uint32_t)index));
    }
    // The colour is worked out before the setter runs, so a value that color_from_obj refuses
    // leaves the entry as it was.
    common_hal_displayio_palette_set_color(self, (uint32_t)index, color_from_obj(value));
    return ov_const_none;
}

// Iteration yields the colours in entry order.
typedef struct {
    // The object header has to be the first field, because the core finds an object's type there.
    ov_obj_base_t base;
    // Has to follow the header directly: ov_type_polymorph_iter looks for the function to call at
    // this place.
    ov_iternext_fun_t iternext;
    ov_obj_t palette;
    // Index of the entry the next step returns; it starts at 0 and is raised after each read.
    uint32_t next;
} palette_iter_t;

static ov_obj_t palette_iternext(ov_obj_t self_in) {
    palette_iter_t *it = (palette_iter_t *)OV_OBJ_TO_PTR(self_in);
    displayio_palette_t *palette = (displayio_palette_t *)OV_OBJ_TO_PTR(it->palette);
    // The length is asked for again at each step, and once the end is reached further calls keep
    // reporting the end, as next is no longer raised.
    if (it->next >= common_hal_displayio_palette_get_len(palette)) {
        return OV_OBJ_STOP_ITERATION;
    }
    return ov_obj_new_int_from_uint(common_hal_displayio_palette_get_color(palette, it->next++));
}

static ov_obj_t palette_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    // The iterator is built in storage obtained from the caller's iter_buf, so a field added to
    // palette_iter_t must not make it larger than that buffer.
    static_assert(sizeof(palette_iter_t) <= sizeof(ov_obj_iter_buf_t), "iterator fits the caller's buffer");
    palette_iter_t *it = (palette_iter_t *)ov_iter_storage(iter_buf);
    it->base.type = &ov_type_polymorph_iter;
    it->iternext = palette_iternext;
    it->palette = self_in;
    it->next = 0;
    return OV_OBJ_FROM_PTR(it);
}

// Stricter than subscripting: the index must be an int from 0 to the length minus 1, and negative
// values do not wrap. With four entries 3 is accepted, while 4 and -1 raise. The length is made
// signed before 1 is taken off, so the bound is compared as a signed number.
static uint32_t checked_index(displayio_palette_t *self, ov_obj_t index_in) {
    ov_int_t index = ov_arg_validate_type_int(index_in, OV_QSTR_palette_index);
    return (uint32_t)ov_arg_validate_int_range(index, 0, (ov_int_t)common_hal_displayio_palette_get_len(self) - 1,
        OV_QSTR_palette_index);
}

static ov_obj_t palette_make_transparent(ov_obj_t self_in, ov_obj_t index_in) {
    displayio_palette_t *self = native_palette(self_in);
    common_hal_displayio_palette_make_transparent(self, checked_index(self, index_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(palette_make_transparent_obj, palette_make_transparent);

static ov_obj_t palette_make_opaque(ov_obj_t self_in, ov_obj_t index_in) {
    displayio_palette_t *self = native_palette(self_in);
    common_hal_displayio_palette_make_opaque(self, checked_index(self, index_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(palette_make_opaque_obj, palette_make_opaque);

static ov_obj_t palette_is_transparent(ov_obj_t self_in, ov_obj_t index_in) {
    displayio_palette_t *self = native_palette(self_in);
    return ov_obj_new_bool(common_hal_displayio_palette_is_transparent(self, checked_index(self, index_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_2(palette_is_transparent_obj, palette_is_transparent);

static ov_obj_t palette_get_dither(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_displayio_palette_get_dither(native_palette(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(palette_get_dither_obj, palette_get_dither);

static ov_obj_t palette_set_dither(ov_obj_t self_in, ov_obj_t dither) {
    // Takes the truth value of any object, so 1 and True have the same effect.
    common_hal_displayio_palette_set_dither(native_palette(self_in), ov_obj_is_true(dither));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(palette_set_dither_obj, palette_set_dither);
static OV_PROPERTY_GETSET(palette_dither_obj, (ov_rom_obj_t)&palette_get_dither_obj, (ov_rom_obj_t)&palette_set_dither_obj);

static const ov_rom_map_elem_t palette_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_dither), OV_ROM_PTR(&palette_dither_obj)},
    {OV_ROM_QSTR(OV_QSTR_make_transparent), OV_ROM_PTR(&palette_make_transparent_obj)},
    {OV_ROM_QSTR(OV_QSTR_make_opaque), OV_ROM_PTR(&palette_make_opaque_obj)},
    {OV_ROM_QSTR(OV_QSTR_is_transparent), OV_ROM_PTR(&palette_is_transparent_obj)},
};
static OV_DEFINE_CONST_DICT(palette_locals_dict, palette_locals_dict_table);

// The special accessors flag lets the dither property run its getter and setter. Iteration has its
// own function here, so it does not pass through palette_subscr.
OV_DEFINE_CONST_OBJ_TYPE(displayio_palette_type, OV_QSTR_Palette, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, palette_make_new,
    unary_op, palette_unary_op,
    subscr, palette_subscr,
    iter, palette_getiter,
    locals_dict, &palette_locals_dict);
