// audiomp3.MP3Decoder(file, buffer=None): file is a path or a stream opened in binary mode (a
// socket-like object too); buffer, when given, is writable memory for the decoder's buffers.
#include "shared-bindings/audiomp3/MP3Decoder.h"

#include "extmod/vfs.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "shared-bindings/audiocore/__init__.h"

// Exposes the MP3 decoder to Python and to the audio playback code. Python calls go through the
// wrappers below to the common_hal_audiomp3_mp3file functions, while playback reaches the reset
// and get-buffer functions through this protocol table. A source given to the constructor or the
// file property passes byte_stream first, and open() takes a path. Apart from deinit and __del__,
// the methods and properties defined here obtain the object through check before using it.
static const audiosample_p_t mp3file_proto = {
    OV_QSTR_protocol_audiosample,
    audiomp3_mp3file_reset_buffer,
    audiomp3_mp3file_get_buffer,
};

// Does what open(path, "rb") does in Python; the null stands for no keyword arguments, and an
// error from opening passes to the caller.
static ov_obj_t open_rb(ov_obj_t path) {
    ov_obj_t open_args[2] = {path, OV_OBJ_NEW_QSTR(OV_QSTR_rb)};
    return ov_vfs_open(2, open_args, nullptr);
}

// A path is opened "rb"; a text stream is refused. Other objects are taken as they are: one
// that cannot be read fails when the decoder first reads it.
static ov_obj_t byte_stream(ov_obj_t file, bool allow_path) {
    // Only the constructor allows paths. The file property passes false, so a string assigned
    // there is not opened.
    if (allow_path && ov_obj_is_str(file)) {
        return open_rb(file);
    }
    const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, file);
    // The null test has to come first, because objects without the stream protocol are let through
    // and have no is_text to read.
    if (stream != nullptr && stream->is_text) {
        ov_raise_TypeError(OV_ERROR_TEXT("file must be a file opened in byte mode"));
    }
    return file;
}

static ov_obj_t mp3file_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    // Both arguments are positional: MP3Decoder(f, buf) works, and MP3Decoder(f, buffer=buf)
    // raises.
    ov_arg_check_num(n_args, n_kw, 1, 2, false);
    ov_obj_t stream = byte_stream(args[0], true);
    uint8_t *buffer = nullptr;
    size_t buffer_size = 0;
    // None counts as not given; the construct call then receives a null pointer and size 0.
    if (n_args > 1 && args[1] != ov_const_none) {
        ov_buffer_info_t info;
        ov_get_buffer_raise(args[1], &info, OV_BUFFER_WRITE);
        buffer = (uint8_t *)info.buf;
        buffer_size = info.len;
    }
    // The finaliser makes the garbage collector run __del__, so a decoder that is dropped without
    // deinit() is still shut down.
    audiomp3_mp3file_obj_t *self = ov_obj_malloc_with_finaliser(audiomp3_mp3file_obj_t, type);
    // Keeps the caller's object referenced for as long as the decoder lives. The decoder works
    // with a raw pointer into that memory, which the collector could otherwise reclaim.
    self->buffer_obj = buffer != nullptr ? args[1] : OV_OBJ_NULL;
    common_hal_audiomp3_mp3file_construct(self, stream, buffer, buffer_size);
    return OV_OBJ_FROM_PTR(self);
}

// The shared audio sample check stands in front of each use that needs a working decoder. deinit
// and __del__ cast directly instead, as they must not depend on it.
static audiomp3_mp3file_obj_t *check(ov_obj_t self_in) {
    return (audiomp3_mp3file_obj_t *)audiosample_check(self_in);
}

