// audiocore.RawSample: PCM data from a bytearray or array played as a sample.
#pragma once

#include "shared-module/audiocore/RawSample.h"

extern const ov_obj_type_t audioio_rawsample_type;
