// audiocore.RawSample(buffer, *, channel_count=1, sample_rate=8000, single_buffer=True).
#include "py/runtime.h"
#include "shared-bindings/audiocore/RawSample.h"
#include "shared-bindings/audiocore/__init__.h"

// Turns a Python buffer into a sample that can be played. The constructor derives sample width and
// signedness from the buffer's typecode, validates the remaining arguments and passes pointer,
// length and format to common_hal_audioio_rawsample_construct. After that, playback code works
// through the reset and get functions in this protocol table, while Python code uses deinit and
// the shared AUDIOSAMPLE_FIELDS entries.
static const audiosample_p_t rawsample_proto = {
    OV_QSTR_protocol_audiosample,
    audioio_rawsample_reset_buffer,
    audioio_rawsample_get_buffer,
};

static ov_obj_t rawsample_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // These indexes must follow the order of allowed_args, because the parser fills args by table
    // position.
    enum { ARG_buffer, ARG_channel_count, ARG_sample_rate, ARG_single_buffer };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_buffer, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_channel_count, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 1}},
        {OV_QSTR_sample_rate, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 8000}},
        {OV_QSTR_single_buffer, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = true}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);

    ov_int_t channel_count = ov_arg_validate_int_range(args[ARG_channel_count].u_int, 1, 2, OV_QSTR_channel_count);
    ov_int_t sample_rate = ov_arg_validate_int_min(args[ARG_sample_rate].u_int, 1, OV_QSTR_sample_rate);
    ov_buffer_info_t info;
    ov_get_buffer_raise(args[ARG_buffer].u_obj, &info, OV_BUFFER_READ);
    // The defaults describe typecode 'B': one unsigned byte per sample. The other accepted codes
    // adjust them below.
    uint8_t bytes_per_sample = 1;
    bool is_signed = false;
    if (info.typecode == 'h' || info.typecode == 'H') {
        bytes_per_sample = 2;
        is_signed = info.typecode == 'h';
    } else if (info.typecode == 'b') {
        is_signed = true;
    } else if (info.typecode != 'B') {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be a bytearray or array of type 'h', 'H', 'b', or 'B'"),
            OV_QSTR_buffer);
    }
    bool single_buffer = args[ARG_single_buffer].u_bool;
    // Two-part playback needs equal halves made of whole frames, hence the factor 2. For 16-bit
    // stereo the divisor is 2 * 2 * 2 = 8, so 16 bytes pass and 12 raise.
    if (!single_buffer && info.len % (2 * bytes_per_sample * (size_t)channel_count) != 0) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Length of %q must be an even multiple of channel_count * type_size"),
            OV_QSTR_buffer);
    }
    // Allocated only after the checks above, so a rejected argument leaves no half-built object.
    audioio_rawsample_obj_t *self = ov_obj_malloc(audioio_rawsample_obj_t, type);
    // info.buf is a bare pointer into this object's memory; the reference held here keeps the
    // garbage collector from reclaiming it while the sample lives.
    self->buffer_obj = args[ARG_buffer].u_obj;
    common_hal_audioio_rawsample_construct(self, (uint8_t *)info.buf, (uint32_t)info.len, bytes_per_sample, is_signed,
        (uint8_t)channel_count, (uint32_t)sample_rate, single_buffer);
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t rawsample_deinit(ov_obj_t self_in) {
    common_hal_audioio_rawsample_deinit((audioio_rawsample_obj_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(rawsample_deinit_obj, rawsample_deinit);

static const ov_rom_map_elem_t rawsample_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&rawsample_deinit_obj)},
    AUDIOSAMPLE_FIELDS,
};
static OV_DEFINE_CONST_DICT(rawsample_locals_dict, rawsample_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audioio_rawsample_type, OV_QSTR_RawSample, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, rawsample_make_new,
    protocol, &rawsample_proto,
    locals_dict, &rawsample_locals_dict);