static ov_obj_t mp3file_deinit(ov_obj_t self_in) {
    common_hal_audiomp3_mp3file_deinit((audiomp3_mp3file_obj_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(mp3file_deinit_obj, mp3file_deinit);

static ov_obj_t mp3file_del(ov_obj_t self_in) {
    audiomp3_mp3file_obj_t *self = (audiomp3_mp3file_obj_t *)OV_OBJ_TO_PTR(self_in);
    // The collector may run this after an explicit deinit(), so the state is tested to avoid
    // shutting down twice.
    if (!common_hal_audiomp3_mp3file_deinited(self)) {
        common_hal_audiomp3_mp3file_deinit(self);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(mp3file_del_obj, mp3file_del);

static ov_obj_t mp3file_enter(ov_obj_t self_in) {
    check(self_in);
    // Returning the object itself lets "with ... as d" bind the decoder.
    return self_in;
}
static OV_DEFINE_CONST_FUN_OBJ_1(mp3file_enter_obj, mp3file_enter);

static ov_obj_t mp3file_open(ov_obj_t self_in, ov_obj_t path) {
    audiomp3_mp3file_obj_t *self = check(self_in);
    // The object was checked before this line, so no file is opened if the check raises. The new
    // stream replaces the old one in the same decoder object.
    common_hal_audiomp3_mp3file_set_file(self, open_rb(path));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(mp3file_open_obj, mp3file_open);

static ov_obj_t mp3file_get_file(ov_obj_t self_in) {
    return check(self_in)->stream;
}
static OV_DEFINE_CONST_FUN_OBJ_1(mp3file_get_file_obj, mp3file_get_file);

static ov_obj_t mp3file_set_file(ov_obj_t self_in, ov_obj_t file) {
    audiomp3_mp3file_obj_t *self = check(self_in);
    common_hal_audiomp3_mp3file_set_file(self, byte_stream(file, false));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(mp3file_set_file_obj, mp3file_set_file);
static OV_PROPERTY_GETSET(mp3file_file_obj, (ov_rom_obj_t)&mp3file_get_file_obj, (ov_rom_obj_t)&mp3file_set_file_obj);

static ov_obj_t mp3file_get_rms_level(ov_obj_t self_in) {
    return ov_obj_new_float(common_hal_audiomp3_mp3file_get_rms_level(check(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(mp3file_get_rms_level_obj, mp3file_get_rms_level);
static OV_PROPERTY_GETTER(mp3file_rms_level_obj, (ov_rom_obj_t)&mp3file_get_rms_level_obj);

static ov_obj_t mp3file_get_samples_decoded(ov_obj_t self_in) {
    // The unsigned conversion keeps a large count from turning into a negative Python integer.
    return ov_obj_new_int_from_uint(common_hal_audiomp3_mp3file_get_samples_decoded(check(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(mp3file_get_samples_decoded_obj, mp3file_get_samples_decoded);
static OV_PROPERTY_GETTER(mp3file_samples_decoded_obj, (ov_rom_obj_t)&mp3file_get_samples_decoded_obj);

// The exit handler and the three format properties are the shared audio sample ones, not defined
// here.
static const ov_rom_map_elem_t mp3file_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&mp3file_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___del__), OV_ROM_PTR(&mp3file_del_obj)},
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&mp3file_enter_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&audiosample___exit___obj)},
    {OV_ROM_QSTR(OV_QSTR_open), OV_ROM_PTR(&mp3file_open_obj)},
    {OV_ROM_QSTR(OV_QSTR_file), OV_ROM_PTR(&mp3file_file_obj)},
    {OV_ROM_QSTR(OV_QSTR_rms_level), OV_ROM_PTR(&mp3file_rms_level_obj)},
    {OV_ROM_QSTR(OV_QSTR_samples_decoded), OV_ROM_PTR(&mp3file_samples_decoded_obj)},
    {OV_ROM_QSTR(OV_QSTR_sample_rate), OV_ROM_PTR(&audiosample_sample_rate_obj)},
    {OV_ROM_QSTR(OV_QSTR_bits_per_sample), OV_ROM_PTR(&audiosample_bits_per_sample_obj)},
    {OV_ROM_QSTR(OV_QSTR_channel_count), OV_ROM_PTR(&audiosample_channel_count_obj)},
};
static OV_DEFINE_CONST_DICT(mp3file_locals_dict, mp3file_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audiomp3_mp3file_type, OV_QSTR_MP3Decoder, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, mp3file_make_new,
    protocol, &mp3file_proto,
    locals_dict, &mp3file_locals_dict);
