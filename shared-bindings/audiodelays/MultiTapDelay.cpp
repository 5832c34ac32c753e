// audiodelays.MultiTapDelay(*, max_delay_ms=500, delay_ms=250, decay=0.7, mix=0.25, taps=None,
// <format>): a decaying delay read at several taps.
#include "shared-bindings/audiodelays/effect.h"
#include "shared-module/audiodelays/MultiTapDelay.h"

// Binds the multi-tap delay to Python. Unlike a single delay setting, the taps need real
// translation: set_taps turns an iterable of numbers and pairs into two parallel float arrays, and
// multi_tap_get_taps rebuilds Python tuples from the stored arrays. The constructor and the taps
// property share set_taps, so both accept the same forms. Playback uses the effect's own reset
// function with the common audioeffect_get_buffer.
static const audiosample_p_t multi_tap_proto = {
    OV_QSTR_protocol_audiosample,
    audiodelays_multi_tap_delay_reset_buffer,
    audioeffect_get_buffer,
};

// Checks `taps` (None or an iterable of positions and (position, level) pairs) and installs it.
static void set_taps(audiodelays_multi_tap_delay_obj_t *self, ov_obj_t taps) {
    // An omitted argument (null) and an explicit None both clear the taps. The resulting count of
    // 0 is what the getter reports as None.
    if (taps == OV_OBJ_NULL || taps == ov_const_none) {
        common_hal_audiodelays_multi_tap_delay_set_taps(self, nullptr, nullptr, 0);
        return;
    }
    const ov_obj_type_t *t = ov_obj_get_type(taps);
    // Checked up front so that the error names taps and the type it was given.
    if (!OV_OBJ_TYPE_HAS_SLOT(t, iter)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q, not %q"), OV_QSTR_taps, OV_QSTR_iterable,
            t->name);
    }
    // Gathers the items into a list first, since a generator has no length and can be walked only
    // once, while the arrays below need the count before they are filled.
    ov_obj_t list = ov_obj_new_list(0, nullptr);
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(taps, &iter_buf);
    for (ov_obj_t item; (item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION;) {
        ov_obj_list_append(list, item);
    }
    size_t n;
    ov_obj_t *items;
    ov_obj_get_array(list, &n, &items);
    // An empty iterable raises; None is the way to clear the taps.
    ov_arg_validate_length_min(n, 1, OV_QSTR_items);
    // Parallel arrays: positions[k] and levels[k] describe the same tap.
    ov_float_t *positions = (ov_float_t *)m_malloc_without_collect(n * sizeof(ov_float_t));
    ov_float_t *levels = (ov_float_t *)m_malloc_without_collect(n * sizeof(ov_float_t));
    for (size_t k = 0; k < n; k++) {
        ov_obj_t item = items[k];
        // Starts by treating the item as a bare position with no level. For example, [0.5, (1.0,
        // 0.25)] gives positions 0.5 and 1.0 with levels 1.0 and 0.25.
        ov_obj_t position = item, level = OV_OBJ_NULL;
        // Only a tuple or list counts as a pair, and it must hold exactly two items. Other
        // iterables fall through to the type error below.
        if (ov_obj_is_type(item, &ov_type_tuple) || ov_obj_is_type(item, &ov_type_list)) {
            size_t m;
            ov_obj_t *pair;
            ov_obj_get_array(item, &m, &pair);
            ov_arg_validate_length(m, 2, OV_QSTR_items);
            position = pair[0];
            level = pair[1];
        } else if (!ov_obj_is_float(item) && !ov_obj_is_int(item)) {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("%q in %q must be of type %q or %q, not %q"), OV_QSTR_object,
                OV_QSTR_taps, OV_QSTR_iterable, OV_QSTR_float, ov_obj_get_type_qstr(item));
        }
        // Both values must lie in 0 to 1, so a position is a relative figure and not a time in
        // milliseconds.
        positions[k] = ov_arg_validate_obj_float_range(position, 0, 1, OV_QSTR_position);
        levels[k] = level == OV_OBJ_NULL ? 1.0f : ov_arg_validate_obj_float_range(level, 0, 1, OV_QSTR_level);
    }
    // Reached only after the whole input has passed, so a bad item leaves the previous taps
    // installed. Both arrays are freed right after this call, so the callee must not hold on to
    // the pointers.
    common_hal_audiodelays_multi_tap_delay_set_taps(self, positions, levels, (uint32_t)n);
    m_free(positions);
    m_free(levels);
}

