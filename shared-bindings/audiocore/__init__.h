// The audiocore module, and the Python-facing pieces every sample type shares: the format
// properties, the context manager's exit and the deinitialised check.
#pragma once

#include "py/obj.h"
#include "shared-module/audiocore/__init__.h"

extern const ov_obj_module_t ov_module_audiocore;

// sample_rate (read/write), bits_per_sample and channel_count (read-only) of any sample; each
// raises the deinitialised error after deinit.
extern const ov_obj_property_t audiosample_sample_rate_obj;
extern const ov_obj_property_t audiosample_bits_per_sample_obj;
extern const ov_obj_property_t audiosample_channel_count_obj;
// __exit__ calls the object's own deinit().
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(audiosample___exit___obj);

#define AUDIOSAMPLE_FIELDS                                                                  \
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&ov_identity_obj)},                         \
        {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&audiosample___exit___obj)},             \
        {OV_ROM_QSTR(OV_QSTR_sample_rate), OV_ROM_PTR(&audiosample_sample_rate_obj)},       \
        {OV_ROM_QSTR(OV_QSTR_bits_per_sample), OV_ROM_PTR(&audiosample_bits_per_sample_obj)}, \
        {OV_ROM_QSTR(OV_QSTR_channel_count), OV_ROM_PTR(&audiosample_channel_count_obj)}

// The sample header of `obj` after checking that it is live.
audiosample_base_t *audiosample_check(ov_obj_t obj);
