// displayio.OnDiskBitmap: a BMP file named by path or already open in binary mode; its raw
// values can be read as odb[x, y] (what the pixel shader receives).
#include "extmod/vfs.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "shared-bindings/displayio/OnDiskBitmap.h"

// Turns a path or an open binary stream into an image object whose size, pixel shader and raw
// values Python can read but not assign. The constructor takes exactly one positional argument,
// settles on a usable stream, and only then allocates the object and passes the stream on for
// header parsing. The subscript handler checks bounds itself before asking for a pixel, because
// get_pixel answers 0 outside the image and would hide a bad coordinate.
static ov_obj_t ondiskbitmap_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    ov_arg_check_num(n_args, n_kw, 1, 1, false);
    ov_obj_t file = args[0];
    // A path is opened in binary mode here and then takes the same stream check as a file passed
    // in by the caller.
    if (ov_obj_is_str(file)) {
        ov_obj_t open_args[2] = {file, OV_OBJ_NEW_QSTR(OV_QSTR_rb)};
        file = ov_vfs_open(2, open_args, nullptr);
    }
    // Any binary file that can seek will do (on the board, a file of the FAT volume).
    const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, file);
    // The null test has to come first, since the other tests read fields of stream. ioctl is
    // required because seeking goes through it.
    if (stream == nullptr || stream->is_text || stream->read == nullptr || stream->ioctl == nullptr) {
        ov_raise_TypeError(OV_ERROR_TEXT("file must be a file opened in byte mode"));
    }
    displayio_ondiskbitmap_t *self = ov_obj_malloc(displayio_ondiskbitmap_t, type);
    common_hal_displayio_ondiskbitmap_construct(self, file);
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t ondiskbitmap_get_width(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_ondiskbitmap_get_width(
        (displayio_ondiskbitmap_t *)OV_OBJ_TO_PTR(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(ondiskbitmap_get_width_obj, ondiskbitmap_get_width);
static OV_PROPERTY_GETTER(ondiskbitmap_width_obj, (ov_rom_obj_t)&ondiskbitmap_get_width_obj);

static ov_obj_t ondiskbitmap_get_height(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_displayio_ondiskbitmap_get_height(
        (displayio_ondiskbitmap_t *)OV_OBJ_TO_PTR(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(ondiskbitmap_get_height_obj, ondiskbitmap_get_height);
static OV_PROPERTY_GETTER(ondiskbitmap_height_obj, (ov_rom_obj_t)&ondiskbitmap_get_height_obj);

static ov_obj_t ondiskbitmap_get_pixel_shader(ov_obj_t self_in) {
    return common_hal_displayio_ondiskbitmap_get_pixel_shader((displayio_ondiskbitmap_t *)OV_OBJ_TO_PTR(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(ondiskbitmap_get_pixel_shader_obj, ondiskbitmap_get_pixel_shader);
static OV_PROPERTY_GETTER(ondiskbitmap_pixel_shader_obj, (ov_rom_obj_t)&ondiskbitmap_get_pixel_shader_obj);

// Read-only (x, y) access to the raw values, as Bitmap offers it.
static ov_obj_t ondiskbitmap_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    // Assignment, deletion and any index that is not a tuple or list, such as odb[5], end here;
    // the null result makes the core report an unsupported subscript.
    if (value != OV_OBJ_SENTINEL || !(ov_obj_is_type(index, &ov_type_tuple) || ov_obj_is_type(index, &ov_type_list))) {
        return OV_OBJ_NULL;
    }
    displayio_ondiskbitmap_t *self = (displayio_ondiskbitmap_t *)OV_OBJ_TO_PTR(self_in);
    ov_obj_t *items;
    // Raises unless the index holds exactly two items.
    ov_obj_get_array_fixed_n(index, 2, &items);
    ov_int_t x = ov_obj_get_int(items[0]);
    ov_int_t y = ov_obj_get_int(items[1]);
    int width = common_hal_displayio_ondiskbitmap_get_width(self);
    int height = common_hal_displayio_ondiskbitmap_get_height(self);
    // With a width of 320, both -1 and 320 are refused and the message gives 0-319. Negative
    // coordinates do not count from the end.
    if (x < 0 || x >= width) {
        ov_raise_IndexError_varg(OV_ERROR_TEXT("%q must be %d-%d"), OV_QSTR_x, 0, width - 1);
    }
    if (y < 0 || y >= height) {
        ov_raise_IndexError_varg(OV_ERROR_TEXT("%q must be %d-%d"), OV_QSTR_y, 0, height - 1);
    }
    // The raw value is an unsigned 32-bit number and may not fit a small int, so the conversion
    // that can also build a larger int is used.
    return ov_obj_new_int_from_uint(common_hal_displayio_ondiskbitmap_get_pixel(self, (int16_t)x, (int16_t)y));
}

static const ov_rom_map_elem_t ondiskbitmap_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_width), OV_ROM_PTR(&ondiskbitmap_width_obj)},
    {OV_ROM_QSTR(OV_QSTR_height), OV_ROM_PTR(&ondiskbitmap_height_obj)},
    {OV_ROM_QSTR(OV_QSTR_pixel_shader), OV_ROM_PTR(&ondiskbitmap_pixel_shader_obj)},
};
static OV_DEFINE_CONST_DICT(ondiskbitmap_locals_dict, ondiskbitmap_locals_dict_table);

// The flag is needed for width, height and pixel_shader to run their getters when read.
OV_DEFINE_CONST_OBJ_TYPE(displayio_ondiskbitmap_type, OV_QSTR_OnDiskBitmap, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, ondiskbitmap_make_new,
    subscr, ondiskbitmap_subscr,
    locals_dict, &ondiskbitmap_locals_dict);