static ov_obj_t multi_tap_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // The order mirrors allowed_args, with the run of format entries starting at ARG_format and
    // therefore last.
    enum { ARG_max_delay_ms, ARG_delay_ms, ARG_decay, ARG_mix, ARG_taps, ARG_format };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_max_delay_ms, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 500}},
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_delay_ms),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_decay),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_mix),
        AUDIOEFFECT_OBJ_ARG(OV_QSTR_taps),
        AUDIOEFFECT_FORMAT_ARGS,
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    audioeffect_format_t f = audioeffect_parse_format(&args[ARG_format]);
    ov_int_t max_delay_ms = ov_arg_validate_int_range(args[ARG_max_delay_ms].u_int, 1, 4000, OV_QSTR_max_delay_ms);
    // This effect takes its delay as a plain float, where Chorus and Echo pass the object along.
    // Omitting it gives 250.0.
    ov_float_t delay_ms = args[ARG_delay_ms].u_obj ? ov_arg_validate_type_float(args[ARG_delay_ms].u_obj, OV_QSTR_delay_ms)
                                                   : 250.0f;
    audiodelays_multi_tap_delay_obj_t *self = ov_obj_malloc(audiodelays_multi_tap_delay_obj_t, type);
    common_hal_audiodelays_multi_tap_delay_construct(self, (uint32_t)max_delay_ms, delay_ms, args[ARG_decay].u_obj,
        args[ARG_mix].u_obj, f.buffer_size, f.bits_per_sample, f.samples_signed, f.channel_count, f.sample_rate);
    // Comes after construct, so the taps are applied to an initialised effect. An invalid taps
    // argument raises here, and the new object is then never returned.
    set_taps(self, args[ARG_taps].u_obj);
    return OV_OBJ_FROM_PTR(self);
}

static audiodelays_multi_tap_delay_obj_t *multi_tap_check(ov_obj_t self_in) {
    return (audiodelays_multi_tap_delay_obj_t *)audioeffect_check(self_in);
}

static ov_obj_t multi_tap_get_delay_ms(ov_obj_t self_in) {
    return ov_obj_new_float(multi_tap_check(self_in)->delay_ms);
}
static OV_DEFINE_CONST_FUN_OBJ_1(multi_tap_get_delay_ms_obj, multi_tap_get_delay_ms);
// The live check is a separate first step, so a deinitialised effect raises that error even when
// the value is also invalid.
static ov_obj_t multi_tap_set_delay_ms(ov_obj_t self_in, ov_obj_t value) {
    audiodelays_multi_tap_delay_obj_t *self = multi_tap_check(self_in);
    common_hal_audiodelays_multi_tap_delay_set_delay_ms(self, ov_arg_validate_type_float(value, OV_QSTR_delay_ms));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(multi_tap_set_delay_ms_obj, multi_tap_set_delay_ms);
static OV_PROPERTY_GETSET(multi_tap_delay_ms_obj, (ov_rom_obj_t)&multi_tap_get_delay_ms_obj,
    (ov_rom_obj_t)&multi_tap_set_delay_ms_obj);

// Reports each tap as a (position, level) pair, even one given as a bare number: assigning [0.5]
// reads back as ((0.5, 1.0),). The tuple is built anew on each read, so it is a snapshot.
static ov_obj_t multi_tap_get_taps(ov_obj_t self_in) {
    audiodelays_multi_tap_delay_obj_t *self = multi_tap_check(self_in);
    uint32_t n = self->tap_len;
    if (n == 0) {
        return ov_const_none;
    }
    // Created with n unfilled slots; ov_obj_get_array then exposes the tuple's own storage, and
    // the loop writes the pairs straight into it.
    ov_obj_t result = ov_obj_new_tuple(n, nullptr);
    ov_obj_t *items;
    size_t len;
    ov_obj_get_array(result, &len, &items);
    for (uint32_t k = 0; k < n; k++) {
        ov_obj_t pair[2] = {ov_obj_new_float(self->tap_positions[k]), ov_obj_new_float(self->tap_levels[k])};
        items[k] = ov_obj_new_tuple(2, pair);
    }
    return result;
}
static OV_DEFINE_CONST_FUN_OBJ_1(multi_tap_get_taps_obj, multi_tap_get_taps);
// Replaces the whole set of taps; there is no way here to change one tap alone.
static ov_obj_t multi_tap_set_taps(ov_obj_t self_in, ov_obj_t value) {
    set_taps(multi_tap_check(self_in), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(multi_tap_set_taps_obj, multi_tap_set_taps);
static OV_PROPERTY_GETSET(multi_tap_taps_obj, (ov_rom_obj_t)&multi_tap_get_taps_obj, (ov_rom_obj_t)&multi_tap_set_taps_obj);

AUDIOEFFECT_BLOCK_PROPERTY(multi_tap_decay_obj, audiodelays_multi_tap_delay_obj_t, decay, OV_QSTR_decay);
AUDIOEFFECT_BLOCK_PROPERTY(multi_tap_mix_obj, audiodelays_multi_tap_delay_obj_t, mix, OV_QSTR_mix);

static const ov_rom_map_elem_t multi_tap_locals_dict_table[] = {
    AUDIOEFFECT_FIELDS,
    {OV_ROM_QSTR(OV_QSTR_delay_ms), OV_ROM_PTR(&multi_tap_delay_ms_obj)},
    {OV_ROM_QSTR(OV_QSTR_decay), OV_ROM_PTR(&multi_tap_decay_obj)},
    {OV_ROM_QSTR(OV_QSTR_mix), OV_ROM_PTR(&multi_tap_mix_obj)},
    {OV_ROM_QSTR(OV_QSTR_taps), OV_ROM_PTR(&multi_tap_taps_obj)},
};
static OV_DEFINE_CONST_DICT(multi_tap_locals_dict, multi_tap_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(audiodelays_multi_tap_delay_type, OV_QSTR_MultiTapDelay, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, multi_tap_make_new,
    protocol, &multi_tap_proto,
    locals_dict, &multi_tap_locals_dict);
