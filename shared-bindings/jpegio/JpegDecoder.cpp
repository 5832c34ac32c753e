// jpegio.JpegDecoder(): open(data_source) and decode(bitmap, ...): argument checks.
#include "py/runtime.h"
#include "shared-bindings/bitmaptools/__init__.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/__init__.h"
#include "shared-bindings/jpegio/JpegDecoder.h"

// Decodes JPEG images into bitmaps in two steps: open() reads the headers and returns the size, so
// a script can create a fitting Bitmap, and decode() then draws the image into it. The two calls
// are linked by data_obj in the decoder object, which holds the opened source. An image serves one
// decode, so each needs its own open(), while the decoder object itself can be reused.
static ov_obj_t jpegdecoder_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)args;
    ov_arg_check_num(n_args, n_kw, 0, 0, false);
    jpegio_jpegdecoder_obj_t *self = ov_obj_malloc(jpegio_jpegdecoder_obj_t, type);
    common_hal_jpegio_jpegdecoder_construct(self);
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t jpegdecoder_open(ov_obj_t self_in, ov_obj_t data_source) {
    return common_hal_jpegio_jpegdecoder_open((jpegio_jpegdecoder_obj_t *)OV_OBJ_TO_PTR(self_in), data_source);
}
static OV_DEFINE_CONST_FUN_OBJ_2(jpegdecoder_open_obj, jpegdecoder_open);

// None skips nothing; otherwise the value to skip.
static int64_t skip_arg(ov_obj_t obj) {
    // Converting through uint32_t before widening keeps the value non-negative: -1 becomes
    // 4294967295, the all-ones 32-bit pixel value.
    if (obj == ov_const_none) {
        return BITMAPTOOLS_NO_SKIP;
    }
    return (uint32_t)ov_obj_get_int_truncated(obj);
}

// Validates the target bitmap, the position and the clipping rectangle against the bitmap's size,
// then hands over to the decoder. Bitmap checks come first because the coordinate ranges are taken
// from its width and height.
static ov_obj_t jpegdecoder_decode(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_bitmap, ARG_scale, ARG_x, ARG_y, ARG_x1, ARG_y1, ARG_x2, ARG_y2, ARG_skip_source_index,
        ARG_skip_dest_index };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_scale, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_x, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_y, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_x1, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_y1, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_x2, OV_ARG_OBJ, {.u_obj = ov_const_none}},
        {OV_QSTR_y2, OV_ARG_OBJ, {.u_obj = ov_const_none}},
        {OV_QSTR_skip_source_index, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = ov_const_none}},
        {OV_QSTR_skip_dest_index, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = ov_const_none}},
    };
    jpegio_jpegdecoder_obj_t *self = (jpegio_jpegdecoder_obj_t *)OV_OBJ_TO_PTR(pos_args[0]);
    // Whatever fails, the image is closed afterwards: it is taken out while the arguments are checked.
    ov_obj_t source = self->data_obj;
    // With the field cleared, a failed check of the bitmap, scale or coordinates leaves the
    // decoder with no open image. The local variable keeps the source for the case where they
    // pass.
    self->data_obj = OV_OBJ_NULL;
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *bitmap = (displayio_bitmap_t *)OV_OBJ_TO_PTR(
        ov_arg_validate_type(args[ARG_bitmap].u_obj, &displayio_bitmap_type, OV_QSTR_bitmap));
    if (common_hal_displayio_bitmap_deinited(bitmap)) {
        displayio_raise_deinited_error();
    }
    if (bitmap->read_only) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Read-only"));
    }
    int scale = (int)ov_arg_validate_int_range(args[ARG_scale].u_int, 0, 3, OV_QSTR_scale);
    int w = bitmap->width, h = bitmap->height;
    // The position may equal the width or height, which lies just past the last pixel and leaves
    // no room to draw in.
    int16_t x = (int16_t)ov_arg_validate_int_range(args[ARG_x].u_int, 0, w, OV_QSTR_x);
    int16_t y = (int16_t)ov_arg_validate_int_range(args[ARG_y].u_int, 0, h, OV_QSTR_y);
    bitmaptools_rect_t lim;
    lim.x1 = (int16_t)ov_arg_validate_int_range(args[ARG_x1].u_int, 0, w, OV_QSTR_x1);
    lim.y1 = (int16_t)ov_arg_validate_int_range(args[ARG_y1].u_int, 0, h, OV_QSTR_y1);
    // The far corner defaults to None because its real default, the bitmap's full size, is not
    // known until the bitmap argument has been examined.
    ov_int_t x2 = args[ARG_x2].u_obj == ov_const_none ? w : ov_obj_get_int(args[ARG_x2].u_obj);
    ov_int_t y2 = args[ARG_y2].u_obj == ov_const_none ? h : ov_obj_get_int(args[ARG_y2].u_obj);
    // The lower bound is the near corner, so the rectangle cannot be inverted. In a bitmap 100
    // wide with x1 = 20, x2 may be 20 to 100; x2 is exclusive, as its default equals the width, so
    // 20 gives an empty rectangle.
    lim.x2 = (int16_t)ov_arg_validate_int_range(x2, lim.x1, w, OV_QSTR_x2);
    lim.y2 = (int16_t)ov_arg_validate_int_range(y2, lim.y1, h, OV_QSTR_y2);
    // Puts the source back, since the decoder takes it from the object and not as an argument.
    self->data_obj = source;
    common_hal_jpegio_jpegdecoder_decode_into(self, bitmap, scale, x, y, &lim,
        skip_arg(args[ARG_skip_source_index].u_obj), skip_arg(args[ARG_skip_dest_index].u_obj));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(jpegdecoder_decode_obj, 1, jpegdecoder_decode);

static const ov_rom_map_elem_t jpegdecoder_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_open), OV_ROM_PTR(&jpegdecoder_open_obj)},
    {OV_ROM_QSTR(OV_QSTR_decode), OV_ROM_PTR(&jpegdecoder_decode_obj)},
};
static OV_DEFINE_CONST_DICT(jpegdecoder_locals_dict, jpegdecoder_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(jpegio_jpegdecoder_type, OV_QSTR_JpegDecoder, OV_TYPE_FLAG_NONE,
    make_new, jpegdecoder_make_new,
    locals_dict, &jpegdecoder_locals_dict);
