// displayio.Bitmap: construction, item access by linear index or (x, y), fill, dirty marking,
// deinit and the buffer interface over the raw storage.
#include "py/objslice.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/__init__.h"

// The bitmap itself, or the one inside a Python subclass's instance; raises once deinitialised.
static displayio_bitmap_t *native_bitmap(ov_obj_t self_in) {
    displayio_bitmap_t *self = (displayio_bitmap_t *)ov_obj_native_of(self_in, &displayio_bitmap_type);
    if (common_hal_displayio_bitmap_deinited(self)) {
        displayio_raise_deinited_error();
    }
    return self;
}

// Takes exactly width, height and value_count. All three are checked before the object is
// allocated.
static ov_obj_t bitmap_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_arg_check_num(n_args, n_kw, 3, 3, false);
    // 32767 is the largest 16-bit signed value, so a full-size bitmap still fits the area edges
    // used by dirty(). Zero is accepted and gives an empty bitmap.
    uint32_t width = (uint32_t)ov_arg_validate_int_range(ov_obj_get_int(args[0]), 0, 32767, OV_QSTR_width);
    uint32_t height = (uint32_t)ov_arg_validate_int_range(ov_obj_get_int(args[1]), 0, 32767, OV_QSTR_height);
    // The minimum of 1 keeps value_count - 1 below from wrapping around.
    uint32_t value_count = (uint32_t)ov_arg_validate_int_range(ov_obj_get_int(args[2]), 1, 65536, OV_QSTR_value_count);
    uint32_t bits = 1;
    // Doubles the depth until the largest value, value_count - 1, fits. For 5 values, 4 >> 1 and 4
    // >> 2 are nonzero but 4 >> 4 is 0, giving 4 bits; 256 values give 8 and 257 give 16. The loop
    // stops at 16, enough for the maximum of 65536.
    while (bits < 16 && (value_count - 1) >> bits != 0) {
        bits <<= 1;
    }
    displayio_bitmap_t *self = ov_obj_malloc(displayio_bitmap_t, type);
    common_hal_displayio_bitmap_construct(self, width, height, bits);
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t bitmap_get_width(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_bitmap_get_width(native_bitmap(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(bitmap_get_width_obj, bitmap_get_width);
// Getter only, so width cannot be assigned from Python; height and bits_per_value are the same.
static OV_PROPERTY_GETTER(bitmap_width_obj, (ov_rom_obj_t)&bitmap_get_width_obj);

static ov_obj_t bitmap_get_height(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_bitmap_get_height(native_bitmap(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(bitmap_get_height_obj, bitmap_get_height);
static OV_PROPERTY_GETTER(bitmap_height_obj, (ov_rom_obj_t)&bitmap_get_height_obj);

static ov_obj_t bitmap_get_bits_per_value(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_bitmap_get_bits_per_value(native_bitmap(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(bitmap_get_bits_per_value_obj, bitmap_get_bits_per_value);
static OV_PROPERTY_GETTER(bitmap_bits_per_value_obj, (ov_rom_obj_t)&bitmap_get_bits_per_value_obj);

// A value that fits the bitmap's depth, or ValueError naming `value`.
static uint32_t checked_value(displayio_bitmap_t *self, ov_obj_t value_in) {
    uint32_t bits = common_hal_displayio_bitmap_get_bits_per_value(self);
    // Shifting a 32-bit one by 32 is undefined, and every 32-bit pattern fits anyway, so the value
    // is truncated instead of range-checked. make_new stops at 16 bits, so only bitmaps
    // constructed another way get here.
    if (bits >= 32) {
        ov_int_t v = ov_obj_get_int_truncated(value_in);
        return (uint32_t)v;
    }
    // At 4 bits the limit is (1 << 4) - 1 = 15.
    return (uint32_t)ov_arg_validate_int_range(ov_obj_get_int(value_in), 0, (ov_int_t)((1u << bits) - 1), OV_QSTR_value);
}

// One handler serves reading, writing and deleting: a null value means del, the sentinel means a
// read, and anything else is the value to store.
static ov_obj_t bitmap_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    displayio_bitmap_t *self = native_bitmap(self_in);
    if (value == OV_OBJ_NULL) {
        ov_raise_AttributeError(OV_ERROR_TEXT("Cannot delete values"));
    }
    if (ov_obj_is_slice(index)) {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("Slices not supported"));
    }
    int32_t width = common_hal_displayio_bitmap_get_width(self);
    int32_t height = common_hal_displayio_bitmap_get_height(self);
    int32_t x, y;
    if (ov_obj_is_type(index, &ov_type_tuple) || ov_obj_is_type(index, &ov_type_list)) {
        ov_obj_t *items;
        // Raises unless there are exactly two items, so items[0] and items[1] exist.
        ov_obj_get_array_fixed_n(index, 2, &items);
        ov_int_t ix = ov_obj_get_int(items[0]);
        ov_int_t iy = ov_obj_get_int(items[1]);
        // Compared at full width before narrowing to 32 bits, so a huge index cannot wrap into
        // range.
        if (ix < 0 || ix >= width) {
            ov_raise_IndexError_varg(OV_ERROR_TEXT("%q must be %d-%d"), OV_QSTR_x, 0, (int)width - 1);
        }
        if (iy < 0 || iy >= height) {
            ov_raise_IndexError_varg(OV_ERROR_TEXT("%q must be %d-%d"), OV_QSTR_y, 0, (int)height - 1);
        }
        x = (int32_t)ix;
        y = (int32_t)iy;
    } else {
        ov_int_t i = ov_obj_get_int(index);
        // An empty bitmap gives last = -1, so every index is rejected and the division by width
        // below is never reached with zero.
        ov_int_t last = (ov_int_t)width * height - 1;
        if (i < 0 || i > last) {
            ov_raise_IndexError_varg(OV_ERROR_TEXT("%q must be %d-%d"), OV_QSTR_index, 0, (int)last);
        }
        // Rows follow each other: with width 10, index 23 is x = 3, y = 2.
        x = (int32_t)(i % width);
        y = (int32_t)(i / width);
    }
    if (value == OV_OBJ_SENTINEL) {
        return ov_obj_new_int_from_uint(common_hal_displayio_bitmap_get_pixel(self, x, y));
    }
    // The value is checked before the call, so one that does not fit leaves the bitmap unchanged.
    common_hal_displayio_bitmap_set_pixel(self, x, y, checked_value(self, value));
    return ov_const_none;
}

static ov_obj_t bitmap_fill(ov_obj_t self_in, ov_obj_t value_in) {
    displayio_bitmap_t *self = native_bitmap(self_in);
    common_hal_displayio_bitmap_fill(self, checked_value(self, value_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(bitmap_fill_obj, bitmap_fill);

// Area edges are 16-bit: larger requests are limited rather than wrapped.
static int16_t edge(ov_int_t v) {
    return (int16_t)(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// Called without arguments it marks the whole bitmap. The second corner is exclusive, as its
// defaults are the width and height themselves.
static ov_obj_t bitmap_dirty(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_x1, ARG_y1, ARG_x2, ARG_y2 };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_x1, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_y1, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_x2, OV_ARG_INT, {.u_int = -1}},
        {OV_QSTR_y2, OV_ARG_INT, {.u_int = -1}},
    };
    displayio_bitmap_t *self = native_bitmap(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Only exactly -1 stands for the full extent; other negative values are passed on as given.
    ov_int_t x2 = args[ARG_x2].u_int == -1 ? common_hal_displayio_bitmap_get_width(self) : args[ARG_x2].u_int;
    ov_int_t y2 = args[ARG_y2].u_int == -1 ? common_hal_displayio_bitmap_get_height(self) : args[ARG_y2].u_int;
    // An x2 of 40000 becomes 32767 here, where a plain cast would turn it negative.
    displayio_area_t area = {edge(args[ARG_x1].u_int), edge(args[ARG_y1].u_int), edge(x2), edge(y2), nullptr};
    displayio_bitmap_set_dirty_area(self, &area);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmap_dirty_obj, 1, bitmap_dirty);

static ov_obj_t bitmap_deinit(ov_obj_t self_in) {
    // Fetches the object without native_bitmap's check, so calling deinit() twice does not raise
    // the deinitialised error.
    common_hal_displayio_bitmap_deinit((displayio_bitmap_t *)ov_obj_native_of(self_in, &displayio_bitmap_type));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(bitmap_deinit_obj, bitmap_deinit);

// A deinitialised bitmap raises here, so its storage cannot be exported; otherwise the common_hal
// status is returned as it is.
static ov_int_t bitmap_get_buffer(ov_obj_t self_in, ov_buffer_info_t *bufinfo, ov_uint_t flags) {
    return common_hal_displayio_bitmap_get_buffer(native_bitmap(self_in), bufinfo, flags);
}

static const ov_rom_map_elem_t bitmap_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_width), OV_ROM_PTR(&bitmap_width_obj)},
    {OV_ROM_QSTR(OV_QSTR_height), OV_ROM_PTR(&bitmap_height_obj)},
    {OV_ROM_QSTR(OV_QSTR_bits_per_value), OV_ROM_PTR(&bitmap_bits_per_value_obj)},
    {OV_ROM_QSTR(OV_QSTR_fill), OV_ROM_PTR(&bitmap_fill_obj)},
    {OV_ROM_QSTR(OV_QSTR_dirty), OV_ROM_PTR(&bitmap_dirty_obj)},
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&bitmap_deinit_obj)},
};
static OV_DEFINE_CONST_DICT(bitmap_locals_dict, bitmap_locals_dict_table);

// The subscr slot provides bitmap[...] and the buffer slot lets buffer users such as memoryview
// reach the pixels.
OV_DEFINE_CONST_OBJ_TYPE(displayio_bitmap_type, OV_QSTR_Bitmap, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, bitmap_make_new,
    subscr, bitmap_subscr,
    buffer, bitmap_get_buffer,
    locals_dict, &bitmap_locals_dict);
