// gifio.OnDiskGif(filename, *, use_palette=False): a GIF file played frame by frame.
#include "extmod/vfs.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "shared-bindings/displayio/__init__.h"
#include "shared-bindings/gifio/OnDiskGif.h"

// Plays a GIF file from Python: the constructor accepts a path or an open binary file, and each
// next_frame() call decodes one more frame into the same bitmap and returns its delay. The
// properties read fields of the object that the common_hal constructor and decoder maintain, with
// times held in milliseconds and handed out as float seconds. Property reads and next_frame() go
// through open_self, which raises once the object is closed. deinit() and leaving a with block
// both end in the same common_hal deinit call.
static ov_obj_t ondiskgif_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_filename, ARG_use_palette };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_filename, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_use_palette, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t file = args[ARG_filename].u_obj;
    // Records who opened the file; it reaches the constructor as own_file and stays false for a
    // file object the caller passed in.
    bool opened = false;
    if (ov_obj_is_str(file)) {
        ov_obj_t open_args[2] = {file, OV_OBJ_NEW_QSTR(OV_QSTR_rb)};
        file = ov_vfs_open(2, open_args, nullptr);
        opened = true;
    }
    // The decoder seeks back to the first frame: only binary files of a filesystem will do.
    // Every filesystem's binary file type (the FAT volume's, and the host folder's that a
    // simulated run may mount instead) is FileIO.
    if (ov_obj_get_type(file)->name != OV_QSTR_FileIO || ov_proto_get(OV_PROTOCOL_STREAM, file) == nullptr) {
        // Reached for a stream that is not a FileIO, such as an in-memory one, and for a file
        // opened in text mode, whose type is a different one.
        ov_raise_TypeError(OV_ERROR_TEXT("file must be a file opened in byte mode"));
    }
    gifio_ondiskgif_t *self = ov_obj_malloc(gifio_ondiskgif_t, type);
    // Gives the field a defined value before the constructor runs, which receives the file as a
    // separate argument.
    self->file = OV_OBJ_NULL;
    common_hal_gifio_ondiskgif_construct(self, file, args[ARG_use_palette].u_bool, opened);
    return OV_OBJ_FROM_PTR(self);
}

// Guards the users of the bitmap and decoder state. A new method that touches either should obtain
// self here rather than cast the object directly.
static gifio_ondiskgif_t *open_self(ov_obj_t self_in) {
    gifio_ondiskgif_t *self = (gifio_ondiskgif_t *)OV_OBJ_TO_PTR(self_in);
    if (common_hal_gifio_ondiskgif_deinited(self)) {
        displayio_raise_deinited_error();
    }
    return self;
}

// Casts without open_self, so calling it on a closed object does not raise the deinited error from
// here.
static ov_obj_t ondiskgif_deinit(ov_obj_t self_in) {
    common_hal_gifio_ondiskgif_deinit((gifio_ondiskgif_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(ondiskgif_deinit_obj, ondiskgif_deinit);

// Receives the object plus Python's three exception values and ignores the latter; the None result
// lets an exception from the with body propagate.
static ov_obj_t ondiskgif___exit__(size_t n_args, const ov_obj_t *args) {
    (void)n_args;
    common_hal_gifio_ondiskgif_deinit((gifio_ondiskgif_t *)OV_OBJ_TO_PTR(args[0]));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ondiskgif___exit___obj, 4, 4, ondiskgif___exit__);

// Advances playback by one frame and converts the delay for time.sleep(): 100 ms is returned as
// 0.1.
static ov_obj_t ondiskgif_next_frame(ov_obj_t self_in) {
    int32_t ms = common_hal_gifio_ondiskgif_next_frame(open_self(self_in));
    return ov_obj_new_float((ov_float_t)ms / 1000.0f);
}
static OV_DEFINE_CONST_FUN_OBJ_1(ondiskgif_next_frame_obj, ondiskgif_next_frame);

// Expands to a getter function, its function object and a read-only property object. The
// expression is evaluated after the open_self check and may use the local self. With the name
// width it produces ondiskgif_get_width and ondiskgif_width_obj, the latter being what the locals
// table refers to, so a new property needs both a line below and a table entry.
#define ONDISKGIF_GETTER(name, expr)                                                  \
    static ov_obj_t ondiskgif_get_##name(ov_obj_t self_in) {                           \
        gifio_ondiskgif_t *self = open_self(self_in);                                 \
        return expr;                                                                  \
    }                                                                                 \
    static OV_DEFINE_CONST_FUN_OBJ_1(ondiskgif_get_##name##_obj, ondiskgif_get_##name); \
    static OV_PROPERTY_GETTER(ondiskgif_##name##_obj, (ov_rom_obj_t)&ondiskgif_get_##name##_obj)

// Converts the stored millisecond totals and limits for the getters: 50 becomes 0.05.
static ov_obj_t seconds(int32_t ms) {
    return ov_obj_new_float((ov_float_t)ms / 1000.0f);
}

ONDISKGIF_GETTER(width, OV_OBJ_NEW_SMALL_INT(self->gif.width));
ONDISKGIF_GETTER(height, OV_OBJ_NEW_SMALL_INT(self->gif.height));
ONDISKGIF_GETTER(bitmap, OV_OBJ_FROM_PTR(self->bitmap));
// The palette pointer may be null, in which case Python sees None.
ONDISKGIF_GETTER(palette, self->palette ? OV_OBJ_FROM_PTR(self->palette) : ov_const_none);
ONDISKGIF_GETTER(duration, seconds(self->duration));
ONDISKGIF_GETTER(frame_count, OV_OBJ_NEW_SMALL_INT(self->frame_count));
ONDISKGIF_GETTER(min_delay, seconds(self->min_delay));
ONDISKGIF_GETTER(max_delay, seconds(self->max_delay));

static const ov_rom_map_elem_t ondiskgif_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&ov_identity_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&ondiskgif___exit___obj)},
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&ondiskgif_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR_next_frame), OV_ROM_PTR(&ondiskgif_next_frame_obj)},
    {OV_ROM_QSTR(OV_QSTR_width), OV_ROM_PTR(&ondiskgif_width_obj)},
    {OV_ROM_QSTR(OV_QSTR_height), OV_ROM_PTR(&ondiskgif_height_obj)},
    {OV_ROM_QSTR(OV_QSTR_bitmap), OV_ROM_PTR(&ondiskgif_bitmap_obj)},
    {OV_ROM_QSTR(OV_QSTR_palette), OV_ROM_PTR(&ondiskgif_palette_obj)},
    {OV_ROM_QSTR(OV_QSTR_duration), OV_ROM_PTR(&ondiskgif_duration_obj)},
    {OV_ROM_QSTR(OV_QSTR_frame_count), OV_ROM_PTR(&ondiskgif_frame_count_obj)},
    {OV_ROM_QSTR(OV_QSTR_min_delay), OV_ROM_PTR(&ondiskgif_min_delay_obj)},
    {OV_ROM_QSTR(OV_QSTR_max_delay), OV_ROM_PTR(&ondiskgif_max_delay_obj)},
};
static OV_DEFINE_CONST_DICT(ondiskgif_locals_dict, ondiskgif_locals_dict_table);

// The accessor flag goes with the property objects in the table: an attribute read has to call the
// getter instead of returning the property object itself.
OV_DEFINE_CONST_OBJ_TYPE(gifio_ondiskgif_type, OV_QSTR_OnDiskGif, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, ondiskgif_make_new,
    locals_dict, &ondiskgif_locals_dict);
