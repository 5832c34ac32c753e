// audiocore.WaveFile(file, buffer=None): file is a path or a file open in binary mode.
#include "py/runtime.h"
#include "shared-bindings/audiocore/WaveFile.h"
#include "shared-bindings/audiocore/__init__.h"

// Exposes a wave file as a sample that can be played. The constructor resolves its first argument
// to a binary file object, checks an optional work buffer and hands both to
// common_hal_audioio_wavefile_construct. Playback then goes through the reset and get functions in
// this protocol table.
static const audiosample_p_t wavefile_proto = {
    OV_QSTR_protocol_audiosample,
    audioio_wavefile_reset_buffer,
    audioio_wavefile_get_buffer,
};

static ov_obj_t wavefile_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    // Takes one or two positional arguments; the final false rejects keywords.
    ov_arg_check_num(n_args, n_kw, 1, 2, false);
    ov_obj_t file = audiocore_binary_file(args[0], true);
    uint8_t *buffer = nullptr;
    size_t buffer_size = 0;
    // Omitting the buffer or passing None leaves nullptr and 0 for the construct call. A supplied
    // buffer must be writable and 8 to 1024 bytes long, so 7 or 1025 bytes raise.
    if (n_args > 1 && args[1] != ov_const_none) {
        ov_buffer_info_t info;
        ov_get_buffer_raise(args[1], &info, OV_BUFFER_WRITE);
        buffer_size = ov_arg_validate_length_range(info.len, 8, 1024, OV_QSTR_buffer);
        buffer = (uint8_t *)info.buf;
    }
    audioio_wavefile_obj_t *self = ov_obj_malloc(audioio_wavefile_obj_t, type);
    common_hal_audioio_wavefile_construct(self, file, buffer, buffer_size);
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t wavefile_deinit(ov_obj_t self_in) {
    common_hal_audioio_wavefile_deinit((audioio_wavefile_obj_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(wavefile_deinit_obj, wavefile_deinit);

static const ov_rom_map_elem_t wavefile_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&wavefile_deinit_obj)},
    AUDIOSAMPLE_FIELDS,
};
static OV_DEFINE_CONST_DICT(wavefile_locals_dict, wavefile_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audioio_wavefile_type, OV_QSTR_WaveFile, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, wavefile_make_new,
    protocol, &wavefile_proto,
    locals_dict, &wavefile_locals_dict);
