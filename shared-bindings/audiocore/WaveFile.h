// audiocore.WaveFile: a RIFF/WAVE file played as a sample.
#pragma once

#include "shared-module/audiocore/WaveFile.h"

extern const ov_obj_type_t audioio_wavefile_type;
