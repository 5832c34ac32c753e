// audiofilters.Filter(*, filter=None, mix=1, <format>): the input through synthio biquads.
#include "shared-bindings/audiodelays/effect.h"
#include "shared-module/audiofilters/Filter.h"

// Makes the biquad filter effect usable from Python. Most of the work is in set_filter, which the
// constructor and the filter property share: it reduces None, one Biquad or an iterable of them to
// an array and a count, and hands these to the shared module along with the object the caller
// gave. Checking is finished before that call, so a rejected value leaves the installed filter as
// it was. Mix is an ordinary block slot.
static const audiosample_p_t filter_proto = {
    OV_QSTR_protocol_audiosample,
    audiofilters_filter_reset_buffer,
    audioeffect_get_buffer,
};

// Checks `filter` (None, a Biquad or an iterable of them) and installs it.
static void set_filter(audiofilters_filter_obj_t *self, ov_obj_t filter) {
    // Null means the constructor's filter argument was omitted; from here on it counts as None.
    if (filter == OV_OBJ_NULL) {
        filter = ov_const_none;
    }
    if (filter == ov_const_none) {
        common_hal_audiofilters_filter_set_filter(self, filter, nullptr, 0);
        return;
    }
    if (ov_obj_is_type(filter, &synthio_biquad_type_obj)) {
        // A single Biquad is passed as an array of one by taking the address of the parameter, so
        // that array exists only until this function returns.
        common_hal_audiofilters_filter_set_filter(self, filter, &filter, 1);
        return;
    }
    const ov_obj_type_t *t = ov_obj_get_type(filter);
    if (!OV_OBJ_TYPE_HAS_SLOT(t, iter)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q or %q, not %q"), OV_QSTR_filter, OV_QSTR_Biquad,
            OV_QSTR_iterable, t->name);
    }
    // The items are gathered in a list first because an iterable such as a generator has no known
    // length and can be walked only once. Two biquads give n = 2, and an empty iterable gives n =
    // 0.
    ov_obj_t list = ov_obj_new_list(0, nullptr);
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(filter, &iter_buf);
    for (ov_obj_t item; (item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION;) {
        if (!ov_obj_is_type(item, &synthio_biquad_type_obj)) {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("%q in %q must be of type %q, not %q"), OV_QSTR_object,
                OV_QSTR_filter, OV_QSTR_Biquad, ov_obj_get_type_qstr(item));
        }
        ov_obj_list_append(list, item);
    }
    size_t n;
    ov_obj_t *items;
    // The items pointer refers to the list's own storage, so the list must not grow between here
    // and the call below.
    ov_obj_get_array(list, &n, &items);
    common_hal_audiofilters_filter_set_filter(self, filter, items, (uint32_t)n);
}

static ov_obj_t filter_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_filter, ARG_mix, ARG_format };
    static const ov_arg_t allowed_args[] = {
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_filter),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_mix),
        AUDIOEFFECT_FORMAT_ARGS,
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    audioeffect_format_t f = audioeffect_parse_format(&args[ARG_format]);
    audiofilters_filter_obj_t *self = ov_obj_malloc(audiofilters_filter_obj_t, type);
    common_hal_audiofilters_filter_construct(self, args[ARG_mix].u_obj, f.buffer_size, f.bits_per_sample,
        f.samples_signed, f.channel_count, f.sample_rate);
    // The filter is installed last because set_filter works on a constructed record. If it raises,
    // the error leaves the constructor and the caller gets no object.
    set_filter(self, args[ARG_filter].u_obj);
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t filter_get_filter(ov_obj_t self_in) {
    return ((audiofilters_filter_obj_t *)audioeffect_check(self_in))->filter;
}
static OV_DEFINE_CONST_FUN_OBJ_1(filter_get_filter_obj, filter_get_filter);
static ov_obj_t filter_set_filter(ov_obj_t self_in, ov_obj_t value) {
    set_filter((audiofilters_filter_obj_t *)audioeffect_check(self_in), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(filter_set_filter_obj, filter_set_filter);
static OV_PROPERTY_GETSET(filter_filter_obj, (ov_rom_obj_t)&filter_get_filter_obj, (ov_rom_obj_t)&filter_set_filter_obj);

AUDIOEFFECT_BLOCK_PROPERTY(filter_mix_obj, audiofilters_filter_obj_t, mix, OV_QSTR_mix);

static const ov_rom_map_elem_t filter_locals_dict_table[] = {
    AUDIOEFFECT_FIELDS,
    {OV_ROM_QSTR(OV_QSTR_filter), OV_ROM_PTR(&filter_filter_obj)},
    {OV_ROM_QSTR(OV_QSTR_mix), OV_ROM_PTR(&filter_mix_obj)},
};
static OV_DEFINE_CONST_DICT(filter_locals_dict, filter_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audiofilters_filter_type, OV_QSTR_Filter, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, filter_make_new,
    protocol, &filter_proto,
    locals_dict, &filter_locals_dict);
