// gifio.GifWriter(file, width, height, colorspace, loop=True, dither=False): argument checks.
#include <math.h>

#include "extmod/vfs.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/__init__.h"
#include "shared-bindings/gifio/GifWriter.h"
#include "shared-bindings/util/enum.h"

// A path is opened for writing; anything else must be a binary stream that can be written.
static ov_obj_t open_output(ov_obj_t file, bool *opened) {
    *opened = false;
    // Opens a path with mode "wb" and sets opened, which make_new passes on as own_file. An object
    // that is not a string skips this branch, so opened stays false for a stream the caller
    // supplied.
    if (ov_obj_is_str(file)) {
        ov_obj_t open_args[2] = {file, OV_OBJ_NEW_QSTR(OV_QSTR_wb)};
        file = ov_vfs_open(2, open_args, nullptr);
        *opened = true;
    }
    // Applies to both routes, so a file just opened from a path is checked like one passed in. A
    // text stream is refused because GIF data is raw bytes, and a stream without a write function
    // could take no output.
    const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, file);
    if (stream == nullptr || stream->is_text || stream->write == nullptr) {
        ov_raise_TypeError(OV_ERROR_TEXT("file must be a file opened in byte mode"));
    }
    return file;
}

// Checks the size and colorspace before it touches the file. The order matters: opening a path
// with "wb" creates or empties the file, so a bad width must raise first or it would cost the
// caller an existing file.
static ov_obj_t gifwriter_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_file, ARG_width, ARG_height, ARG_colorspace, ARG_loop, ARG_dither };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_file, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_width, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_height, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_colorspace, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_loop, OV_ARG_BOOL, {.u_bool = true}},
        {OV_QSTR_dither, OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // The file's 16-bit fields hold the size.
    int width = (int)ov_arg_validate_int_range(args[ARG_width].u_int, 1, 65535, OV_QSTR_width);
    int height = (int)ov_arg_validate_int_range(args[ARG_height].u_int, 1, 65535, OV_QSTR_height);
    int colorspace = kl_enum_value(&displayio_colorspace_type, args[ARG_colorspace].u_obj, OV_QSTR_colorspace);
    // Accepts the four 16-bit RGB orders and 8-bit grey. gifwriter_add_frame relies on this list,
    // since it counts any colorspace other than L8 as two bytes per pixel; a new case with another
    // depth needs a change there too.
    switch (colorspace) {
        case DISPLAYIO_COLORSPACE_RGB565:
        case DISPLAYIO_COLORSPACE_RGB565_SWAPPED:
        case DISPLAYIO_COLORSPACE_BGR565:
        case DISPLAYIO_COLORSPACE_BGR565_SWAPPED:
        case DISPLAYIO_COLORSPACE_L8:
            break;
        default:
            ov_raise_TypeError(OV_ERROR_TEXT("unsupported colorspace for GifWriter"));
    }
    bool opened;
    ov_obj_t file = open_output(args[ARG_file].u_obj, &opened);
    gifio_gifwriter_t *self = ov_obj_malloc(gifio_gifwriter_t, type);
    // Gives the field a defined value before the constructor runs, which receives the file as a
    // separate argument.
    self->file = OV_OBJ_NULL;
    common_hal_gifio_gifwriter_construct(self, file, width, height, (displayio_colorspace_t)colorspace,
        args[ARG_loop].u_bool, args[ARG_dither].u_bool, opened);
    return OV_OBJ_FROM_PTR(self);
}

// Converts the object and raises if the writer has been closed. add_frame goes through it; deinit
// and __exit__ do not, so closing explicitly inside a with block does not raise here when the
// block ends.
static gifio_gifwriter_t *open_self(ov_obj_t self_in) {
    gifio_gifwriter_t *self = (gifio_gifwriter_t *)OV_OBJ_TO_PTR(self_in);
    if (common_hal_gifio_gifwriter_deinited(self)) {
        displayio_raise_deinited_error();
    }
    return self;
}

