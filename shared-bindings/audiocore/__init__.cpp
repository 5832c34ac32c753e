// The audiocore module table, and the properties and context-manager exit that every sample
// type lists in its own attribute table.
#include "shared-bindings/audiocore/__init__.h"

#include "py/runtime.h"
#include "shared-bindings/audiocore/RawSample.h"
#include "shared-bindings/audiocore/WaveFile.h"

// Supplies the Python-side behaviour that sample types share, plus the audiocore module table. The
// property functions pass through audiosample_check, which views the object as an
// audiosample_base_t and raises once it is deinitialised, so a type that uses them needs that
// header at the start of its struct. The exit function takes another route and looks deinit up by
// name, which lets each type run its own.
audiosample_base_t *audiosample_check(ov_obj_t obj) {
    audiosample_base_t *self = (audiosample_base_t *)OV_OBJ_TO_PTR(obj);
    audiosample_check_for_deinit(self);
    return self;
}

static ov_obj_t audiosample_get_sample_rate_fn(ov_obj_t self_in) {
    // The rate is a full unsigned integer that may not fit a small int on a 32-bit port, so it
    // uses the general constructor; bit depth and channel count are small enough for the immediate
    // form.
    return ov_obj_new_int_from_uint(audiosample_get_sample_rate(audiosample_check(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(audiosample_get_sample_rate_fn_obj, audiosample_get_sample_rate_fn);

// The live check runs before the value is examined, and validation comes before the store, so a
// rejected rate leaves the old one in place.
static ov_obj_t audiosample_set_sample_rate_fn(ov_obj_t self_in, ov_obj_t value) {
    audiosample_base_t *self = audiosample_check(self_in);
    // Producers and players divide by the rate.
    self->sample_rate = (uint32_t)ov_arg_validate_int_min(ov_obj_get_int(value), 1, OV_QSTR_sample_rate);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(audiosample_set_sample_rate_fn_obj, audiosample_set_sample_rate_fn);

OV_PROPERTY_GETSET(audiosample_sample_rate_obj, (ov_rom_obj_t)&audiosample_get_sample_rate_fn_obj,
    (ov_rom_obj_t)&audiosample_set_sample_rate_fn_obj);

static ov_obj_t audiosample_get_bits_per_sample_fn(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(audiosample_get_bits_per_sample(audiosample_check(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(audiosample_get_bits_per_sample_fn_obj, audiosample_get_bits_per_sample_fn);
OV_PROPERTY_GETTER(audiosample_bits_per_sample_obj, (ov_rom_obj_t)&audiosample_get_bits_per_sample_fn_obj);

static ov_obj_t audiosample_get_channel_count_fn(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(audiosample_get_channel_count(audiosample_check(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(audiosample_get_channel_count_fn_obj, audiosample_get_channel_count_fn);
OV_PROPERTY_GETTER(audiosample_channel_count_obj, (ov_rom_obj_t)&audiosample_get_channel_count_fn_obj);

static ov_obj_t audiosample___exit__(size_t n_args, const ov_obj_t *args) {
    (void)n_args;
    // Receives the bound method in two slots: the function and its self.
    ov_obj_t dest[2];
    ov_load_method(args[0], OV_QSTR_deinit, dest);
    ov_call_method_n_kw(0, 0, dest);
    return ov_const_none;
}
// Four arguments exactly: self plus the exception type, value and traceback from the with
// statement. Returning None lets an exception propagate.
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(audiosample___exit___obj, 4, 4, audiosample___exit__);

static const ov_rom_map_elem_t audiocore_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_audiocore)},
    {OV_ROM_QSTR(OV_QSTR_RawSample), OV_ROM_PTR(&audioio_rawsample_type)},
    {OV_ROM_QSTR(OV_QSTR_WaveFile), OV_ROM_PTR(&audioio_wavefile_type)},
};
static OV_DEFINE_CONST_DICT(audiocore_module_globals, audiocore_module_globals_table);

const ov_obj_module_t ov_module_audiocore = {{&ov_type_module}, (ov_obj_dict_t *)&audiocore_module_globals};