static ov_obj_t gifwriter_deinit(ov_obj_t self_in) {
    common_hal_gifio_gifwriter_deinit((gifio_gifwriter_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(gifwriter_deinit_obj, gifwriter_deinit);

// Takes exactly four arguments: the object and the three exception values Python hands to
// __exit__. They are ignored, and returning None lets an exception from the with body carry on.
static ov_obj_t gifwriter___exit__(size_t n_args, const ov_obj_t *args) {
    (void)n_args;
    common_hal_gifio_gifwriter_deinit((gifio_gifwriter_t *)OV_OBJ_TO_PTR(args[0]));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(gifwriter___exit___obj, 4, 4, gifwriter___exit__);

// Turns a buffer and a delay in seconds into the row distance and hundredths that the common_hal
// call expects. The size check here is what keeps the encoder's reads inside the buffer, so it
// must agree with the row_bytes passed on.
static ov_obj_t gifwriter_add_frame(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_bitmap, ARG_delay };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_delay, OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    gifio_gifwriter_t *self = open_self(pos_args[0]);
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // An omitted delay arrives as the null object and becomes 0.1 s, which ends up as 10
    // hundredths.
    ov_float_t delay = args[ARG_delay].u_obj == OV_OBJ_NULL ? 0.1f : ov_obj_get_float(args[ARG_delay].u_obj);
    // The delay is passed as a uint16_t count of hundredths: 655 s gives 65500, which still fits
    // below 65535.
    if (delay > 655.0f) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be <= %d"), OV_QSTR_delay, 655);
    }
    // Written as a negated comparison so that NaN is refused as well: NaN passes the test above
    // because every ordered comparison with it is false.
    if (!(delay >= 0.0f)) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be >= %d"), OV_QSTR_delay, 0);
    }
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(args[ARG_bitmap].u_obj, &bufinfo, OV_BUFFER_READ);
    size_t bytes_per_pixel = self->colorspace == DISPLAYIO_COLORSPACE_L8 ? 1 : 2;
    size_t row_bytes = (size_t)self->width * bytes_per_pixel;
    // A Bitmap's rows are whole words: an odd-width one has padding at the end of each row.
    ov_obj_t source = args[ARG_bitmap].u_obj;
    if (ov_obj_is_type(source, &displayio_bitmap_type)) {
        displayio_bitmap_t *b = (displayio_bitmap_t *)OV_OBJ_TO_PTR(source);
        // The stride replaces the packed row size if the depth matches and the Bitmap is at least
        // as wide as the GIF. For a 5-pixel-wide 16-bit Bitmap the pixels take 10 bytes but the
        // stride is 3 words, so rows start 12 bytes apart. In a wider Bitmap the stride steps over
        // the extra columns.
        if (b->bits_per_value == 8 * bytes_per_pixel && b->width >= self->width) {
            row_bytes = (size_t)b->stride * sizeof(uint32_t);
        }
    }
    // The last row needs its pixels but not its padding: width 5, height 3 and 12-byte rows need 2
    // * 12 + 10 = 34 bytes. The sum is done in 64 bits because 65535 by 65535 pixels at two bytes
    // each exceeds 32 bits.
    uint64_t need = (uint64_t)(self->height - 1) * row_bytes + (uint64_t)self->width * bytes_per_pixel;
    if (bufinfo.len < need) {
        ov_raise_IndexError_varg(OV_ERROR_TEXT("%q out of range"), OV_QSTR_bitmap);
    }
    // Rounds the delay down to whole hundredths, so 0.129 s is passed as 12.
    common_hal_gifio_gifwriter_add_frame(self, &bufinfo, row_bytes, (uint16_t)floorf(delay * 100.0f));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(gifwriter_add_frame_obj, 1, gifwriter_add_frame);

static const ov_rom_map_elem_t gifwriter_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&ov_identity_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&gifwriter___exit___obj)},
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&gifwriter_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR_add_frame), OV_ROM_PTR(&gifwriter_add_frame_obj)},
};
static OV_DEFINE_CONST_DICT(gifwriter_locals_dict, gifwriter_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(gifio_gifwriter_type, OV_QSTR_GifWriter, OV_TYPE_FLAG_NONE,
    make_new, gifwriter_make_new,
    locals_dict, &gifwriter_locals_dict);
